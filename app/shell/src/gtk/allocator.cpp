/*
 * Caps glibc's arena count through mallopt, which only stops new arenas from being made, so the
 * call belongs before many threads allocate; its failure is ignored.
 */
#include "gtk/allocator.hpp"

#include <malloc.h>

#include <cstdlib>
#include <string_view>

namespace velto::shell {

bool arena_count_set_by_user() {
  if (std::getenv("MALLOC_ARENA_MAX")) return true;
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  return tunables &&
         std::string_view(tunables).find("glibc.malloc.arena_max") != std::string_view::npos;
}

void limit_malloc_arenas() {
  constexpr int kArenas = 2;
  if (!arena_count_set_by_user()) (void)mallopt(M_ARENA_MAX, kArenas);
}

}  // namespace velto::shell

/*
 * Loops over write until the buffer is used up, moving past whatever each call took and repeating
 * interrupted ones unchanged.
 */
#include "velto/base/write_all.hpp"

#include <unistd.h>

#include <cerrno>

namespace velto {

int write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace velto

// How many malloc arenas this process keeps. glibc gives each thread that allocates while another
// holds the lock an arena of its own, up to eight per core, and an arena keeps the pages its
// thread freed: the application's start-up, runtime and server threads left some 3 MB that way
// ten seconds after start. Two arenas hold what this process uses.
//
// WebKit's web process is left as glibc sets it up: there fixed mmap and trim thresholds gave
// back some 6 MB of freed heap, but its painting then mapped and unmapped each frame's buffers,
// and a slide change's drawing took longer.
#pragma once

namespace velto::shell {

// True when the user has set the arena count through the environment (MALLOC_ARENA_MAX or
// glibc.malloc.arena_max in GLIBC_TUNABLES); then it is left alone.
bool arena_count_set_by_user();

// Limits this process to two malloc arenas unless the user has set the count.
void limit_malloc_arenas();

}  // namespace velto::shell

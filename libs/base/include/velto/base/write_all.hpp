// Writing a whole buffer to a file descriptor, through short writes and signal interruptions.
//
// Thread-safety: as safe as writing to `fd` from the calling thread is.
#pragma once

#include <cstddef>

namespace velto {

// Writes all `size` bytes of `data` to `fd`; 0 on success, else the errno of the failed write.
int write_all(int fd, const char* data, std::size_t size);

}  // namespace velto

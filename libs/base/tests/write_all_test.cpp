#include "velto/base/write_all.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

namespace velto {
namespace {

// A pipe takes 64 KiB before a write blocks: a larger buffer arrives in several writes, all of
// which must happen.
TEST(WriteAll, WritesEveryByteThroughShortWrites) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::string data(1 << 20, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  std::string received;
  std::thread reader([&] {
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
      if (n <= 0) break;
      received.append(buffer, static_cast<std::size_t>(n));
    }
  });
  EXPECT_EQ(write_all(fds[1], data.data(), data.size()), 0);
  ::close(fds[1]);
  reader.join();
  ::close(fds[0]);
  EXPECT_EQ(received, data);
}

TEST(WriteAll, GivesTheErrorNumberOfAFailedWrite) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[1]);
  EXPECT_EQ(write_all(fds[0], "x", 1), EBADF);  // the read end cannot be written
  ::close(fds[0]);
  EXPECT_EQ(write_all(-1, "x", 1), EBADF);
  EXPECT_EQ(write_all(-1, "", 0), 0);  // nothing to write: no write is made
}

}  // namespace
}  // namespace velto

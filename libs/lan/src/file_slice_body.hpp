// A response body that is a slice of an open file, read in pieces of kPieceBytes while it is
// sent: an answer that a client does not read holds one piece, whatever the slice's length.
//
// Thread-safety: a body and its writer belong to one connection.
#pragma once

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <utility>

#include <boost/asio/buffer.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/optional.hpp>

namespace velto::lan {

struct FileSliceBody {
  static constexpr std::size_t kPieceBytes = 16 * 1024;

  // Owns the file descriptor.
  class value_type {
   public:
    value_type() = default;
    value_type(int fd, std::uint64_t offset, std::uint64_t length)
        : fd_(fd), offset_(offset), length_(length) {}
    ~value_type() {
      if (fd_ >= 0) ::close(fd_);
    }
    value_type(value_type&& other) noexcept
        : fd_(std::exchange(other.fd_, -1)), offset_(other.offset_), length_(other.length_) {}
    value_type& operator=(value_type&& other) noexcept {
      if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        offset_ = other.offset_;
        length_ = other.length_;
      }
      return *this;
    }
    value_type(const value_type&) = delete;
    value_type& operator=(const value_type&) = delete;

    int fd() const { return fd_; }
    std::uint64_t offset() const { return offset_; }
    std::uint64_t length() const { return length_; }

   private:
    int fd_ = -1;
    std::uint64_t offset_ = 0;
    std::uint64_t length_ = 0;
  };

  static std::uint64_t size(const value_type& body) { return body.length(); }

  class writer {
   public:
    using const_buffers_type = boost::asio::const_buffer;

    template <bool isRequest, class Fields>
    writer(boost::beast::http::header<isRequest, Fields>&, value_type& body) : body_(body) {}

    void init(boost::beast::error_code& ec) { ec = {}; }

    // The next piece; a file that ends before the slice does is an error (the promised length
    // cannot be sent).
    boost::optional<std::pair<const_buffers_type, bool>> get(boost::beast::error_code& ec) {
      const std::uint64_t left = body_.length() - sent_;
      if (left == 0) {
        ec = {};
        return boost::none;
      }
      const std::size_t want = left < kPieceBytes ? static_cast<std::size_t>(left) : kPieceBytes;
      ssize_t n = -1;
      do {
        n = ::pread(body_.fd(), piece_.data(), want, static_cast<off_t>(body_.offset() + sent_));
      } while (n < 0 && errno == EINTR);
      if (n <= 0) {
        ec = n < 0 ? boost::beast::error_code(errno, boost::system::system_category())
                   : boost::beast::error_code(boost::asio::error::eof);
        return boost::none;
      }
      sent_ += static_cast<std::uint64_t>(n);
      ec = {};
      return std::make_pair(const_buffers_type(piece_.data(), static_cast<std::size_t>(n)),
                            sent_ < body_.length());
    }

   private:
    value_type& body_;
    std::uint64_t sent_ = 0;
    std::array<char, kPieceBytes> piece_{};
  };
};

}  // namespace velto::lan

// The app's remote-state channel in small, for tests, the peer server and the benchmark: a latest
// value with a version; each follower (a StateFeed for a server) sees every newer value.
//
// Thread-safety: publish from any thread; each follower is used by one task.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "velto/base/mutex.hpp"
#include "velto/lan/server.hpp"

namespace velto::lan::testing {

namespace asio = boost::asio;

class FakeChannel {
  using Bell = asio::experimental::concurrent_channel<void(boost::system::error_code)>;

 public:
  explicit FakeChannel(asio::any_io_executor ex) : ex_(std::move(ex)) {}

  void publish(LanRemoteState state) {
    std::vector<std::shared_ptr<Bell>> bells;
    {
      MutexLock lock(mu_);
      value_ = std::move(state);
      ++version_;
      bells = bells_;
    }
    for (auto& b : bells) b->try_send(boost::system::error_code{});
  }

  class Feed : public StateFeed {
   public:
    explicit Feed(FakeChannel& channel) : channel_(channel) {
      MutexLock lock(channel_.mu_);
      seen_ = channel_.version_;
      bell_ = std::make_shared<Bell>(channel_.ex_, 1);
      channel_.bells_.push_back(bell_);
    }
    LanRemoteState current() const override {
      MutexLock lock(channel_.mu_);
      return channel_.value_;
    }
    asio::awaitable<std::optional<LanRemoteState>> changed() override {
      for (;;) {
        {
          MutexLock lock(channel_.mu_);
          if (channel_.version_ != seen_) {
            seen_ = channel_.version_;
            co_return channel_.value_;
          }
        }
        co_await bell_->async_receive(asio::use_awaitable);
      }
    }

   private:
    FakeChannel& channel_;
    std::shared_ptr<Bell> bell_;
    std::uint64_t seen_ = 0;
  };

  std::unique_ptr<StateFeed> subscribe() { return std::make_unique<Feed>(*this); }

 private:
  asio::any_io_executor ex_;
  Mutex mu_;
  LanRemoteState value_ GUARDED_BY(mu_);
  std::uint64_t version_ GUARDED_BY(mu_) = 0;
  std::vector<std::shared_ptr<Bell>> bells_ GUARDED_BY(mu_);
};

}  // namespace velto::lan::testing

#include "velto/app/media/media_work.hpp"

#include <condition_variable>
#include <mutex>
#include <set>
#include <utility>

namespace velto::app {
namespace {

// The claimed places of the process.
struct Claims {
  std::mutex mu;
  std::condition_variable released;
  std::set<std::string> places;  // guarded by mu
};

Claims& claims() {
  static Claims c;
  return c;
}

std::string key_of(const std::filesystem::path& place) { return place.lexically_normal().string(); }

}  // namespace

MediaWorkClaim::MediaWorkClaim(MediaWorkClaim&& other) noexcept
    : place_(std::exchange(other.place_, {})) {}

MediaWorkClaim& MediaWorkClaim::operator=(MediaWorkClaim&& other) noexcept {
  if (this != &other) {
    release();
    place_ = std::exchange(other.place_, {});
  }
  return *this;
}

MediaWorkClaim::~MediaWorkClaim() { release(); }

void MediaWorkClaim::release() {
  if (place_.empty()) return;
  Claims& c = claims();
  {
    std::lock_guard lock(c.mu);
    c.places.erase(place_);
  }
  place_.clear();
  c.released.notify_all();
}

MediaWorkClaim claim_media_work(const std::filesystem::path& place) {
  std::string key = key_of(place);
  Claims& c = claims();
  std::unique_lock lock(c.mu);
  c.released.wait(lock, [&] { return !c.places.contains(key); });
  c.places.insert(key);
  return MediaWorkClaim(std::move(key));
}

std::optional<MediaWorkClaim> try_claim_media_work(const std::filesystem::path& place) {
  std::string key = key_of(place);
  Claims& c = claims();
  std::lock_guard lock(c.mu);
  if (!c.places.insert(key).second) return std::nullopt;
  return MediaWorkClaim(std::move(key));
}

}  // namespace velto::app

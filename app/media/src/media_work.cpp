/*
 * Lets one holder at a time work on a path within this process. A claim enters the normalised path
 * in a shared set under a mutex; a second claim of the same path waits or, in the trying form,
 * returns nullopt. The claim object owns the entry and removes it on release, destruction or
 * reassignment.
 */
#include "velto/app/media/media_work.hpp"

#include <set>
#include <utility>

#include "velto/base/mutex.hpp"

namespace velto::app {
namespace {

// The claimed places of the process.
struct Claims {
  Mutex mu;
  CondVar released;
  std::set<std::string> places GUARDED_BY(mu);
};

Claims& claims() {
  static Claims c;
  return c;
}

// Works on the text alone, so "a/./b" and "a/b" share a key, but two paths joined by a link do
// not.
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
  // An empty place means nothing is held: moved-from claims are emptied explicitly, so an entry is
  // erased once.
  if (place_.empty()) return;
  Claims& c = claims();
  {
    MutexLock lock(c.mu);
    c.places.erase(place_);
  }
  place_.clear();
  // Waiters for different places share this one condition variable, so all must wake and test
  // their own key again.
  c.released.notify_all();
}

MediaWorkClaim claim_media_work(const std::filesystem::path& place) {
  std::string key = key_of(place);
  Claims& c = claims();
  MutexLock lock(c.mu);
  while (c.places.contains(key)) c.released.wait(c.mu);
  c.places.insert(key);
  return MediaWorkClaim(std::move(key));
}

std::optional<MediaWorkClaim> try_claim_media_work(const std::filesystem::path& place) {
  std::string key = key_of(place);
  Claims& c = claims();
  MutexLock lock(c.mu);
  if (!c.places.insert(key).second) return std::nullopt;
  return MediaWorkClaim(std::move(key));
}

}  // namespace velto::app

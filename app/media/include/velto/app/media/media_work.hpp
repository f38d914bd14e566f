// The places in the media store that an import of this process is working on: a temporary file,
// a download's work folder, a presentation's picture folder, a stored file being placed. An
// import claims its place before it creates anything there and keeps the claim until it is done;
// the start-up clean-up (import_leftovers.hpp) removes only places that nobody claims, so what it
// finds unclaimed was left by an import of an earlier run that never finished.
//
// A claim also orders two imports of this process that work on one place: the second waits
// until the first has let go.
//
// Thread-safety: safe from any thread. Places are compared as paths, lexically normalised; every
// caller names them from the one media root it was given.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace velto::app {

class MediaWorkClaim {
 public:
  MediaWorkClaim() = default;  // holds nothing
  MediaWorkClaim(MediaWorkClaim&& other) noexcept;
  MediaWorkClaim& operator=(MediaWorkClaim&& other) noexcept;
  MediaWorkClaim(const MediaWorkClaim&) = delete;
  MediaWorkClaim& operator=(const MediaWorkClaim&) = delete;
  ~MediaWorkClaim();

  bool held() const { return !place_.empty(); }
  // Lets go now (also done when the claim goes).
  void release();

 private:
  friend MediaWorkClaim claim_media_work(const std::filesystem::path& place);
  friend std::optional<MediaWorkClaim> try_claim_media_work(const std::filesystem::path& place);
  explicit MediaWorkClaim(std::string place) : place_(std::move(place)) {}
  std::string place_;  // empty once released
};

// Claims `place`, waiting while another claim of this process holds it.
MediaWorkClaim claim_media_work(const std::filesystem::path& place);

// Claims `place` when nobody holds it; nothing otherwise.
std::optional<MediaWorkClaim> try_claim_media_work(const std::filesystem::path& place);

}  // namespace velto::app

// Request records of the song library, stage themes, custom slide decks and
// the media and theme delete commands. `CreateSongRequest` and
// `GetSongRequest` refuse a key they do not name ("unknown field `k`, …");
// every other record passes such keys over.
//
// Records of one shape share their fields (and so decode identically); they
// differ only in the name that a refusal of a value that is neither object nor
// array shows ("struct DeleteSongRequest").
//
// Thread-safety: plain values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "velto/app/protocol/describe.hpp"
#include "velto/app/protocol/slide_scene.hpp"
#include "velto/app/protocol/style_payloads.hpp"

namespace velto::app::protocol {

struct SearchSongsRequest {
  std::string query;
};

struct CreateSongRequest {
  std::string title;
  std::optional<std::string> artist;
  std::string lyrics;
  std::optional<std::uint64_t> linesPerSlide;  // none: the library setting
};

struct UpdateSongRequest {
  std::string id;
  std::string title;
  std::optional<std::string> artist;
  std::string lyrics;
  std::optional<std::uint64_t> linesPerSlide;  // none: keep the stored value
};

// Records with the one key `id`.
struct IdFields {
  std::string id;
};
struct GetSongRequest : IdFields {};
struct DeleteSongRequest : IdFields {};
struct MediaDeleteRequest : IdFields {};
struct StageThemeDeleteRequest : IdFields {};

struct SongPreviewRequest {
  std::string lyrics;
  std::optional<std::uint64_t> linesPerSlide;
};

struct AutoSliceLyricsRequest {
  std::string lyrics;
  std::uint64_t linesPerSlide = 0;  // required, null refused
};

struct SongPresentationRequest {
  std::string songId;
  std::optional<std::string> arrangementId;  // none: the default arrangement
};

// Records with the one key `songId`.
struct SongIdFields {
  std::string songId;
};
struct GetSongBackgroundRequest : SongIdFields {};
struct GetSongTextStyleRequest : SongIdFields {};
struct AddProgramEntryRequest : SongIdFields {};

struct StageThemeCreateRequest {
  std::string name;
  SongBackgroundPayload background;
  SlideTextStylePayload textStyle;
};

struct StageThemeRenameRequest {
  std::string id;
  std::string name;
};

struct CustomSlideSaveRequest {
  std::optional<std::string> id;  // none: a new deck
  std::string title;
  std::vector<PptxSlideScene> slides;
};

}  // namespace velto::app::protocol

VELTO_DESCRIBE_RECORD(velto::app::protocol::SearchSongsRequest);
VELTO_DESCRIBE_RECORD(velto::app::protocol::CreateSongRequest);
VELTO_DESCRIBE_RECORD(velto::app::protocol::UpdateSongRequest);
VELTO_DESCRIBE_RECORD(velto::app::protocol::GetSongRequest);
VELTO_DESCRIBE_RECORD(velto::app::protocol::DeleteSongRequest);
VELTO_DESCRIBE_RECORD(velto::app::protocol::MediaDeleteRequest);
VELTO_DESCRIBE_RECORD(velto::app::protocol::StageThemeDeleteRequest);
VELTO_DESCRIBE_RECORD(velto::app::protocol::SongPreviewRequest);
VELTO_DESCRIBE_RECORD(velto::app::protocol::AutoSliceLyricsRequest);
VELTO_DESCRIBE_RECORD(velto::app::protocol::SongPresentationRequest);
VELTO_DESCRIBE_RECORD(velto::app::protocol::GetSongBackgroundRequest);
VELTO_DESCRIBE_RECORD(velto::app::protocol::GetSongTextStyleRequest);
VELTO_DESCRIBE_RECORD(velto::app::protocol::AddProgramEntryRequest);
VELTO_DESCRIBE_RECORD(velto::app::protocol::StageThemeCreateRequest);
VELTO_DESCRIBE_RECORD(velto::app::protocol::StageThemeRenameRequest);
VELTO_DESCRIBE_RECORD(velto::app::protocol::CustomSlideSaveRequest);

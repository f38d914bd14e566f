// Request records of the program, media, Bible and ping commands.
// (`AddProgramEntryRequest` shares its shape with the song requests keyed by
// `songId` and is declared in library_requests.hpp.) None refuses a key it
// does not name.
//
// Thread-safety: plain values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "velto/app/protocol/describe.hpp"

namespace velto::app::protocol {

struct ProgramCreateRequest {
  std::string title;
};

// Records with the one key `programId`.
struct ProgramIdFields {
  std::string programId;
};
struct ProgramOpenRequest : ProgramIdFields {};
struct ProgramDuplicateRequest : ProgramIdFields {};
struct ProgramDeleteRequest : ProgramIdFields {};

struct ProgramRenameRequest {
  std::string programId;
  std::string title;
};

struct RemoveProgramEntryRequest {
  std::string entryId;
};

struct ReorderProgramRequest {
  std::vector<std::string> entryIds;
};

struct MediaAddToProgramRequest {
  std::string mediaId;
  std::optional<std::string> title;  // trimmed by the command; blank: named by kind
};

struct MediaYoutubeImportRequest {
  std::string url;
};

struct BibleChapterRequest {
  std::string translation;
  std::string bookSlug;
  std::int32_t chapter = 0;
};

struct BibleSearchRequest {
  std::string translation;
  std::string query;
  std::optional<std::int32_t> limit;  // none: 50 at the command
};

struct BibleParseRefRequest {
  std::string input;
};

struct BibleSendRequest {
  std::string translation;
  std::string bookSlug;
  std::int32_t chapter = 0;
  std::vector<std::int32_t> verses;  // as sent; empty: the whole chapter
  std::string splitMode;
  std::string referencePosition;
  std::string fontSize;
};

struct PingCommandRequest {
  std::string message;
};

}  // namespace velto::app::protocol

VELTO_DESCRIBE_RECORD(velto::app::protocol::ProgramCreateRequest);
VELTO_DESCRIBE_RECORD(velto::app::protocol::ProgramOpenRequest);
VELTO_DESCRIBE_RECORD(velto::app::protocol::ProgramDuplicateRequest);
VELTO_DESCRIBE_RECORD(velto::app::protocol::ProgramDeleteRequest);
VELTO_DESCRIBE_RECORD(velto::app::protocol::ProgramRenameRequest);
VELTO_DESCRIBE_RECORD(velto::app::protocol::RemoveProgramEntryRequest);
VELTO_DESCRIBE_RECORD(velto::app::protocol::ReorderProgramRequest);
VELTO_DESCRIBE_RECORD(velto::app::protocol::MediaAddToProgramRequest);
VELTO_DESCRIBE_RECORD(velto::app::protocol::MediaYoutubeImportRequest);
VELTO_DESCRIBE_RECORD(velto::app::protocol::BibleChapterRequest);
VELTO_DESCRIBE_RECORD(velto::app::protocol::BibleSearchRequest);
VELTO_DESCRIBE_RECORD(velto::app::protocol::BibleParseRefRequest);
VELTO_DESCRIBE_RECORD(velto::app::protocol::BibleSendRequest);
VELTO_DESCRIBE_RECORD(velto::app::protocol::PingCommandRequest);

// Importing one file into the media store: recognise it, check its size against the limit of its
// kind, then read it once — hashing it and writing it to a temporary file in the media root in
// the same pass — and rename the temporary file to its digest name. The file is registered as a
// media item of the workspace (at most one live item per workspace and content).
//
// Thread-safety: safe from any thread; the database lock is taken inside each repository call.
// While the calling thread reads and hashes, the writes run on a thread the import starts and
// joins before it returns.
// Two imports of the same content at once both end with the one item (or the loser with the
// database's error), and the stored file is whole either way.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "velto/base/result.hpp"
#include "velto/db/database.hpp"
#include "velto/db/repo/media.hpp"

namespace velto::app {

// The largest image, and the largest video or audio file, that an import accepts.
inline constexpr std::uint64_t kMaxImageBytes = 26214400;       // 25 MiB
inline constexpr std::uint64_t kMaxVideoBytes = 2147483648ull;  // 2 GiB, audio included

// "image exceeds 25MB limit" for an image over kMaxImageBytes, "video exceeds 2GB limit" for any
// other kind over kMaxVideoBytes, else nothing.
std::optional<std::string> media_size_error(std::string_view kind, std::uint64_t bytes);

// The name of an import's temporary file in the media root begins with this.
inline constexpr std::string_view kImportTempPrefix = ".import-";

// Imports `source` into the store under `media_root` and answers its media item: the live item
// of `workspace_id` with the same content when there is one (unchanged), else a new one. The
// source is never changed. Errors (plain texts): "open file: …", "metadata: …",
// "read sniff prefix: …", "unsupported or unrecognized media file", the size texts above,
// "read file: …", "copy media file: …", "create shard dir: …" (a shard folder that is a link:
// "create shard dir: {folder} is a symbolic link"), or a database error's text form
// ("sqlite: …"). A failure leaves no temporary file behind, and a failure after the file was
// stored (the library refuses the item) takes the stored file back again, with the shard folder
// made for it, unless a live item of any workspace names that file.
// A stored file of the digest name whose size is not the source's is replaced.
velto::Result<db::MediaItemRow, std::string> import_media_file(
    const db::Database& db, std::string_view workspace_id, const std::filesystem::path& media_root,
    const std::filesystem::path& source);

}  // namespace velto::app

// The "velto-media" scheme: how the web views load stored media files and the images of imported
// presentations. A request names a media item ("/<id>[/anything]") or a presentation image
// ("/pptx/<song id>/<file>"); the answer is the whole file or one byte range of it
// (byte_range.hpp), its body streamed from the open file, never read whole into memory. Every
// problem is a plain-text answer with a status; nothing is logged and no state changes.
//
// Thread-safety: serve_media_request runs on the main thread (the shell's scheme handler) and
// takes the database lock only for the item lookup. A streamed body may be read later from
// another thread (one read at a time); it owns its open file.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "velto/app/context/app.hpp"
#include "velto/shell/types.hpp"

namespace velto::app {

// Answers one request. 503 "app not ready" until the AppState is registered; 400 "missing media
// id"; 404 "media not found" for no live item; 404 with resolve_media_path's text for a path
// refused or missing, except 403 "symlink not allowed" for a link; then serve_media_file.
shell::SchemeResponse serve_media_request(App& app, const shell::SchemeRequest& request);

// The answer for one stored file: 200 with the whole file, 206 with the range asked for,
// 416 with only "Content-Range: bytes */{length}" when the range cannot be answered (always for
// an empty file), 404 "file missing" when it cannot be opened or is no regular file, 403
// "symlink not allowed" for a link, 500 "metadata failed" / "read failed". Content-Type is
// `mime` when is_served_as_itself holds for it; anything else is answered as
// "application/octet-stream" with "Content-Security-Policy: sandbox" and
// "X-Content-Type-Options: nosniff". An SVG is answered with "Content-Security-Policy: sandbox;
// script-src 'none'".
shell::SchemeResponse serve_media_file(const std::filesystem::path& file, std::string_view mime,
                                       std::optional<std::string_view> range);

// A plain-text answer: `status`, "text/plain; charset=utf-8", "Access-Control-Allow-Origin: *".
shell::SchemeResponse media_error_response(int status, std::string_view message);

// The MIME type of a presentation image by its extension, ASCII case-insensitively: jpg, jpeg,
// png, gif, webp, svg, bmp; "application/octet-stream" for any other or none.
std::string_view pptx_image_mime(const std::filesystem::path& file);

// True for "type/subtype" where both are HTTP tokens and nothing else follows.
bool is_valid_mime_type(std::string_view mime);

// True for a valid type whose top-level type (ASCII case-insensitively) is one the library keeps:
// "image", "video" or "audio". Only such a type is sent as the file's own.
bool is_served_as_itself(std::string_view mime);

}  // namespace velto::app

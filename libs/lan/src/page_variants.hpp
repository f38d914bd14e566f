// The two pages as the server sends them: the plain document, the same compressed with gzip and
// (when the app gives it) with Brotli, and one ETag per form, so that a reload of a page the
// browser still holds is answered 304 with a few bytes. Built once per server start.
//
// Thread-safety: immutable once built; the functions are pure.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velto::lan {

enum class PageEncoding { Identity, Gzip, Brotli };

struct PageVariants {
  std::string identity;
  std::string gzip;    // empty when compressing failed
  std::string brotli;  // empty when none was given
  std::string tag;     // 16 hexadecimal digits of the document's SHA-256
};

// `brotli` is `identity` compressed with Brotli, or empty.
PageVariants make_page_variants(std::string identity, std::string brotli);

// The form to send for an Accept-Encoding value: Brotli before gzip before the plain document,
// each only when the client lists it (or "*") with a weight above 0 and the form exists.
PageEncoding choose_page_encoding(const PageVariants& page,
                                  std::optional<std::string_view> accept_encoding);

const std::string& page_body(const PageVariants& page, PageEncoding encoding);

// The ETag of one form: "\"{tag}\"", "\"{tag}-gzip\"" or "\"{tag}-br\"".
std::string page_etag(const PageVariants& page, PageEncoding encoding);

// True when an If-None-Match value names `etag` (a weak "W/" prefix allowed) or is "*".
bool etag_matches(std::optional<std::string_view> if_none_match, std::string_view etag);

}  // namespace velto::lan

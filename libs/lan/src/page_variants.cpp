/*
 * Builds the forms of a page once and picks one for each request. make_page_variants compresses
 * and hashes the document; choose_page_encoding then selects a form from Accept-Encoding, and
 * page_body and page_etag have to be given that same encoding, or the tag would not belong to the
 * bytes sent. etag_matches tells whether the client already holds that form. Both request headers
 * are read as comma-separated lists with blanks trimmed.
 */
#include "page_variants.hpp"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>

#include "velto/base/sha256.hpp"

namespace velto::lan {
namespace {

std::string gzip_of(std::string_view text) {
  z_stream z{};
  // 15 window bits plus 16: a gzip wrapper around the deflate stream.
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
    return {};
  }
  // deflateBound gives the worst-case size, so a single deflate call with Z_FINISH can take the
  // whole input; the string is then cut to the bytes really written.
  std::string out(deflateBound(&z, static_cast<uLong>(text.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  // A failure gives an empty string, which choose_page_encoding treats as a form that does not
  // exist.
  return rc == Z_STREAM_END ? out : std::string();
}

std::string tag_of(std::string_view text) {
  const std::string digest = sha256_hex(text);
  return digest.empty() ? "0000000000000000" : digest.substr(0, 16);
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool same_token(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// The weight of `coding` in an Accept-Encoding value: its own entry's q, else that of "*", else
// 0. A q that cannot be read counts as 1.
double weight_of(std::string_view accept, std::string_view coding) {
  // Kept apart so that a coding's own entry beats the wildcard wherever it stands: "gzip;q=0,
  // *;q=0.5" sets `own` to 0 and `any` to 0.5, and the weight of gzip is 0.
  std::optional<double> own;
  std::optional<double> any;
  while (!accept.empty()) {
    const std::size_t comma = accept.find(',');
    std::string_view item = trim(accept.substr(0, comma));
    accept = comma == std::string_view::npos ? std::string_view() : accept.substr(comma + 1);
    const std::size_t semi = item.find(';');
    const std::string_view name = trim(item.substr(0, semi));
    double q = 1;
    if (semi != std::string_view::npos) {
      std::string_view param = trim(item.substr(semi + 1));
      if (param.size() > 2 && (param[0] == 'q' || param[0] == 'Q') && param[1] == '=') {
        param.remove_prefix(2);
        double value = 1;
        auto [end, ec] = std::from_chars(param.data(), param.data() + param.size(), value);
        if (ec == std::errc()) q = value;
      }
    }
    if (same_token(name, coding)) own = q;
    if (name == "*") any = q;
  }
  return own.value_or(any.value_or(0));
}

}  // namespace

PageVariants make_page_variants(std::string identity, std::string brotli) {
  PageVariants page;
  // Compressing and hashing come before the move, as `identity` no longer holds the document
  // afterwards.
  page.gzip = gzip_of(identity);
  page.tag = tag_of(identity);
  page.identity = std::move(identity);
  page.brotli = std::move(brotli);
  return page;
}

PageEncoding choose_page_encoding(const PageVariants& page,
                                  std::optional<std::string_view> accept_encoding) {
  if (!accept_encoding) return PageEncoding::Identity;
  if (!page.brotli.empty() && weight_of(*accept_encoding, "br") > 0) return PageEncoding::Brotli;
  if (!page.gzip.empty() && weight_of(*accept_encoding, "gzip") > 0) return PageEncoding::Gzip;
  return PageEncoding::Identity;
}

const std::string& page_body(const PageVariants& page, PageEncoding encoding) {
  switch (encoding) {
    case PageEncoding::Gzip: return page.gzip;
    case PageEncoding::Brotli: return page.brotli;
    case PageEncoding::Identity: break;
  }
  return page.identity;
}

// Each form has its own suffix because its bytes differ; with one shared tag, a stored gzip copy
// would also vouch for the plain document.
std::string page_etag(const PageVariants& page, PageEncoding encoding) {
  switch (encoding) {
    case PageEncoding::Gzip: return "\"" + page.tag + "-gzip\"";
    case PageEncoding::Brotli: return "\"" + page.tag + "-br\"";
    case PageEncoding::Identity: break;
  }
  return "\"" + page.tag + "\"";
}

bool etag_matches(std::optional<std::string_view> if_none_match, std::string_view etag) {
  if (!if_none_match) return false;
  std::string_view list = *if_none_match;
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    std::string_view item = trim(list.substr(0, comma));
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    if (item == "*") return true;
    // If-None-Match needs only a weak comparison, so W/"abc" matches "abc".
    if (item.starts_with("W/")) item.remove_prefix(2);
    if (item == etag) return true;
  }
  return false;
}

}  // namespace velto::lan

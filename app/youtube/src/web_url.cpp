/*
 * Turns typed text into the parts of a web address and writes those parts out again in one normal
 * form. parse_web_url() cuts the cleaned text into scheme, user information, host and port, then
 * takes fragment, query and path from the rest. href() only joins what is stored, so all encoding
 * has to happen while parsing. Host names pass through percent decoding and IDNA, and may then be
 * read as IPv4; bracketed hosts are read as IPv6. parse_form_urlencoded() splits and decodes a
 * query separately.
 */
#include "velto/app/youtube/web_url.hpp"

#include <arpa/inet.h>
#include <unicode/uidna.h>

#include <algorithm>
#include <array>
#include <memory>

namespace velto::app {
namespace {

// Written as ASCII ranges, so the locale has no say and a byte above 0x7F is never a letter.
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
// Needs a character that is_hex() accepts: "F" gives 'f' - 'a' + 10 = 15.
int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  return lower(c) - 'a' + 10;
}

// The schemes read in full, with their default ports (0: none).
std::optional<int> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

enum class EncodeSet { kUserinfo, kPath, kSpecialQuery, kFragment };

bool needs_encoding(unsigned char b, EncodeSet set) {
  if (b < 0x20 || b > 0x7E) return true;  // C0 controls, DEL and every non-ASCII byte
  // No set contains "%", so escapes already in the text pass through unchanged: "a%20b" stays as
  // it is, and "a b" becomes the same text.
  const std::string_view fragment = " \"<>`";
  const std::string_view query = " \"#<>'";
  const std::string_view path = " \"#<>?`{}";
  const std::string_view userinfo = " \"#<>?`{}/:;=@[\\]^|";
  const char c = static_cast<char>(b);
  switch (set) {
    case EncodeSet::kFragment: return fragment.find(c) != std::string_view::npos;
    case EncodeSet::kSpecialQuery: return query.find(c) != std::string_view::npos;
    case EncodeSet::kPath: return path.find(c) != std::string_view::npos;
    case EncodeSet::kUserinfo: return userinfo.find(c) != std::string_view::npos;
  }
  return true;
}

std::string percent_encode(std::string_view text, EncodeSet set) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // char may be signed; without the cast, a byte above 0x7F would give a negative index into
    // kDigits.
    const auto b = static_cast<unsigned char>(c);
    if (needs_encoding(b, set)) {
      out += '%';
      out += kDigits[b >> 4];
      out += kDigits[b & 0x0F];
    } else {
      out += c;
    }
  }
  return out;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A "%" without two hex digits after it is kept, so "100%" and "%zz" decode to themselves.
    if (text[i] == '%' && i + 2 < text.size() && is_hex(text[i + 1]) && is_hex(text[i + 2])) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// One number of an IPv4 address: decimal, "0x" hexadecimal or "0" octal. Values are capped just
// above 2^32 so that an overlong number cannot overflow; any of them is out of range anyway.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  int radix = 10;
  // A prefix with nothing after it reads as zero, so "0x" is 0. The size test leaves a single "0"
  // to the decimal branch.
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    radix = 16;
    text.remove_prefix(2);
  } else if (text.size() >= 2 && text[0] == '0') {
    radix = 8;
    text.remove_prefix(1);
  }
  std::uint64_t value = 0;
  for (char c : text) {
    int digit = -1;
    if (radix == 16 && is_hex(c)) digit = hex_value(c);
    if (radix == 10 && is_digit(c)) digit = c - '0';
    if (radix == 8 && c >= '0' && c <= '7') digit = c - '0';
    // One digit outside the radix fails the whole number: "08" is read as octal, and 8 is no octal
    // digit.
    if (digit < 0) return std::nullopt;
    value = std::min<std::uint64_t>(value * static_cast<std::uint64_t>(radix) + digit, 1ull << 33);
  }
  return value;
}

// Gives at least one part, even for empty text, so callers may use back() without a check. Empty
// parts are kept, and the views point into the caller's text.
std::vector<std::string_view> split(std::string_view text, char sep) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(sep, start);
    if (at == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

// True when the last label (ignoring one trailing empty label) is a number: the host is then
// an IPv4 address or nothing.
bool ends_in_number(std::string_view domain) {
  std::vector<std::string_view> labels = split(domain, '.');
  if (labels.back().empty()) {
    if (labels.size() == 1) return false;
    labels.pop_back();
  }
  const std::string_view last = labels.back();
  // Needed beside the number check: "08" is all digits but no valid octal number, and must still
  // reach parse_ipv4() to be refused there instead of passing as a name.
  if (!last.empty() && std::all_of(last.begin(), last.end(), is_digit)) return true;
  return parse_ipv4_number(last).has_value();
}

velto::Result<std::string, std::string> parse_ipv4(std::string_view domain) {
  std::vector<std::string_view> parts = split(domain, '.');
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return velto::unexpected(std::string("invalid IPv4 address"));
  std::vector<std::uint64_t> numbers;
  for (std::string_view part : parts) {
    auto n = parse_ipv4_number(part);
    if (!n) return velto::unexpected(std::string("invalid IPv4 address"));
    numbers.push_back(*n);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return velto::unexpected(std::string("invalid IPv4 address"));
  }
  // The last number fills all the bytes that the others leave. "1.2" has two numbers, so the limit
  // is 2^24, and 2 + (1 << 24) is written as 1.0.0.2. A single number may go up to 2^32 - 1.
  const std::uint64_t limit = 1ull << (8 * (5 - numbers.size()));
  if (numbers.back() >= limit) return velto::unexpected(std::string("invalid IPv4 address"));
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  return std::to_string((address >> 24) & 0xFF) + "." + std::to_string((address >> 16) & 0xFF) +
         "." + std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

// "[…]": the eight pieces in lower-case hexadecimal, the first longest run of two or more zero
// pieces written as "::".
velto::Result<std::string, std::string> parse_ipv6(std::string_view inside) {
  std::array<unsigned char, 16> bytes{};
  const std::string text(inside);
  if (::inet_pton(AF_INET6, text.c_str(), bytes.data()) != 1) {
    return velto::unexpected(std::string("invalid IPv6 address"));
  }
  std::array<unsigned, 8> pieces{};
  for (std::size_t i = 0; i < 8; ++i) pieces[i] = (bytes[2 * i] << 8) | bytes[2 * i + 1];
  int best_start = -1;
  // Starting at 1 keeps a lone zero piece from being shortened, and the strict comparison below
  // keeps the first of equal runs: in 1:2:0:0:3:0:0:4 the run at index 2 wins over the one at 5,
  // which gives [1:2::3:0:0:4].
  int best_len = 1;
  for (int i = 0; i < 8;) {
    int j = i;
    while (j < 8 && pieces[j] == 0) ++j;
    if (j - i > best_len) {
      best_start = i;
      best_len = j - i;
    }
    i = j == i ? i + 1 : j;
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out = "[";
  for (int i = 0; i < 8; ++i) {
    if (i == best_start) {
      // The piece before has already written one ":", so one more completes the "::"; at the very
      // start there is none yet and both are written.
      out += i == 0 ? "::" : ":";
      i += best_len - 1;
      continue;
    }
    std::string piece;
    unsigned v = pieces[i];
    // The body runs at least once, so a zero piece outside the shortened run is still written as
    // "0".
    do {
      piece.insert(piece.begin(), kDigits[v & 0xF]);
      v >>= 4;
    } while (v != 0);
    out += piece;
    if (i != 7) out += ':';
  }
  out += ']';
  return out;
}

struct IdnaDeleter {
  void operator()(UIDNA* idna) const { uidna_close(idna); }
};

// Domain to ASCII (UTS #46, non-transitional, no STD3 rules, hyphens and lengths not checked).
velto::Result<std::string, std::string> domain_to_ascii(const std::string& domain) {
  // Opened at the first call and shared by later ones. If opening fails, the null pointer stays,
  // and later calls fail as well.
  static const std::unique_ptr<UIDNA, IdnaDeleter> idna = [] {
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* made =
        uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                            UIDNA_NONTRANSITIONAL_TO_UNICODE,
                        &status);
    return std::unique_ptr<UIDNA, IdnaDeleter>(U_SUCCESS(status) ? made : nullptr);
  }();
  if (!idna) return velto::unexpected(std::string("IDNA unavailable"));
  constexpr std::uint32_t kIgnored = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                     UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                     UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
  std::string out(domain.size() * 4 + 64, '\0');
  UErrorCode status = U_ZERO_ERROR;
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  const int32_t n =
      uidna_nameToASCII_UTF8(idna.get(), domain.data(), static_cast<int32_t>(domain.size()),
                             out.data(), static_cast<int32_t>(out.size()), &info, &status);
  // ICU puts faults of the name itself into info.errors and not into status, so both have to be
  // checked. A result too long for the buffer arrives as a failed status.
  if (U_FAILURE(status) || (info.errors & ~kIgnored) != 0 || n <= 0) {
    return velto::unexpected(std::string("invalid host"));
  }
  out.resize(static_cast<std::size_t>(n));
  return out;
}

velto::Result<std::string, std::string> parse_host(std::string_view text) {
  if (text.empty()) return velto::unexpected(std::string("missing host"));
  if (text.front() == '[') {
    if (text.size() < 2 || text.back() != ']') {
      return velto::unexpected(std::string("invalid IPv6 address"));
    }
    return parse_ipv6(text.substr(1, text.size() - 2));
  }
  // Decoded first, so that "%77ww" and "www" become the same label.
  const std::string decoded = percent_decode(text);
  auto ascii = domain_to_ascii(decoded);
  if (!ascii) return ascii;
  // The forbidden domain code points: controls, space and the delimiters of an address.
  for (char c : *ascii) {
    const auto b = static_cast<unsigned char>(c);
    // Tested on the converted name, because decoding can bring in delimiters: "a%2Fb" is "a/b" by
    // now, and writing that out would move the end of the host.
    if (b <= 0x20 || b == 0x7F ||
        std::string_view("#%/:<>?@[\\]^|").find(c) != std::string_view::npos) {
      return velto::unexpected(std::string("invalid host"));
    }
  }
  if (ends_in_number(*ascii)) return parse_ipv4(*ascii);
  return ascii;
}

// A ":" with nothing after it means no port. The default port is dropped too, so an https address
// with ":443" and one without it come out the same.
velto::Result<std::optional<std::uint16_t>, std::string> parse_port(std::string_view text,
                                                                    int default_port) {
  if (text.empty()) return std::optional<std::uint16_t>();
  std::uint32_t value = 0;
  for (char c : text) {
    if (!is_digit(c)) return velto::unexpected(std::string("invalid port"));
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    // Testing after each digit keeps value from overflowing, however long the text is. Leading
    // zeros are allowed: "0080" is 80.
    if (value > 65535) return velto::unexpected(std::string("invalid port"));
  }
  if (static_cast<int>(value) == default_port) return std::optional<std::uint16_t>();
  return std::optional<std::uint16_t>(static_cast<std::uint16_t>(value));
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Encoded dots count as dots; otherwise "/a/%2e%2e/b" would keep a segment that a later reader
// could take for "..".
bool is_single_dot(std::string_view s) { return s == "." || equals_ignoring_case(s, "%2e"); }
bool is_double_dot(std::string_view s) {
  return s == ".." || equals_ignoring_case(s, ".%2e") || equals_ignoring_case(s, "%2e.") ||
         equals_ignoring_case(s, "%2e%2e");
}

// The path after the authority: "\" counts as "/", "." and ".." segments are resolved.
std::string parse_path(std::string_view text) {
  if (!text.empty() && (text.front() == '/' || text.front() == '\\')) text.remove_prefix(1);
  std::vector<std::string> segments;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find_first_of("/\\", start);
    const bool last = at == std::string_view::npos;
    const std::string_view segment = text.substr(start, last ? std::string_view::npos : at - start);
    if (is_double_dot(segment)) {
      // At the root there is nothing left to remove, so a surplus ".." simply disappears.
      if (!segments.empty()) segments.pop_back();
      // A dot segment at the end leaves a trailing slash: "/a/b/.." and "/a/." both give "/a/".
      if (last) segments.emplace_back();
    } else if (is_single_dot(segment)) {
      if (last) segments.emplace_back();
    } else {
      // Empty segments are kept, so "/a//b" stays as it is. Empty text gives one empty segment and
      // so the path "/".
      segments.push_back(percent_encode(segment, EncodeSet::kPath));
    }
    if (last) break;
    start = at + 1;
  }
  std::string out;
  for (const std::string& s : segments) out += "/" + s;
  return out.empty() ? "/" : out;
}

}  // namespace

std::string WebUrl::href() const {
  std::string out = scheme;
  out += "://";
  // A password without a user name still brings ":" and "@", so both fields are tested.
  if (!username.empty() || !password.empty()) {
    out += username;
    if (!password.empty()) {
      out += ':';
      out += password;
    }
    out += '@';
  }
  out += host;
  if (port) {
    out += ':';
    out += std::to_string(*port);
  }
  out += path;
  // A query that is present but empty keeps its "?"; only an absent one writes nothing. The
  // fragment follows the same rule.
  if (query) {
    out += '?';
    out += *query;
  }
  if (fragment) {
    out += '#';
    out += *fragment;
  }
  return out;
}

velto::Result<WebUrl, std::string> parse_web_url(std::string_view input) {
  // Leading and trailing C0 controls and spaces go, and so does every tab and line break.
  while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20) {
    input.remove_prefix(1);
  }
  while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20) input.remove_suffix(1);
  std::string text;
  for (char c : input) {
    if (c != '\t' && c != '\n' && c != '\r') text += c;
  }

  WebUrl url;
  std::size_t colon = 0;
  if (text.empty() || !is_alpha(text[0])) return velto::unexpected(std::string("missing scheme"));
  while (colon < text.size() && text[colon] != ':') {
    const char c = text[colon];
    if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') {
      return velto::unexpected(std::string("missing scheme"));
    }
    url.scheme += lower(c);
    ++colon;
  }
  // No ":" was found. Text such as "host:80" does get past this point, with "host" taken as the
  // scheme, and returns just below with only that name filled in.
  if (colon == text.size()) return velto::unexpected(std::string("missing scheme"));
  const std::optional<int> port_default = default_port(url.scheme);
  if (!port_default) return url;  // another scheme: only its name matters here
  url.has_authority = true;

  std::string_view rest = std::string_view(text).substr(colon + 1);
  while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) rest.remove_prefix(1);
  const std::size_t authority_end = std::min(rest.find_first_of("/\\?#"), rest.size());
  std::string_view authority = rest.substr(0, authority_end);
  rest.remove_prefix(authority_end);

  // The last "@" ends the user information: in "a@b@host" the host is "host", and the user "a@b"
  // is stored as "a%40b".
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    const std::string_view userinfo = authority.substr(0, at);
    authority.remove_prefix(at + 1);
    if (authority.empty()) return velto::unexpected(std::string("missing host"));
    // The first ":" separates name and password; later ones belong to the password and are stored
    // as "%3A".
    const std::size_t split_at = userinfo.find(':');
    url.username = percent_encode(userinfo.substr(0, split_at), EncodeSet::kUserinfo);
    if (split_at != std::string_view::npos) {
      url.password = percent_encode(userinfo.substr(split_at + 1), EncodeSet::kUserinfo);
    }
  }
  // The port begins at the first ":" outside brackets.
  std::size_t port_at = std::string_view::npos;
  // An IPv6 address has colons of its own: in "[::1]:8080" the port's colon is the one at index 5.
  bool in_brackets = false;
  for (std::size_t i = 0; i < authority.size(); ++i) {
    if (authority[i] == '[') in_brackets = true;
    if (authority[i] == ']') in_brackets = false;
    if (authority[i] == ':' && !in_brackets) {
      port_at = i;
      break;
    }
  }
  auto host = parse_host(authority.substr(0, port_at));
  if (!host) return velto::unexpected(std::move(host).error());
  url.host = std::move(*host);
  if (port_at != std::string_view::npos) {
    auto port = parse_port(authority.substr(port_at + 1), *port_default);
    if (!port) return velto::unexpected(std::move(port).error());
    url.port = *port;
  }

  // The fragment is cut off first, because a "?" after the "#" belongs to it: "/a#b?c" has the
  // fragment "b?c" and no query.
  const std::size_t hash = rest.find('#');
  if (hash != std::string_view::npos) {
    url.fragment = percent_encode(rest.substr(hash + 1), EncodeSet::kFragment);
    rest = rest.substr(0, hash);
  }
  const std::size_t question = rest.find('?');
  if (question != std::string_view::npos) {
    url.query = percent_encode(rest.substr(question + 1), EncodeSet::kSpecialQuery);
    rest = rest.substr(0, question);
  }
  url.path = parse_path(rest);
  return url;
}

// Splitting at "&" and the first "=" comes before decoding, so encoded separators stay inside a
// name or value. "+" becomes a space before decoding too, so that "%2B" still ends as a plus:
// "q=a%2Bb+c" gives "a+b c". A piece without "=" gets an empty value, repeated names are all kept
// in order, and the decoded bytes are not checked for valid UTF-8.
std::vector<std::pair<std::string, std::string>> parse_form_urlencoded(std::string_view query) {
  std::vector<std::pair<std::string, std::string>> out;
  for (std::string_view piece : split(query, '&')) {
    if (piece.empty()) continue;
    const std::size_t eq = piece.find('=');
    std::string name(piece.substr(0, eq));
    std::string value(eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1));
    std::replace(name.begin(), name.end(), '+', ' ');
    std::replace(value.begin(), value.end(), '+', ' ');
    out.emplace_back(percent_decode(name), percent_decode(value));
  }
  return out;
}

}  // namespace velto::app

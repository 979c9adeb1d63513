/*
 * Turns version strings and the update manifest into checked values, and decides their order and
 * which addresses may be fetched. parse_version splits text into numbers and pre-release
 * identifiers, and compare ranks two such results. parse_release rejects a manifest whose version
 * does not parse, so its callers may parse that version again without expecting an error.
 * allowed_address works on the URL text alone and looks up no names.
 */
#include "desktop/updater/release.h"

#include <charconv>

#include <nlohmann/json.hpp>

namespace brindlow::desktop::updater {
namespace {

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool identifier_chars(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    if (!ok) return false;
  }
  return true;
}

// Refuses a leading zero ("01") but takes "0". Values above 18446744073709551615 do not fit, so
// from_chars reports an error and they are refused too.
std::optional<std::uint64_t> number(std::string_view s) {
  if (!all_digits(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
  std::uint64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

// Empty parts are kept, so "1..2" gives three parts and the callers' checks can refuse the middle
// one. The views point into s.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t at = s.find(sep, start);
    parts.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  return parts;
}

}  // namespace

Result<Version> parse_version(std::string_view text) {
  std::string_view s = text;
  if (!s.empty() && (s[0] == 'v' || s[0] == 'V')) s.remove_prefix(1);
  auto bad = [&] { return fail("\"" + std::string(text) + "\" is not a semantic version"); };
  // Build metadata is cut off first because it may hold hyphens that would pass for a pre-release
  // mark. "v1.2.3-beta.2+build.7" leaves "1.2.3-beta.2" here, then beta and 2 are taken off, then
  // the three core numbers are read.
  if (auto plus = s.find('+'); plus != std::string_view::npos) {
    for (auto part : split(s.substr(plus + 1), '.')) {
      if (!identifier_chars(part)) return bad();
    }
    s = s.substr(0, plus);
  }
  Version v;
  if (auto dash = s.find('-'); dash != std::string_view::npos) {
    for (auto part : split(s.substr(dash + 1), '.')) {
      if (!identifier_chars(part) || (all_digits(part) && !number(part))) return bad();
      v.prerelease.emplace_back(part);
    }
    s = s.substr(0, dash);
  }
  auto core = split(s, '.');
  if (core.size() != 3) return bad();
  auto a = number(core[0]), b = number(core[1]), c = number(core[2]);
  if (!a || !b || !c) return bad();
  v.major = *a;
  v.minor = *b;
  v.patch = *c;
  return v;
}

int compare(const Version& a, const Version& b) {
  auto cmp = [](auto x, auto y) { return x < y ? -1 : (x > y ? 1 : 0); };
  if (int c = cmp(a.major, b.major)) return c;
  if (int c = cmp(a.minor, b.minor)) return c;
  if (int c = cmp(a.patch, b.patch)) return c;
  // A version without pre-release identifiers ranks above one with them.
  if (a.prerelease.empty() || b.prerelease.empty()) {
    // 1.3.0 against 1.3.0-rc.1 gives cmp(1, 0), so 1; two plain versions give 0.
    return cmp(a.prerelease.empty() ? 1 : 0, b.prerelease.empty() ? 1 : 0);
  }
  for (std::size_t i = 0; i < a.prerelease.size() && i < b.prerelease.size(); ++i) {
    const std::string& x = a.prerelease[i];
    const std::string& y = b.prerelease[i];
    bool xn = all_digits(x), yn = all_digits(y);
    if (xn && yn) {
      // beta.2 ranks below beta.10, one digit against two; comparing them as text alone would
      // reverse that.
      if (int c = cmp(x.size(), y.size())) return c;  // no leading zeros: longer is larger
      if (int c = x.compare(y)) return c < 0 ? -1 : 1;
    } else if (xn != yn) {
      return xn ? -1 : 1;  // numeric identifiers rank below alphanumeric ones
    } else if (int c = x.compare(y)) {
      return c < 0 ? -1 : 1;
    }
  }
  // All shared identifiers are equal here, so the longer list ranks higher: beta is below beta.1.
  return cmp(a.prerelease.size(), b.prerelease.size());
}

Result<Release> parse_release(std::string_view json_text) {
  using nlohmann::json;
  json m = json::parse(json_text, nullptr, false);
  if (m.is_discarded() || !m.is_object()) return fail("the update manifest is not a JSON object");
  auto text = [&](const json& obj, const char* key) -> std::optional<std::string> {
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };
  Release r;
  r.raw_json = std::string(json_text);
  auto version = text(m, "version");
  if (!version) return fail("the update manifest has no version");
  if (auto v = parse_version(*version); !v) return fail("the update manifest's version " + v.error());
  r.version = *version;
  r.notes = text(m, "notes").value_or("");
  r.pub_date = text(m, "pub_date").value_or("");
  // Without platforms, the address and signature are read from the top level. Once platforms
  // exists it must hold this target; there is no falling back to the top-level fields.
  const json* entry = &m;
  if (auto platforms = m.find("platforms"); platforms != m.end()) {
    if (!platforms->is_object()) return fail("the update manifest's platforms is not an object");
    auto it = platforms->find(std::string(kTarget));
    if (it == platforms->end() || !it->is_object()) {
      return fail("the update manifest has no package for " + std::string(kTarget));
    }
    entry = &*it;
  }
  auto url = text(*entry, "url");
  auto signature = text(*entry, "signature");
  if (!url || url->empty()) return fail("the update manifest gives no package address");
  if (!signature || signature->empty()) return fail("the update manifest gives no package signature");
  r.url = *url;
  r.signature = *signature;
  return r;
}

bool allowed_address(std::string_view url, bool allow_loopback_http) {
  auto has_host = [](std::string_view rest) {
    // The authority ends at the first of these characters. An @ in it is refused because the text
    // before it is user information, not the host that would be contacted.
    std::size_t end = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, end);
    return !authority.empty() && authority.find('@') == std::string_view::npos;
  };
  constexpr std::string_view https = "https://";
  if (url.substr(0, https.size()) == https) return has_host(url.substr(https.size()));
  if (!allow_loopback_http) return false;
  constexpr std::string_view http = "http://";
  if (url.substr(0, http.size()) != http) return false;
  std::string_view rest = url.substr(http.size());
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (authority.find('@') != std::string_view::npos) return false;
  std::string_view host = authority;
  // An IPv6 host holds colons itself, so the port cannot be cut at the first one: "[::1]:8080"
  // gives "[::1]". Without a closing bracket, npos + 1 wraps to 0 and the host is empty, which
  // fails the comparison below.
  if (!host.empty() && host[0] == '[') {
    host = host.substr(0, host.find(']') + 1);
  } else {
    host = host.substr(0, host.find(':'));
  }
  return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

}  // namespace brindlow::desktop::updater

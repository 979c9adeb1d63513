/*
 * Turns an asset path and an optional range header into a page response, and judges which
 * addresses a content policy lets into frames. serve_asset reads the header with parse_range and
 * fetches through the AssetSource. It sends the whole asset when no usable range came or the asset
 * is an HTML page, whose policy header gains the hashes of its inline scripts. Separately,
 * FrameSources::of_policy lifts one source list out of a policy, and admits() tests addresses
 * against it.
 */
#include "desktop/serving.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace brindlow::desktop {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The source list of a policy directive; nullopt when the policy lacks it.
std::optional<std::vector<std::string>> directive_sources(std::string_view policy,
                                                          std::string_view name) {
  // The first directive of that name wins and later duplicates are not looked at. One without
  // sources gives an empty list, not nullopt, so a bare "frame-src" admits nothing instead of
  // passing on to "child-src". Words are lowercased before the comparison, so name must be in
  // lower case.
  while (!policy.empty()) {
    std::size_t end = policy.find(';');
    std::string_view directive = policy.substr(0, end);
    policy = end == std::string_view::npos ? std::string_view() : policy.substr(end + 1);
    std::vector<std::string> words;
    for (std::size_t at = 0; at < directive.size();) {
      std::size_t start = directive.find_first_not_of(" \t", at);
      if (start == std::string_view::npos) break;
      std::size_t stop = directive.find_first_of(" \t", start);
      if (stop == std::string_view::npos) stop = directive.size();
      words.push_back(lower(directive.substr(start, stop - start)));
      at = stop;
    }
    if (words.empty() || words.front() != name) continue;
    words.erase(words.begin());
    return words;
  }
  return std::nullopt;
}

struct Address {
  std::string scheme, host;
  int port = -1;  // -1: none given, and no default for the scheme
};

int default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  return -1;
}

// "scheme://[user@]host[:port]…" with the host lowercased; nullopt for an
// address without an authority or with a port that is not a number.
std::optional<Address> parse_address(std::string_view uri) {
  std::size_t colon = uri.find("://");
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  Address a;
  a.scheme = lower(uri.substr(0, colon));
  std::string_view rest = uri.substr(colon + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (std::size_t at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
  // A colon marks a port only when no ']' follows it: in "[::1]" the last colon belongs to the
  // host, in "[::1]:8080" it opens the port.
  std::size_t port_at = rest.rfind(':');
  if (port_at != std::string_view::npos && rest.find(']', port_at) == std::string_view::npos) {
    std::string_view digits = rest.substr(port_at + 1);
    rest = rest.substr(0, port_at);
    // At most five digits keep the value within int, so std::stoi cannot throw.
    if (digits.empty() || digits.size() > 5 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return std::nullopt;
    }
    a.port = std::stoi(std::string(digits));
  } else {
    a.port = default_port(a.scheme);
  }
  if (rest.empty()) return std::nullopt;
  a.host = lower(rest);
  return a;
}

// The source must not be empty, since front() and back() are read, and must be in lower case like
// the address parts.
bool source_admits(std::string_view source, const Address& a, std::string_view uri) {
  if (source == "*") return a.scheme == "http" || a.scheme == "https";
  if (source.front() == '\'') return false;  // 'self' is the local origin; others are not places
  std::string_view scheme;
  if (std::size_t sep = source.find("://"); sep != std::string_view::npos) {
    scheme = source.substr(0, sep);
    source.remove_prefix(sep + 3);
  } else if (source.back() == ':') {
    // A scheme alone, such as "https:", admits every host and port of that scheme; "http:" covers
    // https as well.
    std::string_view only = source.substr(0, source.size() - 1);
    return lower(uri.substr(0, uri.find(':'))) == only ||
           (only == "http" && a.scheme == "https");
  }
  bool scheme_fits = scheme.empty() ? (a.scheme == "http" || a.scheme == "https")
                                    : (a.scheme == scheme || (scheme == "http" && a.scheme == "https"));
  if (!scheme_fits) return false;
  source = source.substr(0, source.find('/'));
  std::string_view host = source;
  std::string_view port;
  if (std::size_t c = source.rfind(':'); c != std::string_view::npos &&
                                         source.find(']', c) == std::string_view::npos) {
    host = source.substr(0, c);
    port = source.substr(c + 1);
  }
  if (host.starts_with("*.")) {
    // The suffix keeps its dot: "*.example.com" gives ".example.com", which "a.example.com" ends
    // with, while "example.com" is too short to match.
    std::string_view suffix = host.substr(1);
    if (a.host.size() <= suffix.size() || !a.host.ends_with(suffix)) return false;
  } else if (host != "*" && a.host != host) {
    return false;
  }
  if (port == "*") return true;
  if (port.empty()) {
    // No port: the scheme's default, of the source's scheme or of the upgraded one.
    return a.port == default_port(scheme.empty() ? a.scheme : scheme) ||
           a.port == default_port(a.scheme);
  }
  return std::to_string(a.port) == port;
}

}  // namespace

// Each name stands in for the one before it when that is absent, so at most one list is used. With
// none of the three, any_ keeps its initial value.
FrameSources FrameSources::of_policy(std::string_view policy) {
  FrameSources out;
  for (std::string_view name : {"frame-src", "child-src", "default-src"}) {
    if (auto sources = directive_sources(policy, name)) {
      out.any_ = false;
      out.sources_ = std::move(*sources);
      break;
    }
  }
  return out;
}

bool FrameSources::admits(std::string_view uri) const {
  if (any_) return true;
  auto address = parse_address(uri);
  for (const auto& source : sources_) {
    if (source.empty()) continue;
    // An address such as "data:text/html,x" has no "://" and can match only a scheme source such
    // as "data:", not "*". Without a colon, npos + 1 wraps to 0 and the resulting empty text
    // equals no source.
    if (address ? source_admits(source, *address, uri)
                : (source.back() == ':' && lower(uri.substr(0, uri.find(':') + 1)) == source)) {
      return true;
    }
  }
  return false;
}

std::optional<std::string> AssetSource::resolve_range(std::string_view path, std::uint64_t offset,
                                                      std::uint64_t length,
                                                      std::uint64_t* total_length,
                                                      std::string* mime_type) const {
  auto asset = resolve(path);
  if (!asset) return std::nullopt;
  // Size and type are set before the offset check, so a read past the end or of length 0 still
  // reports them. The empty string tells such a read apart from a missing asset, which is nullopt.
  if (total_length) *total_length = asset->bytes.size();
  if (mime_type) *mime_type = asset->mime_type;
  if (offset >= asset->bytes.size()) return std::string();
  return asset->bytes.substr(offset, length);
}

std::string policy_with_script_sources(const std::string& policy,
                                       const std::vector<std::string>& sources) {
  if (sources.empty()) return policy;
  std::string extra;
  for (const auto& s : sources) extra += " " + s;
  auto directive_at = [&](std::string_view name) -> std::size_t {
    for (std::size_t at = 0; at < policy.size();) {
      while (at < policy.size() && (policy[at] == ' ' || policy[at] == ';')) ++at;
      // The character after the name is checked as well, so "script-src-elem" is not taken for
      // "script-src".
      if (policy.compare(at, name.size(), name) == 0 &&
          (at + name.size() == policy.size() || policy[at + name.size()] == ' ' ||
           policy[at + name.size()] == ';')) {
        return at;
      }
      std::size_t next = policy.find(';', at);
      if (next == std::string::npos) break;
      at = next + 1;
    }
    return std::string::npos;
  };
  auto directive_end = [&](std::size_t at) {
    std::size_t e = policy.find(';', at);
    return e == std::string::npos ? policy.size() : e;
  };
  if (std::size_t at = directive_at("script-src"); at != std::string::npos) {
    std::string out = policy;
    out.insert(directive_end(at), extra);
    return out;
  }
  std::string fallback = " 'self'";
  if (std::size_t at = directive_at("default-src"); at != std::string::npos) {
    // A script-src replaces default-src for scripts, so the old sources are copied over:
    // "default-src https:" with 'sha256-x' added becomes "default-src https:; script-src https:
    // 'sha256-x'". The 11 is the length of "default-src".
    fallback = policy.substr(at + 11, directive_end(at) - at - 11);
  }
  return policy + "; script-src" + fallback + extra;
}

// "bytes=0-499" gives start 0 and length 500, "bytes=500-" runs to the end, and "bytes=-500" asks
// for the last 500 bytes. Malformed text or a list of ranges gives nullopt, and serve_asset then
// sends the whole asset.
std::optional<ByteRange> parse_range(const std::string& header) {
  constexpr std::string_view unit = "bytes=";
  if (header.rfind(unit, 0) != 0) return std::nullopt;
  std::string_view text = std::string_view(header).substr(unit.size());
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  std::size_t dash = text.find('-');
  if (dash == std::string_view::npos || text.find(',') != std::string_view::npos) return std::nullopt;
  auto number = [](std::string_view t, std::uint64_t& out) {
    // Nineteen digits stay below 2^64, so neither this sum nor end - r.start + 1 further down can
    // overflow.
    if (t.empty() || t.size() > 19) return false;
    out = 0;
    for (char c : t) {
      if (c < '0' || c > '9') return false;
      out = out * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return true;
  };
  ByteRange r;
  std::string_view first = text.substr(0, dash), last = text.substr(dash + 1);
  if (first.empty()) {
    if (!number(last, r.length) || r.length == 0) return std::nullopt;
    r.suffix = true;
    return r;
  }
  if (!number(first, r.start)) return std::nullopt;
  if (last.empty()) {
    r.length = UINT64_MAX;
    return r;
  }
  std::uint64_t end = 0;
  if (!number(last, end) || end < r.start) return std::nullopt;
  r.length = end - r.start + 1;
  return r;
}

std::optional<PageHooks::Response> serve_asset(const AssetSource& assets,
                                               const std::string& policy,
                                               const std::string& path,
                                               const std::optional<std::string>& range) {
  // Media is read in ranges; the source decompresses only what a range needs
  // and may answer a long range with less (the reader then asks for the rest).
  if (std::optional<ByteRange> r = range ? parse_range(*range) : std::nullopt) {
    std::uint64_t total = 0;
    std::string mime;
    std::uint64_t start = r->start;
    std::optional<std::string> slice;
    if (r->suffix) {
      // The size is needed first; a zero-length read reports it.
      if (assets.resolve_range(path, 0, 0, &total, &mime)) {
        // The last 200 of 1000 bytes start at 800. A suffix at least as long as the asset starts
        // at 0, which keeps the unsigned subtraction from wrapping.
        start = r->length >= total ? 0 : total - r->length;
        slice = assets.resolve_range(path, start, r->length, &total, &mime);
      }
    } else {
      slice = assets.resolve_range(path, start, r->length, &total, &mime);
    }
    // Pages are always served whole, with their policy.
    if (slice && mime.rfind("text/html", 0) != 0) {
      PageHooks::Response res;
      res.mime_type = mime;
      res.headers.emplace_back("Accept-Ranges", "bytes");
      // An empty asset ends up here too, as start 0 already equals total 0.
      if (start >= total) {
        res.status = 416;
        res.headers.emplace_back("Content-Range", "bytes */" + std::to_string(total));
        return res;
      }
      res.status = 206;
      res.body = std::move(*slice);
      // Computed from the bytes received, not those asked for: 1000 bytes from the start of a
      // 5000-byte asset are reported as "bytes 0-999/5000".
      std::uint64_t last = start + res.body.size() - (res.body.empty() ? 0 : 1);
      res.headers.emplace_back("Content-Range", "bytes " + std::to_string(start) + "-" +
                                                    std::to_string(last) + "/" +
                                                    std::to_string(total));
      return res;
    }
  }
  auto asset = assets.resolve(path);
  if (!asset) return std::nullopt;
  PageHooks::Response res;
  res.mime_type = asset->mime_type;
  res.body = std::move(asset->bytes);
  if (res.mime_type.rfind("text/html", 0) == 0 && !policy.empty()) {
    // The policy admits the page's own inline scripts by their hashes.
    res.headers.emplace_back("Content-Security-Policy",
                             policy_with_script_sources(policy, asset->script_hashes));
  }
  res.headers.emplace_back("Accept-Ranges", "bytes");
  return res;
}

}  // namespace brindlow::desktop

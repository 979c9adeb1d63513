#include "desktop/serving.h"

#include <string_view>

namespace brindlow::desktop {

std::optional<std::string> AssetSource::resolve_range(std::string_view path, std::uint64_t offset,
                                                      std::uint64_t length,
                                                      std::uint64_t* total_length,
                                                      std::string* mime_type) const {
  auto asset = resolve(path);
  if (!asset) return std::nullopt;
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
    fallback = policy.substr(at + 11, directive_end(at) - at - 11);
  }
  return policy + "; script-src" + fallback + extra;
}

std::optional<ByteRange> parse_range(const std::string& header) {
  constexpr std::string_view unit = "bytes=";
  if (header.rfind(unit, 0) != 0) return std::nullopt;
  std::string_view text = std::string_view(header).substr(unit.size());
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  std::size_t dash = text.find('-');
  if (dash == std::string_view::npos || text.find(',') != std::string_view::npos) return std::nullopt;
  auto number = [](std::string_view t, std::uint64_t& out) {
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
      if (start >= total) {
        res.status = 416;
        res.headers.emplace_back("Content-Range", "bytes */" + std::to_string(total));
        return res;
      }
      res.status = 206;
      res.body = std::move(*slice);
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

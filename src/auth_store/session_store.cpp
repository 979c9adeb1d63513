/*
 * Reads, replaces and deletes one token in a credential store, always under the lock the caller
 * passes in. Each blocking body enters through run_locked, opens a fresh entry, makes at most one
 * credential call and reports a failure as one of the fixed message texts. Saving encodes UTF-8 to
 * UTF-16 bytes and reading decodes them; both directions refuse malformed input instead of
 * repairing it. The save body does not check the token's length or prefix, so check_session_token
 * has to run before it.
 */
#include "auth_store/session_store.h"

#include <memory>

#include "auth_store/auth_store.h"

namespace brindlow::auth_store {
namespace {

using platform::CredentialEntry;
using platform::CredentialError;

Result<std::unique_ptr<CredentialEntry>> open_session_entry(platform::CredentialStore& store,
                                                            std::string_view service) {
  // A successful result can still hold a null pointer, so both are tested here; the callers
  // dereference the entry without another check.
  auto entry = store.open(session_credential(service));
  // The store's own reason is dropped: the page only learns that it failed.
  if (!entry || !*entry) return fail(std::string(message::kUnavailable));
  return std::move(*entry);
}

// Runs a body under the lock. Whatever escapes the body has broken the lock
// already; the operation itself then reports the store as unavailable.
template <class Body>
auto run_locked(SessionStoreLock& lock, Body&& body) -> decltype(body()) {
  try {
    // By the time the catch runs, hold has unwound: the broken mark is set and the mutex released.
    // This call reports kUnavailable, later ones get kBusy.
    return lock.hold(body);
  } catch (...) {
    return fail(std::string(message::kUnavailable));
  }
}

// Writes the low byte first whatever the machine's byte order: 0x0062 becomes 62 00.
void append_unit(std::vector<std::uint8_t>& out, char16_t unit) {
  out.push_back(static_cast<std::uint8_t>(unit & 0xff));
  out.push_back(static_cast<std::uint8_t>(unit >> 8));
}

// Expects a code point up to U+10FFFF that is no surrogate, and does not check it; decode_utf16le
// guarantees both. U+20AC takes the three-byte branch and gives e2 82 ac.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xc0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xe0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
  } else {
    out.push_back(static_cast<char>(0xf0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
  }
}

}  // namespace

SessionStoreLock& session_store_lock() {
  // Held by pointer so that no destructor runs at exit, when another thread may still be using the
  // mutex.
  static SessionStoreLock* lock = new SessionStoreLock();  // lives until exit
  return *lock;
}

platform::CredentialId session_credential(std::string_view service) {
  platform::CredentialId id;
  id.service = std::string(service);
  id.user = std::string(kSessionUser);
  id.target = id.user + "." + id.service;
  return id;
}

// At least 3 bytes, the first three equal to the prefix, exactly 46 bytes of
// UTF-8. The rest is not examined: the page checks the token's full form
// where it arrives from the service.
Status check_session_token(std::string_view token) {
  // The length counts bytes, not characters. Bytes that are not UTF-8 can pass here;
  // encode_utf16le refuses them when the token is saved.
  if (token.size() < kTokenPrefix.size() || token.substr(0, kTokenPrefix.size()) != kTokenPrefix ||
      token.size() != kTokenLength) {
    return fail(std::string(message::kInvalidSession));
  }
  return ok();
}

std::optional<std::vector<std::uint8_t>> encode_utf16le(std::string_view text) {
  std::vector<std::uint8_t> out;
  // Enough for any input: sequences of one to three bytes become two bytes, and four bytes stay
  // four.
  out.reserve(text.size() * 2);
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t extra;
    char32_t cp;
    if (lead < 0x80) {
      extra = 0;
      // Leads c0 and c1 could only begin overlong forms, so two-byte sequences need no overlong
      // test further down.
      cp = lead;
    } else if (lead >= 0xc2 && lead <= 0xdf) {
      extra = 1;
      cp = lead & 0x1f;
    } else if (lead >= 0xe0 && lead <= 0xef) {
      extra = 2;
      cp = lead & 0x0f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
      extra = 3;
      cp = lead & 0x07;
    } else {
      return std::nullopt;
    }
    // Since i is below the size, the subtraction cannot wrap. A sequence cut off by the end of the
    // text is refused before its missing bytes are read.
    if (text.size() - i - 1 < extra) return std::nullopt;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xc0) != 0x80) return std::nullopt;
      // Each continuation byte adds six bits: f0 9f 98 80 goes 0, 0x1f, 0x7d8, 0x1f600.
      cp = (cp << 6) | (next & 0x3f);
    }
    // Overlong forms, surrogates and values beyond U+10FFFF are not UTF-8.
    if ((extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) || cp > 0x10ffff ||
        (cp >= 0xd800 && cp <= 0xdfff)) {
      return std::nullopt;
    }
    if (cp < 0x10000) {
      append_unit(out, static_cast<char16_t>(cp));
    } else {
      // U+1F600 leaves v = 0xf600, which splits into the units d83d and de00.
      const char32_t v = cp - 0x10000;
      append_unit(out, static_cast<char16_t>(0xd800 + (v >> 10)));
      append_unit(out, static_cast<char16_t>(0xdc00 + (v & 0x3ff)));
    }
    i += extra + 1;
  }
  return out;
}

std::optional<std::string> decode_utf16le(std::span<const std::uint8_t> bytes) {
  // Empty input passes and decodes to an empty string, so an empty secret reads as a present,
  // empty token.
  if (bytes.size() % 2 != 0) return std::nullopt;
  std::string out;
  out.reserve(bytes.size() / 2);
  const std::size_t units = bytes.size() / 2;
  auto unit_at = [&](std::size_t k) {
    return static_cast<char16_t>(bytes[2 * k] | (bytes[2 * k + 1] << 8));
  };
  for (std::size_t k = 0; k < units; ++k) {
    const char16_t u = unit_at(k);
    if (u >= 0xd800 && u <= 0xdbff) {
      if (k + 1 >= units) return std::nullopt;
      const char16_t low = unit_at(k + 1);
      if (low < 0xdc00 || low > 0xdfff) return std::nullopt;
      // The reverse of the split in encode_utf16le: d83d de00 gives 0x10000 + 0xf400 + 0x200 =
      // 0x1f600.
      append_utf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xd800) << 10) + (low - 0xdc00));
      // Skips the low half, which the next turn would otherwise refuse as a lone surrogate.
      ++k;
    } else if (u >= 0xdc00 && u <= 0xdfff) {
      return std::nullopt;
    } else {
      append_utf8(out, u);
    }
  }
  return out;
}

Result<std::optional<std::string>> read_token_blocking(SessionStoreLock& lock,
                                                       platform::CredentialStore& store,
                                                       std::string_view service) {
  return run_locked(lock, [&]() -> Result<std::optional<std::string>> {
    auto entry = open_session_entry(store, service);
    if (!entry) return fail(entry.error());
    auto secret = (*entry)->read();
    if (!secret) {
      // No credential is a normal answer: success holding an empty optional.
      if (secret.error() == CredentialError::not_found) return std::optional<std::string>();
      return fail(std::string(message::kReadFailed));
    }
    // A secret that is not UTF-16 (an odd number of bytes, a lone surrogate)
    // cannot be a token: a read failure, not a missing credential. What
    // decodes is returned as it is; the page checks the token's form.
    auto text = decode_utf16le(*secret);
    if (!text) return fail(std::string(message::kReadFailed));
    return std::optional<std::string>(std::move(*text));
  });
}

Status save_token_blocking(SessionStoreLock& lock, platform::CredentialStore& store,
                           std::string_view service, std::string_view token) {
  return run_locked(lock, [&]() -> Status {
    auto entry = open_session_entry(store, service);
    if (!entry) return fail(entry.error());
    // Encoding comes before the write, so text that cannot be encoded leaves the stored credential
    // as it was.
    auto secret = encode_utf16le(token);
    if (!secret) return fail(std::string(message::kSaveFailed));
    if (!(*entry)->write(*secret)) return fail(std::string(message::kSaveFailed));
    return ok();
  });
}

Status clear_token_blocking(SessionStoreLock& lock, platform::CredentialStore& store,
                            std::string_view service) {
  return run_locked(lock, [&]() -> Status {
    auto entry = open_session_entry(store, service);
    if (!entry) return fail(entry.error());
    auto removed = (*entry)->remove();
    if (!removed && removed.error() != CredentialError::not_found) {
      return fail(std::string(message::kClearFailed));
    }
    return ok();
  });
}

}  // namespace brindlow::auth_store

/*
 * Reads minisign keys and signatures and checks them against a message or file. Both parsers
 * accept the text or its Base64 through unwrap, split it into lines and copy the decoded bytes
 * into fixed-size arrays after an exact length test. The verify functions first run
 * check_key_and_global, which ties the signature to the key and to its trusted comment, and only
 * then check the content. trusted_field merely reads the comment, so callers run
 * verify_trusted_comment before relying on its answer.
 */
#include "desktop/updater/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

namespace brindlow::desktop::updater {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";

// sodium_init returns 1 when the library was already initialised, so only a negative value is a
// failure. The static runs it once, even with several threads.
bool sodium_ready() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '\t')) {
    s.remove_suffix(1);
  }
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n')) {
    s.remove_prefix(1);
  }
  return s;
}

// The views point into text, so it must outlive them. Trailing blank lines go and inner ones stay:
// "a\r\nb\n\n" gives a and b.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  while (!lines.empty() && trim(lines.back()).empty()) lines.pop_back();
  return lines;
}

// The text itself when it starts with a comment line, else its Base64.
Result<std::string> unwrap(std::string_view text, std::string_view what) {
  std::string_view t = trim(text);
  if (t.substr(0, kUntrusted.size()) == kUntrusted) return std::string(text);
  auto decoded = base64_decode(t);
  if (!decoded) return fail(std::string(what) + " is neither minisign text nor its Base64");
  if (std::string_view(*decoded).substr(0, kUntrusted.size()) != kUntrusted) {
    return fail(std::string(what) + " does not start with a minisign comment line");
  }
  return decoded;
}

}  // namespace

Result<std::string> base64_decode(std::string_view text) {
  if (!sodium_ready()) return fail("the signature library could not be initialised");
  std::string out(text.size(), '\0');
  std::size_t len = 0;
  const char* end = nullptr;
  // Given an end pointer, libsodium reports success even when it stops at a foreign character, so
  // the end test is what rejects trailing junk. "QUJD" decodes to ABC; "QUJD!" stops one character
  // short and is refused.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), "\r\n", &len, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return fail("not Base64");
  }
  out.resize(len);
  return out;
}

std::string key_id_text(const std::array<std::uint8_t, 8>& id) {
  std::string out;
  char buf[3];
  // The id is stored least significant byte first, so the walk runs backwards: bytes 01 02 03 04
  // 05 06 07 08 print as 0807060504030201.
  for (std::size_t i = id.size(); i-- > 0;) {
    std::snprintf(buf, sizeof buf, "%02X", id[i]);
    out += buf;
  }
  return out;
}

Result<PublicKey> parse_public_key(std::string_view input) {
  auto text = unwrap(input, "the update key");
  if (!text) return std::unexpected(text.error());
  auto lines = lines_of(*text);
  if (lines.size() != 2) return fail("the update key must have a comment line and a key line");
  auto raw = base64_decode(trim(lines[1]));
  // 42 bytes are the 2-byte algorithm mark, 8 of key id and 32 of key. The length test comes
  // first, so the indexing and both copies stay in bounds.
  if (!raw || raw->size() != 42 || (*raw)[0] != 'E' || (*raw)[1] != 'd') {
    return fail("the update key's key line is not a minisign Ed25519 public key");
  }
  PublicKey key;
  std::copy_n(reinterpret_cast<const std::uint8_t*>(raw->data()) + 2, 8, key.key_id.begin());
  std::copy_n(reinterpret_cast<const std::uint8_t*>(raw->data()) + 10, 32, key.key.begin());
  return key;
}

Result<Signature> parse_signature(std::string_view input) {
  auto text = unwrap(input, "the package signature");
  if (!text) return std::unexpected(text.error());
  auto lines = lines_of(*text);
  if (lines.size() != 4) return fail("the package signature must have four lines");
  auto raw = base64_decode(trim(lines[1]));
  // 2 + 8 + 64 bytes: mark, key id, signature. The second letter picks the form that verify and
  // verify_file use.
  if (!raw || raw->size() != 74 || (*raw)[0] != 'E' || ((*raw)[1] != 'D' && (*raw)[1] != 'd')) {
    return fail("the package signature is not a minisign Ed25519 signature");
  }
  Signature sig;
  sig.prehashed = (*raw)[1] == 'D';
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(raw->data());
  std::copy_n(bytes + 2, 8, sig.key_id.begin());
  std::copy_n(bytes + 10, 64, sig.signature.begin());
  // Not trimmed, unlike the Base64 lines: the global signature covers the exact comment bytes, so
  // a dropped trailing space would make it fail.
  std::string_view trusted = lines[2];
  if (trusted.substr(0, kTrusted.size()) != kTrusted) {
    return fail("the package signature has no trusted comment line");
  }
  sig.trusted_comment = std::string(trusted.substr(kTrusted.size()));
  auto global = base64_decode(trim(lines[3]));
  if (!global || global->size() != 64) {
    return fail("the package signature's global signature is malformed");
  }
  std::copy_n(reinterpret_cast<const std::uint8_t*>(global->data()), 64,
              sig.global_signature.begin());
  return sig;
}

namespace {

// Compares key ids first to give a telling error; the id is only a label, and the proof is the
// global signature over the 64 signature bytes followed by the comment.
Status check_key_and_global(const PublicKey& key, const Signature& sig) {
  if (!sodium_ready()) return fail("the signature library could not be initialised");
  if (sig.key_id != key.key_id) {
    return fail("the package was signed with key " + key_id_text(sig.key_id) +
                ", not with the update key " + key_id_text(key.key_id));
  }
  std::string global(reinterpret_cast<const char*>(sig.signature.data()), sig.signature.size());
  global += sig.trusted_comment;
  if (crypto_sign_verify_detached(sig.global_signature.data(),
                                  reinterpret_cast<const unsigned char*>(global.data()),
                                  global.size(), key.key.data()) != 0) {
    return fail("the package signature's trusted comment does not verify");
  }
  return ok();
}

Status check_signed(const PublicKey& key, const Signature& sig, const unsigned char* data,
                    std::size_t size) {
  if (crypto_sign_verify_detached(sig.signature.data(), data, size, key.key.data()) != 0) {
    return fail("the package signature does not verify");
  }
  return ok();
}

}  // namespace

Status verify_trusted_comment(const PublicKey& key, const Signature& sig) {
  return check_key_and_global(key, sig);
}

Result<std::string> trusted_field(const Signature& sig, std::string_view name) {
  std::optional<std::string> found;
  std::string_view rest = sig.trusted_comment;
  while (true) {
    std::size_t tab = rest.find('\t');
    std::string_view field = rest.substr(0, tab);
    // The size test keeps field[name.size()] in range, and the colon test demands the whole name:
    // for version, "version:1.3.0" gives 1.3.0 while "versions:2" is passed over.
    if (field.size() > name.size() && field.substr(0, name.size()) == name && field[name.size()] == ':') {
      if (found) {
        return fail("the package signature's trusted comment names its " + std::string(name) + " twice");
      }
      found = std::string(field.substr(name.size() + 1));
    }
    if (tab == std::string_view::npos) break;
    rest.remove_prefix(tab + 1);
  }
  if (!found) return fail("the package signature's trusted comment names no " + std::string(name));
  return *found;
}

Status verify(const PublicKey& key, const Signature& sig, std::string_view message) {
  if (auto s = check_key_and_global(key, sig); !s) return s;
  if (!sig.prehashed) {
    return check_signed(key, sig, reinterpret_cast<const unsigned char*>(message.data()),
                        message.size());
  }
  // BYTES_MAX is 64, the BLAKE2b-512 length. The signature covers this hash, so a different size
  // or a hash key here would break every prehashed check.
  unsigned char hash[crypto_generichash_BYTES_MAX];
  crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(message.data()),
                     message.size(), nullptr, 0);
  return check_signed(key, sig, hash, sizeof hash);
}

Status verify_file(const PublicKey& key, const Signature& sig, const std::string& path) {
  if (auto s = check_key_and_global(key, sig); !s) return s;
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("unable to read the downloaded package");
  if (!sig.prehashed) {
    // The legacy form signs the file itself, and the detached check wants it in one piece, so the
    // whole file is held in memory.
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return fail("unable to read the downloaded package");
    return check_signed(key, sig, reinterpret_cast<const unsigned char*>(all.data()), all.size());
  }
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
  std::vector<char> buf(1 << 16);
  while (in) {
    in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
    // A short last read sets the fail bit, yet gcount still tells how many bytes arrived; they
    // must be hashed before the loop ends.
    if (in.gcount() > 0) {
      crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(buf.data()),
                                static_cast<unsigned long long>(in.gcount()));
    }
  }
  if (in.bad()) return fail("unable to read the downloaded package");
  unsigned char hash[crypto_generichash_BYTES_MAX];
  crypto_generichash_final(&state, hash, sizeof hash);
  return check_signed(key, sig, hash, sizeof hash);
}

}  // namespace brindlow::desktop::updater

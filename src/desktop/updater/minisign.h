// Minisign signatures (Ed25519), checked with libsodium.
//
// A public key is the two-line key text ("untrusted comment: ..." and the
// Base64 key line: "Ed", an 8-byte key id and the 32-byte key), or the
// Base64 of that text, as the manifest's updater setting carries it.
//
// A signature is the four-line signature text: an untrusted comment, the
// Base64 signature line ("ED" for the form over the BLAKE2b-512 hash of the
// file, "Ed" for the legacy form over the file itself; the key id; the 64-byte
// signature), the trusted comment line and the Base64 global signature over
// the signature bytes followed by the trusted comment. The update manifest
// gives it as that text or as its Base64.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.h"

namespace brindlow::desktop::updater {

struct PublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct Signature {
  bool prehashed = true;  // "ED": over BLAKE2b-512 of the file
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;  // the text after "trusted comment: "
  std::array<std::uint8_t, 64> global_signature{};
};

// Accepts the key text or its Base64.
Result<PublicKey> parse_public_key(std::string_view text);
// Accepts the signature text or its Base64.
Result<Signature> parse_signature(std::string_view text);

// Checks the key id, the global signature over the signature and its trusted
// comment, and the signature of the message.
Status verify(const PublicKey& key, const Signature& sig, std::string_view message);

// The same for a file, read in pieces for the prehashed form.
Status verify_file(const PublicKey& key, const Signature& sig, const std::string& path);

// Checks the key id and the global signature only: once it passes, the
// trusted comment is the signer's own words.
Status verify_trusted_comment(const PublicKey& key, const Signature& sig);

// The value of a "name:value" field of a trusted comment whose fields are
// separated by tabs, as the release signing writes it
// ("timestamp:1700000000\tfile:brindlow\tversion:1.3.0"). An error when the
// field is missing or given more than once.
Result<std::string> trusted_field(const Signature& sig, std::string_view name);

// Key id as minisign prints it (upper-case hex, most significant byte first).
std::string key_id_text(const std::array<std::uint8_t, 8>& id);

// Base64 (standard alphabet, padded) decoding; nullopt-like error on bad input.
Result<std::string> base64_decode(std::string_view text);

}  // namespace brindlow::desktop::updater

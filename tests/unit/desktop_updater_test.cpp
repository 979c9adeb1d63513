// The updater: minisign signatures (cross-checked with Debian's minisign
// program, keys made here), the version order, the update manifest, the
// address policy, and checking, downloading and installing over real HTTP
// from a small server in this process.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sodium.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "desktop/updater/minisign.h"
#include "desktop/updater/release.h"
#include "desktop/updater/updater.h"
#include "support/process.h"

namespace brindlow::desktop::updater {
namespace {

namespace fs = std::filesystem;

// Reads in binary and to the end, so zero bytes and line ends come back unchanged. A file that
// can't be opened gives an empty string rather than an error, so a wrong path shows up as a failed
// comparison.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// ENCODED_LEN counts the closing zero byte that sodium_bin2base64 writes: 3 bytes of input need 5,
// four characters and the zero. The resize below cuts that byte off again; left in, it would end
// up inside the keys, signatures and JSON built from this text.
std::string b64(std::string_view bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(std::strlen(out.c_str()));
  return out;
}

// Gives the wait status from std::system, not a plain exit code, so callers compare it only with
// 0, which means the command ran and succeeded. A missing minisign program also gives a nonzero
// value.
int run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// Keeps a word with spaces together as one shell argument; the trusted comment "timestamp:1
// file:package" would otherwise be split in two.
std::string shell_quoted(const std::string& s) { return "'" + s + "'"; }

// A key pair made by `minisign -G` in a fresh folder.
struct MinisignKey {
  std::string dir, pub, sec;
  explicit MinisignKey(const std::string& name) {
    dir = testing::temp_dir();
    pub = dir + "/" + name + ".pub";
    sec = dir + "/" + name + ".sec";
    // -W makes a secret key without a password, so neither this command nor the later signing
    // stops to ask for one.
    EXPECT_EQ(run("minisign -G -W -p " + shell_quoted(pub) + " -s " + shell_quoted(sec)), 0);
  }
  std::string public_text() const { return read_file(pub); }
  // Signs with minisign -S (prehashed unless legacy) and returns the .minisig text.
  std::string sign(const std::string& file, const std::string& comment, bool legacy = false) const {
    // The signature lands beside the signed file under one fixed name, so signing the same file
    // again replaces it. That is why the text is read back and returned at once: the prehashed and
    // the legacy signature of one package share this path.
    std::string sig = file + ".minisig";
    EXPECT_EQ(run("minisign -S " + std::string(legacy ? "-l " : "") + "-s " + shell_quoted(sec) + " -m " +
                  shell_quoted(file) + " -x " + shell_quoted(sig) + " -t " + shell_quoted(comment)),
              0);
    return read_file(sig);
  }
};

// A key pair made with libsodium here, and a signer of our own for the
// signatures minisign must accept too.
struct OwnKey {
  unsigned char pk[crypto_sign_PUBLICKEYBYTES];
  unsigned char sk[crypto_sign_SECRETKEYBYTES];
  // Random and not derived from the key, so two OwnKeys differ in id as well as in key, and a test
  // can put one key's id on another's signature.
  unsigned char id[8];
  OwnKey() {
    // sodium_init gives 0 the first time and 1 when the library is already set up, which is normal
    // here because several keys are made in one process. Only a negative value is a failure.
    EXPECT_GE(sodium_init(), 0);
    crypto_sign_keypair(pk, sk);
    randombytes_buf(id, sizeof id);
  }
  std::string public_text() const {
    // The key line holds 42 bytes before base64: the two letters "Ed", the 8-byte key id and the
    // 32-byte public key.
    std::string raw = "Ed" + std::string(reinterpret_cast<const char*>(id), 8) +
                      std::string(reinterpret_cast<const char*>(pk), sizeof pk);
    return "untrusted comment: test key\n" + b64(raw) + "\n";
  }
  // Builds the four lines of a .minisig text: an untrusted comment, the signature line, the
  // trusted comment and the global signature. Prehashed, it signs the 64-byte BLAKE2b hash of the
  // message; otherwise it signs the message itself.
  std::string sign(std::string_view message, const std::string& comment, bool prehashed) const {
    unsigned char hash[crypto_generichash_BYTES_MAX];
    const unsigned char* signed_bytes = reinterpret_cast<const unsigned char*>(message.data());
    std::size_t signed_size = message.size();
    if (prehashed) {
      crypto_generichash(hash, sizeof hash, signed_bytes, signed_size, nullptr, 0);
      signed_bytes = hash;
      signed_size = sizeof hash;
    }
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, signed_bytes, signed_size, sk);
    std::string sig_text(reinterpret_cast<const char*>(sig), sizeof sig);
    // The tag tells the verifier which form was signed: "ED" for the hash, "Ed" for the raw
    // message. With the 8-byte id and the 64-byte signature the line holds 74 bytes before base64.
    std::string line = std::string(prehashed ? "ED" : "Ed") +
                       std::string(reinterpret_cast<const char*>(id), 8) + sig_text;
    // The second signature covers the first signature's 64 bytes followed by the comment text
    // without its "trusted comment: " label. This ties the comment to this one signature, so
    // changing the comment alone must make verification fail.
    std::string global_message = sig_text + comment;
    unsigned char global[crypto_sign_BYTES];
    crypto_sign_detached(global, nullptr, reinterpret_cast<const unsigned char*>(global_message.data()),
                         global_message.size(), sk);
    return "untrusted comment: signed here\n" + b64(line) + "\ntrusted comment: " + comment + "\n" +
           b64(std::string(reinterpret_cast<const char*>(global), sizeof global)) + "\n";
  }
};

// Counts lines from 0, so in a signature text 1 is the signature, 2 the trusted comment and 3 the
// global signature. An index past the end changes nothing, and each line comes out ending in a
// newline.
std::string replace_line(const std::string& text, int index, const std::string& line) {
  std::istringstream in(text);
  std::string out, current;
  for (int i = 0; std::getline(in, current); ++i) out += (i == index ? line : current) + "\n";
  return out;
}

// The signature with its key id replaced.
std::string with_key_id(const std::string& sig, const unsigned char* id) {
  std::istringstream in(sig);
  std::string line;
  std::getline(in, line);
  std::getline(in, line);
  std::string raw = base64_decode(line).value();
  // Bytes 0 and 1 are the algorithm tag and the key id takes bytes 2 to 9. The tag and the
  // signature after the id stay as they were.
  raw.replace(2, 8, reinterpret_cast<const char*>(id), 8);
  return replace_line(sig, 1, b64(raw));
}

// Runs both ways into the verifier, the one that takes a path and the one that takes the bytes,
// and accepts only if both do. A key or signature that does not parse counts as refused.
bool updater_accepts(const std::string& pub, const std::string& sig, const std::string& file) {
  auto key = parse_public_key(pub);
  auto s = parse_signature(sig);
  if (!key || !s) return false;
  return verify_file(*key, *s, file).has_value() && verify(*key, *s, read_file(file)).has_value();
}

// minisign reads the key and signature from files, so the texts, altered ones included, go into a
// fresh folder first. That keeps them away from the .minisig file MinisignKey::sign left beside
// the package.
bool minisign_accepts(const std::string& pub, const std::string& sig, const std::string& file) {
  std::string dir = testing::temp_dir();
  write_file(dir + "/key.pub", pub);
  write_file(dir + "/file.minisig", sig);
  return run("minisign -V -q -p " + shell_quoted(dir + "/key.pub") + " -m " + shell_quoted(file) + " -x " +
             shell_quoted(dir + "/file.minisig")) == 0;
}

TEST(UpdaterSignature, AgreesWithMinisignOnEveryCase) {
  const std::string dir = testing::temp_dir();
  const std::string package = dir + "/package";
  const std::string tampered = dir + "/tampered";
  std::string bytes(300000, '\0');
  // Since 131 and 251 share no factor, the content repeats only every 251 bytes. That does not
  // line up with power-of-two block sizes, so blocks read twice or in the wrong order would change
  // the bytes being verified.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 131) % 251);
  write_file(package, bytes);
  // One flipped bit in the middle keeps the size the same, so only the signature can tell the two
  // files apart.
  bytes[123456] ^= 1;
  write_file(tampered, bytes);

  MinisignKey theirs("release");
  MinisignKey other("other");
  OwnKey ours;
  const std::string by_minisign = theirs.sign(package, "timestamp:1 file:package");
  const std::string by_minisign_legacy = theirs.sign(package, "legacy", /*legacy=*/true);
  const std::string by_us = ours.sign(read_file(package), "signed by the test", true);
  const std::string by_us_legacy = ours.sign(read_file(package), "legacy by the test", false);

  struct Case {
    const char* name;
    std::string pub, sig, file;
    bool accepted;
  };
  // Altered entries stay well formed, so it is the verification that has to refuse them. The 64
  // 'x' bytes have the length of a real signature, and the swapped key id matches the public key
  // offered, which leaves only the signature itself to give the wrong signer away.
  const std::vector<Case> cases = {
      {"minisign, prehashed", theirs.public_text(), by_minisign, package, true},
      {"minisign, legacy", theirs.public_text(), by_minisign_legacy, package, true},
      {"ours, prehashed", ours.public_text(), by_us, package, true},
      {"ours, legacy", ours.public_text(), by_us_legacy, package, true},
      {"tampered file", theirs.public_text(), by_minisign, tampered, false},
      {"tampered file, legacy", ours.public_text(), by_us_legacy, tampered, false},
      {"another key", other.public_text(), by_minisign, package, false},
      {"another key with the signer's key id", ours.public_text(), with_key_id(by_minisign, ours.id),
       package, false},
      {"changed trusted comment", theirs.public_text(),
       replace_line(by_minisign, 2, "trusted comment: timestamp:2 file:package"), package, false},
      {"changed trusted comment, ours", ours.public_text(),
       replace_line(by_us, 2, "trusted comment: another text"), package, false},
      {"bad global signature", theirs.public_text(),
       replace_line(by_minisign, 3, b64(std::string(64, 'x'))), package, false},
  };
  // Both programs are held to the same expected answer, so a case where only one of them accepts
  // fails and the trace names it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(updater_accepts(c.pub, c.sig, c.file), c.accepted);
    EXPECT_EQ(minisign_accepts(c.pub, c.sig, c.file), c.accepted);
  }
}

TEST(UpdaterSignature, NamesWhatFailed) {
  const std::string dir = testing::temp_dir();
  write_file(dir + "/p", "package bytes");
  OwnKey key;
  OwnKey other;
  std::string sig = key.sign("package bytes", "comment", true);
  auto pub = parse_public_key(key.public_text());
  ASSERT_TRUE(pub);
  struct Case {
    const char* name;
    std::string pub, sig, message, error;
  };
  // Each case breaks one thing and leaves the rest valid, so the message can come only from that
  // check. For "file" the key id and the trusted comment still verify, and a single changed letter
  // in the message is what fails.
  const std::vector<Case> cases = {
      {"key id", other.public_text(), sig, "package bytes", "not with the update key"},
      {"trusted comment", key.public_text(), replace_line(sig, 2, "trusted comment: other"),
       "package bytes", "trusted comment does not verify"},
      {"file", key.public_text(), sig, "package bytez", "signature does not verify"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto k = parse_public_key(c.pub);
    auto s = parse_signature(c.sig);
    ASSERT_TRUE(k && s);
    auto r = verify(*k, *s, c.message);
    ASSERT_FALSE(r);
    // Looks for a fragment only, so the wording around it may change without breaking the test.
    EXPECT_NE(r.error().find(c.error), std::string::npos) << r.error();
  }
}

TEST(UpdaterSignature, ReadsTextAndBase64Forms) {
  OwnKey key;
  std::string sig = key.sign("abc", "c", true);
  // The second form is the whole two-line text in base64 once more, which fits on one line. The
  // fixture's config passes the key this way and publish puts the signature into the manifest the
  // same way.
  for (const std::string& pub : {key.public_text(), b64(key.public_text())}) {
    auto k = parse_public_key(pub);
    ASSERT_TRUE(k) << k.error();
    EXPECT_EQ(std::memcmp(k->key_id.data(), key.id, 8), 0);
  }
  for (const std::string& s : {sig, b64(sig)}) {
    auto parsed = parse_signature(s);
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_TRUE(verify(*parse_public_key(key.public_text()), *parsed, "abc"));
  }
  // Both parsers get each of these texts and must return an error, for the empty one too, instead
  // of a key or signature with missing parts.
  for (const char* bad : {"", "not base64 !", "dW50cnVzdGVkIGNvbW1lbnQ6IHgK", "untrusted comment: x\nRWQ=\n"}) {
    EXPECT_FALSE(parse_public_key(bad)) << bad;
    EXPECT_FALSE(parse_signature(bad)) << bad;
  }
}

TEST(UpdaterSignature, KeyIdReadsAsMinisignPrintsIt) {
  MinisignKey k("id");
  auto key = parse_public_key(k.public_text());
  ASSERT_TRUE(key);
  // minisign writes the key id into the comment on the first line of the public key file, so
  // key_id_text has to produce the same digits in the same order to be found there.
  std::string first = k.public_text().substr(0, k.public_text().find('\n'));
  EXPECT_NE(first.find(key_id_text(key->key_id)), std::string::npos) << first;
}

TEST(UpdaterVersion, SemanticVersionOrder) {
  struct Case {
    const char* a;
    const char* b;
    // The exact value compare must return, not just its sign, because it is tested for equality:
    // -1, 0 or 1.
    int order;
  };
  // Numbers compare as numbers: 1.2.10 is above 1.2.9, and beta.2 is below beta.11 although it
  // sorts after it as text. A pre-release is below its release, a numeric identifier is below a
  // word, build metadata does not count, and one leading v or V is dropped.
  const std::vector<Case> cases = {
      {"1.2.9", "1.2.9", 0},       {"v1.2.9", "1.2.9", 0},        {"1.2.10", "1.2.9", 1},
      {"1.10.0", "1.9.9", 1},      {"2.0.0", "1.99.99", 1},        {"1.3.0-beta", "1.3.0", -1},
      {"1.3.0-alpha", "1.3.0-beta", -1}, {"1.3.0-beta.2", "1.3.0-beta.11", -1},
      {"1.3.0-beta.2", "1.3.0-beta", 1}, {"1.3.0-1", "1.3.0-alpha", -1},
      {"1.3.0+build.5", "1.3.0", 0}, {"V1.3.0", "1.2.9", 1},
  };
  for (const Case& c : cases) {
    auto a = parse_version(c.a);
    auto b = parse_version(c.b);
    ASSERT_TRUE(a && b) << c.a << " " << c.b;
    EXPECT_EQ(compare(*a, *b), c.order) << c.a << " vs " << c.b;
    // Swapping the sides must negate the result, so a comparison that is right in one direction
    // only still fails.
    EXPECT_EQ(compare(*b, *a), -c.order) << c.b << " vs " << c.a;
  }
  // Refused forms include too few or too many parts, leading zeros (in the pre-release part as
  // well), a doubled v and an empty pre-release identifier.
  for (const char* bad : {"", "1.2", "1.2.3.4", "01.2.3", "1.2.x", "vv1.2.3", "1.2.3-", "1.2.3-01", "1.2.3-a..b"}) {
    EXPECT_FALSE(parse_version(bad)) << bad;
  }
}

TEST(UpdaterManifest, ReadsThisHostsPackage) {
  struct Case {
    const char* name;
    const char* json;
    std::string url;  // empty: refused
    std::string error;
  };
  // A manifest either lists packages under "platforms" or carries one url and signature at the top
  // level. The Windows entry in the first case has another url and the signature "s", so picking
  // the wrong platform fails both checks below.
  const std::vector<Case> cases = {
      {"platforms", R"({"version":"1.3.0","notes":"n","pub_date":"2026-01-01T00:00:00Z",
          "platforms":{"windows-x86_64":{"url":"https://x/w.exe","signature":"s"},
                       "linux-x86_64":{"url":"https://x/l","signature":"sig"}}})",
       "https://x/l", ""},
      {"direct", R"({"version":"v1.3.0","url":"https://x/d","signature":"sig"})", "https://x/d", ""},
      {"no package for this host", R"({"version":"1.3.0","platforms":{"windows-x86_64":{"url":"u","signature":"s"}}})",
       "", "no package for linux-x86_64"},
      {"no signature", R"({"version":"1.3.0","url":"https://x/d"})", "", "no package signature"},
      {"no version", R"({"url":"https://x/d","signature":"s"})", "", "no version"},
      {"bad version", R"({"version":"latest","url":"https://x/d","signature":"s"})", "", "not a semantic version"},
      {"not json", "<html>", "", "not a JSON object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = parse_release(c.json);
    if (c.url.empty()) {
      ASSERT_FALSE(r);
      EXPECT_NE(r.error().find(c.error), std::string::npos) << r.error();
    } else {
      ASSERT_TRUE(r) << r.error();
      EXPECT_EQ(r->url, c.url);
      EXPECT_EQ(r->signature, "sig");
    }
  }
  // Notes and date are checked only here, since the first case is the only one that has them.
  auto full = parse_release(cases[0].json);
  EXPECT_EQ(full->notes, "n");
  EXPECT_EQ(full->pub_date, "2026-01-01T00:00:00Z");
}

TEST(UpdaterAddress, HttpsOnlyUnlessLoopbackIsAllowed) {
  struct Case {
    const char* url;
    bool release;
    bool development;
  };
  // Without the loopback allowance only https passes. With it, plain http is accepted too, but
  // only where the host is exactly a loopback one: 127.0.0.1.example merely begins like one, and
  // an address with a user name is refused even though its host is 127.0.0.1.
  const std::vector<Case> cases = {
      {"https://static.example/releases/update.json", true, true},
      {"http://static.example/releases/update.json", false, false},
      {"http://127.0.0.1:8002/releases/update.json", false, true},
      {"http://localhost:8002/x", false, true},
      {"http://[::1]:8002/x", false, true},
      {"http://127.0.0.1.example/x", false, false},
      {"http://user@127.0.0.1/x", false, false},
      {"https://", false, false},
      {"file:///etc/passwd", false, false},
      {"ftp://127.0.0.1/x", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(allowed_address(c.url, false), c.release) << c.url;
    EXPECT_EQ(allowed_address(c.url, true), c.development) << c.url;
  }
}

// ------------------------------------------------------------ over HTTP

// Serves fixed responses on 127.0.0.1; records each request's head.
class TinyServer {
 public:
  struct Response {
    std::string body;
    // When false the header is left out, and the client learns where the body ends only from the
    // connection closing.
    bool content_length = true;
    int status = 200;
  };
  TinyServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, so the system picks a free one and tests running side by side do not
    // collide. getsockname then reads back which port it was, for url() to use.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    ::listen(fd_, 8);
    // Started last, once the socket is listening and port_ is set. Those are not changed while the
    // thread runs, so url() can read the port without the lock, and a client that connects early
    // waits in the listen queue.
    thread_ = std::thread([this] { serve(); });
  }
  ~TinyServer() {
    // The thread is normally blocked in accept4, where it cannot see the flag. Shutting the
    // listening socket down makes that call fail, serve returns, and the join can finish.
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  // Replaces an earlier response for the same path, so a test can change what the server says
  // between requests.
  void route(const std::string& path, Response r) {
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(r);
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  // Returns a copy made under the lock, because the server thread may add to the list at any
  // moment.
  std::vector<std::string> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  void serve() {
    while (!stop_) {
      int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) return;
      std::string head;
      char buf[4096];
      // The head may arrive in pieces, so it is gathered until the blank line that ends it.
      // Nothing after that is interpreted, so the server only suits requests without a body.
      while (head.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        head.append(buf, static_cast<std::size_t>(n));
      }
      // Takes the second word of the request line: "GET /p HTTP/1.1" becomes "/p HTTP/1.1" and
      // then "/p". With no space at all, find gives npos, adding 1 wraps to 0, and the whole text
      // is kept.
      std::string path = head.substr(head.find(' ') + 1);
      path = path.substr(0, path.find(' '));
      Response r{"not found", true, 404};
      {
        // The request is recorded before the answer goes out, so a test that has its response will
        // find the request in the list. The response is copied out so that the slow sending
        // happens without the lock.
        std::lock_guard lock(mutex_);
        requests_.push_back(head);
        if (auto it = routes_.find(path); it != routes_.end()) r = it->second;
      }
      std::string out = "HTTP/1.1 " + std::to_string(r.status) + " X\r\nConnection: close\r\n";
      if (r.content_length) out += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
      out += "\r\n" + r.body;
      std::size_t sent = 0;
      // send may take only part of a large body, so the loop carries on from where it stopped.
      // MSG_NOSIGNAL turns a client that hung up into an error return; the signal would otherwise
      // end the whole test process.
      while (sent < out.size()) {
        ssize_t n = ::send(c, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      ::shutdown(c, SHUT_WR);
      // After the sending side is shut, reads until the client closes too. Closing with unread
      // input could reset the connection and lose the end of the response. The next client is
      // accepted only after this.
      while (::recv(c, buf, sizeof buf, 0) > 0) {
      }
      ::close(c);
    }
  }
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  // Guards routes_ and requests_, the two members that the test's thread and the server thread
  // both use while the server runs.
  std::mutex mutex_;
  std::map<std::string, Response> routes_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

struct UpdateFixture : ::testing::Test {
  TinyServer server;
  OwnKey key;
  std::string dir = testing::temp_dir();
  // The executable has the folder to itself, so any other file found there later was left behind
  // by the updater. It uses dir, which therefore has to be declared before it.
  std::string exe = dir + "/brindlow";
  std::string old_bytes = "#!/bin/sh\necho old\n";
  std::string new_bytes = std::string(200000, 'n') + "new version";

  void SetUp() override {
    write_file(exe, old_bytes);
    ::chmod(exe.c_str(), 0755);
  }
  Config config(bool loopback = true) const {
    return Config{server.url("/releases/update.json"), b64(key.public_text()), loopback, "1.2.9", exe};
  }
  // The trusted comment the release signing writes for a package of `version`.
  static std::string release_comment(const std::string& version) {
    // Fields are separated by tabs, and the updater compares the version field with the version
    // the manifest offers.
    return "timestamp:1700000000\tfile:brindlow\tversion:" + version;
  }
  void publish(const std::string& version, const std::string& package_path,
               const std::string& signature) {
    // The signature text has line breaks, which a JSON string may not hold unescaped; base64 turns
    // it into one plain line. The package itself is not served by this: a test adds that route on
    // its own.
    std::string manifest = R"({"version":")" + version + R"(","notes":"Fixes","platforms":{"linux-x86_64":{"url":")" +
                           server.url(package_path) + R"(","signature":")" + b64(signature) + R"("}}})";
    server.route("/releases/update.json", {manifest});
  }
  std::vector<std::string> leftovers() const {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(dir)) {
      if (e.path().filename() != "brindlow") names.push_back(e.path().filename());
    }
    return names;
  }
};

TEST_F(UpdateFixture, FindsDownloadsAndReplacesTheExecutable) {
  server.route("/p", {new_bytes});
  publish("1.3.0", "/p", key.sign(new_bytes, release_comment("1.3.0"), true));
  Updater updater(config());
  // The result has two layers: the outer one fails on an error, while the inner one is empty when
  // there is no newer version. That is why both are checked before the release is used.
  auto found = updater.check({{"Cache-Control", "no-cache"}}, std::chrono::seconds(30));
  ASSERT_TRUE(found) << found.error();
  ASSERT_TRUE(*found);
  EXPECT_EQ((*found)->version, "1.3.0");
  EXPECT_EQ((*found)->notes, "Fixes");
  EXPECT_NE(server.requests().at(0).find("Cache-Control: no-cache"), std::string::npos);

  std::vector<DownloadEvent> events;
  auto staged = updater.download(**found, {}, std::chrono::seconds(60),
                                 [&](const DownloadEvent& e) { events.push_back(e); });
  ASSERT_TRUE(staged) << staged.error();
  EXPECT_EQ(read_file(exe), old_bytes);  // nothing replaced before install
  ASSERT_TRUE(updater.install(*staged));
  EXPECT_EQ(read_file(exe), new_bytes);
  struct stat st{};
  ASSERT_EQ(::stat(exe.c_str(), &st), 0);
  // The mask drops the file type bits and keeps the permissions. The new file has to take over the
  // 0755 set in SetUp, or the installed program could not be started.
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  EXPECT_TRUE(leftovers().empty());

  // The fewest possible events are one started, one progress and one finished.
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front().kind, DownloadEvent::Kind::started);
  EXPECT_EQ(events.front().content_length, new_bytes.size());
  EXPECT_EQ(events.back().kind, DownloadEvent::Kind::finished);
  std::uint64_t sum = 0;
  for (auto& e : events) {
    // Each chunk_length is the size of that piece, not a running total, so the sum must come to
    // the package size, 200011 bytes.
    if (e.kind == DownloadEvent::Kind::progress) sum += e.chunk_length;
  }
  EXPECT_EQ(sum, new_bytes.size());
}

TEST_F(UpdateFixture, SameOrOlderVersionIsNoUpdate) {
  server.route("/p", {new_bytes});
  // 1.2.9-rc.1 is a pre-release and so older than the running 1.2.9, and v1.2.9 is the same
  // version written differently. The answer in each case is a successful "nothing newer", not an
  // error.
  for (const char* v : {"1.2.9", "v1.2.9", "1.2.8", "1.2.9-rc.1"}) {
    std::string sig = key.sign(new_bytes, "c", true);
    publish(v, "/p", sig);
    auto found = Updater(config()).check({}, std::chrono::seconds(30));
    ASSERT_TRUE(found) << found.error();
    EXPECT_FALSE(*found) << v;
  }
}

TEST_F(UpdateFixture, APackageThatFailsVerificationIsNeverInstalled) {
  std::string tampered = new_bytes;
  // Changes one 'n' and keeps the length, so the size announced by the server gives no hint.
  tampered[100] = 'X';
  OwnKey stranger;
  std::string good_sig = key.sign(new_bytes, release_comment("1.3.0"), true);
  struct Case {
    const char* name;
    std::string body;
    std::string signature;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"tampered package", tampered, good_sig, "does not verify"},
      {"bad global signature", new_bytes, replace_line(good_sig, 2, "trusted comment: changed"),
       "trusted comment"},
      {"signed by another key", new_bytes, stranger.sign(new_bytes, release_comment("1.3.0"), true), "not with the update key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.route("/p", {c.body});
    publish("1.3.0", "/p", c.signature);
    Updater updater(config());
    auto found = updater.check({}, std::chrono::seconds(30));
    // check succeeds even for the bad packages: it reads the manifest and compares versions, and
    // the signature trouble comes out in download.
    ASSERT_TRUE(found && *found);
    auto staged = updater.download(**found, {}, std::chrono::seconds(60), {});
    ASSERT_FALSE(staged);
    EXPECT_NE(staged.error().find(c.error), std::string::npos) << staged.error();
    EXPECT_EQ(read_file(exe), old_bytes);
    EXPECT_TRUE(leftovers().empty());
  }
}

// The manifest's version is not signed: a correctly signed package is
// installed only when its trusted comment names exactly the offered version
// and that version is newer than the running 1.2.9. Anything else is refused
// before the package is fetched, and the executable stays as it was.
TEST_F(UpdateFixture, APackageSignedAsAnotherVersionIsNeverFetchedOrInstalled) {
  struct Case {
    const char* name;
    std::string offered;  // the manifest's version, as the release says
    std::string comment;  // the signature's trusted comment
    std::string error;
  };
  // The comparison is by exact text. "v1.3.0" and "1.3.0" are equal in version order, yet a
  // package signed as the first is refused when the second is offered.
  const std::vector<Case> cases = {
      {"an old build under a higher number", "9.9.9", release_comment("1.0.0"),
       "signed as version 1.0.0, not as the offered version 9.9.9"},
      {"the running build under a higher number", "1.3.0", release_comment("1.2.9"),
       "signed as version 1.2.9"},
      {"a newer build under another number", "1.3.0", release_comment("1.4.0"),
       "signed as version 1.4.0"},
      {"the same number written differently", "1.3.0", release_comment("v1.3.0"),
       "signed as version v1.3.0"},
      {"no version in the comment", "1.3.0", "timestamp:1700000000\tfile:brindlow", "names no version"},
      {"the version named twice", "1.3.0", release_comment("1.3.0") + "\tversion:1.3.0",
       "names its version twice"},
      {"a comment that only contains the words", "1.3.0", "notversion:1.3.0", "names no version"},
      {"signed as the offered version, which is not newer", "1.2.8", release_comment("1.2.8"),
       "not newer than the running version 1.2.9"},
      {"signed as the running version", "1.2.9", release_comment("1.2.9"),
       "not newer than the running version 1.2.9"},
  };
  server.route("/p", {new_bytes});
  Updater updater(config());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Counted afresh for each case, since the server keeps its list for the whole test; an
    // unchanged count afterwards shows that the refusal came before any request.
    const std::size_t requests_before = server.requests().size();
    // Filled in by hand because check would report 1.2.8 and 1.2.9 as no update, and download's
    // own test for a newer version would never be reached.
    Release release;
    release.version = c.offered;
    release.url = server.url("/p");
    release.signature = b64(key.sign(new_bytes, c.comment, true));
    auto staged = updater.download(release, {}, std::chrono::seconds(60), {});
    ASSERT_FALSE(staged);
    EXPECT_NE(staged.error().find(c.error), std::string::npos) << staged.error();
    EXPECT_EQ(server.requests().size(), requests_before) << "the package was fetched";
    EXPECT_EQ(read_file(exe), old_bytes);
    EXPECT_TRUE(leftovers().empty());
  }

  // Through the manifest: "9.9.9" is offered, the old build is refused.
  publish("9.9.9", "/p", key.sign(new_bytes, release_comment("1.0.0"), true));
  auto found = updater.check({}, std::chrono::seconds(30));
  // check does offer this one, since it goes by the manifest's 9.9.9, which is above 1.2.9. It is
  // download that reads the signed version 1.0.0 and refuses.
  ASSERT_TRUE(found && *found);
  auto staged = updater.download(**found, {}, std::chrono::seconds(60), {});
  ASSERT_FALSE(staged);
  EXPECT_EQ(read_file(exe), old_bytes);
}

TEST_F(UpdateFixture, WithoutContentLengthStartsWithNoSize) {
  server.route("/p", {new_bytes, /*content_length=*/false});
  // Signed in the legacy form, over the package itself instead of its hash, so this download also
  // covers that kind of signature.
  publish("1.3.0", "/p", key.sign(new_bytes, release_comment("1.3.0"), false));
  Updater updater(config());
  auto found = updater.check({}, std::chrono::seconds(30));
  ASSERT_TRUE(found && *found);
  std::vector<DownloadEvent> events;
  auto staged = updater.download(**found, {}, std::chrono::seconds(60),
                                 [&](const DownloadEvent& e) { events.push_back(e); });
  ASSERT_TRUE(staged) << staged.error();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front().kind, DownloadEvent::Kind::started);
  // An unknown size has to be reported as absent, not as 0, which would read as an empty package.
  EXPECT_FALSE(events.front().content_length.has_value());
  ASSERT_TRUE(updater.install(*staged));
  EXPECT_EQ(read_file(exe), new_bytes);
}

TEST_F(UpdateFixture, FailuresLeaveTheExecutableAlone) {
  server.route("/p", {"gone", true, 404});
  publish("1.3.0", "/p", key.sign(new_bytes, release_comment("1.3.0"), true));
  Updater updater(config());
  auto found = updater.check({}, std::chrono::seconds(30));
  ASSERT_TRUE(found && *found);
  auto staged = updater.download(**found, {}, std::chrono::seconds(60), {});
  ASSERT_FALSE(staged);
  EXPECT_NE(staged.error().find("404"), std::string::npos) << staged.error();
  EXPECT_EQ(read_file(exe), old_bytes);
  EXPECT_TRUE(leftovers().empty());

  // Replaces the manifest that worked a moment ago. A server error must come back as an error and
  // not as "no update".
  server.route("/releases/update.json", {"", true, 500});
  auto failed = updater.check({}, std::chrono::seconds(30));
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().find("500"), std::string::npos) << failed.error();
}

TEST_F(UpdateFixture, AReleaseBuildRefusesPlainHttp) {
  publish("1.3.0", "/p", key.sign(new_bytes, "c", true));
  auto found = Updater(config(/*loopback=*/false)).check({}, std::chrono::seconds(30));
  ASSERT_FALSE(found);
  EXPECT_NE(found.error().find("only https"), std::string::npos) << found.error();
  // The address is refused before anything is sent, although it is a loopback one, so the server
  // must not have seen a single request.
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace brindlow::desktop::updater

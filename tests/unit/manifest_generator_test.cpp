// The manifest generator as the build runs it: the program's manifest with
// development and release settings, and the settings and manifests it refuses.
#include <gtest/gtest.h>
#include <sodium.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace brindlow::manifest {
namespace {
namespace fs = std::filesystem;
using nlohmann::ordered_json;

// A file that does not exist reads as an empty string. The refusal tests rely on this to see that
// no output was written.
std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The temporary stream is closed at the end of the statement, so the text is on disk before the
// generator starts.
void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// A minisign public key setting for a fresh key pair.
std::string fresh_public_key() {
  unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
  crypto_sign_keypair(pk, sk);
  // Layout of the 42 bytes: the tag at 0, a random 8-byte key id at 2 and the 32-byte public key
  // at 10. The secret key is never used, as nothing gets signed here.
  unsigned char blob[42] = {'E', 'd'};
  randombytes_buf(blob + 2, 8);
  std::copy(pk, pk + 32, blob + 10);
  char line[128];
  sodium_bin2base64(line, sizeof line, blob, sizeof blob, sodium_base64_VARIANT_ORIGINAL);
  std::string text = "untrusted comment: minisign public key 0123456789ABCDEF\n" + std::string(line) + "\n";
  // The length from the macro includes the terminating zero, which is why the buffer can be
  // returned as a C string below.
  std::vector<char> out(sodium_base64_ENCODED_LEN(text.size(), sodium_base64_VARIANT_ORIGINAL));
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(text.data()),
                    text.size(), sodium_base64_VARIANT_ORIGINAL);
  return out.data();
}

class ManifestGenerator : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to come before fresh_public_key, which draws random bytes. A fatal failure in SetUp also
    // keeps the test body from running.
    ASSERT_GE(sodium_init(), 0);
    // The process id and the test name keep tests that run at the same time out of each other's
    // directories. Any leftover with the same name is removed first.
    dir_ = fs::temp_directory_path() /
           ("brindlow-generator-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // The ordered JSON type keeps the keys in file order, so the manifest that is written back for
    // the generator lists them as the source does.
    manifest_ = ordered_json::parse(
        read_text(fs::path(BRINDLOW_MANIFEST_SOURCE_ROOT) / "manifest/brindlow.manifest.json"));
    development_ = ordered_json::parse(read_text(BRINDLOW_MANIFEST_SETTINGS));
    // Starts as a copy, so a setting not overridden below keeps its development value. A new
    // setting that names the local machine therefore needs its own line here.
    release_ = development_;
    release_["development"] = false;
    release_["api_origin"] = "https://api.brindlow.test";
    release_["static_origin"] = "https://static.brindlow.test";
    release_["app_origin"] = "https://app.brindlow.test";
    release_["www_origin"] = "https://www.brindlow.test";
    release_["storage_origin"] = "https://brindlow-uploads.storage.brindlow.test";
    release_["updater_endpoint"] = "https://static.brindlow.test/releases/update.json";
    // A fresh key is needed because the generator refuses a release that carries the development
    // key, as one of the cases below checks.
    release_["updater_public_key"] = fresh_public_key();
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Outcome of one generator run. The code is -1 if the process did not exit normally, and
  // `output` is empty if no source was written.
  struct Run {
    int code;
    std::string output;  // the generated source
    std::string error;
  };
  Run generate(const ordered_json& settings, const std::string& version = "1.2.9") {
    return generate_with(manifest_, settings, version);
  }
  Run generate_with(const ordered_json& manifest, const ordered_json& settings,
               const std::string& version = "1.2.9") {
    write(dir_ / "m.json", manifest.dump(2));
    write(dir_ / "s.json", settings.dump(2));
    // Several runs share the directory within one test. Removing the old result keeps a refused
    // run from appearing to have written the output of an earlier one.
    fs::remove(dir_ / "out.cpp");
    // The paths stand in single quotes for the shell and so must not contain one themselves. The
    // version is not quoted and has to be a single plain word.
    std::string cmd = std::string("'") + BRINDLOW_GENERATE_MANIFEST + "' --manifest '" +
                      (dir_ / "m.json").string() + "' --settings '" + (dir_ / "s.json").string() +
                      "' --expect-version " + version + " --output '" +
                      (dir_ / "out.cpp").string() + "' 2>'" + (dir_ / "err").string() + "'";
    int status = std::system(cmd.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_text(dir_ / "out.cpp"), read_text(dir_ / "err")};
  }

  fs::path dir_;
  ordered_json manifest_, development_, release_;
};

// Cuts the text between the marker and the next quote followed by a semicolon. From kPolicy =
// "default-src 'self'"; it returns default-src 'self'. Without the marker it returns an empty
// string.
std::string policy_of(const std::string& source) {
  const std::string marker = "kPolicy = \"";
  std::size_t at = source.find(marker);
  if (at == std::string::npos) return "";
  at += marker.size();
  return source.substr(at, source.find("\";", at) - at);
}

TEST_F(ManifestGenerator, ReleaseSettingsGiveAPolicyWithoutTheDevelopmentOrigins) {
  Run dev = generate(development_);
  ASSERT_EQ(dev.code, 0) << dev.error;
  // Shows that the development address does appear when it should, which gives its absence from
  // the release policy a meaning.
  EXPECT_NE(policy_of(dev.output).find("ws://127.0.0.1:5173"), std::string::npos);

  Run rel = generate(release_);
  ASSERT_EQ(rel.code, 0) << rel.error;
  std::string policy = policy_of(rel.output);
  EXPECT_EQ(policy.find("127.0.0.1"), std::string::npos) << policy;
  EXPECT_EQ(policy.find("ws://"), std::string::npos) << policy;
  for (const char* expected :
       {"frame-src https://challenges.cloudflare.com https://api.brindlow.test https://player.bilibili.com;",
        "connect-src 'self' https://api.brindlow.test wss://api.brindlow.test https://static.brindlow.test "
        "wss://api.elevenlabs.io https://challenges.cloudflare.com wss://*.stt.speech.microsoft.com "
        "https://*.stt.speech.microsoft.com https://brindlow-uploads.storage.brindlow.test;",
        "img-src 'self' data: blob: https://static.brindlow.test https://brindlow-uploads.storage.brindlow.test;"}) {
    EXPECT_NE(policy.find(expected), std::string::npos) << expected << "\n in " << policy;
  }
}

TEST_F(ManifestGenerator, RefusesSettingsThatWouldWeakenAReleaseOrBreakThePolicy) {
  // One changed setting per case. `release` picks the settings to start from, a null `value` means
  // that the key is removed, and `message` is a part of the expected error text.
  struct Case {
    const char* name;
    bool release;
    const char* key;
    ordered_json value;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"release against this machine", true, "api_origin", "https://127.0.0.1:8002", "points at this machine"},
      {"release over plain http", true, "static_origin", "http://static.brindlow.test", "must use https"},
      {"release with the development key", true, "updater_public_key", development_["updater_public_key"],
       "development key"},
      {"release updater over http", true, "updater_endpoint", "http://static.brindlow.test/u.json", "https"},
      {"release without a turnstile origin", true, "turnstile_origin", "", "must be set"},
      {"an origin with a path", false, "api_origin", "https://api.brindlow.test/v1", "must be an origin"},
      {"an origin with a separator", false, "video_origin", "https://a.test;script-src", "must be an origin"},
      {"a key that is not Base64", false, "updater_public_key", "not base64!", "not Base64"},
      {"a key of the wrong form", false, "updater_public_key", "aGVsbG8K", "minisign comment line"},
      {"a bad host pattern", false, "azure_speech_host", "*.a.test wss://b.test", "host name"},
      {"a missing setting", false, "www_origin", nullptr, "www_origin is missing"},
  };
  for (const Case& c : cases) {
    // A new copy for each case, so changes do not add up and the error belongs to this one
    // setting.
    ordered_json settings = c.release ? release_ : development_;
    if (c.value.is_null()) {
      settings.erase(c.key);
    } else {
      settings[c.key] = c.value;
    }
    Run r = generate(settings);
    EXPECT_NE(r.code, 0) << c.name;
    // The exit code alone would not do, since a crash or a different complaint is also nonzero.
    // The message shows that the intended rule refused the input.
    EXPECT_NE(r.error.find(c.message), std::string::npos) << c.name << ": " << r.error;
    EXPECT_TRUE(r.output.empty()) << c.name << ": wrote output";
  }
}

TEST_F(ManifestGenerator, RefusesManifestsTheHostCouldNotHonour) {
  struct Case {
    const char* name;
    std::function<void(ordered_json&)> change;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"a window option the framework cannot apply",
       [](ordered_json& m) { m["windows"][0]["always_on_bottom"] = false; }, "not one the framework applies"},
      {"a capability for a remote origin", [](ordered_json& m) { m["capability"]["origins"] = "any"; },
       "local origin only"},
      {"an unknown permission",
       [](ordered_json& m) { m["capability"]["permissions"].push_back("allow-format-disk"); },
       "unknown permission"},
      {"a directive twice",
       [](ordered_json& m) {
         m["content_security_policy"]["directives"].push_back(ordered_json::array({"object-src", "*"}));
       },
       "appears twice"},
      {"a command listed twice",
       [](ordered_json& m) { m["application_commands"].push_back("capture_region"); }, "listed twice"},
  };
  for (const Case& c : cases) {
    // Each change works on its own copy of the manifest, while the settings stay valid, so the
    // manifest must be what is refused.
    ordered_json m = manifest_;
    c.change(m);
    Run r = generate_with(m, development_);
    EXPECT_NE(r.code, 0) << c.name;
    EXPECT_NE(r.error.find(c.message), std::string::npos) << c.name << ": " << r.error;
  }
  // A deny permission wins over the allow.
  ordered_json m = manifest_;
  m["capability"]["permissions"].push_back("deny-capture-region");
  Run denied = generate_with(m, development_);
  ASSERT_EQ(denied.code, 0) << denied.error;
  // Narrows the source to the granted list, from its name to the first closing brace with a
  // semicolon, because the command's name may also occur elsewhere in the generated text.
  std::string granted = denied.output.substr(denied.output.find("kGranted"));
  granted = granted.substr(0, granted.find("};"));
  EXPECT_EQ(granted.find("\"capture_region\""), std::string::npos);
  // A neighbouring command must still be there, which shows that the right list was cut out and
  // that the deny removed just its own command.
  EXPECT_NE(granted.find("\"capture_fullscreen\""), std::string::npos);
  // The version must be the project's.
  Run other = generate(development_, "1.3.0");
  EXPECT_NE(other.code, 0);
  EXPECT_NE(other.error.find("differs from the project version"), std::string::npos) << other.error;
}

}  // namespace
}  // namespace brindlow::manifest

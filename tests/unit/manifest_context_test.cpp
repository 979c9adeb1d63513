// The generated application manifest: identity, window, permissions,
// capability, page policy and facility settings, as the program receives them.
#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "manifest.h"

namespace brindlow::manifest {
namespace {

// Drops empty pieces, so a trailing separator or two in a row add nothing. Spaces around a
// semicolon survive a split on ';' and disappear in the later split on ' '.
std::vector<std::string> split(std::string_view text, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : text) {
    if (c == sep) {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

// The policy as directive -> sources, in order.
std::vector<std::pair<std::string, std::vector<std::string>>> parse_policy(std::string_view p) {
  std::vector<std::pair<std::string, std::vector<std::string>>> out;
  for (const auto& d : split(p, ';')) {
    auto words = split(d, ' ');
    // A part made of blanks yields no words. Skipping it keeps words[0] and begin() + 1 valid.
    if (words.empty()) continue;
    out.emplace_back(words[0], std::vector<std::string>(words.begin() + 1, words.end()));
  }
  return out;
}

std::string ws_form(std::string_view origin) {
  std::string o(origin);
  if (o.rfind("https://", 0) == 0) return "wss://" + o.substr(8);
  if (o.rfind("http://", 0) == 0) return "ws://" + o.substr(7);
  return o;
}

// Keeps the first occurrence of each source and the original order, because the policy is later
// compared as ordered lists. Empty strings and bare schemes, which unset settings leave behind,
// are dropped.
std::vector<std::string> dedupe(std::vector<std::string> in) {
  std::vector<std::string> out;
  for (auto& s : in) {
    if (!s.empty() && s != "wss://" && s != "https://" &&
        std::find(out.begin(), out.end(), s) == out.end()) {
      out.push_back(s);
    }
  }
  return out;
}

TEST(ManifestContext, IdentityAndMainWindow) {
  desktop::Context c = make_context();
  EXPECT_EQ(c.product_name, "Brindlow");
  EXPECT_EQ(c.version, "1.2.9");
  EXPECT_EQ(c.identifier, "com.brindlow.app");
  // Must be fatal, since the next line takes a reference to the first window.
  ASSERT_EQ(c.windows.size(), 1u);
  const desktop::WindowOptions& w = c.windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.page, "index.html");
  EXPECT_EQ(w.title, "Brindlow");
  EXPECT_EQ(w.width, 1280);
  EXPECT_EQ(w.height, 900);
  // Each entry pairs the actual value with the expected one under the option's name, so a failure
  // says which flag is wrong.
  const std::map<std::string, std::pair<bool, bool>> flags = {
      {"decorations", {w.decorations, false}},
      {"transparent", {w.transparent, true}},
      {"shadow", {w.shadow, true}},
      {"content_protected", {w.content_protected, true}},
      {"drag_drop", {w.drag_drop, false}},
      {"fit_to_work_area", {w.fit_to_work_area, true}},
      {"resizable", {w.resizable, true}},
      {"maximizable", {w.maximizable, true}},
      {"minimizable", {w.minimizable, true}},
      {"closable", {w.closable, true}},
      {"visible", {w.visible, true}},
      {"focus", {w.focus, true}},
      {"always_on_top", {w.always_on_top, false}},
      {"skip_taskbar", {w.skip_taskbar, false}},
      {"create_at_start", {w.create_at_start, true}},
  };
  for (const auto& [name, values] : flags) EXPECT_EQ(values.first, values.second) << name;
  // Developer tools only in debug builds.
#ifdef NDEBUG
  EXPECT_FALSE(w.devtools);
  EXPECT_FALSE(build_settings().debug_build);
#else
  EXPECT_TRUE(w.devtools);
  EXPECT_TRUE(build_settings().debug_build);
#endif
  // Compares addresses: the context must point at the embedded table itself, not at one with equal
  // contents.
  EXPECT_EQ(c.assets, &embedded_assets());
}

TEST(ManifestContext, PermissionsAreAllowAndDenyPerApplicationCommand) {
  auto commands = application_commands();
  ASSERT_FALSE(commands.empty());
  // Together with the per-command counts below, this total rules out permissions for commands that
  // are not in the application list.
  ASSERT_EQ(permissions().size(), 2 * commands.size());
  std::set<std::string> names;
  for (std::string_view command : commands) {
    // Permission names use hyphens where command names use underscores: capture_region gives
    // allow-capture-region and deny-capture-region.
    std::string kebab(command);
    std::replace(kebab.begin(), kebab.end(), '_', '-');
    int allow = 0, deny = 0;
    for (const Permission& p : permissions()) {
      if (p.command != command) continue;
      if (p.allow) {
        ++allow;
        EXPECT_EQ(p.name, "allow-" + kebab);
      } else {
        ++deny;
        EXPECT_EQ(p.name, "deny-" + kebab);
      }
    }
    EXPECT_EQ(allow, 1) << command;
    EXPECT_EQ(deny, 1) << command;
  }
  for (const Permission& p : permissions()) names.emplace(p.name);
  // With two permissions per command, a set of the same size proves that no name is used twice.
  EXPECT_EQ(names.size(), 2 * commands.size());
  EXPECT_TRUE(names.contains("allow-capture-region"));
  EXPECT_TRUE(names.contains("deny-capture-region"));
}

TEST(ManifestContext, CapabilityGrantsExactlyTheListedCommands) {
  desktop::Context c = make_context();
  EXPECT_EQ(c.capability.window, "main");
  EXPECT_EQ(c.capability.origin, "brindlow://localhost");

  // The comparator has to match the one in the capability's set, because two sets with different
  // comparators cannot be compared with ==.
  std::set<std::string, std::less<>> expected;
  for (std::string_view cmd : application_commands()) expected.emplace(cmd);
  // Taken before the framework commands go into the same set. The sum below then exposes overlaps:
  // a name repeated among the groups, or shared with an application command, raises the sum but
  // not the size of the set.
  const std::size_t application = expected.size();
  std::size_t framework = 0;
  std::set<std::string_view> groups;
  for (const FrameworkCommandGroup& g : framework_command_groups()) {
    EXPECT_TRUE(groups.insert(g.group).second) << "group listed twice: " << g.group;
    EXPECT_FALSE(g.commands.empty()) << g.group;
    // The comparison takes one character more than the group name so that the dot is included. For
    // the group "window" the first 7 characters must be "window.", which a command such as
    // "windows.x" would fail.
    for (std::string_view cmd : g.commands) {
      // A command under the wrong group would be granted by the wrong permission.
      EXPECT_EQ(cmd.substr(0, g.group.size() + 1), std::string(g.group) + ".");
      expected.emplace(cmd);
    }
    framework += g.commands.size();
  }
  EXPECT_EQ(expected.size(), application + framework) << "a command is listed twice";
  EXPECT_EQ(c.capability.commands, expected);

  // Every framework command the front end calls is granted.
  for (const char* used :
       {"app.version", "app.name", "app.identifier", "window.minimize", "window.toggle_maximize",
        "window.close", "window.start_dragging", "window.is_maximized", "window.set_theme",
        "window.set_translucent",
        "global_shortcut.register", "global_shortcut.unregister", "global_shortcut.is_registered",
        "updater.check", "updater.download_and_install", "updater.close", "process.restart", "opener.open_url"}) {
    EXPECT_TRUE(c.capability.commands.contains(used)) << used;
  }
  // The framework can do these, but the page may not ask for them.
  for (const char* refused : {"window.set_size", "window.unminimize", "window.set_position",
                              "window.show", "window.hide", "window.set_always_on_top",
                              "window.set_fullscreen", "window.set_title"}) {
    EXPECT_FALSE(c.capability.commands.contains(refused)) << refused;
  }
}

TEST(ManifestContext, PolicyHasTheTwelveDirectivesWithTheConfiguredOrigins) {
  const BuildSettings& s = build_settings();
  desktop::Context c = make_context();
  EXPECT_EQ(c.content_security_policy, content_security_policy());
  auto policy = parse_policy(c.content_security_policy);

  // Built from the build settings, so the test follows whatever origins are configured, and order
  // counts for directives as well as sources. Settings that are off or unset contribute an empty
  // string, which dedupe removes. It also merges origins that happen to be equal.
  std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
      {"default-src", {"'self'"}},
      {"script-src", {"'self'", "blob:"}},
      {"style-src", {"'self'", "'unsafe-inline'"}},
      {"font-src", {"'self'", "data:"}},
      {"img-src",
       dedupe({"'self'", "data:", "blob:", std::string(s.static_origin), std::string(s.storage_origin)})},
      {"media-src", dedupe({"'self'", "blob:", "mediastream:", std::string(s.static_origin)})},
      {"worker-src", {"'self'", "blob:", "data:"}},
      {"frame-src", dedupe({std::string(s.turnstile_origin), std::string(s.api_origin),
                            std::string(s.video_origin),
                            s.development ? std::string(s.standin_origin) : ""})},
      {"connect-src",
       dedupe({"'self'", std::string(s.api_origin), ws_form(s.api_origin),
               std::string(s.static_origin), std::string(s.elevenlabs_origin),
               std::string(s.turnstile_origin),
               s.azure_speech_host.empty() ? "" : "wss://" + std::string(s.azure_speech_host),
               s.azure_speech_host.empty() ? "" : "https://" + std::string(s.azure_speech_host),
               std::string(s.storage_origin),
               s.development ? std::string(s.standin_origin) : "",
               s.development ? ws_form(s.standin_origin) : "",
               s.development ? std::string(s.dev_server_origin) : "",
               s.development ? ws_form(s.dev_server_origin) : ""})},
      {"object-src", {"'none'"}},
      {"base-uri", {"'self'"}},
      {"form-action", {"'self'"}},
  };
  // Checked first and fatally, so that a lost or extra directive is reported by its count before
  // the full comparison.
  ASSERT_EQ(policy.size(), 12u) << c.content_security_policy;
  EXPECT_EQ(policy, expected) << c.content_security_policy;

  // Storage: only the service's own bucket host, never a wildcard of buckets.
  for (const auto& [name, sources] : policy) {
    for (const auto& src : sources) {
      if (src.find('*') == std::string::npos) continue;
      // A wildcard is accepted only as part of the configured speech host. The test for an empty
      // host matters: every string ends with the empty string, so without it an unset host would
      // let any wildcard pass.
      EXPECT_TRUE(!s.azure_speech_host.empty() && src.ends_with(std::string(s.azure_speech_host)))
          << name << " admits the wildcard " << src;
    }
  }
}

TEST(ManifestContext, DevelopmentConfigurationTalksToTheStandIn) {
  // The build's default configuration (what `make run` uses).
  const BuildSettings& s = build_settings();
  // The literal addresses below hold for the development configuration alone, so under other
  // settings the test stops here with a clear message.
  ASSERT_TRUE(s.development) << "the unit tests run against the development configuration";
  EXPECT_EQ(s.standin_origin, "http://127.0.0.1:8002");
  EXPECT_EQ(s.dev_server_origin, "http://127.0.0.1:5173");
  auto policy = parse_policy(content_security_policy());
  // An unknown directive gives an empty list, so a missing one shows up as a failed check.
  auto sources = [&](const std::string& name) {
    for (auto& [n, src] : policy) {
      if (n == name) return src;
    }
    return std::vector<std::string>{};
  };
  auto has = [](const std::vector<std::string>& v, const std::string& x) {
    return std::find(v.begin(), v.end(), x) != v.end();
  };
  EXPECT_TRUE(has(sources("frame-src"), "http://127.0.0.1:8002"));
  for (const char* src : {"http://127.0.0.1:8002", "ws://127.0.0.1:8002", "http://127.0.0.1:5173",
                          "ws://127.0.0.1:5173"}) {
    EXPECT_TRUE(has(sources("connect-src"), src)) << src;
  }
}

TEST(ManifestContext, UpdaterAndFacilitySettings) {
  const BuildSettings& s = build_settings();
  desktop::Context c = make_context();
  EXPECT_EQ(c.updater.endpoint, s.updater_endpoint);
  // Ties the endpoint to the static origin, so changing one setting without the other fails here.
  EXPECT_EQ(c.updater.endpoint, std::string(s.static_origin) + "/releases/update.json");
  // Base64 of the two-line minisign key text: a comment, then "Ed" + key id + key.
  ASSERT_EQ(c.updater.public_key.size(), 152u);
  // sodium_init returns 1 when the library is already initialised and -1 on failure, so any value
  // from 0 up is fine.
  ASSERT_GE(sodium_init(), 0);
  std::string text(152, '\0');
  std::size_t len = 0;
  // The two null pointers make decoding strict: no characters are skipped, and input that is not
  // consumed to its end counts as an error. The buffer is as long as the encoded text, more than
  // the decoded bytes can need, and is cut to `len` afterwards.
  ASSERT_EQ(sodium_base642bin(reinterpret_cast<unsigned char*>(text.data()), text.size(),
                              c.updater.public_key.data(), c.updater.public_key.size(), nullptr,
                              &len, nullptr, sodium_base64_VARIANT_ORIGINAL),
            0);
  text.resize(len);
  auto lines = split(text, '\n');
  // The text may end in a newline and still count as two lines, because split drops the empty
  // piece after it.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].starts_with("untrusted comment: minisign public key "));
  unsigned char key[64];
  std::size_t key_len = 0;
  ASSERT_EQ(sodium_base642bin(key, sizeof key, lines[1].data(), lines[1].size(), nullptr, &key_len,
                              nullptr, sodium_base64_VARIANT_ORIGINAL),
            0);
  // Two bytes of algorithm tag, 8 of key id and 32 of public key make 42.
  EXPECT_EQ(key_len, 42u);
  EXPECT_EQ(key[0], 'E');
  EXPECT_EQ(key[1], 'd');

  EXPECT_EQ(updater_windows_install_mode(), "passive");
  EXPECT_TRUE(process_active_at_start());
  std::vector<std::string> schemes(opener_schemes().begin(), opener_schemes().end());
  EXPECT_EQ(schemes, (std::vector<std::string>{"mailto:", "tel:", "http:", "https:"}));
}

}  // namespace
}  // namespace brindlow::manifest

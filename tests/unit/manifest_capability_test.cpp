// The bridge grants exactly the manifest's capability: the generated context
// on the fake backend, with a page calling commands the way the injected
// script does, and the local scheme served from the embedded table.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "asset_table.h"
#include "desktop/facilities.h"
#include "manifest.h"
#include "packer/packer.h"
#include "support/fake_host.h"

namespace brindlow::manifest {
// Declared outside the unnamed namespace on purpose: inside it the name would get internal linkage
// and would not link to a definition in another source file.
const AssetTable& fixture_asset_table();

namespace {
using nlohmann::json;

// A facility that could resize and unminimise the window if asked.
class WindowSizeFacility final : public desktop::Facility {
 public:
  // Commands that got as far as this facility, in order of arrival. The test reads it after the
  // run, where an empty list shows that the bridge refused them first.
  std::vector<std::string> handled;
  std::string_view name() const override { return "test-window-size"; }
  Status initialize(desktop::App&) override { return ok(); }
  // Claims just the two window commands and leaves the responder untouched for others.
  // Unminimising the real window gives the test a second trace besides the recorded name, should a
  // call slip through.
  bool handle(desktop::App& app, desktop::Invocation& call) override {
    if (call.command != "window.set_size" && call.command != "window.unminimize") return false;
    handled.push_back(call.command);
    if (auto w = app.get_window(call.window_label)) (void)w->unminimize();
    call.responder.resolve("null");
    return true;
  }
};

// Reduces a reply to its error text, with an empty string meaning success. A reply without "ok"
// counts as success; one with "ok" false must carry a string under "error".
std::string error_of(const json& reply) {
  return reply.value("ok", true) ? std::string() : reply["error"].get<std::string>();
}

// The refused calls use the same window, key and command as a permitted one and differ in the page
// address, so the address is what decides. The single entry in `ran` shows that refusal came
// before the handler, not after it.
TEST(ManifestCapability, OnlyTheLocalPageOfMainMayCallApplicationCommands) {
  testing::FakeHost host;
  desktop::Builder b(host.take_backend());
  std::vector<std::string> ran;
  // Accepts whatever it is given, so a refusal cannot come from this handler. The argument to
  // resolve is JSON text, hence the inner quotes: it reaches the page as the string captured.
  b.commands([&](desktop::App&, desktop::Invocation& call) {
    ran.push_back(call.command);
    call.responder.resolve("\"captured\"");
    return true;
  });
  json local, framed, remote, lookalike;
  host.run(b, make_context(), [&](desktop::App&) {
    local = host.call_json("capture_region", {{"x", 0}, {"y", 0}, {"width", 10}, {"height", 10}});
    json message = {{"key", host.key()}, {"cmd", "capture_region"}, {"args", json::object()}};
    for (auto [uri, out] : std::vector<std::pair<std::string, json*>>{
             {"http://127.0.0.1:8002/auth/turnstile/frame", &framed},
             {"https://example.com/", &remote},
             {"brindlow://localhost.example.com/", &lookalike}}) {
      // The targets start as null and clear() keeps a null value null, so the pump below really
      // waits until the parsed reply has been stored.
      out->clear();
      host.main_window()->post_from_page(
          message.dump(), [out](std::string r) { *out = json::parse(r); }, uri);
      host.backend().fake_main().pump_until([out] { return !out->is_null(); });
    }
  });
  EXPECT_EQ(local, (json{{"ok", true}, {"value", "captured"}}));
  EXPECT_EQ(error_of(framed), "command capture_region not allowed");
  EXPECT_EQ(error_of(remote), "command capture_region not allowed");
  EXPECT_EQ(error_of(lookalike), "command capture_region not allowed");
  EXPECT_EQ(ran, std::vector<std::string>{"capture_region"});
}

TEST(ManifestCapability, CommandsOutsideTheListAreRefusedThoughTheHostCouldRunThem) {
  testing::FakeHost host;
  desktop::Builder b(host.take_backend());
  auto facility = std::make_unique<WindowSizeFacility>();
  // Taken before the move, because afterwards the builder owns the facility and `facility` is
  // empty. The test needs this pointer to look at `handled` after the run.
  WindowSizeFacility* sizes = facility.get();
  b.facility(std::move(facility));
  std::vector<std::string> app_commands;
  b.commands([&](desktop::App&, desktop::Invocation& call) {
    app_commands.push_back(call.command);
    call.responder.resolve("null");
    return true;
  });
  std::map<std::string, std::string> errors;
  host.run(b, make_context(), [&](desktop::App& app) {
    (void)app.get_window("main")->minimize();
    // The facility would claim the first two names and the catch-all handler would accept the
    // others, so "not allowed" can only come from the capability check. The window was minimised
    // beforehand to make a stray unminimise visible in its state.
    for (const char* cmd : {"window.set_size", "window.unminimize", "window.set_position",
                            "window.show", "plugin:window|set_size", "capture_everything"}) {
      errors[cmd] = error_of(host.call_json(cmd, {{"width", 10}, {"height", 10}}));
    }
  });
  for (auto& [cmd, error] : errors) EXPECT_EQ(error, "command " + cmd + " not allowed") << cmd;
  EXPECT_TRUE(sizes->handled.empty());
  EXPECT_TRUE(app_commands.empty());
  EXPECT_TRUE(host.main_window()->state.minimized) << "the window was unminimised";
}

TEST(ManifestCapability, GrantedCommandsWithoutABodyAnswerNotFound) {
  testing::FakeHost host;
  desktop::Builder b(host.take_backend());
  std::map<std::string, std::string> errors;
  const std::vector<std::string> unimplemented = {
      "path.join",   "path.resolve_directory", "image.from_bytes",     "menu.popup",
      "menu.new",    "resources.close",        "webview.toggle_devtools", "event.emit_to"};
  for (const auto& cmd : unimplemented) {
    // Makes sure the names are granted before the run. Without the grant the bridge would answer
    // "not allowed", and the test could no longer tell a refused command from one that is
    // permitted but has no implementation.
    ASSERT_TRUE(make_context().capability.commands.contains(cmd)) << cmd;
  }
  host.run(b, make_context(), [&](desktop::App&) {
    for (const auto& cmd : unimplemented) errors[cmd] = error_of(host.call_json(cmd, json::object()));
    // A control: a granted command that does have a body must come back without an error, so the
    // "not found" answers above are not simply what the bridge says to everything.
    errors["app.version"] = error_of(host.call_json("app.version", json::object()));
  });
  for (const auto& cmd : unimplemented) EXPECT_EQ(errors[cmd], "command " + cmd + " not found");
  EXPECT_EQ(errors["app.version"], "");
}

// ---------------------------------------------------------------- serving

desktop::Context fixture_context() {
  desktop::Context c = make_context();
  // The context holds a pointer, not a copy, so the table has to outlive every run that uses this
  // context.
  c.assets = &fixture_asset_table();
  return c;
}

// Returns the first header whose name matches exactly, including case. A missing header and an
// empty one both give an empty string, so comparing with "" means that no value was sent.
std::string header(const desktop::PageHooks::Response& r, const std::string& name) {
  for (auto& [k, v] : r.headers) {
    if (k == name) return v;
  }
  return "";
}

TEST(ManifestServe, PagesCarryThePolicyWithTheirScriptHashes) {
  testing::FakeHost host;
  desktop::Builder b(host.take_backend());
  std::optional<desktop::PageHooks::Response> page, route, script;
  host.run(b, fixture_context(), [&](desktop::App&) {
    // The page hooks are called directly, without a browser. The second argument is the Range
    // header, absent here. The path /interview/7 stands for a route inside the page and is
    // expected to get the body and policy of index.html.
    auto& serve = host.main_window()->hooks.serve;
    page = serve("/index.html", std::nullopt);
    route = serve("/interview/7", std::nullopt);
    script = serve("/assets/app.js", std::nullopt);
  });
  ASSERT_TRUE(page && route && script);
  const AssetTable& t = fixture_asset_table();
  const PackedAsset* index = t.find("/index.html");
  ASSERT_NE(index, nullptr);
  std::string hashes;
  // Each hash gets a leading space so that the whole string can be spliced in directly after an
  // existing source.
  for (std::string_view h : t.page_script_hashes(*index)) hashes += " " + std::string(h);
  ASSERT_EQ(t.page_script_hashes(*index).size(), 3u);

  std::string policy(content_security_policy());
  std::string expected = policy;
  // Finds where the script sources end and inserts the hashes there. With hashes A, B and C,
  // "script-src 'self' blob:;" becomes "script-src 'self' blob: A B C;" and the other directives
  // stay as they were.
  std::size_t at = expected.find("script-src 'self' blob:");
  ASSERT_NE(at, std::string::npos);
  expected.insert(at + std::string("script-src 'self' blob:").size(), hashes);
  EXPECT_EQ(header(*page, "Content-Security-Policy"), expected);
  EXPECT_EQ(page->mime_type, "text/html; charset=utf-8");
  EXPECT_EQ(route->body, page->body);
  EXPECT_EQ(header(*route, "Content-Security-Policy"), expected);
  EXPECT_EQ(script->mime_type, "text/javascript; charset=utf-8");
  EXPECT_EQ(header(*script, "Content-Security-Policy"), "");
}

TEST(ManifestServe, RangeRequestsOnMediaAreAnsweredWithSlices) {
  // If decompression fails the clip becomes an empty string, which the size check below turns into
  // a test failure before any slice is compared.
  const std::string clip = [] {
    auto bytes = fixture_asset_table().decompress(*fixture_asset_table().find("/media/clip.mp4"));
    return bytes.value_or("");
  }();
  ASSERT_EQ(clip.size(), 10000u);
  struct Case {
    std::string range;
    int status;
    std::string content_range;
    std::size_t from, count;
  };
  // Range ends are inclusive, so 4000-4200 is 4200 - 4000 + 1 = 201 bytes. An end past the file is
  // cut to 9999, and "-100" means the last 100 bytes, starting at 10000 - 100 = 9900. A start of
  // 10000 lies just past the last byte and gives 416 with the total size.
  const std::vector<Case> cases = {
      {"bytes=0-99", 206, "bytes 0-99/10000", 0, 100},
      {"bytes=4000-4200", 206, "bytes 4000-4200/10000", 4000, 201},  // spans two chunks
      {"bytes=9990-", 206, "bytes 9990-9999/10000", 9990, 10},
      {"bytes=9990-20000", 206, "bytes 9990-9999/10000", 9990, 10},
      {"bytes=-100", 206, "bytes 9900-9999/10000", 9900, 100},
      {"bytes=0-", 206, "bytes 0-9999/10000", 0, 10000},
      {"bytes=10000-", 416, "bytes */10000", 0, 0},
  };
  testing::FakeHost host;
  desktop::Builder b(host.take_backend());
  std::vector<std::optional<desktop::PageHooks::Response>> replies;
  std::optional<desktop::PageHooks::Response> bad, page;
  host.run(b, fixture_context(), [&](desktop::App&) {
    auto& serve = host.main_window()->hooks.serve;
    for (const auto& c : cases) replies.push_back(serve("/media/clip.mp4", c.range));
    bad = serve("/media/clip.mp4", std::string("bytes=50-10"));
    page = serve("/index.html", std::string("bytes=0-10"));
  });
  // Replies were pushed in the order of the cases, so one index serves both. The body is compared
  // for 206 answers alone, as `from` and `count` carry no meaning for 416.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    ASSERT_TRUE(replies[i]) << c.range;
    EXPECT_EQ(replies[i]->status, c.status) << c.range;
    EXPECT_EQ(header(*replies[i], "Content-Range"), c.content_range) << c.range;
    EXPECT_EQ(replies[i]->mime_type, "video/mp4") << c.range;
    if (c.status == 206) {
      EXPECT_EQ(replies[i]->body, clip.substr(c.from, c.count)) << c.range;
    }
  }
  // An unusable range is answered with the whole file; a page is always whole.
  ASSERT_TRUE(bad && page);
  EXPECT_EQ(bad->status, 200);
  EXPECT_EQ(bad->body, clip);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(header(*page, "Content-Security-Policy"), "");
}

}  // namespace
}  // namespace brindlow::manifest

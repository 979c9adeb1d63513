// The command dispatcher: argument rules and texts, routing, exactly one reply.
#include <gtest/gtest.h>

#include "desktop/args.h"
#include "lib/commands.h"
#include "lib/encoders.h"
#include "manifest.h"
#include "support/fake_host.h"

namespace brindlow {
namespace {

using nlohmann::json;

// Builds the grant list for the dispatcher tests from the command table itself, so a command added
// to the table is granted here without further edits.
std::vector<std::string> all_commands() {
  std::vector<std::string> names;
  for (const auto& c : lib::command_table()) names.emplace_back(c.name);
  // Granted although no command has this name. Without the grant the call would be refused earlier
  // with "not allowed", and the dispatcher's own "not found" reply would not be reached.
  names.push_back("no_such_command");
  return names;
}

// One row: a command, the arguments the page sends and the complete reply text. The reply is
// compared as a string, so key order, spacing and escaping all count.
struct DispatchCase {
  std::string command;
  json args;
  std::string reply;
};

// Holds no state of its own. Each row builds a new host in the test body, so the window calls it
// inspects come from that row's command alone.
class DispatchTest : public ::testing::TestWithParam<DispatchCase> {};

// Runs one row through the real dispatcher with every name granted, then checks the reply text
// and, for argument errors, which window calls were recorded.
TEST_P(DispatchTest, RepliesExactly) {
  const auto& c = GetParam();
  testing::FakeHost host;
  // The builder takes the backend, while the host stays here to send the call and to read back
  // what the window recorded. It therefore has to live as long as the builder.
  desktop::Builder builder(host.take_backend());
  builder.commands(lib::dispatch_command);
  std::string reply;
  // The call is made inside the run callback, while the application is up. The reply goes into a
  // local of the test so that it can be checked after run has returned.
  host.run(builder, testing::test_context(all_commands()),
           [&](desktop::App&) { reply = host.call(c.command, c.args); });
  EXPECT_EQ(reply, c.reply);
  // An argument error never reaches the body: the window is untouched.
  auto calls = host.main_window()->calls;
  // Rows are sorted by their expected text. Successful rows and the unknown command skip this
  // check, because only an argument error promises that the command body did not run.
  if (c.reply.find("invalid args") != std::string::npos) {
    // The call named eval is the one tolerated. Any other recorded name, for instance from moving
    // the window, means the body started before its arguments had been checked.
    for (const auto& m : calls) EXPECT_EQ(m, "eval") << c.command << " ran " << m;
  }
}

// Wraps a plain message in the failure envelope. dump() adds the quotes and escapes, so a row can
// write string "yes" and the expected reply still contains \"yes\".
std::string err(const std::string& text) { return R"({"ok":false,"error":)" + json(text).dump() + "}"; }

// The rows separate neighbouring errors. An integer outside the range is an "invalid value":
// 2147483648 is one more than i32 holds, and -5 is below u64. A value of another kind is an
// "invalid type", as with 2.5 for u64 or "10" for i32. An explicit null for a required key is a
// wrong type, not a missing key. Keys must match exactly, so interval_seconds does not stand in
// for intervalSeconds, and a key the command does not use, such as "anything", is ignored.
INSTANTIATE_TEST_SUITE_P(
    Table, DispatchTest,
    ::testing::Values(
        DispatchCase{"start_audio_capture", json::object(),
                     err("invalid args `source` for command `start_audio_capture`: command "
                         "start_audio_capture missing required key source")},
        DispatchCase{"start_audio_capture", {{"source", 7}},
                     err("invalid args `source` for command `start_audio_capture`: invalid type: "
                         "integer `7`, expected a string")},
        DispatchCase{"start_audio_capture", {{"source", "system"}, {"includeSelfAudio", "yes"}},
                     err("invalid args `includeSelfAudio` for command `start_audio_capture`: "
                         "invalid type: string \"yes\", expected a boolean")},
        DispatchCase{"set_window_always_on_top", {{"enabled", "true"}},
                     err("invalid args `enabled` for command `set_window_always_on_top`: invalid "
                         "type: string \"true\", expected a boolean")},
        DispatchCase{"move_window_by", {{"dx", 2147483648LL}, {"dy", 0}},
                     err("invalid args `dx` for command `move_window_by`: invalid value: integer "
                         "`2147483648`, expected i32")},
        DispatchCase{"move_window_by", {{"dx", 1}},
                     err("invalid args `dy` for command `move_window_by`: command move_window_by "
                         "missing required key dy")},
        DispatchCase{"start_auto_screenshot_capture", {{"intervalSeconds", -5}},
                     err("invalid args `intervalSeconds` for command "
                         "`start_auto_screenshot_capture`: invalid value: integer `-5`, expected "
                         "u64")},
        DispatchCase{"start_auto_screenshot_capture", {{"intervalSeconds", 2.5}},
                     err("invalid args `intervalSeconds` for command "
                         "`start_auto_screenshot_capture`: invalid type: floating point `2.5`, "
                         "expected u64")},
        DispatchCase{"start_auto_screenshot_capture", {{"interval_seconds", 30}},
                     err("invalid args `intervalSeconds` for command "
                         "`start_auto_screenshot_capture`: command start_auto_screenshot_capture "
                         "missing required key intervalSeconds")},
        DispatchCase{"set_dock_icon_visible", {{"visible", true}}, R"({"ok":true,"value":null})"},
        DispatchCase{"set_dock_icon_visible", json::object(),
                     err("invalid args `visible` for command `set_dock_icon_visible`: command "
                         "set_dock_icon_visible missing required key visible")},
        DispatchCase{"is_system_audio_capture_supported", {{"anything", 1}},
                     R"({"ok":true,"value":true})"},
        DispatchCase{"capture_region", {{"x1", 0}, {"y1", 0}, {"x2", "10"}, {"y2", 10}},
                     err("invalid args `x2` for command `capture_region`: invalid type: string "
                         "\"10\", expected i32")},
        DispatchCase{"store_auth_token", json::object(),
                     err("invalid args `token` for command `store_auth_token`: command "
                         "store_auth_token missing required key token")},
        DispatchCase{"set_window_content_protected", {{"enabled", nullptr}},
                     err("invalid args `enabled` for command `set_window_content_protected`: "
                         "invalid type: null, expected a boolean")},
        DispatchCase{"no_such_command", json::object(),
                     err("command no_such_command not found")}));

// Compares the command table with the manifest's list and with the grants in the context built
// from it. Multisets ignore order but keep repeats, so a name listed twice on one side only also
// fails.
TEST(Dispatch, TheManifestGrantsExactlyTheCommandTable) {
  // A command added to the table but not to the manifest could never be
  // called; one granted but missing from the table would answer "not found".
  std::multiset<std::string_view> table;
  for (const auto& c : lib::command_table()) table.insert(c.name);
  // The two iterators come from two separate calls, so application_commands() has to return the
  // same container each time. Returning a new container by value would make this an invalid range.
  std::multiset<std::string_view> manifest_list(manifest::application_commands().begin(),
                                                manifest::application_commands().end());
  EXPECT_EQ(table, manifest_list);
  // A set drops repeats, so the sizes agree only if no name occurs twice. Together with the
  // equality above this covers the manifest's list as well.
  std::set<std::string_view> once(table.begin(), table.end());
  EXPECT_EQ(once.size(), table.size()) << "a command is listed twice";
  // The capability's application commands (those without a group prefix) are the same.
  std::multiset<std::string_view> granted;
  desktop::Context context = manifest::make_context();
  for (const auto& name : context.capability.commands) {
    // A dot marks a command that belongs to a group, in the style of updater.check. Those are left
    // out because the command table is compared with undotted names only.
    if (name.find('.') == std::string::npos) granted.insert(name);
  }
  // Compared as sets, so a grant that is repeated in the capability does not fail here; only a
  // missing or an extra name does.
  EXPECT_EQ(std::set<std::string>(granted.begin(), granted.end()),
            std::set<std::string>(table.begin(), table.end()));
}

// Posts six raw messages, of which only the last has the key, a grant and the right page. Both the
// reply texts and the handler's counter are checked, since a refusal that came after the handler
// had run would still show the right text.
TEST(Dispatch, RefusesBeforeDispatchWithoutKeyOrGrantOrFromAnotherOrigin) {
  testing::FakeHost host;
  desktop::Builder builder(host.take_backend());
  int handled = 0;
  // Stands in for the real dispatcher and accepts whatever reaches it, so each refusal below must
  // come from the checks in front of it.
  builder.commands([&](desktop::App&, desktop::Invocation& call) {
    ++handled;
    // The text passed to resolve is already JSON. It appears unquoted as the value in the last
    // expected reply.
    call.responder.resolve("null");
    return true;
  });
  std::vector<std::string> replies;
  host.run(builder, testing::test_context({"granted"}), [&](desktop::App&) {
    auto w = host.main_window();
    // Sends one message and pumps the fake main loop until its reply arrives, so the replies are
    // stored in the order of the posts. An empty uri is used for the calls that come from the
    // program's own page.
    auto post = [&](const json& message, const std::string& uri = {}) {
      std::optional<std::string> r;
      w->post_from_page(message.dump(), [&](std::string t) { r = t; }, uri);
      host.backend().fake_main().pump_until([&] { return r.has_value(); });
      replies.push_back(r.value_or("<none>"));
    };
    post({{"cmd", "granted"}, {"args", json::object()}});                        // no key
    post({{"key", std::string(64, '0')}, {"cmd", "granted"}});                   // wrong key
    post({{"key", host.key()}, {"cmd", "not_granted"}});                         // not granted
    post({{"key", host.key()}, {"cmd", "granted"}}, "https://evil.example/");    // remote page
    // Has the program's scheme and a host that merely begins with localhost. Comparing only the
    // start of the address would let it through.
    post({{"key", host.key()}, {"cmd", "granted"}}, "brindlow://localhost.evil/");
    post({{"key", host.key()}, {"cmd", "granted"}});                             // allowed
  });
  // Fatal on purpose: the lines below index the vector up to 5.
  ASSERT_EQ(replies.size(), 6u);
  // Without a key the message fails as a whole, so the text names no command. A key that is
  // present but wrong gets the "unknown caller" text instead.
  EXPECT_EQ(replies[0], err("malformed bridge message"));
  EXPECT_EQ(replies[1], err("command granted refused: unknown caller"));
  EXPECT_EQ(replies[2], err("command not_granted not allowed"));
  // The command is granted and the key is right, so only the page's address can have caused this
  // refusal and the next one.
  EXPECT_EQ(replies[3], err("command granted not allowed"));
  EXPECT_EQ(replies[4], err("command granted not allowed"));
  EXPECT_EQ(replies[5], R"({"ok":true,"value":null})");
  EXPECT_EQ(handled, 1);
}

// Posts the same command twice before pumping, so both calls are pending together. The missing y2
// gives each a known error reply and keeps the capture itself from starting.
TEST(Dispatch, AsynchronousCommandsEachGetTheirOwnReply) {
  testing::FakeHost host;
  desktop::Builder builder(host.take_backend());
  builder.commands(lib::dispatch_command);
  // Sized before any callback is made, because the callbacks keep references to the elements and
  // growing the vector would leave those dangling.
  std::vector<std::optional<std::string>> replies(2);
  host.run(builder, testing::test_context(all_commands()), [&](desktop::App&) {
    auto w = host.main_window();
    for (auto& r : replies) {
      json message = {{"key", host.key()}, {"cmd", "capture_region"},
                      {"args", {{"x1", 0}, {"y1", 0}, {"x2", 1}}}};
      w->post_from_page(message.dump(), [&r](std::string t) { r = t; });
    }
    // Waits for both slots. Stopping at the first reply would hide a second one that is lost or
    // delivered to the wrong callback.
    host.backend().fake_main().pump_until(
        [&] { return replies[0].has_value() && replies[1].has_value(); });
  });
  for (auto& r : replies) {
    // A slot left empty becomes an empty string, which differs from the expected text and so fails
    // as a mismatch instead of throwing.
    EXPECT_EQ(r.value_or(""), err("invalid args `y2` for command `capture_region`: command "
                                  "capture_region missing required key y2"));
  }
}

// An optional read has two layers: the outer result says whether the read was valid, the inner
// optional whether a value was given. Absent and null both give a valid, empty optional.
TEST(Args, OptionalValuesAbsentNullOrGivenAndBytePayloads) {
  json body = {{"captureId", nullptr}, {"deviceId", "dev"}, {"flag", false}};
  desktop::Body body_a(body);
  desktop::Args a("start_audio_capture", body_a);
  EXPECT_EQ(a.optional_string("captureId").value(), std::nullopt);
  EXPECT_EQ(a.optional_string("missing").value(), std::nullopt);
  EXPECT_EQ(a.optional_string("deviceId").value(), "dev");
  EXPECT_EQ(a.optional_boolean("flag").value(), false);
  // This checks the outer layer. The key is present but holds a boolean, so the read is an error
  // and is not treated as if the key were absent.
  EXPECT_FALSE(a.optional_string("flag").has_value());
  EXPECT_EQ(a.optional_number("captureId").value(), std::nullopt);

  json given = {{"timeout", 1500.5}, {"headers", {{"Accept", "text/plain"}}}};
  desktop::Body body_given(given);
  desktop::Args g("updater.check", body_given);
  EXPECT_EQ(g.optional_number("timeout").value(), 1500.5);
  EXPECT_EQ(g.optional_string_map("headers").value(),
            (std::map<std::string, std::string>{{"Accept", "text/plain"}}));
  EXPECT_EQ(g.optional_string_map("missing").value(), std::nullopt);

  // A byte payload has no keys to search. Reading a named argument from it therefore has its own
  // error kind, distinct from a missing key.
  desktop::Body bytes = desktop::ByteBody{1, 2, 3};
  desktop::Args b("store_auth_token", bytes);
  EXPECT_EQ(b.string("token").error().message,
            "invalid args `token` for command `store_auth_token`: command store_auth_token expected "
            "a value for key token but the IPC call used a bytes payload");
  EXPECT_EQ(b.string("token").error().kind, desktop::ArgErrorKind::bytes_payload);

  // The largest u64 and the smallest i32. The first fits neither a signed 64-bit integer nor,
  // exactly, a double, so a reader that went through either would change it.
  json big = {{"n", 18446744073709551615ULL}, {"m", -2147483648LL}};
  desktop::Body body_c(big);
  desktop::Args c("x", body_c);
  EXPECT_EQ(c.u64("n").value(), 18446744073709551615ULL);
  EXPECT_EQ(c.i32("m").value(), INT32_MIN);
}

// Reads one body in many wrong ways and compares both the kind and the text of each error, then
// checks how several failed reads are reduced to one reply.
TEST(Args, EachFailureHasItsKindAndText) {
  // The values are picked to fail in one reader and pass in another: 4294967296 is too large for
  // i32 but a valid u64, and is used as the good read further down.
  json body = {{"n", 4294967296LL}, {"s", 7}, {"list", {"a", 1}}, {"neg", -1},
               {"map", {{"a", "x"}, {"b", 2}}}};
  desktop::Body b(body);
  desktop::Args a("cmd", b);
  struct Case {
    desktop::ArgResult<int> read;  // only the error matters
    desktop::ArgErrorKind kind;
    std::string message;
  };
  // Readers return results of different value types. This keeps the error and replaces a value
  // with 0, so all of them fit one table and an unexpected success is still visible.
  auto only_error = [](const auto& r) -> desktop::ArgResult<int> {
    if (r) return 0;
    return std::unexpected(r.error());
  };
  const std::string prefix = "invalid args ";
  // For containers the text names the offending element where there is one: the list ["a", 1]
  // reports integer `1`, and the map reports integer `2`. If the container itself is the wrong
  // type, the text says "a sequence" instead. The last row uses invalid(), which builds an error
  // for a value of the right type that the command itself rejects.
  for (const auto& c : std::vector<Case>{
           {only_error(a.string("absent")), desktop::ArgErrorKind::missing,
            "`absent` for command `cmd`: command cmd missing required key absent"},
           {only_error(a.string("s")), desktop::ArgErrorKind::wrong_type,
            "`s` for command `cmd`: invalid type: integer `7`, expected a string"},
           {only_error(a.i32("n")), desktop::ArgErrorKind::out_of_range,
            "`n` for command `cmd`: invalid value: integer `4294967296`, expected i32"},
           {only_error(a.u64("neg")), desktop::ArgErrorKind::out_of_range,
            "`neg` for command `cmd`: invalid value: integer `-1`, expected u64"},
           {only_error(a.strings("list")), desktop::ArgErrorKind::wrong_type,
            "`list` for command `cmd`: invalid type: integer `1`, expected a sequence of strings"},
           {only_error(a.i64("list")), desktop::ArgErrorKind::wrong_type,
            "`list` for command `cmd`: invalid type: a sequence, expected i64"},
           {only_error(a.optional_number("list")), desktop::ArgErrorKind::wrong_type,
            "`list` for command `cmd`: invalid type: a sequence, expected a number"},
           {only_error(a.optional_string_map("map")), desktop::ArgErrorKind::wrong_type,
            "`map` for command `cmd`: invalid type: integer `2`, expected a map of strings"},
           {only_error(a.optional_string_map("list")), desktop::ArgErrorKind::wrong_type,
            "`list` for command `cmd`: invalid type: a sequence, expected a map of strings"},
           {only_error(desktop::ArgResult<int>(a.invalid("neg", "expected a positive number"))),
            desktop::ArgErrorKind::invalid_value, "`neg` for command `cmd`: expected a positive number"},
       }) {
    // Must be fatal, because calling error() on a result that holds a value is undefined
    // behaviour.
    ASSERT_FALSE(c.read.has_value()) << c.message;
    EXPECT_EQ(c.read.error().kind, c.kind) << c.message;
    EXPECT_EQ(c.read.error().message, prefix + c.message);
  }
  // The first failed read, in argument order, is the one the page sees.
  std::vector<std::string> replies;
  desktop::Responder r([&](bool, std::string text) { replies.push_back(text); });
  auto good = a.u64("n");
  // The good read is passed over, "s" fails first and "absent" is not reported. The return value
  // true tells the caller to stop, since the reply has already been given.
  EXPECT_TRUE(desktop::reject_bad_args(r, good, a.string("s"), a.string("absent")));
  ASSERT_EQ(replies.size(), 1u);
  // At this level the responder receives the message as a bare JSON string. The envelope with "ok"
  // and "error" that err() builds is not part of it.
  EXPECT_EQ(replies[0], json(prefix + "`s` for command `cmd`: invalid type: integer `7`, "
                                      "expected a string")
                            .dump());
  // With no failed read the function returns false and must leave the responder unanswered for the
  // command body, hence the count that stays at 1.
  desktop::Responder quiet([&](bool, std::string text) { replies.push_back(text); });
  EXPECT_FALSE(desktop::reject_bad_args(quiet, good));
  EXPECT_EQ(replies.size(), 1u);
}

// Compares whole strings, because the page reads these exact key names, and their style differs by
// type: is_default and device_name, but isElevated and mouseHook.
TEST(Encoders, CompactJsonWithKeysInOrder) {
  system_audio::AudioDeviceInfo d{"id-1", "Speakers \"A\"", "system", true};
  EXPECT_EQ(lib::encode(std::vector{d}),
            R"([{"id":"id-1","name":"Speakers \"A\"","source":"system","is_default":true}])");
  EXPECT_EQ(lib::encode(std::vector<system_audio::AudioDeviceInfo>{}), "[]");
  window_privacy::ContentProtectionStatus s{false, false, false, "unsupported_windows_version"};
  EXPECT_EQ(lib::encode(s),
            R"({"desired":false,"effective":false,"supported":false,"reason":"unsupported_windows_version"})");
  // Left at its defaults, which shows that an unset message is written as null and not left out.
  screenshot::TripleClickStatus t;
  EXPECT_EQ(lib::encode(t), R"({"enabled":false,"monitoring":false,"phase":"inactive","message":null})");
  // Only the platform and one capability are set. The other three must still appear, as
  // unavailable with a null message.
  system_audio::WindowsPreflightStatus p;
  p.platform = "linux";
  p.system_audio = {true, "ok"};
  EXPECT_EQ(lib::encode(p),
            R"({"platform":"linux","isElevated":false,"elevationMessage":null,)"
            R"("systemAudio":{"available":true,"message":"ok"},)"
            R"("microphone":{"available":false,"message":null},)"
            R"("screenshot":{"available":false,"message":null},)"
            R"("mouseHook":{"available":false,"message":null}})");
  // An unset permission is an empty string while an unset device name is null, so the page has to
  // treat the two differently. native_supported is true unless changed.
  system_audio::AudioCapabilityReport r;
  r.platform = "linux";
  r.system.permission = "granted";
  r.system.device_name = "Monitor";
  EXPECT_EQ(lib::encode(r),
            R"({"platform":"linux","native_supported":true,)"
            R"("system":{"available":false,"permission":"granted","device_name":"Monitor","message":null},)"
            R"("microphone":{"available":false,"permission":"","device_name":null,"message":null}})");
  EXPECT_EQ(lib::encode(std::optional<std::string>()), "null");
  EXPECT_EQ(lib::encode(std::optional<std::string>("t")), "\"t\"");
  EXPECT_EQ(lib::encode(true), "true");
}

}  // namespace
}  // namespace brindlow

// The desktop framework on the fake backend: facilities and state, the main
// thread queue, events to the page, replies, start-up failures.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "desktop/bridge.h"
#include "desktop/facilities.h"
#include "desktop/openable_url.h"
#include "desktop/serving.h"
#include "lib/run.h"
#include "support/fake_host.h"

namespace brindlow {
namespace {

using nlohmann::json;

// Runs the desktop framework on a fake backend and checks what a caller can observe:
// initialisation order, hand-over between threads, scripts sent to the page, replies to its calls
// and the errors of a failed start. Tests with a running app share one path: a FakeHost gives its
// backend to a Builder, run() calls a lambda with the live app, and the lambda plays the page or
// pumps the main queue through the host. Results that are asserted after run() are gathered in
// locals declared before it. The checks of addresses, origins and raw calls are plain functions,
// called without a host.
class RecordingFacility final : public desktop::Facility {
 public:
  RecordingFacility(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
  std::string_view name() const override { return name_; }
  Status initialize(desktop::App&) override {
    log_->push_back(name_);
    // The name is also the switch: a facility called "broken" logs itself first and fails
    // afterwards, so the log shows that it was tried.
    return name_ == "broken" ? fail("it broke") : ok();
  }

 private:
  std::string name_;
  // Borrowed from the test, which declares the vector before the builder that takes the
  // facilities, so it outlives them.
  std::vector<std::string>* log_;
};

TEST(Builder, InitialisesFacilitiesInRegistrationOrderAndRejectsStateTwice) {
  std::vector<std::string> log;
  {
    desktop::Builder b(std::make_unique<desktop::fake::FakeBackend>());
    b.facility(std::make_unique<RecordingFacility>("opener", &log))
        .facility(std::make_unique<RecordingFacility>("shortcuts", &log))
        .facility(std::make_unique<RecordingFacility>("updater", &log));
    ASSERT_TRUE(b.build(testing::test_context()).has_value());
    // Read after build() alone, without run(), so initialisation has to be complete by then.
    EXPECT_EQ(log, (std::vector<std::string>{"opener", "shortcuts", "updater"}));
  }
  {
    desktop::Builder b(std::make_unique<desktop::fake::FakeBackend>());
    // Both values are int and state is looked up by type, so the second clashes with the first.
    // The chained call cannot report that; it comes out as the error of build().
    b.manage(std::make_shared<int>(1)).manage(std::make_shared<int>(2));
    auto app = b.build(testing::test_context());
    ASSERT_FALSE(app.has_value());
    EXPECT_NE(app.error().find("already being managed"), std::string::npos);
  }
  {
    log.clear();
    desktop::Builder b(std::make_unique<desktop::fake::FakeBackend>());
    b.facility(std::make_unique<RecordingFacility>("broken", &log))
        .facility(std::make_unique<RecordingFacility>("never", &log));
    auto app = b.build(testing::test_context());
    ASSERT_FALSE(app.has_value());
    EXPECT_EQ(app.error(), "failed to initialise broken: it broke");
    // "never" is absent: the first failure ends initialisation, and later facilities are not
    // touched.
    EXPECT_EQ(log, std::vector<std::string>{"broken"});
  }
}

TEST(Builder, ManagedStateIsFoundByType) {
  testing::FakeHost host;
  desktop::Builder b(host.take_backend());
  b.manage(std::make_shared<std::string>("hello"));
  host.run(b, testing::test_context(), [](desktop::App& app) {
    ASSERT_TRUE(app.state<std::string>());
    EXPECT_EQ(*app.state<std::string>(), "hello");
    // A type that was not managed gives a null pointer and no error, so callers have to test the
    // result before they use it.
    EXPECT_EQ(app.state<int>(), nullptr);
  });
}

TEST(MainThread, PostsFromOtherThreadsRunInOrderOnTheMainThreadAndRunFromMainIsImmediate) {
  testing::FakeHost host;
  desktop::Builder b(host.take_backend());
  std::vector<int> order;
  bool all_on_main = true;
  host.run(b, testing::test_context(), [&](desktop::App& app) {
    auto& main = app.main_thread();
    bool ran_now = false;
    // Called on the main thread, run() executes the closure before it returns; that is why the
    // flag can be checked without pumping.
    main.run([&] { ran_now = true; });
    EXPECT_TRUE(ran_now);
    std::thread worker([&] {
      for (int i = 0; i < 100; ++i) {
        // The loop variable is copied because the closure may run long after its pass. The vector
        // and the flag are shared without a lock, which is sound only while the closures all run
        // on the main thread.
        main.run([&, i] {
          all_on_main = all_on_main && main.is_current();
          order.push_back(i);
        });
      }
    });
    // From a worker run() queues and returns. If it waited for the closure, this join would never
    // end, because the main thread would be stuck here and unable to run it.
    worker.join();
    // This lambda occupies the main thread, so the queued closures have to be run by pumping from
    // inside it.
    host.backend().fake_main().pump_until([&] { return order.size() == 100; });
  });
  ASSERT_EQ(order.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
  EXPECT_TRUE(all_on_main);
}

TEST(Events, PayloadReachesThePageIntactAndFromWorkersThroughTheMainThread) {
  testing::FakeHost host;
  desktop::Builder b(host.take_backend());
  // Holds what is awkward inside a script: a quote, a backslash, a closing script tag and the line
  // separator U+2028 (bytes E2 80 A8). dump() escapes the first two and leaves the others raw, so
  // those are left to the framework.
  std::string tricky = json({{"text", "quote \" backslash \\ </script> line\xe2\x80\xa8sep"}}).dump();
  host.run(b, testing::test_context(), [&](desktop::App& app) {
    ASSERT_TRUE(app.emit("screenshot-captured", tricky));
    // The join guarantees that the second event has been sent before pumping starts, though it may
    // still be waiting in the queue.
    std::thread([&] { EXPECT_TRUE(app.emit("native-audio-data", "[1,-2,3]")); }).join();
    host.backend().fake_main().pump_until([&] { return host.main_window()->events().size() == 2; });
  });
  auto events = host.main_window()->events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].event, "screenshot-captured");
  // Compared as text, not as parsed JSON: whatever escaping the script needed must be gone again
  // when the page has the payload.
  EXPECT_EQ(events[0].payload, tricky);
  EXPECT_EQ(events[1].payload, "[1,-2,3]");
  // The script itself never carries the raw markup or the raw separator.
  EXPECT_EQ(host.main_window()->scripts[0].find("</script>"), std::string::npos);
  EXPECT_EQ(host.main_window()->scripts[0].find("\xe2\x80\xa8"), std::string::npos);
}

// Audio packets arrive about 100 times a second: from their thread they are
// delivered together, each still an event of its own and in order; an
// ordinary event (an error) takes the waiting ones along, and one sent from
// the main thread comes after them too.
TEST(Events, StreamEventsAreDeliveredTogetherInOrderWithTheOthers) {
  testing::FakeHost host;
  desktop::Builder b(host.take_backend());
  host.run(b, testing::test_context(), [&](desktop::App& app) {
    std::thread([&] {
      for (int i = 0; i < 10; ++i) EXPECT_TRUE(app.emit_stream("native-audio-data", "[" + std::to_string(i) + "]"));
      EXPECT_TRUE(app.emit("native-audio-error", "\"lost\""));
      for (int i = 10; i < 13; ++i) EXPECT_TRUE(app.emit_stream("native-audio-data", "[" + std::to_string(i) + "]"));
    }).join();
    // Sent on the main thread while packets 10 to 12 may still be waiting; it must not overtake
    // them.
    EXPECT_TRUE(app.emit("window-resized", "{}"));
    // Ten packets, the error, three more packets and the resize make 15.
    host.backend().fake_main().pump_until([&] { return host.main_window()->events().size() == 15; });
  });
  auto events = host.main_window()->events();
  ASSERT_EQ(events.size(), 15u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(events[i].payload, "[" + std::to_string(i) + "]");
  EXPECT_EQ(events[10].event, "native-audio-error");
  // The error took index 10, so from here the packet number is one behind the index: events[11]
  // carries "[10]" and events[13] carries "[12]".
  for (int i = 11; i < 14; ++i) EXPECT_EQ(events[i].payload, "[" + std::to_string(i - 1) + "]");
  EXPECT_EQ(events[14].event, "window-resized");
  // The eleven events of the first burst went out in one script.
  EXPECT_LE(host.main_window()->scripts.size(), 3u);
}

TEST(Responder, RepliesExactlyOnceAndADroppedCallIsRejected) {
  std::vector<std::pair<bool, std::string>> got;
  {
    desktop::Responder r([&](bool ok, std::string text) { got.emplace_back(ok, text); });
    // Copies share one reply. Whichever answers first uses it up, and later calls are ignored
    // through either object.
    auto copy = r;
    copy.resolve("1");
    r.reject("late");
    r.resolve("2");
  }
  // Counted after the scope has closed, so the destruction of an answered responder must not add a
  // rejection either.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], std::make_pair(true, std::string("1")));
  got.clear();
  { desktop::Responder r([&](bool ok, std::string text) { got.emplace_back(ok, text); }); }
  // Destroying the last responder without an answer rejects the call, so the page is not left
  // waiting for a command that forgot to reply.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_FALSE(got[0].first);
  // The text is JSON, so a rejection arrives as a quoted string, while resolve("1") above handed
  // its text through as it stood.
  EXPECT_EQ(got[0].second, "\"the command ended without a reply\"");
}

TEST(Responder, AnErrorTextThatIsNotUtf8StillReachesThePage) {
  // System error texts can carry bytes of a file or device name.
  std::vector<std::pair<bool, std::string>> got;
  desktop::Responder r([&](bool ok, std::string text) { got.emplace_back(ok, text); });
  // nlohmann's dump() throws on invalid UTF-8 by default, so a plain conversion would end in an
  // exception where the page expects a reply.
  EXPECT_NO_THROW(r.reject("unable to open \xff\xfe.wav"));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_FALSE(got[0].first);
  // Each bad byte turns into one U+FFFD (bytes EF BF BD): FF and FE give two of them, and the rest
  // of the text stays readable.
  EXPECT_EQ(got[0].second, "\"unable to open \xEF\xBF\xBD\xEF\xBF\xBD.wav\"");
}

TEST(FrameworkCommands, AnswerOnlyWhatTheCapabilityGrants) {
  testing::FakeHost host;
  desktop::Builder b(host.take_backend());
  b.facility(std::make_unique<desktop::OpenerFacility>(true));
  std::vector<json> replies;
  // The braces list the granted commands. window.toggle_maximize is not among them, so its call
  // below has to be refused.
  host.run(b, testing::test_context({"app.version", "window.minimize", "opener.open_url"}),
           [&](desktop::App&) {
             replies.push_back(host.call_json("app.version", json::object()));
             replies.push_back(host.call_json("window.minimize", json::object()));
             replies.push_back(host.call_json("window.toggle_maximize", json::object()));
             replies.push_back(host.call_json("opener.open_url", {{"url", "https://example.com/a"}}));
             // The command is granted, yet the call fails on its scheme: a grant admits the
             // command, not every argument.
             replies.push_back(host.call_json("opener.open_url", {{"url", "file:///etc/passwd"}}));
           });
  EXPECT_EQ(replies[0], json({{"ok", true}, {"value", "1.2.9"}}));
  // A command without a result still answers with a value field, holding null.
  EXPECT_EQ(replies[1], json({{"ok", true}, {"value", nullptr}}));
  EXPECT_TRUE(host.main_window()->state.minimized);
  EXPECT_EQ(replies[2], json({{"ok", false}, {"error", "command window.toggle_maximize not allowed"}}));
  // A refusal has to come before the command runs, so the window state must be unchanged as well.
  EXPECT_FALSE(host.main_window()->state.maximized);
  EXPECT_EQ(replies[3]["ok"], true);
  EXPECT_EQ(host.backend().opened_urls, std::vector<std::string>{"https://example.com/a"});
  EXPECT_EQ(replies[4]["ok"], false);
}

TEST(Startup, SetupFailureEndsTheRunWithTheSetupText) {
  testing::FakeHost host;
  desktop::Builder b(host.take_backend());
  b.setup([](desktop::App&) -> Status { return fail("no tray host"); });
  auto app = b.build(testing::test_context());
  // build() succeeds because the hook does not run until run(). Its failure then comes out as an
  // exception, not as a returned error.
  ASSERT_TRUE(app.has_value());
  try {
    (*app)->run();
    FAIL() << "run returned";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Failed to setup app: error encountered during setup hook: no tray host");
  }
  // The window exists already when the hook runs.
  EXPECT_TRUE(host.backend().window("main"));
}

TEST(SecondInstance, NoticeUsesDebugNotationOfTheArguments) {
  // Each argument is quoted by itself, with inner quotes and backslashes escaped, so its limits
  // stay visible even with blanks inside: c:\x is shown as "c:\\x". The working directory is
  // appended as it is, without quotes.
  EXPECT_EQ(lib::second_instance_notice({"/usr/bin/brindlow", "a|b", "say \"hi\"", "c:\\x"}, "/tmp/w d"),
            "其他实例已启动，参数: [\"/usr/bin/brindlow\", \"a|b\", \"say \\\"hi\\\"\", "
            "\"c:\\\\x\"], 工作目录: /tmp/w d");
  EXPECT_EQ(lib::second_instance_notice({"/usr/bin/brindlow"}, "/"),
            "其他实例已启动，参数: [\"/usr/bin/brindlow\"], 工作目录: /");
}

TEST(Bridge, ADeeplyNestedCallIsRefusedAndTheHostKeepsAnswering) {
  testing::FakeHost host;
  desktop::Builder b(host.take_backend());
  b.facility(std::make_unique<desktop::OpenerFacility>(false));
  host.run(b, testing::test_context({"opener.open_url"}), [&](desktop::App&) {
    auto send = [&](const std::string& args) {
      // Put together as text because nlohmann's dump() recurses once per level, which 100000
      // levels could turn into a stack overflow in the test itself. The valid key and the granted
      // command leave the depth as the reason for refusal.
      std::string text = "{\"key\":\"" + host.key() + "\",\"cmd\":\"opener.open_url\",\"args\":" +
                         args + "}";
      std::optional<std::string> reply;
      host.main_window()->post_from_page(text, [&](std::string r) { reply = std::move(r); });
      // The reply may need work queued on the main thread, so pump until it is there.
      host.backend().fake_main().pump_until([&] { return reply.has_value(); });
      return reply.value_or("<no reply>");
    };
    // The enclosing objects add a few levels of their own: 250 arrays stay below the limit of 256
    // with them, and 300 exceed it even without them.
    auto nested = [](int levels) {
      return "{\"url\":" + std::string(levels, '[') + std::string(levels, ']') + "}";
    };
    const std::string refused =
        desktop::reply_error(json("invalid args for command `opener.open_url`: nested deeper "
                                  "than 256 levels")
                                 .dump());
    EXPECT_EQ(send(nested(100000)), refused);
    // Here the arrays sit inside a further object; mixed nesting has to give the same refusal.
    EXPECT_EQ(send("{\"url\":{\"a\":" + std::string(300, '[') + std::string(300, ']') + "}}"),
              refused);
    // Within the limit the call reaches its command, which reads its argument.
    std::string shallow = send(nested(250));
    // This call fails too, but for the type of its argument, which shows that it got past the
    // depth check and into the command.
    EXPECT_NE(shallow, refused);
    EXPECT_NE(shallow.find("expected a string"), std::string::npos) << shallow;
    // An ordinary call after the refused ones gets its own error text, so the host is still
    // answering.
    EXPECT_EQ(host.call("opener.open_url", {{"url", "ftp://x"}}),
              desktop::reply_error(json("Not allowed to open url ftp://x").dump()));
  });
}

// One check of the whole address for everything handed to the system's
// opener: the framework's opener.open_url (and the outside links it opens)
// and, under its own narrower rule, the application's open_external_url.
TEST(FrameSources, OnlyAddressesTheFramePolicyAdmits) {
  struct Case {
    const char* policy;
    const char* uri;
    bool admitted;
  };
  // frame-src decides for this policy. The hosts under img-src and connect-src are there to be
  // refused, since permission to load an image or open a connection does not extend to frames.
  const char* program =
      "default-src 'self'; img-src 'self' https://img.example; frame-src https://challenges.example "
      "http://127.0.0.1:8002 https://*.player.example; connect-src https://evil.example";
  // A missing port means the default of the scheme: the row with :443 matches a source that names
  // no port, the one with :8443 does not, and plain http without a port means 80 and misses :8002.
  // Host names are compared without regard to case but as a whole, so an admitted name used as a
  // prefix of another host or inside a query gains nothing.
  const std::vector<Case> cases = {
      {program, "https://challenges.example/turnstile/v0/api.js?x=1", true},
      {program, "https://CHALLENGES.example/", true},
      {program, "https://challenges.example:443/", true},
      {program, "https://challenges.example:8443/", false},
      {program, "http://challenges.example/", false},  // no downgrade
      {program, "http://127.0.0.1:8002/pay?token=t", true},
      {program, "https://127.0.0.1:8002/", true},  // an http source admits https
      {program, "http://127.0.0.1:8003/", false},
      {program, "http://127.0.0.1/", false},
      {program, "http://user@127.0.0.1:8002/", true},
      {program, "https://a.player.example/embed", true},
      {program, "https://player.example/embed", false},  // "*." wants a subdomain
      {program, "https://evil.example/", false},          // other directives do not count
      {program, "https://img.example/", false},
      {program, "https://challenges.example.evil.example/", false},
      {program, "https://evil.example/?https://challenges.example", false},
      {program, "https://", false},
      // Fallbacks: child-src, then default-src; nothing at all admits all.
      {"child-src https://a.example; default-src 'none'", "https://a.example/", true},
      {"child-src https://a.example; default-src 'none'", "https://b.example/", false},
      {"default-src 'self' https://a.example", "https://a.example/x", true},
      {"default-src 'self'", "https://a.example/x", false},
      {"frame-src 'none'", "https://a.example/", false},
      {"frame-src *", "https://a.example/", true},
      {"frame-src https:", "https://a.example/", true},
      {"frame-src https:", "http://a.example/", false},
      {"frame-src a.example:*", "http://a.example:9999/", true},
      {"frame-src http://[::1]:8080", "http://[::1]:8080/", true},
      {"frame-src http://[::1]:8080", "http://[::1]:8081/", false},
      {"img-src 'self'", "https://anything.example/", true},
      {"", "https://anything.example/", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(desktop::FrameSources::of_policy(c.policy).admits(c.uri), c.admitted)
        << c.policy << " | " << c.uri;
  }
}

TEST(OpenableUrl, TheWholeAddressIsChecked) {
  struct Case {
    const char* url;
    bool openable;
  };
  // Raw control characters, blanks and non-ASCII bytes fail, while their percent-encoded forms
  // pass: %0A is accepted and a real line feed is not. Field names in a mailto query have to be
  // decoded and compared without regard to case, because att%61ch is "attach" and %41ttachment is
  // "Attachment". A scheme alone is not enough either; something has to follow it, and for https
  // that includes a host.
  const std::vector<Case> cases = {
      {"https://example.com/a", true},
      {"https://example.com", true},
      {"http://127.0.0.1:8002/x?y=1#z", true},
      {"https://example.com/a%20b?q=%0A", true},  // encoded, as a parsed URL serialises them
      {"mailto:a@b.c", true},
      {"mailto:a@b.c?subject=Hi&body=Line%0Aline", true},
      {"tel:+4912345", true},
      {"https://a\nb", false},
      {"https://a\rb", false},
      {"https://host/\tx", false},
      {"https://host/ --new-window", false},
      {"https://host/\x7f", false},
      {"https://host/caf\xc3\xa9", false},  // not serialised
      {"https://host/\xc2\xa0x", false},    // a no-break space
      {"mailto:a@b.c?attach=/etc/passwd", false},
      {"mailto:a@b.c?subject=x&attachment=/etc/passwd", false},
      {"mailto:a@b.c?ATTACH=/etc/passwd", false},
      {"mailto:a@b.c?att%61ch=/etc/passwd", false},
      {"mailto:a@b.c?%41ttachment=%2Fetc%2Fpasswd", false},
      {"mailto:", false},
      {"tel:", false},
      {"https://", false},
      {"https:///path", false},
      {"https:example.com", false},
      {"HTTPS://example.com", false},
      {"file:///etc/passwd", false},
      {"ftp://x", false},
      {"javascript:alert(1)", false},
      {"example.com", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(desktop::check_openable_url(c.url).has_value(), c.openable) << c.url;
    // The facility's own test must agree with the free function on every row, or the same address
    // would be treated differently depending on who asks.
    EXPECT_EQ(desktop::OpenerFacility::allowed_url(c.url), c.openable) << c.url;
  }
}

TEST(OpenableUrl, TheOpenerCommandOpensOnlyCheckedAddresses) {
  testing::FakeHost host;
  desktop::Builder b(host.take_backend());
  b.facility(std::make_unique<desktop::OpenerFacility>(true));
  std::vector<json> replies;
  host.run(b, testing::test_context({"opener.open_url"}), [&](desktop::App& app) {
    for (const char* url : {"https://a\nb", "https://host/ --new-window", "mailto:a@b.c?attach=/etc/passwd"}) {
      replies.push_back(host.call_json("opener.open_url", {{"url", url}}));
      // The application's own way out refuses it as well.
      EXPECT_FALSE(app.open_url(url)) << url;
    }
    // Sent last, so its success also shows that the refusals before it left the opener usable.
    replies.push_back(host.call_json("opener.open_url", {{"url", "mailto:a@b.c?subject=Hi"}}));
  });
  ASSERT_EQ(replies.size(), 4u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(replies[i]["ok"], false) << replies[i];
  EXPECT_EQ(replies[3]["ok"], true);
  // The list holds the accepted address alone: the refused ones must not reach the backend,
  // whether they came from the page or from app.open_url.
  EXPECT_EQ(host.backend().opened_urls, std::vector<std::string>{"mailto:a@b.c?subject=Hi"});
}

TEST(Bridge, OriginAndKeyChecks) {
  EXPECT_TRUE(desktop::is_local_origin("brindlow://localhost/"));
  EXPECT_TRUE(desktop::is_local_origin("brindlow://localhost/interview/7?x=1"));
  EXPECT_TRUE(desktop::is_local_origin("brindlow://localhost"));
  // Matching the beginning is not enough. In the accepted rows the host is followed by a slash or
  // by the end of the text; a longer host name or a port makes it a different origin.
  EXPECT_FALSE(desktop::is_local_origin("brindlow://localhost.evil/"));
  EXPECT_FALSE(desktop::is_local_origin("brindlow://localhost:80/"));
  EXPECT_FALSE(desktop::is_local_origin("http://localhost/"));
  EXPECT_FALSE(desktop::is_local_origin("https://brindlow://localhost/"));
  EXPECT_TRUE(desktop::keys_equal("abc", "abc"));
  EXPECT_FALSE(desktop::keys_equal("abc", "abd"));
  // A key that merely begins with the right characters is unequal, so the length has to count too.
  EXPECT_FALSE(desktop::keys_equal("abc", "abcd"));
  auto k1 = desktop::make_bridge_key(), k2 = desktop::make_bridge_key();
  EXPECT_EQ(k1.size(), 64u);
  // Two keys made in a row must differ, which rules out a fixed value.
  EXPECT_NE(k1, k2);
}

TEST(Bridge, EachCheckRefusesWithItsReasonAndTheFirstThatFailsDecides) {
  using desktop::CallRefusal;
  // As long as the keys make_bridge_key() returns, 64 characters.
  const std::string key(64, 'k');
  desktop::Capability capability;
  // No window is named here, yet "main" passes below and "other" is refused.
  capability.commands = {"granted"};
  const std::string local = "brindlow://localhost/";
  // 300 levels, over the limit of 256. Used in rows that also break an earlier rule, it shows that
  // the earlier rule is the one reported.
  const std::string deep = std::string(300, '[') + std::string(300, ']');
  struct Case {
    std::string text;
    std::string window;
    std::string uri;
    CallRefusal reason;
    std::string command;
  };
  // A malformed call reports an empty command; from the key check on, the refusal carries the
  // command's name. The row with a wrong key, an ungranted command, a foreign origin and deep
  // arguments breaks four rules at once and must still report unknown_caller, because the key
  // comes first.
  const std::vector<Case> refused = {
      {"not json", "main", local, CallRefusal::malformed, ""},
      {R"({"cmd":"granted"})", "main", local, CallRefusal::malformed, ""},
      {R"({"key":")" + key + R"(","cmd":7})", "main", local, CallRefusal::malformed, ""},
      {R"({"key":"other","cmd":"granted"})", "main", local, CallRefusal::unknown_caller, "granted"},
      // The key is checked before the capability, the capability before the depth.
      {R"({"key":"other","cmd":"not_granted","args":)" + deep + "}", "main", "https://x/",
       CallRefusal::unknown_caller, "not_granted"},
      {R"({"key":")" + key + R"(","cmd":"not_granted"})", "main", local, CallRefusal::not_allowed,
       "not_granted"},
      {R"({"key":")" + key + R"(","cmd":"granted"})", "other", local, CallRefusal::not_allowed,
       "granted"},
      {R"({"key":")" + key + R"(","cmd":"granted","args":)" + deep + "}", "main",
       "https://evil.example/", CallRefusal::not_allowed, "granted"},
      {R"({"key":")" + key + R"(","cmd":"granted","args":)" + deep + "}", "main", local,
       CallRefusal::too_deep, "granted"},
  };
  for (const auto& c : refused) {
    auto checked = desktop::check_call(c.text, c.window, c.uri, key, capability);
    // Cut to 80 characters because the deep rows contain 600 brackets, which would swamp the
    // failure message.
    ASSERT_FALSE(checked.has_value()) << c.text.substr(0, 80);
    EXPECT_EQ(checked.error().reason, c.reason) << c.text.substr(0, 80);
    EXPECT_EQ(checked.error().command, c.command) << c.text.substr(0, 80);
  }
  auto passed = desktop::check_call(R"({"key":")" + key + R"(","cmd":"granted","args":{"a":[1]}})",
                                    "main", local, key, capability);
  ASSERT_TRUE(passed.has_value());
  EXPECT_EQ(passed->command, "granted");
  EXPECT_EQ(passed->args, json({{"a", {1}}}));
  auto bare = desktop::check_call(R"({"key":")" + key + R"(","cmd":"granted"})", "main", local,
                                  key, capability);
  ASSERT_TRUE(bare.has_value());
  // Missing args do not make a call malformed. They arrive as null, so a command has to cope with
  // null as well as with an object.
  EXPECT_TRUE(bare->args.is_null());
}

}  // namespace
}  // namespace brindlow

namespace brindlow {
namespace {

TEST(PageLoad, TheHookSeesEveryLoadOfAWindowsPage) {
  testing::FakeHost host;
  desktop::Builder b(host.take_backend());
  std::vector<std::string> seen;
  // Registered on the builder before run(), so it is in place when the window exists.
  b.on_page_load([&](desktop::App&, const std::string& window, const std::string& uri) {
    seen.push_back(window + " " + uri);
  });
  host.run(b, testing::test_context(), [&](desktop::App&) {
    // The window's hook is called by hand in place of a real load. It passes only the address; the
    // window name in the result is added on the way to the page-load hook.
    host.main_window()->hooks.on_load_started("brindlow://localhost/");
    host.main_window()->hooks.on_load_started("brindlow://localhost/interview/7");
  });
  // The whole list is compared, so creating the window must not report a load of its own.
  EXPECT_EQ(seen, (std::vector<std::string>{"main brindlow://localhost/",
                                            "main brindlow://localhost/interview/7"}));
}

}  // namespace
}  // namespace brindlow

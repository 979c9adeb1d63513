// What the framework tells a page about its window on the fake backend: the
// "window-resized" and "window-translucency-changed" events, the answer of
// "window.set_translucent", and the drag-region script every local page gets.
#include <gtest/gtest.h>

#include "desktop/facilities.h"
#include "support/fake_host.h"

namespace brindlow {
namespace {

using nlohmann::json;

TEST(WindowEvents, ANewInnerSizeReachesThePageAsWindowResizedOncePerSize) {
  testing::FakeHost host;
  desktop::Builder b(host.take_backend());
  host.run(b, testing::test_context(), [&](desktop::App&) {
    auto w = host.main_window();
    w->resize_by_user({1920, 1050});
    w->resize_by_user({1920, 1050});  // a move or a repeated report: no new size
    w->resize_by_user({800, 600});
  });
  std::vector<desktop::fake::DeliveredEvent> resized;
  for (auto& e : host.main_window()->events()) {
    if (e.event == "window-resized") resized.push_back(e);
  }
  ASSERT_EQ(resized.size(), 2u);
  EXPECT_EQ(json::parse(resized[0].payload), json({{"width", 1920}, {"height", 1050}}));
  EXPECT_EQ(json::parse(resized[1].payload), json({{"width", 800}, {"height", 600}}));
}

TEST(WindowEvents, AResizeWhosePageCannotRunScriptsIsDroppedAndTheNextOneArrives) {
  testing::FakeHost host;
  desktop::Builder b(host.take_backend());
  host.run(b, testing::test_context(), [&](desktop::App&) {
    auto w = host.main_window();
    w->failures["eval"] = "the page is gone";
    w->resize_by_user({640, 480});  // must not throw or end the loop
    w->failures.clear();
    w->resize_by_user({641, 480});
  });
  auto events = host.main_window()->events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(json::parse(events[0].payload), json({{"width", 641}, {"height", 480}}));
}

// A transparent window is translucent only while a compositing manager runs;
// an opaque one never is. The page hears each change once and learns the
// same at any time from "window.set_translucent", which also records what it
// draws.
TEST(WindowEvents, TranslucencyFollowsTheCompositingManagerOfATransparentWindow) {
  struct Case {
    const char* name;
    bool transparent;
    std::vector<bool> supported_events;  // one per change the page hears
  };
  for (const Case& c : {Case{"transparent", true, {true, false}}, Case{"opaque", false, {}}}) {
    SCOPED_TRACE(c.name);
    testing::FakeHost host;
    desktop::Builder b(host.take_backend());
    auto context = testing::test_context({"window.set_translucent"});
    context.windows[0].transparent = c.transparent;
    std::vector<json> replies;
    host.run(b, std::move(context), [&](desktop::App&) {
      auto w = host.main_window();
      replies.push_back(host.call_json("window.set_translucent", {{"translucent", true}}));
      EXPECT_TRUE(w->state.translucent);
      w->set_compositing(true);
      w->set_compositing(true);  // no change: no event
      replies.push_back(host.call_json("window.set_translucent", {{"translucent", false}}));
      EXPECT_FALSE(w->state.translucent);
      w->set_compositing(false);
      replies.push_back(host.call_json("window.set_translucent", {{"translucent", "yes"}}));
    });
    ASSERT_EQ(replies.size(), 3u);
    EXPECT_EQ(replies[0], json({{"ok", true}, {"value", false}}));
    EXPECT_EQ(replies[1], json({{"ok", true}, {"value", c.transparent}}));
    EXPECT_EQ(replies[2]["ok"], false);
    EXPECT_NE(replies[2]["error"].get<std::string>().find("translucent"), std::string::npos);
    std::vector<bool> heard;
    for (auto& e : host.main_window()->events()) {
      if (e.event == "window-translucency-changed") heard.push_back(json::parse(e.payload).at("supported"));
    }
    EXPECT_EQ(heard, c.supported_events);
  }
}

TEST(DragRegions, EveryLocalPageGetsTheScriptAfterTheBridge) {
  testing::FakeHost host;
  desktop::Builder b(host.take_backend());
  host.run(b, testing::test_context(), [&](desktop::App&) {});
  const std::string& script = host.main_window()->hooks.user_script;
  auto bridge = script.find("__BRINDLOW_HOST__");
  auto drag = script.find(std::string(desktop::CoreFacility::kDragRegionAttribute));
  ASSERT_NE(bridge, std::string::npos);
  ASSERT_NE(drag, std::string::npos);
  EXPECT_LT(bridge, drag) << "the drag script needs the bridge object defined before it";
  for (const char* command : {"\"window.start_dragging\"", "\"window.toggle_maximize\""}) {
    EXPECT_NE(script.find(command, drag), std::string::npos) << command;
  }
}

}  // namespace
}  // namespace brindlow

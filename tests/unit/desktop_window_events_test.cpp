// What the framework tells a page about its window on the fake backend: the
// "window-resized" event, and the drag-region script every local page gets.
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

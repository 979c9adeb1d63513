// Triple-click selection: the detector over timed presses (no threads, no
// clock), and the commands with the fake mouse listener and screens.
#include <gtest/gtest.h>

#include <thread>

#include <nlohmann/json.hpp>

#include "platform/fake/mouse_fake.h"
#include "platform/fake/screen_fake.h"
#include "screenshot/capture.h"
#include "screenshot/triple_click.h"
#include "screenshot_jpeg_inspect.h"
#include "screenshot_recording_app.h"

namespace brindlow::screenshot {
namespace {

using namespace std::chrono_literals;
using Kind = PressOutcome::Kind;
using platform::MouseButtonKind;
using platform::MouseEvent;
using platform::MouseEventKind;
using screenshot_test::LogCapture;
using screenshot_test::RecordingApp;

// Two triple clicks pick the corners of a screen region, and the tests check this at two levels.
// The detector tests call the press function directly with made-up times and carry its state from
// one press to the next, so nothing has to wait. The fixture tests inject mouse events into the
// fake listener, wait until they are delivered, and then read the recorded status events, log
// lines and capture calls. The application double and the monitoring state are shared by these
// tests, so each one resets them and stops monitoring at its end.
struct Press {
  int at_ms;
  Point where;
  Kind expected;
};

// Feeds the presses to a fresh detector and checks each outcome; returns the
// final state.
TripleClickState run_presses(const std::vector<Press>& presses, TripleClickState state = {}) {
  // The base lies an hour past the clock's epoch, so a press at 0 ms does not carry the value of a
  // default time point. The at_ms values are offsets from this base, not gaps between presses.
  const auto t0 = DetectorClock::time_point{} + 1h;
  for (std::size_t i = 0; i < presses.size(); ++i) {
    const Press& p = presses[i];
    const auto outcome = detect_left_press(state, p.where, t0 + std::chrono::milliseconds(p.at_ms));
    // A mismatch does not end the loop, so later presses are still fed and reported. After one
    // wrong count the following outcomes may differ too: read the first failure first.
    EXPECT_EQ(int(outcome.kind), int(p.expected)) << "press " << i << " at " << p.at_ms << " ms";
  }
  return state;
}

// Follows one state through a whole selection. The second press is 2 and 3 pixels off and 200 ms
// later, so it joins the sequence. The second triple click ends 3 s after the first corner, well
// inside the 10 s that a corner is kept.
TEST(ScreenshotTripleClickDetector, TwoTripleClicksMakeARegion) {
  const auto t0 = DetectorClock::time_point{} + 1h;
  TripleClickState s;
  EXPECT_EQ(detect_left_press(s, {100, 100}, t0).kind, Kind::counted);
  EXPECT_EQ(detect_left_press(s, {102, 103}, t0 + 200ms).kind, Kind::counted);
  auto first = detect_left_press(s, {100, 100}, t0 + 400ms);
  EXPECT_EQ(first.kind, Kind::first_corner);
  EXPECT_EQ(first.first, (Point{100, 100}));  // the third press's position
  EXPECT_EQ(s.first_point, (Point{100, 100}));
  // Taking a corner also clears the count and the last press time. Otherwise the next quick press
  // would go on from the finished triple click instead of counting as 1.
  EXPECT_EQ(s.click_count, 0);
  EXPECT_FALSE(s.last_click_time);

  EXPECT_EQ(detect_left_press(s, {500, 400}, t0 + 3s).kind, Kind::counted);
  EXPECT_EQ(detect_left_press(s, {500, 400}, t0 + 3s + 200ms).kind, Kind::counted);
  auto second = detect_left_press(s, {500, 400}, t0 + 3s + 400ms);
  EXPECT_EQ(second.kind, Kind::second_corner);
  EXPECT_EQ(second.first, (Point{100, 100}));
  EXPECT_EQ(second.second, (Point{500, 400}));
  // The second corner moves the state to capturing and drops the stored first point, so from here
  // both corners exist only in the returned outcome.
  EXPECT_TRUE(s.capturing);
  EXPECT_FALSE(s.first_point);
  EXPECT_FALSE(s.first_point_time);

  // While capturing, presses are not counted at all.
  const TripleClickState before = s;
  // Even the last press time must stay as it was. Otherwise an ignored press could become the
  // start of a sequence once capturing ends.
  EXPECT_EQ(detect_left_press(s, {500, 400}, t0 + 4s).kind, Kind::ignored);
  EXPECT_EQ(s.click_count, before.click_count);
  EXPECT_EQ(s.last_click_time, before.last_click_time);
}

TEST(ScreenshotTripleClickDetector, SequencesBreakOnTimeAndDistance) {
  struct Case {
    const char* name;
    std::vector<Press> presses;
  };
  // The first case pins the time limit as less than 500 ms: the gaps of 500 restart the count at
  // 1, then two gaps of 499 bring it to 3. The second pins the distance as at most 4 on each axis,
  // measured from the previous press: (19,11), (15,15), (11,19) counts as a triple click although
  // its ends are 8 apart.
  const Case cases[] = {
      {"500 ms apart does not add up",
       {{0, {10, 10}, Kind::counted}, {500, {10, 10}, Kind::counted},
        {1000, {10, 10}, Kind::counted}, {1499, {10, 10}, Kind::counted},
        {1998, {10, 10}, Kind::first_corner}}},
      {"4 pixels is near, 5 is not",
       {{0, {10, 10}, Kind::counted}, {100, {14, 6}, Kind::counted},
        {200, {19, 6}, Kind::counted},  // 5 away in x: count starts at 1
        {300, {19, 11}, Kind::counted},  // 5 away in y: again 1
        {400, {15, 15}, Kind::counted}, {500, {11, 19}, Kind::first_corner}}},
      {"a fourth quick press starts a new count",
       {{0, {1, 1}, Kind::counted}, {100, {1, 1}, Kind::counted},
        {200, {1, 1}, Kind::first_corner}, {300, {1, 1}, Kind::counted},
        {400, {1, 1}, Kind::counted}, {500, {1, 1}, Kind::second_corner}}},
  };
  // Each case starts from a default state, so no count or corner passes from one case to the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run_presses(c.presses);
  }
}

// The age of a corner is measured from the press that completed it, here at 200 ms, not from the
// first press of its triple click. The press at 11200 is 11000 ms later and reports ready, yet it
// also counts as press 1, so two more presses are enough for a corner.
TEST(ScreenshotTripleClickDetector, TheFirstCornerExpiresAfterTenSeconds) {
  // A second triple click 11 s later: its first press announces "ready" and
  // the sequence completes as a new first corner.
  auto s = run_presses({{0, {1, 1}, Kind::counted},
                        {100, {1, 1}, Kind::counted},
                        {200, {1, 1}, Kind::first_corner},
                        {11200, {50, 60}, Kind::ready},
                        {11300, {50, 60}, Kind::counted},
                        {11400, {50, 60}, Kind::first_corner}});
  // The stored corner is the new one. The old (1, 1) must not survive, or the next triple click
  // would span a region from a forgotten point.
  EXPECT_EQ(s.first_point, (Point{50, 60}));

  // Exactly 10 s after the corner is not more than 10 s: the second corner.
  run_presses({{0, {1, 1}, Kind::counted},
               {100, {1, 1}, Kind::counted},
               {200, {1, 1}, Kind::first_corner},
               {10000, {9, 9}, Kind::counted},
               {10100, {9, 9}, Kind::counted},
               {10200, {9, 9}, Kind::second_corner}});

  // A triple click that straddles the expiry: the press after 10 s clears
  // the corner and the count, and its sequence becomes a new first corner.
  run_presses({{0, {1, 1}, Kind::counted},
               {100, {1, 1}, Kind::counted},
               {200, {1, 1}, Kind::first_corner},
               {9900, {9, 9}, Kind::counted},
               {10100, {9, 9}, Kind::counted},
               {10201, {9, 9}, Kind::ready},
               {10300, {9, 9}, Kind::counted},
               {10400, {9, 9}, Kind::first_corner}});
}

// The listener gives positions as doubles. They are cut toward zero, so -12.9 gives -12 and not
// -13, and values beyond 32 bits stop at the nearest limit. NaN and out-of-range values need this
// handling because a plain cast of them to an integer is undefined in C++.
TEST(ScreenshotTripleClickDetector, ScreenCoordinatesFromListenerValues) {
  const std::pair<double, std::int32_t> cases[] = {
      {0.0, 0},
      {12.9, 12},
      {-12.9, -12},
      {std::nan(""), 0},
      {1e12, std::numeric_limits<std::int32_t>::max()},
      {-1e12, std::numeric_limits<std::int32_t>::min()},
      {std::numeric_limits<double>::infinity(), std::numeric_limits<std::int32_t>::max()},
  };
  for (auto [in, out] : cases) EXPECT_EQ(to_screen_coordinate(in), out) << in;
}

// Whole strings are compared, so the key order and the written-out null of an absent message are
// part of the contract, not just the values.
TEST(ScreenshotTripleClickDetector, StatusJsonHasItsKeysInOrder) {
  TripleClickStatus s;
  EXPECT_EQ(encode_triple_click_status(s),
            R"({"enabled":false,"monitoring":false,"phase":"inactive","message":null})");
  s.enabled = true;
  s.monitoring = true;
  s.phase = "error";
  s.message = "Invalid region size";
  EXPECT_EQ(encode_triple_click_status(s),
            R"({"enabled":true,"monitoring":true,"phase":"error","message":"Invalid region size"})");
}

// ---- commands, with the fake listener

class ScreenshotTripleClick : public ::testing::Test {
 protected:
  // The recording application lives as long as the process, so events of an earlier test would
  // still be in it and upset the event counts below.
  void SetUp() override {
    testing::reset_triple_click();
    platform::fake::reset_screens();
    app().reset();
  }
  // Monitoring is disabled before the state is reset, so that presses are ignored while the
  // fixture is taken down. The result is dropped because a test may have stopped it already.
  void TearDown() override {
    (void)stop_triple_click_monitoring();
    testing::reset_triple_click();
    platform::fake::reset_screens();
  }
  static RecordingApp& app() { return screenshot_test::recording_app(); }

  // Parses the payload of each recorded triple-click event, in recorded order. Tests use this for
  // what was sent, and the status query for what holds now; the two can differ after an error.
  static std::vector<nlohmann::json> statuses() {
    std::vector<nlohmann::json> out;
    for (const auto& e : app().events(kTripleClickEvent)) out.push_back(nlohmann::json::parse(e.payload));
    return out;
  }
  static std::vector<std::string> phases() {
    std::vector<std::string> out;
    for (const auto& s : statuses()) out.push_back(s["phase"]);
    return out;
  }

  // Starts monitoring and waits until the fake listener takes events.
  static void start() {
    // A failed assertion in this helper returns from the helper only, and the calling test goes
    // on. The first status event is already expected from this call, so tests that count events
    // include it.
    ASSERT_TRUE(start_triple_click_monitoring(app()));
    ASSERT_TRUE(platform::fake::wait_mouse_listening(10s));
  }

  // Presses carry no position here: the pointer is moved first and the three presses happen where
  // it stands. The wait at the end lets the caller query the status at once, as the listener has
  // then taken in all the events.
  static void triple_click_at(double x, double y, MouseButtonKind button = MouseButtonKind::left) {
    std::vector<MouseEvent> events{platform::fake::move_to(x, y)};
    for (int i = 0; i < 3; ++i) {
      events.push_back(platform::fake::press(button));
      events.push_back(platform::fake::release(button));
    }
    platform::fake::inject_mouse(events);
    ASSERT_TRUE(platform::fake::wait_mouse_delivered(10s));
  }
};

// Inactive is reported only as long as neither start nor stop was called; a stop without a start
// already gives ready.
TEST_F(ScreenshotTripleClick, StatusBeforeAnyStartIsInactive) {
  const auto s = get_triple_click_monitoring_status();
  EXPECT_FALSE(s.enabled);
  EXPECT_EQ(s.phase, "inactive");
  EXPECT_FALSE(s.message);
}

TEST_F(ScreenshotTripleClick, TwoTripleClicksCaptureTheRegionAndReportEachPhase) {
  LogCapture logs;
  start();
  // Three presses with the pointer at (100, 100), (102, 103), (100, 100).
  platform::fake::inject_mouse({platform::fake::move_to(100, 100), platform::fake::press(),
                                platform::fake::release(), platform::fake::move_to(102, 103),
                                platform::fake::press(), platform::fake::release(),
                                platform::fake::move_to(100, 100), platform::fake::press()});
  // The batch ends with the third press and no release, which shows that a corner is taken when
  // the button goes down.
  ASSERT_TRUE(platform::fake::wait_mouse_delivered(10s));
  EXPECT_EQ(get_triple_click_monitoring_status().phase, "waiting-second-point");
  triple_click_at(500.7, 400.2);
  // The capture is not assumed to be finished when the mouse events are delivered, so the test
  // waits for the picture, the log line and the fourth status event before it checks anything.
  ASSERT_TRUE(app().wait_for_count(kScreenshotEvent, 1, 10s));
  ASSERT_TRUE(logs.wait_for("Triple-click region captured successfully", 10s));
  ASSERT_TRUE(app().wait_for_count(kTripleClickEvent, 4, 10s));

  // One ready comes from the start and one from the finished capture, which makes four events for
  // a full selection.
  EXPECT_EQ(phases(), (std::vector<std::string>{"ready", "waiting-second-point", "capturing", "ready"}));
  for (const auto& s : statuses()) {
    EXPECT_EQ(s["enabled"], true);
    EXPECT_EQ(s["monitoring"], true);
    EXPECT_TRUE(s["message"].is_null());
  }
  EXPECT_EQ(logs.lines("First triple-click detected at: (100, 100)").size(), 1u);
  // The position (500.7, 400.2) is cut to whole pixels before it is logged or used.
  EXPECT_EQ(logs.lines("Second triple-click detected at: (500, 400)").size(), 1u);
  auto calls = platform::fake::capture_calls();
  ASSERT_EQ(calls.size(), 1u);
  // The region starts at the first corner, and its size is the difference of the corners: 500 -
  // 100 = 400 wide and 400 - 100 = 300 high.
  EXPECT_EQ(calls[0].left, 100);
  EXPECT_EQ(calls[0].top, 100);
  EXPECT_EQ(calls[0].width, 400u);
  EXPECT_EQ(calls[0].height, 300u);
  auto bytes = screenshot_test::payload_bytes(app().events(kScreenshotEvent)[0].payload);
  ASSERT_TRUE(bytes);
  auto image = screenshot_test::decode_jpeg(*bytes);
  ASSERT_TRUE(image);
  // The picture has the size of the region, one image pixel for each screen unit, so no scaling
  // took place on the way to the JPEG.
  EXPECT_EQ(image->width, 400);
  EXPECT_EQ(image->height, 300);
  EXPECT_EQ(image->quality, 72);
  const auto status = get_triple_click_monitoring_status();
  EXPECT_EQ(status.phase, "ready");
  EXPECT_FALSE(status.message);
}

TEST_F(ScreenshotTripleClick, ClicksAreTimedByTheirOwnStampsNotByWhenTheListenerSeesThem) {
  start();
  // Three presses made 100 ms apart, which a busy listener thread takes in
  // more than the 500 ms a sequence allows between presses.
  platform::fake::inject_mouse({platform::fake::move_to(300, 200)});
  ASSERT_TRUE(platform::fake::wait_mouse_delivered(10s));
  for (std::uint32_t stamp : {50'000u, 50'100u, 50'200u}) {
    MouseEvent press = platform::fake::press();
    // Only the stamp says when the press was made. Successive stamps are 100 ms apart, far below
    // the limit, while the real time between deliveries is at least 600 ms.
    press.time_ms = stamp;
    platform::fake::inject_mouse({press, platform::fake::release()});
    ASSERT_TRUE(platform::fake::wait_mouse_delivered(10s));
    std::this_thread::sleep_for(600ms);  // the listener's delay
  }
  // With arrival times each press would restart the count at 1 and the phase would still be ready.
  EXPECT_EQ(get_triple_click_monitoring_status().phase, "waiting-second-point");
}

TEST_F(ScreenshotTripleClick, OtherButtonsWheelAndReleasesChangeNothing) {
  start();
  // Drops the ready event of the start, so that the check for no events below sees only what the
  // clicks caused.
  app().reset();
  triple_click_at(10, 10, MouseButtonKind::right);
  triple_click_at(10, 10, MouseButtonKind::middle);
  // Three of each, enough to complete a triple click if wheel steps or releases were counted as
  // presses.
  platform::fake::inject_mouse({{MouseEventKind::wheel}, {MouseEventKind::wheel},
                                {MouseEventKind::wheel}, platform::fake::release(),
                                platform::fake::release(), platform::fake::release()});
  ASSERT_TRUE(platform::fake::wait_mouse_delivered(10s));
  EXPECT_TRUE(app().events().empty());
  EXPECT_EQ(get_triple_click_monitoring_status().phase, "ready");
  // Moves are still recorded.
  EXPECT_EQ(last_cursor_position(), (Point{10, 10}));
}

TEST_F(ScreenshotTripleClick, ASecondCornerOnTheSameColumnReportsTheCaptureError) {
  LogCapture logs;
  start();
  // Both corners have x = 300, so the region is 0 wide and 400 high. The detector accepts such a
  // pair; it is the capture step that refuses it.
  triple_click_at(300, 100);
  triple_click_at(300, 500);
  ASSERT_TRUE(app().wait_for_count(kTripleClickEvent, 4, 10s));
  auto s = statuses();
  // The error is sent as a phase of its own, in place of the closing ready of a capture that
  // works.
  EXPECT_EQ(phases(), (std::vector<std::string>{"ready", "waiting-second-point", "capturing", "error"}));
  EXPECT_EQ(s.back()["message"], "Invalid region size");
  EXPECT_TRUE(app().events(kScreenshotEvent).empty());
  EXPECT_EQ(logs.lines("Failed to capture triple-click region: Invalid region size").size(), 1u);
  // The detector is back at ready; the query keeps the error until the next
  // first corner.
  auto status = get_triple_click_monitoring_status();
  EXPECT_EQ(status.phase, "ready");
  EXPECT_EQ(status.message, "Invalid region size");
  // That this click is counted at all shows that the failed capture left the capturing state, in
  // which presses are ignored.
  triple_click_at(20, 20);
  status = get_triple_click_monitoring_status();
  EXPECT_EQ(status.phase, "waiting-second-point");
  EXPECT_FALSE(status.message);
}

TEST_F(ScreenshotTripleClick, StopDisablesAndASecondStartStartsNoSecondListener) {
  start();
  // Taken after the first start, so the comparison does not depend on listeners that earlier tests
  // started.
  const int starts = platform::fake::mouse_listener_starts();
  ASSERT_TRUE(start_triple_click_monitoring(app()));
  EXPECT_EQ(platform::fake::mouse_listener_starts(), starts);
  // The second start still reports a status, which makes two events, although it finds the
  // listener running and adds none.
  EXPECT_EQ(app().events(kTripleClickEvent).size(), 2u);

  // Leaves a first corner pending, so that the stop has something to clear: the phase must fall
  // back from waiting-second-point to ready.
  triple_click_at(50, 50);
  EXPECT_EQ(get_triple_click_monitoring_status().phase, "waiting-second-point");
  ASSERT_TRUE(stop_triple_click_monitoring());
  // Counted after the stop, so an event sent by the stop itself would not disturb the comparison
  // below.
  const std::size_t events = app().events().size();
  auto status = get_triple_click_monitoring_status();
  EXPECT_FALSE(status.enabled);
  // Enabled and monitoring are separate: a stop turns off the handling of presses, while the
  // listener thread keeps running and a later start can use it again.
  EXPECT_TRUE(status.monitoring);
  EXPECT_EQ(status.phase, "ready");
  // Disabled: presses are ignored, moves still recorded, nothing is sent.
  triple_click_at(70, 80);
  triple_click_at(70, 80);
  EXPECT_EQ(app().events().size(), events);
  EXPECT_EQ(get_triple_click_monitoring_status().phase, "ready");
  EXPECT_EQ(last_cursor_position(), (Point{70, 80}));
  EXPECT_TRUE(platform::fake::mouse_listening());
}

// Unlike a page load before any start, this stop moves the status from inactive to ready. It
// succeeds and sends no event.
TEST_F(ScreenshotTripleClick, StopBeforeAnyStartLeavesTheDetectorReady) {
  ASSERT_TRUE(stop_triple_click_monitoring());
  const auto status = get_triple_click_monitoring_status();
  EXPECT_FALSE(status.enabled);
  EXPECT_EQ(status.phase, "ready");
  EXPECT_TRUE(app().events().empty());
}

TEST_F(ScreenshotTripleClick, AFailedListenerReportsAnErrorAndTheNextStartTriesAgain) {
  LogCapture logs;
  start();
  // The running listener loses its hooks.
  platform::fake::end_listener("hook removed by the system");
  // The error is the second event, after the ready of the start. It comes without a command, as
  // the listener ends on its own.
  ASSERT_TRUE(app().wait_for_count(kTripleClickEvent, 2, 10s));
  auto s = statuses().back();
  EXPECT_EQ(s["phase"], "error");
  EXPECT_EQ(s["monitoring"], false);
  EXPECT_EQ(s["message"], "Failed to listen for mouse events: hook removed by the system");
  EXPECT_EQ(logs.lines("Failed to listen for mouse events: hook removed by the system").size(), 1u);

  // The next start cannot install its hooks either.
  platform::fake::fail_next_listen("cannot install hooks");
  const int starts = platform::fake::mouse_listener_starts();
  ASSERT_TRUE(start_triple_click_monitoring(app()));
  // The start itself succeeds, since the hooks are installed later and their failure arrives as an
  // event. This start adds two events to the earlier two, and the last one is the error.
  ASSERT_TRUE(app().wait_for_count(kTripleClickEvent, 4, 10s));
  // A listener that fails to install its hooks still counts as started, hence one more here and
  // two more after the next start.
  EXPECT_EQ(platform::fake::mouse_listener_starts(), starts + 1);
  s = statuses().back();
  EXPECT_EQ(s["phase"], "error");
  EXPECT_EQ(s["message"], "Failed to listen for mouse events: cannot install hooks");
  EXPECT_FALSE(get_triple_click_monitoring_status().monitoring);

  // And the one after that works again.
  start();
  EXPECT_EQ(platform::fake::mouse_listener_starts(), starts + 2);
  EXPECT_TRUE(get_triple_click_monitoring_status().monitoring);
}

TEST_F(ScreenshotTripleClick, APageLoadStopsMonitoring) {
  // The first page load finds nothing started: the status stays inactive.
  stop_all_for_page_reload();
  EXPECT_EQ(get_triple_click_monitoring_status().phase, "inactive");
  start();
  // A pending first corner must not outlive the page: after the reload the phase is ready, not
  // waiting-second-point.
  triple_click_at(50, 50);
  stop_all_for_page_reload();
  const auto status = get_triple_click_monitoring_status();
  EXPECT_FALSE(status.enabled);
  EXPECT_EQ(status.phase, "ready");
}

TEST_F(ScreenshotTripleClick, TheMouseProbeAsksThePlatform) {
  EXPECT_TRUE(probe_mouse_hook());
  platform::fake::set_mouse_probe(fail("Failed to install global mouse hook: denied"));
  EXPECT_EQ(probe_mouse_hook().error(), "Failed to install global mouse hook: denied");
  // The probe result belongs to the platform fake and not to the fixture, so the test sets success
  // again before it ends.
  platform::fake::set_mouse_probe(ok());
}

}  // namespace
}  // namespace brindlow::screenshot

// The device list, the capability report and the readiness check against the
// fake audio host.
#include <gtest/gtest.h>

#include "platform/fake/fake_audio.h"
#include "platform/fake/fake_os.h"
#include "system_audio/capture.h"
#include "system_audio/system_audio.h"

namespace brindlow::system_audio {
namespace {

using platform::AudioFlow;
using platform::fake::AudioCall;
using platform::fake::FakeAudio;
using platform::fake::FakeAudioDevice;
using platform::fake::FakeAudioFault;
using platform::fake::fake_os;
using platform::fake::wave_format;

// Handed to the fake as the text of a fault and then expected unchanged after the prefix of the
// failing step.
const char* kUnspecifiedCause = "Error { code: HRESULT(0x80004005), message: \"Unspecified error\" }";

// An output device for the loopback side. A name of nullopt stands for a device without a readable
// name, which the list replaces with a numbered one.
FakeAudioDevice output(std::string id, std::optional<std::string> name) {
  return {std::move(id), std::move(name), AudioFlow::render,
          wave_format(platform::kWaveFormatIeeeFloat, 2, 48000, 32)};
}
FakeAudioDevice input(std::string id, std::optional<std::string> name) {
  return {std::move(id), std::move(name), AudioFlow::capture,
          wave_format(platform::kWaveFormatPcm, 1, 44100, 16)};
}

// A copy of the four device fields with equality and printing, so that whole lists can be compared
// in one step and a mismatch shows the rows.
struct Row {
  std::string id, name, source;
  bool is_default;
  friend bool operator==(const Row&, const Row&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Row& r) {
    return os << "{" << r.id << ", " << r.name << ", " << r.source << ", " << r.is_default << "}";
  }
};

// Keeps the order of the list, so comparing the rows also checks the sorting.
std::vector<Row> rows(const std::vector<AudioDeviceInfo>& devices) {
  std::vector<Row> out;
  for (auto& d : devices) out.push_back({d.id, d.name, d.source, d.is_default});
  return out;
}

// The fakes are reached through global accessors and keep their state between tests, so both are
// reset before each one. The teardown then requires that no audio object is still open, which
// makes each failure test a leak test as well.
class SystemAudioDevices : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeAudio::get().reset();
    fake_os().reset();
  }
  void TearDown() override { EXPECT_EQ(FakeAudio::get().open_objects(), 0); }
};

// Outputs come before inputs, and in each group the default leads whatever its name. The rest sort
// by byte value, so "Zeta" precedes "a", and " Spaced " comes before "Same" because a space is
// lower than a letter. Equal names stay in the order they were added: i1, then i3. A fallback
// number is the position within the device's own group, counted from 1, so i5 becomes "microphone
// 5".
TEST_F(SystemAudioDevices, OrderAndNames) {
  auto& fake = FakeAudio::get();
  fake.add_device(output("o1", "b"));
  fake.add_device(output("o2", "a"));
  fake.add_device(output("o3", std::nullopt));  // third output: "system 3"
  fake.add_device(output("o4", "Zeta"));
  fake.add_device(output("o5", "zz default"));
  fake.add_device(input("i1", "Same"));
  fake.add_device(input("i2", "  \t"));  // blank: "microphone 2"
  fake.add_device(input("i3", "Same"));
  fake.add_device(input("i4", " Spaced "));  // kept untrimmed
  fake.add_device(input("i5", ""));  // "microphone 5"
  fake.add_device(input("i6", "Same"));
  fake.add_device(input("i7", "Samf"));
  fake.set_default(AudioFlow::render, "o5");
  fake.set_default(AudioFlow::capture, "i6");

  const std::vector<Row> expected = {
      {"o5", "zz default", "system", true},
      {"o4", "Zeta", "system", false},
      {"o2", "a", "system", false},
      {"o1", "b", "system", false},
      {"o3", "system 3", "system", false},
      {"i6", "Same", "microphone", true},
      {"i4", " Spaced ", "microphone", false},
      {"i1", "Same", "microphone", false},
      {"i3", "Same", "microphone", false},
      {"i7", "Samf", "microphone", false},
      {"i2", "microphone 2", "microphone", false},
      {"i5", "microphone 5", "microphone", false},
  };
  EXPECT_EQ(rows(list_audio_devices()), expected);
}

TEST_F(SystemAudioDevices, PrefixSortsFirstAndNamesFailingToReadFallBack) {
  auto& fake = FakeAudio::get();
  fake.add_device(output("x", "Speakers (USB)"));
  fake.add_device(output("y", "Speakers"));
  fake.add_device(output("z", "Monitor"));
  // The last field limits the fault to device z. Its name falls back to "system 3", as the third
  // output added, and the row sorts by that text: "Monitor" would have come first, but "system 3"
  // comes last.
  fake.fault(AudioCall::friendly_name, FakeAudioFault{FakeAudioFault::Kind::error, kUnspecifiedCause, 0, "z"});
  const std::vector<Row> expected = {
      {"y", "Speakers", "system", false},
      {"x", "Speakers (USB)", "system", false},
      {"z", "system 3", "system", false},
  };
  EXPECT_EQ(rows(list_audio_devices()), expected) << "no default device: none is marked";
}

// A partial list is never returned: if a step fails for the inputs, the outputs already read are
// dropped too. Errors and exceptions must both end as an empty list, with nothing thrown to the
// caller.
TEST_F(SystemAudioDevices, AnyFailureGivesAnEmptyList) {
  struct Case {
    const char* what;
    AudioCall call;
    // How many calls succeed before the fault strikes. With 1, the outputs' call passes and the
    // inputs' call fails.
    int skip;
  };
  const std::vector<Case> cases = {
      {"thread", AudioCall::initialize_thread, 0},
      {"enumerator", AudioCall::create_enumerator, 0},
      {"outputs", AudioCall::active_endpoints, 0},
      {"inputs after the outputs were listed", AudioCall::active_endpoints, 1},
      {"count", AudioCall::count, 1},
      {"item", AudioCall::item, 1},
      {"identifier", AudioCall::endpoint_id, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto& fake = FakeAudio::get();
    // SetUp runs once per test, not per case, so the loop has to clear the devices and the fault
    // of the previous case itself.
    fake.reset();
    fake.add_device(output("o1", "Out"));
    fake.add_device(input("i1", "In"));
    // Shows that the list is full before the fault is set, so the empty result afterwards can only
    // come from the fault.
    ASSERT_EQ(list_audio_devices().size(), 2u);
    fake.fault(c.call, FakeAudioFault{FakeAudioFault::Kind::error, kUnspecifiedCause, c.skip});
    EXPECT_TRUE(list_audio_devices().empty());
    fake.fault(c.call, FakeAudioFault{FakeAudioFault::Kind::exception, "boom", c.skip});
    EXPECT_TRUE(list_audio_devices().empty());
  }
}

// Uses enumerate_audio_devices, which returns the error that list_audio_devices turns into an
// empty list. Each step has its own prefix, so the text tells which call failed.
TEST_F(SystemAudioDevices, ErrorTextsOfTheEnumeration) {
  auto& fake = FakeAudio::get();
  fake.add_device(output("o1", "Out"));
  struct Case {
    AudioCall call;
    std::string prefix;
  };
  for (const auto& c : std::vector<Case>{
           {AudioCall::initialize_thread, "Failed to initialize COM: "},
           {AudioCall::create_enumerator, "Failed to create audio device enumerator: "},
           {AudioCall::active_endpoints, "Failed to enumerate audio endpoints: "},
           {AudioCall::count, "Failed to get audio endpoint count: "},
           {AudioCall::item, "Failed to get audio endpoint: "},
           {AudioCall::endpoint_id, "Failed to get audio endpoint id: "},
       }) {
    fake.reset();
    fake.add_device(output("o1", "Out"));
    fake.fault(c.call, FakeAudioFault{FakeAudioFault::Kind::error, kUnspecifiedCause});
    auto devices = enumerate_audio_devices();
    // Must stop the test here, since error() may only be read when there is no value.
    ASSERT_FALSE(devices.has_value());
    EXPECT_EQ(devices.error(), c.prefix + kUnspecifiedCause);
  }
  // A default device that cannot be read only means none is marked.
  fake.reset();
  fake.add_device(output("o1", "Out"));
  fake.set_default(AudioFlow::render, "o1");
  // Unlike the steps above, this failure keeps the list and only leaves is_default false.
  fake.fault(AudioCall::default_endpoint, FakeAudioFault{FakeAudioFault::Kind::error, kUnspecifiedCause});
  EXPECT_EQ(rows(list_audio_devices()), (std::vector<Row>{{"o1", "Out", "system", false}}));
}

// With an input but no output, only the availability of the system side changes. Its permission,
// name and message are filled in regardless, so callers have to check available rather than look
// for a missing text.
TEST_F(SystemAudioDevices, CapabilityReport) {
  auto& fake = FakeAudio::get();
  fake.add_device(input("i1", "In"));
  fake.set_default(AudioFlow::capture, "i1");
  auto report = get_audio_capability_status();
  EXPECT_EQ(report.platform, "linux");
  EXPECT_TRUE(report.native_supported);
  EXPECT_FALSE(report.system.available) << "no output device";
  EXPECT_EQ(report.system.permission, "granted");
  EXPECT_EQ(report.system.device_name, "Default system output");
  EXPECT_EQ(report.system.message, "Captured with WASAPI loopback.");
  EXPECT_TRUE(report.microphone.available);
  EXPECT_EQ(report.microphone.permission, "unknown");
  EXPECT_EQ(report.microphone.device_name, "Default microphone");
  EXPECT_EQ(report.microphone.message,
            "Captured with the Windows default input device. Windows privacy settings can still "
            "block microphone access.");

  // The report has no error channel of its own, so a failing enumerator shows up as an unavailable
  // microphone even though the default device is still set.
  fake.fault(AudioCall::create_enumerator, FakeAudioFault{FakeAudioFault::Kind::error, kUnspecifiedCause});
  EXPECT_FALSE(get_audio_capability_status().microphone.available);
}

// The readiness check goes further than the capability report: it opens and starts the default
// devices instead of just looking for them, so a device that exists but cannot be started is
// noticed.
TEST_F(SystemAudioDevices, ReadinessCheck) {
  auto& fake = FakeAudio::get();
  fake.add_device(output("o1", "Out"));
  fake.add_device(input("i1", "In"));
  fake.set_default(AudioFlow::render, "o1");
  fake.set_default(AudioFlow::capture, "i1");

  auto status = get_windows_preflight_status();
  EXPECT_EQ(status.platform, "linux");
  EXPECT_FALSE(status.is_elevated);
  EXPECT_FALSE(status.elevation_message.has_value());
  EXPECT_TRUE(status.system_audio.available);
  EXPECT_EQ(status.system_audio.message, "System audio capture is available.");
  EXPECT_TRUE(status.microphone.available);
  EXPECT_EQ(status.microphone.message, "Microphone capture is available.");
  EXPECT_TRUE(status.screenshot.message.has_value());
  EXPECT_TRUE(status.mouse_hook.message.has_value());
  // Each probe opened its default device as a capture does, started and stopped it.
  auto settings = fake.initializations();
  // The index checks below need exactly two entries. The system probe runs first and opens the
  // output in loopback mode; the microphone probe opens its input directly.
  ASSERT_EQ(settings.size(), 2u);
  EXPECT_TRUE(settings[0].loopback);
  EXPECT_FALSE(settings[1].loopback);
  // Starts and stops must match, or a probe would leave a device running after the check.
  EXPECT_EQ(fake.calls(AudioCall::start), 2);
  EXPECT_EQ(fake.calls(AudioCall::stop), 2);
  EXPECT_EQ(fake.calls(AudioCall::next_packet_size), 0) << "a probe reads nothing";

  fake_os().set_elevated(true);
  EXPECT_TRUE(get_windows_preflight_status().is_elevated);
}

// Each item carries its own result, so a failure in one must leave the others intact. The first
// round has no output device and a failing elevation query, while the microphone still works.
TEST_F(SystemAudioDevices, ReadinessFailuresStayInTheirItems) {
  auto& fake = FakeAudio::get();
  fake.add_device(input("i1", "In"));
  fake.set_default(AudioFlow::capture, "i1");
  // A failed query reads as not elevated, with the error text passed on as elevation_message.
  fake_os().set_elevated(fail("Failed to query token elevation: broken"));

  auto status = get_windows_preflight_status();
  EXPECT_FALSE(status.is_elevated);
  EXPECT_EQ(status.elevation_message, "Failed to query token elevation: broken");
  EXPECT_FALSE(status.system_audio.available);
  ASSERT_TRUE(status.system_audio.message.has_value());
  // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
  // cause after it open.
  EXPECT_EQ(status.system_audio.message->rfind("Failed to get default audio endpoint: ", 0), 0u)
      << *status.system_audio.message;
  EXPECT_TRUE(status.microphone.available) << "one failed probe hides no other";

  // A failing stop is the probe's own error; an exception the fallback text.
  fake.fault(AudioCall::stop, FakeAudioFault{FakeAudioFault::Kind::error, kUnspecifiedCause});
  fake_os().set_elevation_exception("boom");
  status = get_windows_preflight_status();
  EXPECT_EQ(status.microphone.message, std::string("Failed to stop audio client: ") + kUnspecifiedCause);
  EXPECT_FALSE(status.is_elevated);
  EXPECT_EQ(status.elevation_message, "Windows privilege check failed unexpectedly.");

  // Errors carry their own text into the message, but an exception is replaced by a fixed
  // sentence, so "boom" does not appear in the status.
  fake.fault(AudioCall::activate, FakeAudioFault{FakeAudioFault::Kind::exception, "boom"});
  status = get_windows_preflight_status();
  EXPECT_FALSE(status.microphone.available);
  EXPECT_EQ(status.microphone.message, "Preflight check failed unexpectedly.");

  // Source names are matched with case, and the refused name is repeated in the error as it was
  // given.
  EXPECT_EQ(probe_audio_capture("System").error(), "Unsupported audio source: System");
}

}  // namespace
}  // namespace brindlow::system_audio

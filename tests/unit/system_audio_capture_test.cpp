// Capture sessions against the fake audio host: set-up failures and their
// texts, errors and exceptions mid-capture, stops and restarts, and event
// delivery.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/fake/fake_audio.h"
#include "system_audio/capture.h"
#include "system_audio/system_audio.h"
#include "system_audio_app_double.h"

namespace brindlow::system_audio {
namespace {

using audio_test::eventually;
using audio_test::RecordedEvent;
using audio_test::RecordingApp;
using platform::AudioFlow;
using platform::fake::AudioCall;
using platform::fake::FakeAudio;
using platform::fake::FakeAudioDevice;
using platform::fake::FakeAudioFault;
using platform::fake::FakeAudioPacket;
using platform::fake::wave_format;

// Runs audio capture sessions against a fake audio host and reads what they emit from a recording
// application. A start returns before its thread has opened the device, so set-up failures arrive
// as error events and the tests wait for events or for host calls. For each packet with samples
// the thread converts the audio and emits it. A stop that matches the session joins its thread,
// which makes exact checks possible right after it. The fake host is shared by all the tests, and
// those that loop over cases call SetUp again to reset it.
const char* kCause = "Error { code: HRESULT(0x88890004), message: \"The audio endpoint device has been unplugged.\" }";

// Builds interleaved stereo with 4 bytes per channel, so 8 bytes per frame, to match the mix
// format of the fake speaker. At 48000 Hz, 480 frames are 10 ms and take 3840 bytes. The buffer
// holds plain bytes, so the floats are copied in with memcpy.
FakeAudioPacket float_packet(std::uint32_t frames, float left, float right) {
  FakeAudioPacket p;
  p.frames = frames;
  p.bytes.resize(static_cast<std::size_t>(frames) * 8);
  for (std::uint32_t f = 0; f < frames; ++f) {
    std::memcpy(p.bytes.data() + 8 * f, &left, 4);
    std::memcpy(p.bytes.data() + 8 * f + 4, &right, 4);
  }
  return p;
}

// Mono 16-bit samples with the low byte first, as the fake microphone and headset deliver them.
// For example 16384 is 0x4000 and gives the bytes 00 40; -32768 gives 00 80. At 44100 Hz, 441
// frames are 10 ms.
FakeAudioPacket s16_packet(std::uint32_t frames, std::int16_t value) {
  FakeAudioPacket p;
  p.frames = frames;
  for (std::uint32_t f = 0; f < frames; ++f) {
    p.bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
    p.bytes.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
  }
  return p;
}

std::optional<std::string> capture_id_of(const RecordedEvent& e) {
  auto j = e.json();
  // A system-audio-data event is a bare array, and looking up a key in an array throws, so the
  // object check must come first. A null identifier and a missing one both give no value.
  if (!j.is_object() || j["captureId"].is_null()) return std::nullopt;
  return j["captureId"].get<std::string>();
}

// Each test gets its own recording application, while the audio host is one shared object.
// Sessions emit through the application, so none may still run when the fixture is destroyed; the
// stops in TearDown see to that.
class SystemAudioCapture : public ::testing::Test {
 protected:
  // Also called by tests in the middle of their body, to give each case fresh devices, faults and
  // call counts. No capture thread may hold audio objects at that moment, so such tests stop the
  // session or wait for its thread first.
  void SetUp() override {
    auto& fake = FakeAudio::get();
    fake.reset();
    fake.add_device({"speaker", "Speakers", AudioFlow::render,
                     wave_format(platform::kWaveFormatIeeeFloat, 2, 48000, 32)});
    // A second output that is not the default and has another format, so the format passed to the
    // client tells which device was opened.
    fake.add_device({"headset", "Headset", AudioFlow::render,
                     wave_format(platform::kWaveFormatPcm, 1, 44100, 16)});
    fake.add_device({"mic", "Microphone", AudioFlow::capture,
                     wave_format(platform::kWaveFormatPcm, 1, 44100, 16)});
    fake.set_default(AudioFlow::render, "speaker");
    fake.set_default(AudioFlow::capture, "mic");
  }

  void TearDown() override {
    (void)stop_capture_for_source("system", std::nullopt);
    (void)stop_capture_for_source("microphone", std::nullopt);
    // The stops above match a session whatever its identifier is, and they join its thread, so an
    // object still open here was not released by its session.
    EXPECT_EQ(FakeAudio::get().open_objects(), 0) << "every audio object is released";
  }

  // Waits until the session's thread has released everything it opened.
  static bool thread_done() {
    // The error event is sent before the thread has finished its clean-up, so a test that has seen
    // the error must still wait for this.
    return eventually([] { return FakeAudio::get().open_objects() == 0; });
  }

  RecordingApp app;
};

// Names are compared exactly, with no trimming and no change of case. The refusal comes back from
// the command itself and no audio thread is set up, unlike device errors, which arrive later as
// events.
TEST_F(SystemAudioCapture, UnsupportedSourceIsRefused) {
  for (const char* source : {"System", "system ", "", "mic", "MICROPHONE"}) {
    auto started = start_audio_capture(app, source, std::nullopt, std::nullopt, std::nullopt);
    ASSERT_FALSE(started.has_value());
    EXPECT_EQ(started.error(), std::string("Unsupported audio source: ") + source);
    auto stopped = stop_audio_capture(source, std::nullopt);
    ASSERT_FALSE(stopped.has_value());
    EXPECT_EQ(stopped.error(), std::string("Unsupported audio source: ") + source);
  }
  EXPECT_EQ(FakeAudio::get().calls(AudioCall::initialize_thread), 0);
}

TEST_F(SystemAudioCapture, PacketsBecomeEvents) {
  auto& fake = FakeAudio::get();
  fake.queue_packets("speaker", {float_packet(480, 0.5f, 0.5f), float_packet(480, 1.0f, 1.0f),
                                 float_packet(480, -1.0f, -1.0f)});
  ASSERT_TRUE(start_audio_capture(app, "system", true, std::nullopt, "cap-1"));
  // The system event is the second of the two that each packet causes, so once the third has
  // arrived all six are recorded.
  ASSERT_TRUE(app.wait_for_count("system-audio-data", 3));

  auto events = app.events();
  ASSERT_EQ(events.size(), 6u);
  const std::vector<int> firsts = {-1, -1, 0};
  // Samples leave as 16-bit values, low byte first, written as signed bytes. 0.5 becomes 16383 =
  // 0x3FFF, so -1 and 63; 1.0 becomes 32767 = 0x7FFF, so -1 and 127; -1.0 becomes -32768 = 0x8000,
  // so 0 and -128.
  const std::vector<int> seconds = {63, 127, -128};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& data = events[2 * i];
    const auto& system = events[2 * i + 1];
    EXPECT_EQ(data.name, "native-audio-data");
    EXPECT_EQ(system.name, "system-audio-data");
    EXPECT_NE(data.thread, std::this_thread::get_id()) << "emitted from the capture thread";
    auto j = data.json();
    std::vector<std::string> keys;
    // The keys are collected in the order in which they were written, because the order is checked
    // as well.
    for (auto& [k, v] : j.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"source", "data", "captureId"}));
    EXPECT_EQ(j["source"], "system");
    EXPECT_EQ(j["captureId"], "cap-1");
    // 480 stereo frames at 48000 Hz become 160 mono samples, that is 16000 per second, and each
    // takes 2 bytes.
    ASSERT_EQ(j["data"].size(), 320u) << "a 10 ms packet gives 160 samples";
    EXPECT_EQ(j["data"][0], firsts[i]);
    EXPECT_EQ(j["data"][1], seconds[i]);
    EXPECT_EQ(system.json(), j["data"]) << "the same bytes as a bare array";
  }
  auto settings = fake.initializations();
  ASSERT_EQ(settings.size(), 1u);
  EXPECT_TRUE(settings[0].loopback);
  // Counted in units of 100 ns, so this asks for a buffer of one second.
  EXPECT_EQ(settings[0].buffer_duration_hns, 10'000'000);
  EXPECT_EQ(settings[0].format, wave_format(platform::kWaveFormatIeeeFloat, 2, 48000, 32));
  EXPECT_EQ(fake.calls(AudioCall::start), 1);
  auto threads = fake.enumerator_threads();
  ASSERT_EQ(threads.size(), 1u);
  // Linux keeps at most 15 characters of a thread name, so the expected name is cut to the same
  // length.
  EXPECT_EQ(threads[0], capture_thread_name(AudioSource::system).substr(0, 15));

  ASSERT_TRUE(stop_audio_capture("system", "cap-1"));
  EXPECT_EQ(fake.calls(AudioCall::stop), 1);
  EXPECT_TRUE(app.named("native-audio-error").empty()) << "a stopped session emits nothing";
}

TEST_F(SystemAudioCapture, MicrophoneSendsNoSystemEvents) {
  auto& fake = FakeAudio::get();
  fake.queue_packets("mic", {s16_packet(441, 16384), s16_packet(441, -32768)});
  // Without an identifier the events still have the captureId key, with null as its value.
  ASSERT_TRUE(start_audio_capture(app, "microphone", std::nullopt, std::nullopt, std::nullopt));
  ASSERT_TRUE(app.wait_for_count("native-audio-data", 2));
  ASSERT_TRUE(stop_audio_capture("microphone", std::nullopt));
  auto events = app.events();
  // The stop has joined the thread, so the count is final: one event per packet, and no bare
  // array, which only the system source sends.
  ASSERT_EQ(events.size(), 2u);
  for (auto& e : events) {
    EXPECT_EQ(e.name, "native-audio-data");
    auto j = e.json();
    EXPECT_EQ(j["source"], "microphone");
    EXPECT_TRUE(j["captureId"].is_null());
    EXPECT_EQ(j["data"].size(), 320u);  // 441 frames at 44.1 kHz: 160 samples
  }
  EXPECT_EQ(events[0].json()["data"][1], 63);    // 0.5 -> 16383 = FF 3F
  EXPECT_EQ(events[1].json()["data"][1], -128);  // -1.0 -> 00 80
  // Loopback records what an output device plays; a microphone is a capture device and is opened
  // without it.
  EXPECT_FALSE(fake.initializations().at(0).loopback);
}

TEST_F(SystemAudioCapture, EmptyAndSilentPackets) {
  auto& fake = FakeAudio::get();
  FakeAudioPacket silent;
  silent.frames = 480;
  silent.silent = true;
  FakeAudioPacket no_data = float_packet(480, 0.5f, 0.5f);
  no_data.null_data = true;
  FakeAudioPacket no_frames;
  // The two packets that must send nothing come first. Once two data events have arrived, both
  // have been passed over, and the session has survived them.
  fake.queue_packets("speaker", {no_frames, no_data, silent, float_packet(480, 0.5f, 0.5f)});
  ASSERT_TRUE(start_audio_capture(app, "system", std::nullopt, std::nullopt, "s"));
  ASSERT_TRUE(app.wait_for_count("native-audio-data", 2));
  ASSERT_TRUE(stop_audio_capture("system", std::nullopt));
  auto data = app.named("native-audio-data");
  ASSERT_EQ(data.size(), 2u) << "packets without samples send nothing";
  // A silent packet has no bytes of its own and still yields 160 zero samples, so its 10 ms are
  // not lost from the stream.
  EXPECT_EQ(data[0].json()["data"], nlohmann::ordered_json(std::vector<int>(320, 0)));
  EXPECT_EQ(data[1].json()["data"][1], 63);
}

// Every step of the set-up and of a drain that fails ends the session with
// one error naming the step, followed by the cause.
TEST_F(SystemAudioCapture, EachFailureHasItsText) {
  // The flag before_start marks faults that hit before the client runs, the start call itself
  // included. The device identifier is set only for the step that opens a chosen device, since the
  // default path does not use that call.
  struct Case {
    AudioCall call;
    std::string prefix;
    std::optional<std::string> device_id;
    bool before_start;
  };
  const std::vector<Case> cases = {
      {AudioCall::initialize_thread, "Failed to initialize COM: ", std::nullopt, true},
      {AudioCall::create_enumerator, "Failed to create audio device enumerator: ", std::nullopt, true},
      {AudioCall::default_endpoint, "Failed to get default audio endpoint: ", std::nullopt, true},
      {AudioCall::device, "Failed to get selected audio endpoint: ", "headset", true},
      {AudioCall::activate, "Failed to activate audio client: ", std::nullopt, true},
      {AudioCall::mix_format, "Failed to get mix format: ", std::nullopt, true},
      {AudioCall::initialize, "Failed to initialize audio client: ", std::nullopt, true},
      {AudioCall::capture_client, "Failed to get audio capture client: ", std::nullopt, true},
      {AudioCall::start, "Failed to start audio client: ", std::nullopt, true},
      {AudioCall::next_packet_size, "Failed to get next packet size: ", std::nullopt, false},
      {AudioCall::get_buffer, "Failed to get audio buffer: ", std::nullopt, false},
      {AudioCall::release_buffer, "Failed to release audio buffer: ", std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prefix);
    // Resets the call counts and the fault of the previous case. The fault of this case must be
    // set after it, or the reset would remove it.
    SetUp();
    app.clear();
    auto& fake = FakeAudio::get();
    fake.queue_packets("speaker", {float_packet(480, 0.1f, 0.1f)});
    fake.queue_packets("headset", {});
    fake.fault(c.call, FakeAudioFault{FakeAudioFault::Kind::error, kCause});
    // The command succeeds in each case, even if the thread cannot open anything.
    ASSERT_TRUE(start_audio_capture(app, "system", std::nullopt, c.device_id, "id-7"));
    ASSERT_TRUE(app.wait_for_count("native-audio-error", 1));
    ASSERT_TRUE(thread_done());
    auto errors = app.named("native-audio-error");
    ASSERT_EQ(errors.size(), 1u);
    auto j = errors[0].json();
    EXPECT_EQ(j["source"], "system");
    EXPECT_EQ(j["message"], c.prefix + kCause);
    EXPECT_EQ(j["captureId"], "id-7");
    // Only a failed release comes after the packet was converted and sent.
    EXPECT_EQ(app.named("native-audio-data").size(), c.call == AudioCall::release_buffer ? 1u : 0u);
    // The host counts a call even when it fails, so a failing start still shows one start call.
    // The earlier steps must show none, and the drain steps come after a successful start.
    EXPECT_EQ(fake.calls(AudioCall::start) > 0, !c.before_start || c.call == AudioCall::start);
    EXPECT_EQ(fake.calls(AudioCall::stop), 0) << "an error does not stop the client";
    // The session stays in its slot until the next start or stop, whose join returns at once.
    ASSERT_TRUE(stop_audio_capture("system", "id-7"));
  }
}

TEST_F(SystemAudioCapture, FormatAndDeviceFailuresBeforeTheClientStarts) {
  struct Case {
    FakeAudioDevice device;
    std::string message;
  };
  auto device = [](platform::AudioWaveFormat format, bool null_format = false) {
    return FakeAudioDevice{"odd", "Odd", AudioFlow::render, format, null_format};
  };
  // An extensible format names its real encoding in the sub format. The error prints the four
  // parts as upper-case hex, with the last eight bytes split into two and six, so 0x80, 0x00
  // becomes 8000.
  platform::AudioWaveFormat other_sub = wave_format(platform::kWaveFormatExtensible, 2, 48000, 16);
  other_sub.sub_format = {0x00000092, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
  const std::vector<Case> cases = {
      {device(wave_format(2, 2, 48000, 16)), "Unsupported audio format tag: 2"},
      {device(other_sub),
       "Unsupported extensible audio subformat: 00000092-0000-0010-8000-00AA00389B71"},
      {device(wave_format(platform::kWaveFormatPcm, 2, 48000, 8)),
       "Unsupported audio sample width: 8 bits"},
      {device(wave_format(platform::kWaveFormatPcm, 2, 48000, 16), true), "Audio mix format is null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    SetUp();
    app.clear();
    auto& fake = FakeAudio::get();
    fake.add_device(c.device);
    // Audio is ready on the device, so the lack of data events is due to the refused format and
    // not to an empty stream.
    fake.stream("odd", float_packet(480, 0.2f, 0.2f));
    ASSERT_TRUE(start_audio_capture(app, "system", std::nullopt, "odd", std::nullopt));
    ASSERT_TRUE(app.wait_for_count("native-audio-error", 1));
    ASSERT_TRUE(thread_done());
    auto events = app.events();
    ASSERT_EQ(events.size(), 1u) << "nothing else is emitted for that session";
    EXPECT_EQ(events[0].json()["message"], c.message);
    EXPECT_TRUE(events[0].json()["captureId"].is_null());
    // The format is checked before the client is initialized, so a format that cannot be converted
    // never reaches the device.
    EXPECT_EQ(fake.calls(AudioCall::initialize), 0);
    EXPECT_EQ(fake.calls(AudioCall::start), 0);
  }
}

TEST_F(SystemAudioCapture, DeviceSelection) {
  auto& fake = FakeAudio::get();
  // Blank identifiers pick the default device.
  for (const char* blank : {"", "   ", "\t\n"}) {
    fake.reset();
    SetUp();
    ASSERT_TRUE(start_audio_capture(app, "system", std::nullopt, std::string(blank), std::nullopt));
    // The start returns before the thread has opened the device. Without this wait the stop could
    // come first and the call counts would be too low.
    ASSERT_TRUE(eventually([&] { return fake.calls(AudioCall::start) == 1; }));
    ASSERT_TRUE(stop_audio_capture("system", std::nullopt));
    // A blank identifier must not reach the lookup by identifier, where it would match nothing and
    // end in an error.
    EXPECT_EQ(fake.calls(AudioCall::device), 0);
    EXPECT_EQ(fake.calls(AudioCall::default_endpoint), 1);
    EXPECT_EQ(fake.initializations().at(0).format,
              wave_format(platform::kWaveFormatIeeeFloat, 2, 48000, 32));
  }
  // A chosen device is opened by its identifier, untrimmed.
  fake.reset();
  SetUp();
  ASSERT_TRUE(start_audio_capture(app, "system", std::nullopt, "headset", std::nullopt));
  ASSERT_TRUE(eventually([&] { return fake.calls(AudioCall::start) == 1; }));
  ASSERT_TRUE(stop_audio_capture("system", std::nullopt));
  EXPECT_EQ(fake.initializations().at(0).format,
            wave_format(platform::kWaveFormatPcm, 1, 44100, 16));

  // An identifier that matches nothing: the command succeeds, then one error.
  app.clear();
  // The leading space stays part of the identifier. Blanks matter only when there is nothing else,
  // so this one is looked up as given and not found.
  ASSERT_TRUE(start_audio_capture(app, "system", std::nullopt, " headset", "x"));
  ASSERT_TRUE(app.wait_for_count("native-audio-error", 1));
  auto message = app.named("native-audio-error")[0].json()["message"].get<std::string>();
  // A result of 0 means that the text starts with this prefix. What follows is the host's own
  // cause and is left open.
  EXPECT_EQ(message.rfind("Failed to get selected audio endpoint: ", 0), 0u) << message;
}

TEST_F(SystemAudioCapture, ErrorMidCaptureIsReportedOnceThenNothing) {
  auto& fake = FakeAudio::get();
  fake.stream("speaker", float_packet(480, 0.25f, 0.25f));
  // Each drain asks for the packet size twice; fail after a few packets.
  fake.fault(AudioCall::next_packet_size, FakeAudioFault{FakeAudioFault::Kind::error, kCause, 9});
  ASSERT_TRUE(start_audio_capture(app, "system", std::nullopt, std::nullopt, "lost"));
  ASSERT_TRUE(app.wait_for_count("native-audio-error", 1));
  ASSERT_TRUE(thread_done());
  auto events = app.events();
  ASSERT_EQ(events.back().name, "native-audio-error") << "no data after the error";
  EXPECT_EQ(app.named("native-audio-error").size(), 1u);
  EXPECT_EQ(app.named("native-audio-data").size(), 5u);
  EXPECT_EQ(events.back().json()["message"], std::string("Failed to get next packet size: ") + kCause);
  // The next start opens the device afresh.
  fake.fault(AudioCall::next_packet_size, FakeAudioFault{FakeAudioFault::Kind::error, kCause, 1000});
  app.clear();
  ASSERT_TRUE(start_audio_capture(app, "system", std::nullopt, std::nullopt, "again"));
  ASSERT_TRUE(app.wait_for_count("native-audio-data", 3));
  // One enumerator for each session: nothing of the failed session is used again. The host was not
  // reset in between, so both are counted.
  EXPECT_EQ(fake.calls(AudioCall::create_enumerator), 2);
}

TEST_F(SystemAudioCapture, ExceptionInTheCaptureThreadEndsTheSessionWithOneError) {
  // The skip value is the number of calls that pass before the exception, and data_before the
  // number of packets sent by then. With 3 calls of get_buffer let through, 3 packets are sent.
  struct Case {
    AudioCall call;
    int skip;
    std::size_t data_before;
  };
  for (auto c : {Case{AudioCall::activate, 0, 0}, Case{AudioCall::get_buffer, 3, 3},
                 Case{AudioCall::initialize_thread, 0, 0}}) {
    SetUp();
    app.clear();
    auto& fake = FakeAudio::get();
    fake.stream("speaker", float_packet(480, 0.25f, 0.25f));
    fake.fault(c.call, FakeAudioFault{FakeAudioFault::Kind::exception, "boom", c.skip});
    ASSERT_TRUE(start_audio_capture(app, "system", std::nullopt, std::nullopt, "ex"));
    ASSERT_TRUE(app.wait_for_count("native-audio-error", 1));
    ASSERT_TRUE(thread_done());
    auto events = app.events();
    EXPECT_EQ(events.back().name, "native-audio-error");
    EXPECT_EQ(app.named("native-audio-error").size(), 1u);
    EXPECT_EQ(app.named("native-audio-data").size(), c.data_before);
    // An exception gets one general prefix, whatever step it came from, while a returned error
    // names its step. It must not leave the thread function, as that would end the process.
    EXPECT_EQ(events.back().json()["message"], "Audio capture failed unexpectedly: boom");
    EXPECT_EQ(events.back().json()["captureId"], "ex");
    ASSERT_TRUE(stop_audio_capture("system", std::nullopt));
  }
}

TEST_F(SystemAudioCapture, StopMatchesTheCaptureId) {
  auto& fake = FakeAudio::get();
  fake.stream("speaker", float_packet(480, 0.25f, 0.25f));
  ASSERT_TRUE(start_audio_capture(app, "system", std::nullopt, std::nullopt, "one"));
  ASSERT_TRUE(app.wait_for_count("native-audio-data", 1));

  // Another session's identifier: succeeds, the session keeps running.
  ASSERT_TRUE(stop_audio_capture("system", "two"));
  // Identifiers are compared exactly, so a trailing space makes it another session's.
  ASSERT_TRUE(stop_audio_capture("system", "one "));
  auto seen = app.count();
  // More than four further events after both stops show that the session really goes on and that
  // these are not just events already on their way.
  ASSERT_TRUE(app.wait_until([&](auto& events) { return events.size() > seen + 4; }));

  // Its own identifier: stopped and joined before the call returns.
  ASSERT_TRUE(stop_audio_capture("system", "one"));
  EXPECT_EQ(fake.open_objects(), 0);
  auto after = app.count();
  EXPECT_EQ(fake.calls(AudioCall::stop), 1);

  // A session without identifier is stopped only by a stop without one.
  ASSERT_TRUE(start_audio_capture(app, "system", std::nullopt, std::nullopt, std::nullopt));
  ASSERT_TRUE(app.wait_until([&](auto& events) { return events.size() > after + 2; }));
  ASSERT_TRUE(stop_audio_capture("system", "one"));
  // Open objects mean that the session is still running. A stop with an identifier must not end a
  // session that has none, since it was meant for another one.
  EXPECT_GT(fake.open_objects(), 0);
  ASSERT_TRUE(stop_system_audio_capture());
  EXPECT_EQ(fake.open_objects(), 0);
  EXPECT_TRUE(app.named("native-audio-error").empty());

  // Nothing running: still a success.
  EXPECT_TRUE(stop_audio_capture("system", std::nullopt));
  // The microphone was never started here. Callers may stop without knowing whether a session
  // exists, and even an identifier that matches nothing is no error.
  EXPECT_TRUE(stop_audio_capture("microphone", "x"));
  EXPECT_TRUE(stop_system_audio_capture());
}

// Repeats the hand-over 20 times, as a late event of the old session would depend on timing. The
// session started last in one round is the old one of the next.
TEST_F(SystemAudioCapture, RestartNeverLetsTheOldSessionEmitAfterTheNewStart) {
  auto& fake = FakeAudio::get();
  fake.stream("speaker", float_packet(480, 0.25f, 0.25f), 3);
  for (int round = 0; round < 20; ++round) {
    const std::string old_id = "run-" + std::to_string(round);
    const std::string new_id = "run-" + std::to_string(round + 1);
    if (round == 0) {
      ASSERT_TRUE(start_audio_capture(app, "system", std::nullopt, std::nullopt, old_id));
    }
    // The old session must be emitting when it is replaced, or the round would prove nothing.
    ASSERT_TRUE(app.wait_until([&](auto& events) {
      for (auto& e : events) {
        if (e.name == "native-audio-data" && capture_id_of(e) == old_id) return true;
      }
      return false;
    }));
    // No stop comes before this start: the start itself has to end and join the old session before
    // it returns.
    ASSERT_TRUE(start_audio_capture(app, "system", std::nullopt, std::nullopt, new_id));
    // Taken after the start has returned. Old events before this index are allowed, and any after
    // it would break the rule.
    const auto mark = app.count();
    ASSERT_TRUE(app.wait_until([&](auto& events) {
      for (std::size_t i = mark; i < events.size(); ++i) {
        if (capture_id_of(events[i]) == new_id) return true;
      }
      return false;
    }));
    auto events = app.events();
    for (std::size_t i = mark; i < events.size(); ++i) {
      if (events[i].name == "system-audio-data") continue;  // carries no identifier
      ASSERT_NE(capture_id_of(events[i]), old_id) << "event " << i << " in round " << round;
    }
  }
  EXPECT_TRUE(app.named("native-audio-error").empty());
  ASSERT_TRUE(stop_system_audio_capture());
}

TEST_F(SystemAudioCapture, SourcesAreIndependent) {
  auto& fake = FakeAudio::get();
  fake.stream("speaker", float_packet(480, 0.25f, 0.25f));
  fake.stream("mic", s16_packet(441, 1000));
  ASSERT_TRUE(start_audio_capture(app, "system", std::nullopt, std::nullopt, "s"));
  ASSERT_TRUE(start_audio_capture(app, "microphone", std::nullopt, std::nullopt, "m"));
  ASSERT_TRUE(app.wait_until([](auto& events) {
    bool s = false, m = false;
    for (auto& e : events) {
      if (e.name != "native-audio-data") continue;
      // Comparing an optional with a string is false when it is empty, so an event without an
      // identifier counts for neither source.
      s |= capture_id_of(e) == "s";
      m |= capture_id_of(e) == "m";
    }
    return s && m;
  }));
  ASSERT_TRUE(stop_audio_capture("microphone", std::nullopt));
  // The microphone thread has been joined by the stop, so from this index on only the system
  // session may appear.
  auto mark = app.count();
  ASSERT_TRUE(app.wait_until([&](auto& events) { return events.size() > mark + 4; }));
  auto events = app.events();
  for (std::size_t i = mark; i < events.size(); ++i) {
    if (events[i].name == "native-audio-data") {
      EXPECT_EQ(capture_id_of(events[i]), "s");
    }
  }
  auto names = fake.enumerator_threads();
  // The name is cut to 15 characters, which leaves just the first two letters of the source.
  EXPECT_NE(std::find(names.begin(), names.end(), "native-audio-mi"), names.end());
}

// A stop while the device is being opened (the audio service does not
// answer) ends the wait at once; the stopped session emits nothing.
TEST_F(SystemAudioCapture, StopDuringSetUpEndsTheWait) {
  for (AudioCall call : {AudioCall::create_enumerator, AudioCall::default_endpoint,
                         AudioCall::activate, AudioCall::initialize, AudioCall::start}) {
    SetUp();
    app.clear();
    auto& fake = FakeAudio::get();
    fake.fault(call, FakeAudioFault{FakeAudioFault::Kind::hang});
    ASSERT_TRUE(start_audio_capture(app, "system", std::nullopt, std::nullopt, "slow"));
    // Waits until the thread is inside the hanging call. A stop that came earlier could end the
    // session without testing the wait.
    ASSERT_TRUE(eventually([&] { return fake.calls(call) == 1; }));
    ASSERT_TRUE(stop_audio_capture("system", "slow"));
    EXPECT_EQ(fake.cancelled_waits(), 1) << "the stop ended the wait, not its time-out";
    EXPECT_EQ(fake.open_objects(), 0);
    // The cancelled call ends with a failure inside the thread, but a session that was asked to
    // stop must not report it as an error.
    EXPECT_EQ(app.count(), 0u);
  }
  // A restart during set-up behaves the same way.
  SetUp();
  auto& fake = FakeAudio::get();
  // This hang applies to the speaker alone, so the second session can open the headset while the
  // fault is still set.
  fake.fault(AudioCall::activate, FakeAudioFault{FakeAudioFault::Kind::hang, "", 0, "speaker"});
  fake.stream("headset", s16_packet(441, 0));
  ASSERT_TRUE(start_audio_capture(app, "system", std::nullopt, std::nullopt, "first"));
  ASSERT_TRUE(eventually([&] { return fake.calls(AudioCall::activate) == 1; }));
  // The restart must cancel the wait of the first session, as it joins that thread before the new
  // one may run.
  ASSERT_TRUE(start_audio_capture(app, "system", std::nullopt, "headset", "second"));
  EXPECT_EQ(fake.cancelled_waits(), 1);
  ASSERT_TRUE(app.wait_for_count("native-audio-data", 1));
  for (auto& e : app.events()) {
    if (e.name == "native-audio-data") {
      EXPECT_EQ(capture_id_of(e), "second");
    }
  }
}

// Capture threads only post events; they never wait for the main thread, so
// a main thread that is busy (here: never runs its queue) can still stop them.
TEST_F(SystemAudioCapture, DeliveryNeverWaitsForTheMainThread) {
  auto& fake = FakeAudio::get();
  fake.stream("speaker", float_packet(480, 0.25f, 0.25f), 5);
  ASSERT_TRUE(start_audio_capture(app, "system", std::nullopt, std::nullopt, "busy"));
  // The queue of the main thread is not run in this test. If a delivery waited for it, the thread
  // would stick at its first event and never reach 50.
  ASSERT_TRUE(app.wait_for_count("native-audio-data", 50));
  const auto emitted = app.count();
  // The events are counted before the queue, and the capture goes on in between, so the queue may
  // already be longer but not shorter.
  EXPECT_GE(app.queue().pending(), emitted) << "every delivery waits in the main-thread queue";
  ASSERT_TRUE(stop_audio_capture("system", "busy"));
  for (auto& e : app.events()) EXPECT_NE(e.thread, std::this_thread::get_id());
}

TEST_F(SystemAudioCapture, FailedEmissionsArePrintedAndCaptureGoesOn) {
  auto& fake = FakeAudio::get();
  fake.stream("speaker", float_packet(480, 0.25f, 0.25f));
  // The application still records an event whose emission fails, so the waits below go on working.
  app.fail_emits("no window to deliver the event to");
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(start_audio_capture(app, "system", std::nullopt, std::nullopt, "gone"));
  // The result is kept and checked later, because a failed assertion here would leave the test
  // with the error output still captured.
  bool many = app.wait_for_count("native-audio-data", 5);
  // The output is read only after this stop has joined the thread, so no line is still being
  // written.
  ASSERT_TRUE(stop_audio_capture("system", std::nullopt));
  std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(many);
  EXPECT_NE(err.find("Failed to emit native audio data: no window to deliver the event to\n"),
            std::string::npos);
  EXPECT_NE(err.find("Failed to emit system audio data: no window to deliver the event to\n"),
            std::string::npos);

  // The error event's own failure is printed too.
  fake.fault(AudioCall::start, FakeAudioFault{FakeAudioFault::Kind::error, kCause});
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(start_audio_capture(app, "system", std::nullopt, std::nullopt, "gone"));
  bool errored = app.wait_for_count("native-audio-error", 1);
  ASSERT_TRUE(stop_audio_capture("system", std::nullopt));  // joins: the line is written
  err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(errored);
  EXPECT_NE(err.find("Failed to emit native audio error: no window to deliver the event to\n"),
            std::string::npos);
}

TEST_F(SystemAudioCapture, StartSystemAudioCaptureUsesTheDefaultDevice) {
  auto& fake = FakeAudio::get();
  fake.queue_packets("speaker", {float_packet(480, 0.5f, 0.5f)});
  ASSERT_TRUE(start_system_audio_capture(app));
  ASSERT_TRUE(app.wait_for_count("system-audio-data", 1));
  // The data event of a packet comes before its bare array, so after the wait above it is certain
  // to be recorded.
  EXPECT_TRUE(app.named("native-audio-data")[0].json()["captureId"].is_null());
  // This short form takes no device and no identifier, so it opens the default endpoint and its
  // events carry null.
  EXPECT_EQ(fake.calls(AudioCall::default_endpoint), 1);
  ASSERT_TRUE(stop_system_audio_capture());
}

}  // namespace
}  // namespace brindlow::system_audio

// Audio capture against a real PulseAudio daemon (scripts/with-test-env
// starts one with the sink "test_speaker" and the source "test_mic"). Tones
// are played into null sinks of several formats with paplay and must arrive
// through the capture events as 16 kHz PCM with the frequency and length
// they were played with. Fails when no daemon is reachable.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <thread>

#include "support/process.h"
#include "system_audio/capture.h"
#include "system_audio/system_audio.h"
#include "unit/system_audio_app_double.h"

namespace brindlow::system_audio {
namespace {

using namespace std::chrono_literals;
using audio_test::RecordedEvent;
using audio_test::RecordingApp;

// The tone must fit through the slowest sink in the tests: a rate of 8000 Hz carries frequencies
// below 4000 Hz, so 1000 Hz survives it. At 16 kHz, 0.6 s becomes 9600 samples, or 60 packets of
// 160.
constexpr double kToneHz = 1000.0;
constexpr double kToneSeconds = 0.6;

// A code of -1 stands for a child that did not end within its time limit, so a comparison with 0
// fails for it as for an ordinary failure.
struct Outcome {
  int code = -1;
  std::string out;
  std::string err;
};

Outcome run(const std::string& program, const std::vector<std::string>& args,
        std::chrono::milliseconds timeout = 20s) {
  testing::Child child(program, args);
  Outcome r;
  auto code = child.wait(timeout);
  // A child that overran its limit is killed before its output is collected, so what it printed
  // can still explain the failure.
  if (!code) child.kill();
  r.code = code.value_or(-1);
  r.out = child.out();
  r.err = child.err();
  return r;
}

Outcome pactl(const std::vector<std::string>& args) { return run("/usr/bin/pactl", args); }

// A null sink loaded for one test and unloaded after it.
class NullSink {
 public:
  // Splits the options at spaces into separate arguments for pactl, so an option value cannot
  // itself contain a space. The loop runs one step past the end to flush the last word, and the
  // check for an empty word drops repeated spaces. "rate=8000 channels=2" adds two arguments. A
  // failed load does not throw: module_ stays -1, and the test has to check loaded().
  NullSink(const std::string& name, const std::string& options) : name_(name) {
    std::vector<std::string> args = {"load-module", "module-null-sink", "sink_name=" + name};
    std::string word;
    for (std::size_t i = 0; i <= options.size(); ++i) {
      if (i == options.size() || options[i] == ' ') {
        if (!word.empty()) args.push_back(word);
        word.clear();
      } else {
        word += options[i];
      }
    }
    Outcome r = pactl(args);
    // On success pactl prints the index of the new module, which unload() later passes back to it.
    if (r.code == 0) module_ = std::atoi(r.out.c_str());
    error_ = r.err;
  }
  ~NullSink() { unload(); }
  bool loaded() const { return module_ >= 0; }
  const std::string& error() const { return error_; }
  // Resetting the index makes a second call do nothing. A test can therefore unload the sink in
  // mid-capture and still let the destructor run.
  void unload() {
    if (module_ >= 0) pactl({"unload-module", std::to_string(module_)});
    module_ = -1;
  }

 private:
  std::string name_;
  int module_ = -1;
  std::string error_;
};

// A 16-bit stereo 48 kHz WAV of a sine tone at half scale.
std::string tone_file(double hz, double seconds) {
  // The counter gives every call in this process its own file name, so a later tone does not
  // overwrite an earlier one.
  static std::atomic<int> counter{0};
  std::string path = testing::temp_dir() + "/tone-" + std::to_string(counter++) + ".wav";
  const std::uint32_t rate = 48000;
  // For 0.6 s this is 28,800 frames, which make 57,600 interleaved samples and 115,200 data bytes.
  const std::uint32_t frames = static_cast<std::uint32_t>(rate * seconds);
  std::vector<std::int16_t> samples;
  for (std::uint32_t i = 0; i < frames; ++i) {
    // Left and right carry the same value, so averaging them to mono gives the same waveform at
    // the same level.
    auto v = static_cast<std::int16_t>(16384 * std::sin(2 * M_PI * hz * i / rate));
    samples.push_back(v);
    samples.push_back(v);
  }
  // These helpers write the bytes in the host's order. WAV fields are little-endian, so the header
  // is right on a little-endian machine.
  auto put32 = [](std::ofstream& f, std::uint32_t v) { f.write(reinterpret_cast<char*>(&v), 4); };
  auto put16 = [](std::ofstream& f, std::uint16_t v) { f.write(reinterpret_cast<char*>(&v), 2); };
  std::ofstream f(path, std::ios::binary);
  const std::uint32_t data_bytes = static_cast<std::uint32_t>(samples.size() * 2);
  f.write("RIFF", 4);
  // The RIFF size leaves out the first 8 bytes of the file: a 44-byte header minus 8 is 36, plus
  // the data. For 115,200 data bytes the field holds 115,236.
  put32(f, 36 + data_bytes);
  f.write("WAVEfmt ", 8);
  // The fmt chunk has 16 bytes in a fixed order: PCM tag 1, 2 channels, the rate, 192,000 bytes
  // per second, 4 bytes per frame and 16 bits per sample. A change of channels or width must be
  // carried through to the last four of these.
  put32(f, 16);
  put16(f, 1);
  put16(f, 2);
  put32(f, rate);
  put32(f, rate * 4);
  put16(f, 4);
  put16(f, 16);
  f.write("data", 4);
  put32(f, data_bytes);
  f.write(reinterpret_cast<const char*>(samples.data()), data_bytes);
  // The stream is closed as the function returns, so the file is complete before the caller hands
  // the path to paplay.
  return path;
}

// A null id becomes an empty optional, which compares unequal to every string, so such an event is
// skipped when samples are collected for one capture.
std::optional<std::string> capture_id_of(const RecordedEvent& e) {
  auto j = e.json();
  if (j["captureId"].is_null()) return std::nullopt;
  return j["captureId"].get<std::string>();
}

// The 16 kHz samples of the data events of one capture, in order.
std::vector<float> samples_of(const std::vector<RecordedEvent>& events, const std::string& id) {
  std::vector<float> out;
  for (const auto& e : events) {
    // The "system-audio-data" events repeat the same bytes under another name. Leaving them out
    // keeps the samples from being counted twice.
    if (e.name != "native-audio-data" || capture_id_of(e) != id) continue;
    auto data = e.json()["data"];
    // The payload is an array of byte values, low byte first. The bytes 0 and 192 join to 49152,
    // which as a signed 16-bit value is -16384 and scales to -0.5. An odd byte at the end would be
    // ignored.
    for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
      auto lo = static_cast<std::uint8_t>(data[i].get<int>());
      auto hi = static_cast<std::uint8_t>(data[i + 1].get<int>());
      out.push_back(static_cast<std::int16_t>(lo | (hi << 8)) / 32768.0f);
    }
  }
  return out;
}

// Both indices are inclusive, hence the +1 in seconds(). They mean something only when found is
// true.
struct Tone {
  bool found = false;
  std::size_t first = 0, last = 0;
  float peak = 0;
  double seconds() const { return (last - first + 1) / 16000.0; }
};

// Takes the peak first and then the outermost samples above 30% of it, so the result does not
// depend on the playback level. Zero crossings inside the tone fall below the threshold but do no
// harm, because last keeps moving forward. A peak under 0.02 counts as silence and leaves found
// false.
Tone find_tone(const std::vector<float>& s) {
  Tone t;
  for (float x : s) t.peak = std::max(t.peak, std::fabs(x));
  if (t.peak < 0.02f) return t;
  const float threshold = 0.3f * t.peak;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (std::fabs(s[i]) > threshold) {
      if (!t.found) t.first = i;
      t.found = true;
      t.last = i;
    }
  }
  return t;
}

// Counts the steps from negative to non-negative, one per period, and divides by the length: 600
// steps in 0.6 s give 1000 Hz. Starting at first + 1 keeps the look back at the previous sample
// inside the tone.
double frequency(const std::vector<float>& s, const Tone& t) {
  int rising = 0;
  for (std::size_t i = t.first + 1; i <= t.last; ++i) rising += s[i - 1] < 0 && s[i] >= 0;
  return rising / t.seconds();
}

class SystemAudioPulse : public ::testing::Test {
 protected:
  void SetUp() override {
    // The variable is checked before pactl runs, because without it pactl would turn to its
    // default server instead of the test daemon. A failure here skips the test body.
    ASSERT_NE(std::getenv("PULSE_SERVER"), nullptr)
        << "no PulseAudio daemon: run the integration tests inside scripts/with-test-env";
    Outcome info = pactl({"info"});
    ASSERT_EQ(info.code, 0) << "PulseAudio is not reachable: " << info.err;
  }
  // A failed ASSERT leaves a test before its own stop call. Both sources are therefore stopped
  // here, while app still exists and before the next test starts a capture.
  void TearDown() override {
    (void)stop_capture_for_source("system", std::nullopt);
    (void)stop_capture_for_source("microphone", std::nullopt);
  }

  // Captures `source` from `device` while a tone is played into `sink`, and
  // checks what arrives.
  void expect_tone(const std::string& source, std::optional<std::string> device,
                   const std::string& sink, const std::string& what) {
    SCOPED_TRACE(what);
    // The matrix and microphone tests call this several times with one app, and events of an
    // earlier round would satisfy the waits below too soon.
    app.clear();
    const std::string id = "tone-" + sink;
    ASSERT_TRUE(start_audio_capture(app, source, std::nullopt, device, id));
    // The stream runs (a monitor streams silence) before the tone starts.
    ASSERT_TRUE(app.wait_for_count("native-audio-data", 5))
        << (app.named("native-audio-error").empty()
                ? std::string("no data")
                : app.named("native-audio-error")[0].payload);
    // This blocks until paplay has finished, while the capture goes on collecting events in the
    // background.
    Outcome played = run("/usr/bin/paplay", {"--device=" + sink, tone_file(kToneHz, kToneSeconds)});
    ASSERT_EQ(played.code, 0) << played.err;
    // Wait until the tone is followed by a quarter second of silence.
    ASSERT_TRUE(app.wait_until(
        [&](const std::vector<RecordedEvent>& events) {
          // The whole recording is decoded again at each check. While the tone is still arriving,
          // t.last lies close to the end of the samples, so the 4000-sample gap keeps a
          // half-received tone from passing.
          auto s = samples_of(events, id);
          auto t = find_tone(s);
          return t.found && s.size() > t.last + 4000;
        },
        15s))
        << "the tone did not arrive";
    // Stopping comes before the events are copied, so the checks below work on a finished
    // recording.
    ASSERT_TRUE(stop_audio_capture(source, id));

    auto events = app.events();
    EXPECT_TRUE(app.named("native-audio-error").empty());
    std::size_t data_events = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
      if (events[i].name != "native-audio-data") continue;
      ++data_events;
      auto j = events[i].json();
      EXPECT_EQ(j["source"], source);
      EXPECT_EQ(j["captureId"], id);
      // Packets of rate/100 frames: 10 ms, 160 samples each.
      ASSERT_EQ(j["data"].size(), 320u) << "event " << i;
      // For the system source, each data event must be followed directly by a second event whose
      // payload is the bare byte array. The bound is a fatal check because the next line reads
      // events[i + 1].
      if (source == "system") {
        ASSERT_LT(i + 1, events.size());
        EXPECT_EQ(events[i + 1].name, "system-audio-data");
        EXPECT_EQ(events[i + 1].json(), j["data"]);
      }
    }
    // The tone alone fills about 60 packets of 10 ms, and silence before and after it adds more,
    // so 50 is a cautious lower limit.
    EXPECT_GT(data_events, 50u);
    if (source != "system") {
      EXPECT_TRUE(app.named("system-audio-data").empty());
    }

    auto samples = samples_of(events, id);
    auto tone = find_tone(samples);
    ASSERT_TRUE(tone.found);
    // The file peaks at 0.5, so 0.1 leaves room for level changes on the way. The length may be
    // off by 0.03 s, which is 480 samples, and the frequency by 20 Hz, about 12 periods over the
    // tone.
    EXPECT_GT(tone.peak, 0.1f);
    EXPECT_NEAR(tone.seconds(), kToneSeconds, 0.03) << "16,000 samples per second";
    EXPECT_NEAR(frequency(samples, tone), kToneHz, 20.0);
  }

  RecordingApp app;
};

TEST_F(SystemAudioPulse, SystemCaptureOfTheDefaultSink) {
  expect_tone("system", std::nullopt, "test_speaker", "float32 48 kHz stereo, default sink");
}

TEST_F(SystemAudioPulse, SystemCaptureFormatMatrix) {
  struct Case {
    std::string sink, options;
  };
  // The cases vary sample width, integer against float, channel count from 1 to 6, and rates both
  // below and above the 16 kHz output.
  const std::vector<Case> cases = {
      {"fmt_s16_mono", "rate=44100 channels=1 format=s16le"},
      {"fmt_s24", "rate=48000 channels=2 format=s24le"},
      {"fmt_s32", "rate=48000 channels=2 format=s32le"},
      {"fmt_8k", "rate=8000 channels=2 format=s16le"},
      {"fmt_surround", "rate=48000 channels=6 format=float32le"},
      {"fmt_float_96k", "rate=96000 channels=2 format=float32le"},
  };
  for (const auto& c : cases) {
    // The sink lives for one round of the loop and is unloaded before the next loads. A fatal
    // failure inside expect_tone returns from that function alone, so the remaining formats are
    // still tried.
    NullSink sink(c.sink, c.options);
    ASSERT_TRUE(sink.loaded()) << sink.error();
    expect_tone("system", c.sink, c.sink, c.sink + " " + c.options);
  }
}

TEST_F(SystemAudioPulse, MicrophoneFromTheRemappedSource) {
  // test_mic is remapped from mic_feed's monitor: what plays into mic_feed
  // is what the microphone hears.
  expect_tone("microphone", std::nullopt, "mic_feed", "default source test_mic");
  // Both rounds use the capture id "tone-mic_feed". They are kept apart by the stop that ends the
  // first and the clear() that begins the second.
  expect_tone("microphone", "test_mic", "mic_feed", "test_mic chosen");
}

TEST_F(SystemAudioPulse, UnloadingTheSinkMidCaptureGivesOneError) {
  NullSink sink("fmt_gone", "rate=48000 channels=2 format=float32le");
  ASSERT_TRUE(sink.loaded()) << sink.error();
  ASSERT_TRUE(start_audio_capture(app, "system", std::nullopt, "fmt_gone", "gone"));
  ASSERT_TRUE(app.wait_for_count("native-audio-data", 5));
  // The sink is removed only after data has arrived, so the error comes from a running stream and
  // not from opening the device.
  sink.unload();
  ASSERT_TRUE(app.wait_for_count("native-audio-error", 1));
  // The thread has ended: a stop joins at once, and nothing follows.
  ASSERT_TRUE(stop_audio_capture("system", "gone"));
  auto events = app.events();
  EXPECT_EQ(events.back().name, "native-audio-error") << "no data after the error";
  ASSERT_EQ(app.named("native-audio-error").size(), 1u);
  auto error = app.named("native-audio-error")[0].json();
  EXPECT_EQ(error["source"], "system");
  EXPECT_EQ(error["captureId"], "gone");
  const std::string message = error["message"];
  // rfind with position 0 tests for a prefix. The error code and text behind it are left open.
  EXPECT_EQ(message.rfind("Failed to get next packet size: Error { code: ", 0), 0u) << message;

  // The sink is not followed to another device; the next start opens afresh
  // and finds no such device.
  app.clear();
  // The start succeeds although the device is gone: the failure to open it arrives later as an
  // error event.
  ASSERT_TRUE(start_audio_capture(app, "system", std::nullopt, "fmt_gone", "again"));
  ASSERT_TRUE(app.wait_for_count("native-audio-error", 1));
  EXPECT_EQ(app.named("native-audio-error")[0].json()["message"],
            "Failed to get selected audio endpoint: Error { code: 5, message: \"No such entity\" }");
}

TEST_F(SystemAudioPulse, UnsupportedSampleFormatsFailBeforeCapture) {
  struct Case {
    std::string sink, options, message;
  };
  // The first case fails on the sample width, the other two on the format tag.
  const std::vector<Case> cases = {
      {"fmt_u8", "rate=8000 channels=1 format=u8", "Unsupported audio sample width: 8 bits"},
      {"fmt_alaw", "rate=8000 channels=1 format=alaw", "Unsupported audio format tag: 6"},
      {"fmt_s16be", "rate=48000 channels=2 format=s16be", "Unsupported audio format tag: 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sink);
    NullSink sink(c.sink, c.options);
    ASSERT_TRUE(sink.loaded()) << sink.error();
    app.clear();
    ASSERT_TRUE(start_audio_capture(app, "system", std::nullopt, c.sink, "bad"));
    ASSERT_TRUE(app.wait_for_count("native-audio-error", 1));
    // Stopping a capture that has already failed must still succeed. Doing it before the events
    // are read means that the count of exactly one also rules out data sent around the error.
    ASSERT_TRUE(stop_audio_capture("system", "bad"));
    auto events = app.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].json()["message"], c.message);
  }
}

TEST_F(SystemAudioPulse, DeviceListAndReadiness) {
  // The description serves as the display name. "Aardvark" is chosen to sort ahead of the other
  // outputs, which puts this sink right behind the default one in the list.
  NullSink sink("list_extra", "rate=48000 channels=2 sink_properties=device.description=Aardvark");
  ASSERT_TRUE(sink.loaded()) << sink.error();
  auto devices = list_audio_devices();
  std::vector<std::string> system_ids, microphone_ids;
  for (auto& d : devices) {
    (d.source == "system" ? system_ids : microphone_ids).push_back(d.id);
  }
  ASSERT_FALSE(devices.empty());
  // Outputs first, the default first among them; monitors are no microphones.
  EXPECT_EQ(devices.front().id, "test_speaker");
  EXPECT_TRUE(devices.front().is_default);
  EXPECT_EQ(devices.front().source, "system");
  EXPECT_NE(std::find(system_ids.begin(), system_ids.end(), "mic_feed"), system_ids.end());
  ASSERT_FALSE(microphone_ids.empty());
  EXPECT_EQ(microphone_ids.front(), "test_mic");
  for (auto& id : microphone_ids) EXPECT_EQ(id.find(".monitor"), std::string::npos) << id;
  // Finds where the outputs end. With three outputs it stops at 3, and from there on every entry
  // must be a microphone.
  std::size_t first_microphone = 0;
  while (first_microphone < devices.size() && devices[first_microphone].source == "system") {
    ++first_microphone;
  }
  for (std::size_t i = first_microphone; i < devices.size(); ++i) {
    EXPECT_EQ(devices[i].source, "microphone") << "outputs, then inputs";
  }
  // Index 0 is the default output and stands outside the name order, so the first pair compared is
  // 1 and 2.
  for (std::size_t i = 2; i < first_microphone; ++i) {
    EXPECT_LE(devices[i - 1].name, devices[i].name) << "non-default outputs by name";
  }
  ASSERT_GT(first_microphone, 1u);
  EXPECT_EQ(devices[1].name, "Aardvark");
  EXPECT_EQ(devices[1].id, "list_extra");

  auto capability = get_audio_capability_status();
  EXPECT_EQ(capability.platform, "linux");
  EXPECT_TRUE(capability.system.available);
  EXPECT_TRUE(capability.microphone.available);

  auto status = get_windows_preflight_status();
  EXPECT_EQ(status.platform, "linux");
  EXPECT_EQ(status.is_elevated, geteuid() == 0);
  EXPECT_FALSE(status.elevation_message.has_value());
  EXPECT_TRUE(status.system_audio.available) << status.system_audio.message.value_or("");
  EXPECT_EQ(status.system_audio.message, "System audio capture is available.");
  EXPECT_TRUE(status.microphone.available) << status.microphone.message.value_or("");
  EXPECT_EQ(status.microphone.message, "Microphone capture is available.");

  // A monitor as the server's default source is no microphone: no input is
  // the default, and the default microphone is missing.
  ASSERT_EQ(pactl({"set-default-source", "test_speaker.monitor"}).code, 0);
  auto without_default = list_audio_devices();
  EXPECT_FALSE(get_audio_capability_status().microphone.available);
  auto readiness = get_windows_preflight_status();
  // The default source is put back before the stored results are examined. The check above is an
  // EXPECT, which does not return, so this line is reached even when it fails and later tests find
  // test_mic as the default again.
  ASSERT_EQ(pactl({"set-default-source", "test_mic"}).code, 0);
  for (auto& d : without_default) {
    if (d.source == "microphone") {
      EXPECT_FALSE(d.is_default) << d.id;
    }
  }
  EXPECT_FALSE(readiness.microphone.available);
  EXPECT_EQ(readiness.microphone.message,
            "Failed to get default audio endpoint: Error { code: 5, message: \"No such entity\" }");
}

// A server that accepts connections and never answers.
class SilentServer {
 public:
  SilentServer() {
    path_ = testing::temp_dir() + "/silent-pulse";
    fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path_.c_str(), sizeof addr.sun_path - 1);
    bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(fd_, 16);
    // The thread starts last, when the socket is already listening. It keeps the accepted
    // connections open without reading or writing, so a client sees neither an answer nor a
    // hang-up.
    thread_ = std::thread([this] {
      while (!done_) {
        int c = accept(fd_, nullptr, nullptr);
        if (c < 0) break;
        clients_.push_back(c);
        // The counter is atomic because the test thread polls it. The list of clients is left to
        // this thread until it has been joined.
        ++accepted_;
      }
    });
  }
  ~SilentServer() {
    done_ = true;
    // Shutting the socket down makes a blocked accept() return an error, which ends the loop. The
    // clients are closed after the join, when nothing can be added to the list any more.
    shutdown(fd_, SHUT_RDWR);
    close(fd_);
    thread_.join();
    for (int c : clients_) close(c);
  }
  std::string address() const { return "unix:" + path_; }
  int accepted() const { return accepted_; }

 private:
  std::string path_;
  int fd_ = -1;
  std::thread thread_;
  std::atomic<bool> done_{false};
  std::atomic<int> accepted_{0};
  std::vector<int> clients_;
};

// Points the audio host at another server for one test.
class ServerOverride {
 public:
  explicit ServerOverride(const std::string& address) {
    setenv("PULSE_SERVER", address.c_str(), 1);
  }
  ~ServerOverride() {
    if (saved_) {
      setenv("PULSE_SERVER", saved_->c_str(), 1);
    } else {
      unsetenv("PULSE_SERVER");
    }
  }

 private:
  // Member initializers run before the constructor body, so this holds the old address before
  // setenv replaces it. An unset variable is remembered as empty and is unset again at the end.
  std::optional<std::string> saved_ =
      std::getenv("PULSE_SERVER") ? std::optional<std::string>(std::getenv("PULSE_SERVER"))
                                  : std::nullopt;
};

TEST_F(SystemAudioPulse, AHungServerNeverHoldsAStop) {
  SilentServer server;
  // Declared after the server, so it is destroyed first: the old address is back before the silent
  // server closes.
  ServerOverride override_server(server.address());
  ASSERT_TRUE(start_audio_capture(app, "system", std::nullopt, std::nullopt, "hung"));
  // Once a connection is accepted, the capture is waiting for a server that will not answer, which
  // is the state the stop has to break off.
  ASSERT_TRUE(testing::wait_until([&] { return server.accepted() >= 1; }));
  // The stop runs on another thread so that a hang fails the test instead of
  // holding it; it must come back long before the set-up's own time-out.
  auto stopped = std::async(std::launch::async, [] { return stop_audio_capture("system", "hung"); });
  ASSERT_EQ(stopped.wait_for(kCaptureSetupTimeout / 2), std::future_status::ready)
      << "the stop waited for the server";
  // A value here means that the stop found the session under its id and ended it.
  EXPECT_TRUE(stopped.get().has_value());
  EXPECT_EQ(app.count(), 0u) << "a stopped session emits nothing";
}

TEST_F(SystemAudioPulse, AHungServerTimesOutWithOneError) {
  SilentServer server;
  ServerOverride override_server(server.address());
  ASSERT_TRUE(start_audio_capture(app, "microphone", std::nullopt, std::nullopt, "late"));
  // The wait allows 10 s beyond the set-up limit, so the time-out itself can fire and be reported.
  ASSERT_TRUE(app.wait_for_count("native-audio-error", 1, kCaptureSetupTimeout + 10s));
  EXPECT_EQ(app.named("native-audio-error")[0].json()["message"],
            "Failed to create audio device enumerator: Error { code: 8, message: \"Timeout\" }");
  // The commands on the main thread give up after their own bound.
  auto listed = std::async(std::launch::async, [] { return list_audio_devices(); });
  ASSERT_EQ(listed.wait_for(kCommandTimeout + 10s), std::future_status::ready);
  // An unreachable server gives an empty list, not an error.
  EXPECT_TRUE(listed.get().empty());
}

TEST_F(SystemAudioPulse, NoServerAtAll) {
  // Nothing listens at this path, so the connection fails at once, unlike with the silent server,
  // where the time limit has to run out.
  ServerOverride override_server("unix:" + testing::temp_dir() + "/nothing-here");
  ASSERT_TRUE(start_audio_capture(app, "system", std::nullopt, std::nullopt, "none"));
  ASSERT_TRUE(app.wait_for_count("native-audio-error", 1));
  EXPECT_EQ(app.named("native-audio-error")[0].json()["message"],
            "Failed to create audio device enumerator: Error { code: 6, message: \"Connection "
            "refused\" }");
  EXPECT_TRUE(list_audio_devices().empty());
  auto status = get_windows_preflight_status();
  EXPECT_FALSE(status.system_audio.available);
  // The status message must carry the same prefix as the capture error above. Only the beginning
  // is compared.
  EXPECT_EQ(status.system_audio.message->rfind("Failed to create audio device enumerator: ", 0), 0u);
  EXPECT_FALSE(get_audio_capability_status().system.available);
}

}  // namespace
}  // namespace brindlow::system_audio

// Capture sessions: one slot per source, one thread per running session.
#include "system_audio/capture.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#if defined(__linux__)
#include <pthread.h>
#endif

namespace brindlow::system_audio {

namespace {

using platform::AudioWait;

// The flag is shared with the thread, so it stays valid while the session object is moved around.
// The thread must be joined before the session is destroyed, since destroying a joinable
// std::thread terminates the process.
struct CaptureSession {
  std::optional<std::string> capture_id;
  std::shared_ptr<std::atomic<bool>> stop;
  std::thread thread;
};

// The mutex guards the session. A thread that ends by itself leaves its session here, and the next
// matching stop or the next start joins it.
struct CaptureSlot {
  std::mutex mutex;
  std::optional<CaptureSession> session;
};

// Each source has its own slot and lock, so system and microphone sessions can run side by side.
CaptureSlot& slot_for(AudioSource source) {
  static CaptureSlot system_slot;
  static CaptureSlot microphone_slot;
  return source == AudioSource::system ? system_slot : microphone_slot;
}

bool is_blank(const std::string& text) {
  // isspace is undefined for negative values, so bytes are read as unsigned. Empty text counts as
  // blank.
  for (unsigned char c : text) {
    if (!std::isspace(c)) return false;
  }
  return true;
}

void print_error_line(const std::string& line) {
  std::string text = line + "\n";
  std::fputs(text.c_str(), stderr);
}

// Takes the session out of the slot when it matches, sets its flag and joins
// its thread, all under the slot's lock.
void stop_capture_session(CaptureSlot& slot, const std::optional<std::string>& capture_id) {
  std::lock_guard lock(slot.mutex);
  if (!slot.session) return;
  // An id stops only the session that was started with it: a late stop for "a" leaves a newer
  // session "b" running, and also one without an id. A stop without an id takes whichever session
  // is there.
  if (capture_id && (!slot.session->capture_id || *slot.session->capture_id != *capture_id)) {
    return;
  }
  CaptureSession session = std::move(*slot.session);
  slot.session.reset();
  session.stop->store(true);
  // The join happens with the slot's lock held, so code on the capture thread must never take that
  // lock, or neither side could go on.
  if (session.thread.joinable()) session.thread.join();
}

void name_current_thread(const std::string& name) {
#if defined(__linux__)
  // Linux keeps at most 15 bytes of a thread name.
  (void)pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
#else
  (void)name;
#endif
}

// Owns copies of the strings and a share of the flag, so it does not depend on the starter's
// variables; only app must outlive the thread.
void run_capture_thread(desktop::App* app, AudioSource source,
                        std::shared_ptr<std::atomic<bool>> stop,
                        std::optional<std::string> device_id,
                        std::optional<std::string> capture_id) {
  name_current_thread(capture_thread_name(source));
  // Whatever ends the session (an error, or an exception from the audio
  // service's code) is reported once, unless a stop asked for the end: a
  // stopped session emits nothing.
  std::optional<std::string> error;
  try {
    auto result = capture_audio_until_stopped(*app, source, *stop, device_id, capture_id);
    if (!result) error = result.error();
  } catch (const std::exception& e) {
    error = std::string("Audio capture failed unexpectedly: ") + e.what();
  } catch (...) {
    error = "Audio capture failed unexpectedly: unknown error";
  }
  if (error && !stop->load()) {
    // Reporting may throw as well, and an exception leaving the thread's function would terminate
    // the process, so the message falls back to stderr.
    try {
      emit_audio_error(*app, source, *error, capture_id);
    } catch (...) {
      print_error_line("Failed to emit native audio error: " + *error);
    }
  }
}

Result<CaptureSession> spawn_audio_capture_thread(desktop::App& app, AudioSource source,
                                                  std::optional<std::string> device_id,
                                                  std::optional<std::string> capture_id) {
  CaptureSession session;
  // Copied before the string is moved to the thread below; later stops are compared with this
  // copy.
  session.capture_id = capture_id;
  session.stop = std::make_shared<std::atomic<bool>>(false);
  try {
    // The app goes in as a pointer because std::thread copies its arguments.
    session.thread = std::thread(run_capture_thread, &app, source, session.stop,
                                 std::move(device_id), std::move(capture_id));
  } catch (const std::system_error& e) {
    return fail(std::string("Failed to spawn audio capture thread: ") + e.code().message());
  }
  return session;
}

}  // namespace

// The match is exact: "System" or an empty text gives nullopt, which the start and stop functions
// turn into an error.
std::optional<AudioSource> parse_source(std::string_view text) {
  if (text == "system") return AudioSource::system;
  if (text == "microphone") return AudioSource::microphone;
  return std::nullopt;
}

std::string_view source_word(AudioSource source) {
  return source == AudioSource::system ? "system" : "microphone";
}

// System sound is taken from an output endpoint, which open_capture then reads in loopback mode;
// the microphone is an ordinary input endpoint.
platform::AudioFlow source_flow(AudioSource source) {
  return source == AudioSource::system ? platform::AudioFlow::render
                                       : platform::AudioFlow::capture;
}

// On Linux the name is cut to 15 bytes when it is set, so "native-audio-microphone" shows as
// "native-audio-mi" and the system one as "native-audio-sy".
std::string capture_thread_name(AudioSource source) {
  return "native-audio-" + std::string(source_word(source));
}

// Success means only that the thread was started. The device is opened on that thread, so a
// missing device or a refused format reaches the page later as an error event.
Status start_capture_for_source(desktop::App& app, std::string_view source_text,
                                std::optional<std::string> device_id,
                                std::optional<std::string> capture_id) {
  auto source = parse_source(source_text);
  if (!source) return fail("Unsupported audio source: " + std::string(source_text));
  CaptureSlot& slot = slot_for(*source);
  // The old session is stopped and joined before the new thread is spawned. An unknown source has
  // already returned above, so a misspelled name interrupts nothing.
  stop_capture_session(slot, std::nullopt);
  auto session = spawn_audio_capture_thread(app, *source, std::move(device_id),
                                            std::move(capture_id));
  // The previous session is already gone here, so a failed spawn leaves this source without a
  // capture.
  if (!session) return fail(session.error());
  std::lock_guard lock(slot.mutex);
  if (slot.session) {
    // Another thread started this source meanwhile: the newer start wins, and
    // the one it replaces is stopped and joined as a stop would.
    CaptureSession previous = std::move(*slot.session);
    slot.session.reset();
    previous.stop->store(true);
    if (previous.thread.joinable()) previous.thread.join();
  }
  slot.session = std::move(*session);
  return ok();
}

// Succeeds even when no session runs or the id does not match; only an unknown source is an error.
Status stop_capture_for_source(std::string_view source_text,
                               const std::optional<std::string>& capture_id) {
  auto source = parse_source(source_text);
  if (!source) return fail("Unsupported audio source: " + std::string(source_text));
  stop_capture_session(slot_for(*source), capture_id);
  return ok();
}

// A blank device id means the default endpoint. A named device that cannot be opened is an error
// and does not fall back to the default, so the caller learns that its choice failed.
Result<std::unique_ptr<platform::AudioEndpoint>> select_audio_endpoint(
    platform::AudioDeviceEnumerator& enumerator, AudioSource source,
    const std::optional<std::string>& device_id) {
  if (device_id && !is_blank(*device_id)) {
    auto endpoint = enumerator.device(*device_id);
    if (!endpoint) return fail("Failed to get selected audio endpoint: " + endpoint.error());
    return endpoint;
  }
  auto endpoint = enumerator.default_endpoint(source_flow(source));
  if (!endpoint) return fail("Failed to get default audio endpoint: " + endpoint.error());
  return endpoint;
}

// Each step needs the handle from the one before, so the order is fixed. The first failure returns
// at once with a message that names its step.
Result<OpenedCapture> open_capture(AudioSource source, const std::optional<std::string>& device_id,
                                   AudioWait wait) {
  OpenedCapture c;
  auto thread = platform::audio().initialize_thread();
  if (!thread) return fail("Failed to initialize COM: " + thread.error());
  c.thread = std::move(*thread);

  auto enumerator = c.thread->create_enumerator(wait);
  if (!enumerator) return fail("Failed to create audio device enumerator: " + enumerator.error());
  c.enumerator = std::move(*enumerator);

  auto endpoint = select_audio_endpoint(*c.enumerator, source, device_id);
  if (!endpoint) return fail(endpoint.error());
  c.endpoint = std::move(*endpoint);

  auto client = c.endpoint->activate();
  if (!client) return fail("Failed to activate audio client: " + client.error());
  c.client = std::move(*client);

  auto format = c.client->mix_format();
  if (!format) return fail("Failed to get mix format: " + format.error());
  // The call can succeed and still carry no format, so the result and the value are checked
  // separately before the double dereference.
  if (!*format) return fail("Audio mix format is null");
  auto mix = parse_mix_format(**format);
  if (!mix) return fail(mix.error());
  c.mix = *mix;

  platform::AudioClientSettings settings;
  settings.loopback = source == AudioSource::system;
  settings.buffer_duration_hns = kBufferDurationHns;
  // The client gets the same format that c.mix was parsed from, so the description passed to
  // decode_mono fits the buffers that arrive later.
  settings.format = **format;
  if (auto s = c.client->initialize(settings); !s) {
    return fail("Failed to initialize audio client: " + s.error());
  }

  auto capture = c.client->capture_client();
  if (!capture) return fail("Failed to get audio capture client: " + capture.error());
  c.capture = std::move(*capture);

  // Started last, so no later setup step can fail with the stream already running.
  if (auto s = c.client->start(); !s) return fail("Failed to start audio client: " + s.error());
  return c;
}

PacketConverter::PacketConverter(AudioSource source, const std::optional<std::string>& capture_id)
    : source_(source), writer_(source_word(source), capture_id) {}

// Each step reads the buffer the step before it filled: mono samples, resampled samples, 16-bit
// little-endian bytes, array text, then the payload around it. The buffers are members reused for
// the next packet, so one converter must not be used by two threads at once.
void PacketConverter::deliver(desktop::App& app, const platform::AudioBuffer& buffer,
                              const MixFormat& mix) {
  decode_mono(buffer.data, buffer.frames, buffer.silent, mix, mono_);
  // A packet that decodes to no samples neither reaches the resampler nor emits an event.
  if (mono_.empty()) return;
  resampler_.run(mono_, mix.sample_rate, resampled_);
  samples_to_pcm16le(resampled_, pcm_);
  write_pcm_array(pcm_, array_);
  writer_.write(array_, payload_);
  // Emission posts to the main thread and returns; a failure is reported and
  // the capture goes on.
  if (auto s = app.emit_stream("native-audio-data", payload_); !s) {
    print_error_line("Failed to emit native audio data: " + s.error());
  }
  // System audio goes out twice, as the wrapped payload above and as the bare array here;
  // microphone audio has only the first form.
  if (source_ == AudioSource::system) {
    if (auto s = app.emit_stream("system-audio-data", array_); !s) {
      print_error_line("Failed to emit system audio data: " + s.error());
    }
  }
}

// Takes packets until the client reports a size of 0. Any failure ends the drain, and with it the
// whole session.
Status drain_capture_packets(desktop::App& app, PacketConverter& converter,
                             platform::AudioCaptureClient& capture, const MixFormat& mix) {
  auto size = capture.next_packet_size();
  if (!size) return fail("Failed to get next packet size: " + size.error());
  while (*size != 0) {
    auto buffer = capture.get_buffer();
    if (!buffer) return fail("Failed to get audio buffer: " + buffer.error());
    // Converted before the release below, while the buffer's data is still held by this loop.
    converter.deliver(app, *buffer, mix);
    if (auto s = capture.release_buffer(buffer->frames); !s) {
      return fail("Failed to release audio buffer: " + s.error());
    }
    // Asked again after each release, so packets that arrive during the conversion are taken in
    // the same pass.
    size = capture.next_packet_size();
    if (!size) return fail("Failed to get next packet size: " + size.error());
  }
  return ok();
}

Status capture_audio_until_stopped(desktop::App& app, AudioSource source,
                                   const std::atomic<bool>& stop,
                                   const std::optional<std::string>& device_id,
                                   const std::optional<std::string>& capture_id) {
  // The setup receives the address of the flag, so the flag must outlive the call; the thread's
  // shared pointer sees to that.
  auto opened = open_capture(source, device_id, AudioWait{&stop, kCaptureSetupTimeout});
  if (!opened) return fail(opened.error());
  PacketConverter converter(source, capture_id);
  // The flag is read once per round, so a stop, which joins this thread, waits for the current
  // drain and sleep to finish.
  while (!stop.load()) {
    if (auto s = drain_capture_packets(app, converter, *opened->capture, opened->mix); !s) {
      return s;  // the client is released without a stop, which ends the stream
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  (void)opened->client->stop();
  return ok();
}

// A failed emission is only printed, since the event was itself the way to report the error.
void emit_audio_error(desktop::App& app, AudioSource source, const std::string& message,
                      const std::optional<std::string>& capture_id) {
  auto payload = native_audio_error_payload(source_word(source), message, capture_id);
  if (auto s = app.emit("native-audio-error", payload); !s) {
    print_error_line("Failed to emit native audio error: " + s.error());
  }
}

// ---------------------------------------------------------------- commands

Status start_audio_capture(desktop::App& app, const std::string& source,
                           std::optional<bool> /*include_self_audio: accepted, no effect*/,
                           std::optional<std::string> device_id,
                           std::optional<std::string> capture_id) {
  return start_capture_for_source(app, source, std::move(device_id), std::move(capture_id));
}

Status stop_audio_capture(const std::string& source, std::optional<std::string> capture_id) {
  return stop_capture_for_source(source, capture_id);
}

Status start_system_audio_capture(desktop::App& app) {
  return start_capture_for_source(app, "system", std::nullopt, std::nullopt);
}

// The result can be dropped because only an unknown source fails, and "system" is known. Without
// an id this also ends a system session that was started with one.
Status stop_system_audio_capture() {
  (void)stop_capture_for_source("system", std::nullopt);
  return ok();
}

}  // namespace brindlow::system_audio

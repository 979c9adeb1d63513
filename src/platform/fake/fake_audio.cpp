/*
 * Plays an audio service from a script kept in one shared State, so that code which captures sound
 * can be tested without devices. A test fills the State through FakeAudio; the program starts at
 * the host from audio() and goes on to a thread object, an enumerator, an endpoint, a client and a
 * capture client. Calls on these objects pass through State::check, which counts them and applies
 * scripted faults. Endpoints, clients and collections keep the device data they were created with,
 * while faults, streams and queued packets are looked up anew at each call.
 */
#include "platform/fake/fake_audio.h"

#include <pthread.h>

#include <algorithm>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace brindlow::platform {
namespace fake {

namespace {
const char* kNotFound = "Error { code: HRESULT(0x80070490), message: \"Element not found.\" }";
}

// The mutex guards the other fields, because a test may script and read them while other threads
// call the fakes. It is not recursive: code that holds it must not call check() or create or
// destroy a Counted object.
struct FakeAudio::State {
  mutable std::mutex mutex;
  std::vector<FakeAudioDevice> devices;
  // Holds ids, not devices, so a default is resolved at each default_endpoint() call and may name
  // a device that is added later or not at all.
  std::map<AudioFlow, std::string> defaults;
  // One fault for each kind of call: a second one for the same call replaces the first, even if it
  // names another device.
  std::map<AudioCall, FakeAudioFault> faults;
  std::map<std::string, std::deque<FakeAudioPacket>> queued;
  struct Stream {
    FakeAudioPacket packet;
    // Packets a capture client gets before next_packet_size() answers 0 once; at 0 or below it
    // gets none.
    int per_poll = 1;
  };
  std::map<std::string, Stream> streams;
  std::map<AudioCall, int> calls;
  // reset() leaves this alone, since objects still alive at that moment will lower it when they
  // are destroyed.
  int open_objects = 0;
  int cancelled_waits = 0;
  std::vector<AudioClientSettings> initializations;
  std::vector<std::string> enumerator_threads;

  // The caller holds the mutex and copies the device before letting go: the pointer leads into the
  // vector, which add_device() may reallocate and reset() clears. With duplicate ids the device
  // added first wins.
  const FakeAudioDevice* find(const std::string& id) const {
    for (const auto& d : devices) {
      if (d.id == id) return &d;
    }
    return nullptr;
  }

  // Counts the call and applies its fault, if any.
  Status check(AudioCall call, const std::string* device, const AudioWait* wait) {
    // The device is null for calls that concern no single endpoint, and the wait is null where the
    // caller has none to pass.
    std::unique_lock lock(mutex);
    ++calls[call];
    auto it = faults.find(call);
    if (it == faults.end()) return ok();
    FakeAudioFault& f = it->second;
    // A fault tied to a device passes over calls about other devices or about none, and such calls
    // do not use up its skip count.
    if (f.device && (!device || *device != *f.device)) return ok();
    // With skip = 2 the first two matching calls succeed and take it to 1 and then 0; the third
    // and later ones meet the fault, which stays until fault() replaces it or reset() clears it.
    if (f.skip > 0) {
      --f.skip;
      return ok();
    }
    switch (f.kind) {
      case FakeAudioFault::Kind::error:
        return fail(f.text);
      case FakeAudioFault::Kind::exception:
        throw std::runtime_error(f.text);
      case FakeAudioFault::Kind::hang: {
        // Waiting with the mutex held would block the test and the other fakes. From here on f
        // must not be used, because fault() or reset() may replace or erase it meanwhile.
        lock.unlock();
        auto timeout = wait ? wait->timeout : std::chrono::milliseconds(5000);
        auto deadline = std::chrono::steady_clock::now() + timeout;
        // Looks at the flag about once a millisecond, so a cancel ends the hang soon after it is
        // raised. A timeout of zero skips the loop and gives the time-out error even if the flag
        // is already set.
        while (std::chrono::steady_clock::now() < deadline) {
          if (wait && wait->cancel && wait->cancel->load()) {
            std::lock_guard relock(mutex);
            ++cancelled_waits;
            return fail("Error { code: 0, message: \"cancelled\" }");
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return fail("Error { code: HRESULT(0x800705B4), message: \"This operation returned "
                    "because the timeout period expired.\" }");
      }
    }
    return ok();
  }
};

namespace {

// Set by the FakeAudio constructor. The fakes below use it without a null check, so
// FakeAudio::get() must have run before one of them is created or called.
FakeAudio::State* g_state = nullptr;

// Counts an object as open for its lifetime.
struct Counted {
  Counted() {
    std::lock_guard lock(g_state->mutex);
    ++g_state->open_objects;
  }
  ~Counted() {
    std::lock_guard lock(g_state->mutex);
    --g_state->open_objects;
  }
  // A copy would lower the count on destruction without having raised it.
  Counted(const Counted&) = delete;
  Counted& operator=(const Counted&) = delete;
};

class FakeCaptureClient final : public AudioCaptureClient, Counted {
 public:
  FakeCaptureClient(std::string device, AudioWait wait)
      : device_(std::move(device)), wait_(wait) {}

  // Picks the packet that get_buffer() will hand out. A stream set for the device wins over its
  // queue, which then stays untouched. A failed check returns before the queue is read, so a fault
  // loses no packet.
  Result<std::uint32_t> next_packet_size() override {
    if (auto s = g_state->check(AudioCall::next_packet_size, &device_, &wait_); !s) {
      return fail(s.error());
    }
    std::lock_guard lock(g_state->mutex);
    if (auto it = g_state->streams.find(device_); it != g_state->streams.end()) {
      // The count goes up in release_buffer(). With per_poll = 2 a reader that releases each
      // packet sees a packet, a packet and then 0, and that 0 clears the count so that the next
      // drain finds two more.
      if (given_this_poll_ >= it->second.per_poll) {
        given_this_poll_ = 0;
        return 0u;
      }
      current_ = it->second.packet;
      return current_->frames;
    }
    auto& queue = g_state->queued[device_];
    if (queue.empty()) return 0u;
    // The packet leaves the queue here, not on release, so asking for the size twice in a row
    // moves on to the following packet. The queue belongs to the device, so two clients reading it
    // share the packets between them.
    current_ = queue.front();
    queue.pop_front();
    return current_->frames;
  }

  Result<AudioBuffer> get_buffer() override {
    if (auto s = g_state->check(AudioCall::get_buffer, &device_, &wait_); !s) {
      return fail(s.error());
    }
    if (!current_) return fail("Error { code: HRESULT(0x88890001), message: \"no packet\" }");
    AudioBuffer b;
    b.frames = current_->frames;
    b.silent = current_->silent;
    // The pointer leads into current_, so it holds only until the next packet is picked or this
    // client is destroyed. With null_data the frame count still goes out.
    b.data = current_->null_data ? nullptr : current_->bytes.data();
    return b;
  }

  Status release_buffer(std::uint32_t) override {
    auto s = g_state->check(AudioCall::release_buffer, &device_, &wait_);
    // Counts even when the check returned an error, so a reader that ignores a failed release
    // still reaches the end of the drain. An exception from the check skips it.
    ++given_this_poll_;
    return s;
  }

 private:
  std::string device_;
  AudioWait wait_;
  std::optional<FakeAudioPacket> current_;
  int given_this_poll_ = 0;
};

class FakeClient final : public AudioClient, Counted {
 public:
  FakeClient(FakeAudioDevice device, AudioWait wait) : device_(std::move(device)), wait_(wait) {}

  Result<std::optional<AudioWaveFormat>> mix_format() override {
    if (auto s = g_state->check(AudioCall::mix_format, &device_.id, &wait_); !s) {
      return fail(s.error());
    }
    // A missing format is a successful answer with an empty optional, unlike a fault, which is an
    // error.
    if (device_.null_mix_format) return std::optional<AudioWaveFormat>();
    return std::optional<AudioWaveFormat>(device_.format);
  }

  Status initialize(const AudioClientSettings& settings) override {
    {
      // Recorded before the check, so attempts that fail or throw are listed too. The inner scope
      // frees the mutex, which check() locks again.
      std::lock_guard lock(g_state->mutex);
      g_state->initializations.push_back(settings);
    }
    if (auto s = g_state->check(AudioCall::initialize, &device_.id, &wait_); !s) return s;
    // As the audio stack does: loopback only on render endpoints, capture
    // without it only on capture endpoints, and only on the mix format.
    if (settings.loopback != (device_.flow == AudioFlow::render)) {
      return fail("Error { code: HRESULT(0x88890011), message: \"wrong endpoint type\" }");
    }
    if (!(settings.format == device_.format)) {
      return fail("Error { code: HRESULT(0x88890008), message: \"unsupported format\" }");
    }
    // Set only once the fault check and both tests have passed; until then capture_client()
    // refuses.
    initialized_ = true;
    return ok();
  }

  Result<std::unique_ptr<AudioCaptureClient>> capture_client() override {
    if (auto s = g_state->check(AudioCall::capture_client, &device_.id, &wait_); !s) {
      return fail(s.error());
    }
    if (!initialized_) {
      return fail("Error { code: HRESULT(0x88890001), message: \"not initialized\" }");
    }
    return std::unique_ptr<AudioCaptureClient>(new FakeCaptureClient(device_.id, wait_));
  }

  // Starting and stopping only count and apply faults: packets can be read whether or not start()
  // was called.
  Status start() override { return g_state->check(AudioCall::start, &device_.id, &wait_); }
  Status stop() override { return g_state->check(AudioCall::stop, &device_.id, &wait_); }

 private:
  FakeAudioDevice device_;
  AudioWait wait_;
  bool initialized_ = false;
};

class FakeEndpoint final : public AudioEndpoint, Counted {
 public:
  FakeEndpoint(FakeAudioDevice device, AudioWait wait) : device_(std::move(device)), wait_(wait) {}

  Result<std::string> id() override {
    if (auto s = g_state->check(AudioCall::endpoint_id, &device_.id, &wait_); !s) {
      return fail(s.error());
    }
    return device_.id;
  }

  Result<std::string> friendly_name() override {
    if (auto s = g_state->check(AudioCall::friendly_name, &device_.id, &wait_); !s) {
      return fail(s.error());
    }
    if (!device_.name) return fail("Error { code: HRESULT(0x80070490), message: \"no name\" }");
    return *device_.name;
  }

  Result<std::unique_ptr<AudioClient>> activate() override {
    if (auto s = g_state->check(AudioCall::activate, &device_.id, &wait_); !s) {
      return fail(s.error());
    }
    return std::unique_ptr<AudioClient>(new FakeClient(device_, wait_));
  }

 private:
  FakeAudioDevice device_;
  AudioWait wait_;
};

// A snapshot of the devices: ones added or cleared later change neither count() nor item().
class FakeCollection final : public AudioEndpointCollection, Counted {
 public:
  FakeCollection(std::vector<FakeAudioDevice> devices, AudioWait wait)
      : devices_(std::move(devices)), wait_(wait) {}

  Result<std::uint32_t> count() override {
    if (auto s = g_state->check(AudioCall::count, nullptr, &wait_); !s) return fail(s.error());
    return static_cast<std::uint32_t>(devices_.size());
  }

  Result<std::unique_ptr<AudioEndpoint>> item(std::uint32_t index) override {
    // Tested before the check because devices_[index] supplies the id. An index past the end is
    // therefore neither counted nor met by a fault.
    if (index >= devices_.size()) return fail(kNotFound);
    if (auto s = g_state->check(AudioCall::item, &devices_[index].id, &wait_); !s) {
      return fail(s.error());
    }
    return std::unique_ptr<AudioEndpoint>(new FakeEndpoint(devices_[index], wait_));
  }

 private:
  std::vector<FakeAudioDevice> devices_;
  AudioWait wait_;
};

class FakeEnumerator final : public AudioDeviceEnumerator, Counted {
 public:
  explicit FakeEnumerator(AudioWait wait) : wait_(wait) {}

  // Looks the device up before the check, so that a fault limited to one device can be matched by
  // its id. With no default, or one that names an unknown device, only a fault without a device
  // applies; failing that, the answer is not found.
  Result<std::unique_ptr<AudioEndpoint>> default_endpoint(AudioFlow flow) override {
    std::optional<FakeAudioDevice> device;
    {
      std::lock_guard lock(g_state->mutex);
      if (auto it = g_state->defaults.find(flow); it != g_state->defaults.end()) {
        if (auto* d = g_state->find(it->second)) device = *d;
      }
    }
    if (auto s = g_state->check(AudioCall::default_endpoint, device ? &device->id : nullptr,
                                &wait_);
        !s) {
      return fail(s.error());
    }
    if (!device) return fail(kNotFound);
    return std::unique_ptr<AudioEndpoint>(new FakeEndpoint(*device, wait_));
  }

  Result<std::unique_ptr<AudioEndpoint>> device(const std::string& id) override {
    // The id is checked as asked for, so a fault can be tied to an id that no device has.
    if (auto s = g_state->check(AudioCall::device, &id, &wait_); !s) return fail(s.error());
    std::optional<FakeAudioDevice> found;
    {
      std::lock_guard lock(g_state->mutex);
      if (auto* d = g_state->find(id)) found = *d;
    }
    if (!found) return fail(kNotFound);
    return std::unique_ptr<AudioEndpoint>(new FakeEndpoint(*found, wait_));
  }

  Result<std::unique_ptr<AudioEndpointCollection>> active_endpoints(AudioFlow flow) override {
    if (auto s = g_state->check(AudioCall::active_endpoints, nullptr, &wait_); !s) {
      return fail(s.error());
    }
    // A flow without devices gives an empty collection, not an error.
    std::vector<FakeAudioDevice> of_flow;
    {
      std::lock_guard lock(g_state->mutex);
      for (const auto& d : g_state->devices) {
        if (d.flow == flow) of_flow.push_back(d);
      }
    }
    return std::unique_ptr<AudioEndpointCollection>(new FakeCollection(std::move(of_flow), wait_));
  }

 private:
  AudioWait wait_;
};

class FakeThread final : public AudioThread, Counted {
 public:
  // The wait given here is copied into the enumerator and from there into the objects it leads to,
  // so they share one cancel flag, while each hanging call gets the full timeout anew.
  Result<std::unique_ptr<AudioDeviceEnumerator>> create_enumerator(AudioWait wait) override {
    char name[32] = {};
    // The name is recorded before the check, so failed attempts are listed as well. The zeroed
    // buffer leaves an empty string if the name cannot be read.
    pthread_getname_np(pthread_self(), name, sizeof name);
    {
      std::lock_guard lock(g_state->mutex);
      g_state->enumerator_threads.emplace_back(name);
    }
    if (auto s = g_state->check(AudioCall::create_enumerator, nullptr, &wait); !s) {
      return fail(s.error());
    }
    return std::unique_ptr<AudioDeviceEnumerator>(new FakeEnumerator(wait));
  }
};

class FakeHost final : public AudioHost {
 public:
  Result<std::unique_ptr<AudioThread>> initialize_thread() override {
    // Without a wait, a hang here lasts the fixed 5000 ms and no cancel flag can end it.
    if (auto s = g_state->check(AudioCall::initialize_thread, nullptr, nullptr); !s) {
      return fail(s.error());
    }
    return std::unique_ptr<AudioThread>(new FakeThread());
  }
};

}  // namespace

AudioWaveFormat wave_format(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate,
                            std::uint16_t bits) {
  AudioWaveFormat f;
  f.format_tag = tag;
  f.channels = channels;
  f.samples_per_sec = rate;
  f.bits_per_sample = bits;
  // Bytes in one frame: 2 channels of 32 bits give 2 * 4 = 8. The division drops a remainder, so
  // 12-bit samples count as one byte.
  f.block_align = static_cast<std::uint16_t>(channels * (bits / 8));
  return f;
}

FakeAudio::FakeAudio() : state_(new State()) { g_state = state_; }

FakeAudio& FakeAudio::get() {
  static FakeAudio* audio = new FakeAudio();  // lives as long as the process
  return *audio;
}

void FakeAudio::reset() {
  std::lock_guard lock(state_->mutex);
  state_->devices.clear();
  state_->defaults.clear();
  state_->faults.clear();
  state_->queued.clear();
  state_->streams.clear();
  state_->calls.clear();
  state_->initializations.clear();
  state_->enumerator_threads.clear();
  state_->cancelled_waits = 0;
}

void FakeAudio::add_device(FakeAudioDevice device) {
  std::lock_guard lock(state_->mutex);
  state_->devices.push_back(std::move(device));
}

void FakeAudio::set_default(AudioFlow flow, std::optional<std::string> id) {
  std::lock_guard lock(state_->mutex);
  if (id) {
    state_->defaults[flow] = *id;
  } else {
    state_->defaults.erase(flow);
  }
}

void FakeAudio::fault(AudioCall call, FakeAudioFault fault) {
  std::lock_guard lock(state_->mutex);
  state_->faults[call] = std::move(fault);
}

void FakeAudio::queue_packets(const std::string& device_id, std::vector<FakeAudioPacket> packets) {
  std::lock_guard lock(state_->mutex);
  auto& queue = state_->queued[device_id];
  // Adds behind packets that are still waiting, so several calls build one sequence.
  for (auto& p : packets) queue.push_back(std::move(p));
}

void FakeAudio::stream(const std::string& device_id, FakeAudioPacket packet, int per_poll) {
  std::lock_guard lock(state_->mutex);
  // Replaces an earlier stream of the device. It hides the device's queue until reset() clears it.
  state_->streams[device_id] = State::Stream{std::move(packet), per_poll};
}

int FakeAudio::calls(AudioCall call) const {
  std::lock_guard lock(state_->mutex);
  // Using find() keeps a mere query from adding an entry. The number includes calls that failed,
  // as check() counts before it looks for a fault.
  auto it = state_->calls.find(call);
  return it == state_->calls.end() ? 0 : it->second;
}

int FakeAudio::open_objects() const {
  std::lock_guard lock(state_->mutex);
  return state_->open_objects;
}

int FakeAudio::cancelled_waits() const {
  std::lock_guard lock(state_->mutex);
  return state_->cancelled_waits;
}

std::vector<AudioClientSettings> FakeAudio::initializations() const {
  std::lock_guard lock(state_->mutex);
  return state_->initializations;
}

std::vector<std::string> FakeAudio::enumerator_threads() const {
  std::lock_guard lock(state_->mutex);
  return state_->enumerator_threads;
}

}  // namespace fake

AudioHost& audio() {
  static fake::FakeHost host;
  fake::FakeAudio::get();  // the state exists before the first call
  return host;
}

}  // namespace brindlow::platform

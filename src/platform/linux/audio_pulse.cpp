// The audio host on PulseAudio. Each thread that uses audio gets its own
// main loop, run by that thread itself in short slices, so no call ever waits
// on the server longer than the caller allows, and a stop flag ends a wait at
// once (a hung server cannot hold a capture thread or the main thread).
//
// Endpoints are the server's sinks (render; captured through their monitor
// source) and its sources that are not monitors (capture). Record streams are
// opened on the device's own sample spec, must not be moved to another device
// by the server (a removed device kills the stream, which the next read
// reports), and are read in packets of rate/100 frames.
#include <pulse/pulseaudio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "common/owned.h"
#include "platform/audio.h"

namespace brindlow::platform {

namespace {

using Clock = std::chrono::steady_clock;

// The longest single sleep inside a wait. A stop flag is read once per slice, so it goes unnoticed
// for about 10 ms at worst.
constexpr std::chrono::milliseconds kSlice{10};

// Renders a PulseAudio error code and its text in the one shape used for every server error here.
// The text comes from pa_strerror, so the code must be one of the PA_ERR values.
std::string pa_error(int code) {
  return "Error { code: " + std::to_string(code) + ", message: \"" + pa_strerror(code) + "\" }";
}

// Code 0 is PA_OK, so a cancelled wait cannot be mistaken for an error reported by the server.
std::string cancelled_error() { return "Error { code: 0, message: \"cancelled\" }"; }

// ---------------------------------------------------------------- loop and context

using Loop = Owned<pa_mainloop, pa_mainloop_free>;

// Dropping a reference alone does not end the session while others hold one, so the context is
// disconnected first and only then released.
void close_context(pa_context* context) {
  pa_context_disconnect(context);
  pa_context_unref(context);
}

// One server connection driven by the calling thread. Nothing is dispatched in the background:
// callbacks run only inside wait_for or pump, so their data needs no locking. The loop is shared
// with the other connections of the same thread, and a wait on one also dispatches events of the
// others.
class Connection {
 public:
  Connection(std::shared_ptr<Loop> loop, AudioWait wait) : loop_(std::move(loop)), wait_(wait) {}
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  Status connect() {
    context_.reset(pa_context_new(pa_mainloop_get_api(loop_->get()), "Brindlow"));
    if (!context_) return fail(pa_error(PA_ERR_INTERNAL));
    // A null server name selects the default server. PA_CONTEXT_NOAUTOSPAWN makes a missing server
    // an error here instead of launching one.
    if (pa_context_connect(context(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
      return fail(last_error());
    }
    return wait_for([&] { return pa_context_get_state(context()) == PA_CONTEXT_READY; });
  }

  pa_context* context() const { return context_.get(); }

  // Called after something has failed, so it must not report success: PA_OK becomes
  // PA_ERR_UNKNOWN, and a context that was not created counts as an internal error.
  std::string last_error() const {
    int code = context_ ? pa_context_errno(context()) : PA_ERR_INTERNAL;
    return pa_error(code == PA_OK ? PA_ERR_UNKNOWN : code);
  }

  // Runs the loop in slices until done() holds, the context fails, the wait
  // is cancelled or its time runs out.
  template <class Done>
  Status wait_for(Done done) {
    // The time limit is counted from this call, so each wait gets the full timeout.
    const auto deadline = Clock::now() + wait_.timeout;
    for (;;) {
      // Tested before the failure, cancel and time checks, so a result that arrived in the last
      // slice still counts even if the deadline has passed meanwhile.
      if (done()) return ok();
      if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context()))) return fail(last_error());
      if (wait_.cancel && wait_.cancel->load()) return fail(cancelled_error());
      auto remaining = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
      if (remaining.count() <= 0) return fail(pa_error(PA_ERR_TIMEOUT));
      // The last slice is cut to the time left. With 3 ms remaining the poll gets 3000
      // microseconds, otherwise kSlice gives 10000, which is the unit pa_mainloop_prepare expects.
      auto slice = std::min<std::chrono::microseconds>(remaining, kSlice);
      pa_mainloop* loop = loop_->get();
      if (pa_mainloop_prepare(loop, static_cast<int>(slice.count())) < 0 ||
          pa_mainloop_poll(loop) < 0 || pa_mainloop_dispatch(loop) < 0) {
        return fail(pa_error(PA_ERR_INTERNAL));
      }
    }
  }

  // Dispatches whatever the server has sent, without waiting.
  Status pump() {
    // Each pass handles what is ready and stops at the first idle one. The bound of 64 passes
    // keeps a steady flow of events from holding the caller here; whatever is left is handled by
    // the next call.
    for (int i = 0; i < 64; ++i) {
      int dispatched = pa_mainloop_iterate(loop_->get(), 0, nullptr);
      if (dispatched < 0) return fail(pa_error(PA_ERR_INTERNAL));
      if (dispatched == 0) break;
    }
    if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context()))) return fail(last_error());
    return ok();
  }

  // Waits for an operation; a wait that ends early cancels it, so its
  // callback (whose data lives on the caller's stack) never runs later.
  Status run(pa_operation* started) {
    Owned<pa_operation, pa_operation_unref> op(started);
    // PulseAudio returns a null operation when a request could not be issued; the reason is then
    // in the context's error code.
    if (!op) return fail(last_error());
    Status s = wait_for([&] { return pa_operation_get_state(op.get()) != PA_OPERATION_RUNNING; });
    if (!s) pa_operation_cancel(op.get());
    return s;
  }

 private:
  // Declared before context_, so it is destroyed after it: closing the context still needs a live
  // main loop.
  std::shared_ptr<Loop> loop_;
  AudioWait wait_;
  Owned<pa_context, close_context> context_;
};

// ---------------------------------------------------------------- device info

struct DeviceInfo {
  AudioFlow flow = AudioFlow::render;
  std::string name;
  std::optional<std::string> description;
  pa_sample_spec spec{};
  pa_channel_map map{};
  std::string record_source;  // the monitor of a sink, or the source itself
};

// Collects the answers of one device query. It lives on the stack of query() and is filled by the
// callbacks below while Connection::run turns the loop.
struct InfoQuery {
  Connection* connection = nullptr;
  std::vector<DeviceInfo> found;
  std::optional<int> error;
  bool skip_monitors = false;
};

// Runs once per sink with eol 0, then once more with a positive eol to end the list, or with a
// negative one on failure. The info and its strings belong to PulseAudio and are valid only during
// the callback, so everything needed is copied.
void on_sink_info(pa_context* c, const pa_sink_info* info, int eol, void* data) {
  auto* q = static_cast<InfoQuery*>(data);
  if (eol < 0) {
    q->error = pa_context_errno(c);
    return;
  }
  if (eol > 0 || !info) return;
  DeviceInfo d;
  d.flow = AudioFlow::render;
  d.name = info->name ? info->name : "";
  if (info->description) d.description = info->description;
  d.spec = info->sample_spec;
  d.map = info->channel_map;
  d.record_source = info->monitor_source_name ? info->monitor_source_name : "";
  q->found.push_back(std::move(d));
}

void on_source_info(pa_context* c, const pa_source_info* info, int eol, void* data) {
  auto* q = static_cast<InfoQuery*>(data);
  if (eol < 0) {
    q->error = pa_context_errno(c);
    return;
  }
  if (eol > 0 || !info) return;
  // Monitors are dropped for lookups by name as well as for lists, so asking for a monitor by name
  // gives an empty result, which lookup() turns into PA_ERR_NOENTITY.
  if (q->skip_monitors && info->monitor_of_sink != PA_INVALID_INDEX) return;
  DeviceInfo d;
  d.flow = AudioFlow::capture;
  d.name = info->name ? info->name : "";
  if (info->description) d.description = info->description;
  d.spec = info->sample_spec;
  d.map = info->channel_map;
  d.record_source = d.name;
  q->found.push_back(std::move(d));
}

// Lists the devices of one direction, or just the named one. Passing the address of the local q is
// sound because run() returns only when the operation has ended or been cancelled.
Result<std::vector<DeviceInfo>> query(Connection& c, AudioFlow flow,
                                      const std::optional<std::string>& name) {
  InfoQuery q;
  q.connection = &c;
  q.skip_monitors = true;  // monitors are not capture endpoints
  pa_operation* op = nullptr;
  if (flow == AudioFlow::render) {
    op = name ? pa_context_get_sink_info_by_name(c.context(), name->c_str(), on_sink_info, &q)
              : pa_context_get_sink_info_list(c.context(), on_sink_info, &q);
  } else {
    op = name ? pa_context_get_source_info_by_name(c.context(), name->c_str(), on_source_info, &q)
              : pa_context_get_source_info_list(c.context(), on_source_info, &q);
  }
  if (auto s = c.run(op); !s) return fail(s.error());
  if (q.error) return fail(pa_error(*q.error));
  return std::move(q.found);
}

Result<DeviceInfo> lookup(Connection& c, AudioFlow flow, const std::string& name) {
  auto found = query(c, flow, name);
  if (!found) return fail(found.error());
  if (found->empty()) return fail(pa_error(PA_ERR_NOENTITY));
  return std::move(found->front());
}

struct ServerQuery {
  std::string default_sink;
  std::string default_source;
  bool answered = false;
};

void on_server_info(pa_context*, const pa_server_info* info, void* data) {
  auto* q = static_cast<ServerQuery*>(data);
  q->answered = true;
  if (!info) return;
  if (info->default_sink_name) q->default_sink = info->default_sink_name;
  if (info->default_source_name) q->default_source = info->default_source_name;
}

// ---------------------------------------------------------------- format

AudioWaveFormat wave_format_of(const pa_sample_spec& spec) {
  AudioWaveFormat f;
  f.channels = spec.channels;
  f.samples_per_sec = spec.rate;
  const bool extensible = spec.channels > 2;
  auto pcm = [&](std::uint16_t bits) {
    f.bits_per_sample = bits;
    f.format_tag = extensible ? kWaveFormatExtensible : kWaveFormatPcm;
    if (extensible) f.sub_format = kSubtypePcm;
  };
  switch (spec.format) {
    case PA_SAMPLE_FLOAT32LE:
      f.bits_per_sample = 32;
      f.format_tag = extensible ? kWaveFormatExtensible : kWaveFormatIeeeFloat;
      if (extensible) f.sub_format = kSubtypeIeeeFloat;
      break;
    case PA_SAMPLE_S16LE: pcm(16); break;
    case PA_SAMPLE_S24LE: pcm(24); break;
    case PA_SAMPLE_S32LE: pcm(32); break;
    case PA_SAMPLE_U8: pcm(8); break;  // unsigned 8-bit: rejected by the converter
    case PA_SAMPLE_ALAW:
      f.format_tag = kWaveFormatAlaw;
      f.bits_per_sample = 8;
      break;
    case PA_SAMPLE_ULAW:
      f.format_tag = kWaveFormatMulaw;
      f.bits_per_sample = 8;
      break;
    default:
      // Big-endian samples and 24-bit samples in 32-bit words have no wave
      // format tag.
      f.format_tag = kWaveFormatUnknown;
      // The container size is reported, not the significant bits: 24-bit samples in 32-bit words
      // give 4 * 8 = 32.
      f.bits_per_sample = static_cast<std::uint16_t>(pa_sample_size(&spec) * 8);
      break;
  }
  f.block_align = static_cast<std::uint16_t>(pa_frame_size(&spec));
  return f;
}

// ---------------------------------------------------------------- stream

void close_stream(pa_stream* stream) {
  // Only a stream that is being created or is ready can be disconnected. One that was never
  // connected, or has already failed or ended, is just released.
  if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) pa_stream_disconnect(stream);
  pa_stream_unref(stream);
}

// Keeps the connection alive for as long as the stream. The member order matters: stream is
// destroyed first, while its context still exists.
struct Stream {
  std::shared_ptr<Connection> connection;
  Owned<pa_stream, close_stream> stream;

  std::string error() const {
    // A stream can die while its context stays healthy, for example when its device is removed.
    // The context then holds no error, and PA_ERR_KILLED is reported instead.
    int code = pa_context_errno(connection->context());
    return pa_error(code == PA_OK ? PA_ERR_KILLED : code);
  }
};

struct SuccessQuery {
  int success = 0;
};

void on_success(pa_stream*, int success, void* data) {
  static_cast<SuccessQuery*>(data)->success = success;
}

// Pauses or resumes the flow of data and waits for the server's answer. q.success starts at 0, so
// an operation that ends without its callback having run also counts as a failure.
Status cork(Stream& s, bool corked) {
  SuccessQuery q;
  pa_operation* op = pa_stream_cork(s.stream.get(), corked ? 1 : 0, on_success, &q);
  if (auto r = s.connection->run(op); !r) return r;
  if (!q.success) return fail(s.error());
  return ok();
}

// Cuts the server's fragments, whose sizes vary, into regular packets. next_packet_size() moves
// everything readable into pending_, get_buffer() exposes the next packet in place, and
// release_buffer() consumes it. The bytes from offset_ to the end of pending_ are the unread ones,
// and offset_ does not exceed the size.
class PulseCaptureClient final : public AudioCaptureClient {
 public:
  explicit PulseCaptureClient(std::shared_ptr<Stream> stream)
      : stream_(std::move(stream)),
        spec_(*pa_stream_get_sample_spec(stream_->stream.get())),
        frame_size_(pa_frame_size(&spec_)) {}

  Result<std::uint32_t> next_packet_size() override {
    // Nothing else turns the loop between reads, so without this step no new data would arrive and
    // a killed stream would go unnoticed.
    if (auto s = stream_->connection->pump(); !s) return fail(s.error());
    pa_stream* st = stream_->stream.get();
    if (pa_stream_get_state(st) != PA_STREAM_READY) return fail(stream_->error());
    for (;;) {
      size_t readable = pa_stream_readable_size(st);
      if (readable == static_cast<size_t>(-1)) return fail(stream_->error());
      if (readable == 0) break;
      const void* data = nullptr;
      size_t bytes = 0;
      if (pa_stream_peek(st, &data, &bytes) < 0) return fail(stream_->error());
      // Zero bytes means there is no fragment to take, and then pa_stream_drop must not be called.
      // A null pointer with a nonzero size is a hole, which is handled below and does have to be
      // dropped.
      if (bytes == 0) break;
      if (data) {
        auto* p = static_cast<const std::uint8_t*>(data);
        pending_.insert(pending_.end(), p, p + bytes);
      } else {
        pending_.insert(pending_.end(), bytes, 0);  // a hole in the stream: silence
      }
      // Invalidates the peeked pointer, so it comes after the copy; without it the next peek would
      // return the same fragment again.
      pa_stream_drop(st);
    }
    const std::uint32_t frames = slice_frames();
    // Less than a full packet is reported as 0 and stays in pending_ until later fragments
    // complete it.
    return (pending_.size() - offset_) >= frames * frame_size_ ? frames : 0u;
  }

  // Consumes nothing, so a second call without a release returns the same packet. The pointer
  // leads into pending_ and holds only until the next next_packet_size() or release_buffer(),
  // either of which may move the bytes.
  Result<AudioBuffer> get_buffer() override {
    const std::uint32_t frames = slice_frames();
    if (pending_.size() - offset_ < frames * frame_size_) return fail(pa_error(PA_ERR_NODATA));
    return AudioBuffer{pending_.data() + offset_, frames, false};
  }

  Status release_buffer(std::uint32_t frames) override {
    const std::size_t bytes = static_cast<std::size_t>(frames) * frame_size_;
    if (pending_.size() - offset_ < bytes) return fail(pa_error(PA_ERR_INVALID));
    offset_ += bytes;
    // Releasing 0 frames leaves the sequence where it is, so the same packet, with the same size,
    // is offered again.
    if (frames != 0) ++slice_;
    // Erasing moves all unread bytes to the front, so with a backlog it waits until 64 KiB have
    // been consumed. At 48000 Hz with 8-byte frames a packet is 3840 bytes, so that is at the 18th
    // release (69120 bytes). With nothing unread the erase moves no data and is done at once.
    if (offset_ >= 64 * 1024 || offset_ == pending_.size()) {
      pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(offset_));
      offset_ = 0;
    }
    return ok();
  }

 private:
  // Packets of rate/100 frames; at rates that are not a multiple of 100 the
  // sizes alternate so that 100 packets are exactly one second.
  std::uint32_t slice_frames() const {
    const std::uint64_t rate = spec_.rate;
    const std::uint64_t k = slice_ % 100;
    // The difference of two rounded-down positions, so rounding errors do not add up. At 22050 Hz,
    // k = 0 gives 220 - 0 = 220 frames and k = 1 gives 441 - 220 = 221; the 100 packets sum to
    // 22050.
    return static_cast<std::uint32_t>((k + 1) * rate / 100 - k * rate / 100);
  }

  std::shared_ptr<Stream> stream_;
  pa_sample_spec spec_;
  std::size_t frame_size_;
  std::vector<std::uint8_t> pending_;
  std::size_t offset_ = 0;
  std::uint64_t slice_ = 0;
};

// One device opened for capture. initialize() must succeed before capture_client(), start() or
// stop(), which otherwise fail with PA_ERR_BADSTATE. stream_ is set only at the very end of
// initialize(), so a failed attempt closes its stream and leaves the client free to try again.
class PulseClient final : public AudioClient {
 public:
  PulseClient(std::shared_ptr<Connection> connection, DeviceInfo device)
      : connection_(std::move(connection)), device_(std::move(device)) {}

  Result<std::optional<AudioWaveFormat>> mix_format() override {
    if (!pa_sample_spec_valid(&device_.spec)) return std::optional<AudioWaveFormat>();
    return std::optional<AudioWaveFormat>(wave_format_of(device_.spec));
  }

  Status initialize(const AudioClientSettings& settings) override {
    if (stream_) return fail(pa_error(PA_ERR_BADSTATE));
    // A sink is captured only as loopback, a source only without it.
    if (settings.loopback != (device_.flow == AudioFlow::render)) {
      return fail(pa_error(PA_ERR_NOTSUPPORTED));
    }
    // Nothing is converted here, so the caller has to pass exactly the format that mix_format()
    // reports.
    if (!pa_sample_spec_valid(&device_.spec) || !(settings.format == wave_format_of(device_.spec))) {
      return fail(pa_error(PA_ERR_INVALID));
    }
    pa_channel_map map = device_.map;
    // With a null channel map PulseAudio falls back to its default layout for the channel count.
    pa_stream* st = pa_stream_new(connection_->context(), "Brindlow audio capture", &device_.spec,
                                  pa_channel_map_valid(&map) ? &map : nullptr);
    if (!st) return fail(connection_->last_error());
    auto stream = std::make_shared<Stream>();
    stream->connection = connection_;
    stream->stream.reset(st);

    pa_buffer_attr attr;
    attr.maxlength = static_cast<std::uint32_t>(
        pa_usec_to_bytes(static_cast<pa_usec_t>(settings.buffer_duration_hns / 10), &device_.spec));
    // Asks for fragments of 10 ms, the length of one packet: 1920 bytes, or 480 frames, at 48000
    // Hz with 4-byte frames.
    attr.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(10'000, &device_.spec));
    // These three apply to playback only; the value -1 leaves them to the server.
    attr.tlength = attr.prebuf = attr.minreq = static_cast<std::uint32_t>(-1);
    // Starting corked means that no audio flows until start() uncorks the stream.
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_DONT_MOVE | PA_STREAM_START_CORKED |
                                                      PA_STREAM_ADJUST_LATENCY);
    if (pa_stream_connect_record(st, device_.record_source.c_str(), &attr, flags) < 0) {
      return fail(connection_->last_error());
    }
    // A failed stream ends the wait too, rather than letting it run to the timeout; the state
    // check after it tells the two outcomes apart.
    Status s = connection_->wait_for([&] {
      auto state = pa_stream_get_state(st);
      return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
    });
    if (!s) return s;
    if (pa_stream_get_state(st) != PA_STREAM_READY) return fail(stream->error());
    stream_ = std::move(stream);
    return ok();
  }

  Result<std::unique_ptr<AudioCaptureClient>> capture_client() override {
    if (!stream_) return fail(pa_error(PA_ERR_BADSTATE));
    // The capture client shares ownership of the stream, so it stays usable after this object is
    // gone.
    return std::unique_ptr<AudioCaptureClient>(new PulseCaptureClient(stream_));
  }

  Status start() override {
    if (!stream_) return fail(pa_error(PA_ERR_BADSTATE));
    return cork(*stream_, false);
  }

  Status stop() override {
    if (!stream_) return fail(pa_error(PA_ERR_BADSTATE));
    return cork(*stream_, true);
  }

 private:
  std::shared_ptr<Connection> connection_;
  DeviceInfo device_;
  std::shared_ptr<Stream> stream_;
};

class PulseEndpoint final : public AudioEndpoint {
 public:
  PulseEndpoint(std::shared_ptr<Connection> connection, DeviceInfo device)
      : connection_(std::move(connection)), device_(std::move(device)) {}

  Result<std::string> id() override { return device_.name; }

  Result<std::string> friendly_name() override {
    if (!device_.description) return fail(pa_error(PA_ERR_NODATA));
    return *device_.description;
  }

  Result<std::unique_ptr<AudioClient>> activate() override {
    // The stored description may be out of date. Looking the device up again picks up a changed
    // sample spec and fails here if the device has been removed.
    auto fresh = lookup(*connection_, device_.flow, device_.name);
    if (!fresh) return fail(fresh.error());
    return std::unique_ptr<AudioClient>(new PulseClient(connection_, std::move(*fresh)));
  }

 private:
  std::shared_ptr<Connection> connection_;
  DeviceInfo device_;
};

// A snapshot taken when the list was queried: later device changes do not alter the count or the
// items, and a device that has gone is noticed only when its endpoint is activated.
class PulseCollection final : public AudioEndpointCollection {
 public:
  PulseCollection(std::shared_ptr<Connection> connection, std::vector<DeviceInfo> devices)
      : connection_(std::move(connection)), devices_(std::move(devices)) {}

  Result<std::uint32_t> count() override { return static_cast<std::uint32_t>(devices_.size()); }

  Result<std::unique_ptr<AudioEndpoint>> item(std::uint32_t index) override {
    if (index >= devices_.size()) return fail(pa_error(PA_ERR_NOENTITY));
    return std::unique_ptr<AudioEndpoint>(new PulseEndpoint(connection_, devices_[index]));
  }

 private:
  std::shared_ptr<Connection> connection_;
  std::vector<DeviceInfo> devices_;
};

class PulseEnumerator final : public AudioDeviceEnumerator {
 public:
  explicit PulseEnumerator(std::shared_ptr<Connection> connection)
      : connection_(std::move(connection)) {}

  Result<std::unique_ptr<AudioEndpoint>> default_endpoint(AudioFlow flow) override {
    ServerQuery q;
    if (auto s = connection_->run(
            pa_context_get_server_info(connection_->context(), on_server_info, &q));
        !s) {
      return fail(s.error());
    }
    // Both names start out empty, so a server without a default device in this direction ends in
    // PA_ERR_NOENTITY.
    const std::string& name = flow == AudioFlow::render ? q.default_sink : q.default_source;
    if (name.empty()) return fail(pa_error(PA_ERR_NOENTITY));
    // A default source that is a monitor is no input device.
    auto device = lookup(*connection_, flow, name);
    if (!device) return fail(device.error());
    return std::unique_ptr<AudioEndpoint>(new PulseEndpoint(connection_, std::move(*device)));
  }

  Result<std::unique_ptr<AudioEndpoint>> device(const std::string& id) override {
    // Sinks and sources share one name space on the server.
    auto device = lookup(*connection_, AudioFlow::render, id);
    // Any failure of the sink lookup leads to the source lookup, so if both fail the caller sees
    // the error of the second.
    if (!device) device = lookup(*connection_, AudioFlow::capture, id);
    if (!device) return fail(device.error());
    return std::unique_ptr<AudioEndpoint>(new PulseEndpoint(connection_, std::move(*device)));
  }

  Result<std::unique_ptr<AudioEndpointCollection>> active_endpoints(AudioFlow flow) override {
    auto devices = query(*connection_, flow, std::nullopt);
    if (!devices) return fail(devices.error());
    return std::unique_ptr<AudioEndpointCollection>(
        new PulseCollection(connection_, std::move(*devices)));
  }

 private:
  std::shared_ptr<Connection> connection_;
};

class PulseThread final : public AudioThread {
 public:
  explicit PulseThread(std::shared_ptr<Loop> loop) : loop_(std::move(loop)) {}

  Result<std::unique_ptr<AudioDeviceEnumerator>> create_enumerator(AudioWait wait) override {
    // Each enumerator opens its own connection with its own timeout and stop flag. The endpoints,
    // clients and streams made from it share that connection and keep it alive.
    auto connection = std::make_shared<Connection>(loop_, wait);
    if (auto s = connection->connect(); !s) return fail(s.error());
    return std::unique_ptr<AudioDeviceEnumerator>(new PulseEnumerator(std::move(connection)));
  }

 private:
  std::shared_ptr<Loop> loop_;
};

class PulseHost final : public AudioHost {
 public:
  Result<std::unique_ptr<AudioThread>> initialize_thread() override {
    // The loop must be used only by the thread that asked for it, since a pa_mainloop does no
    // locking of its own.
    auto loop = std::make_shared<Loop>(pa_mainloop_new());
    if (!*loop) return fail(pa_error(PA_ERR_INTERNAL));
    return std::unique_ptr<AudioThread>(new PulseThread(std::move(loop)));
  }
};

}  // namespace

// The one host of the process, built on first use. It holds no state, because loops and
// connections belong to the objects it hands out.
AudioHost& audio() {
  static PulseHost host;
  return host;
}

}  // namespace brindlow::platform

// Seconds of audio converted per CPU second: 48 kHz stereo float packets of
// 10 ms go through the capture drain (mono, 16 kHz, PCM, both event payloads
// built and handed to emit), beside a plain memcpy of the same bytes.
#include <time.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "system_audio/capture.h"

using namespace brindlow;

namespace {

double cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// One second of a 440 Hz tone, 48 kHz stereo float, as 100 packets.
constexpr std::uint32_t kRate = 48000;
constexpr std::uint32_t kFrames = kRate / 100;
constexpr std::size_t kPacketBytes = kFrames * 8;

std::vector<std::uint8_t> make_second() {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kRate) * 8);
  for (std::uint32_t i = 0; i < kRate; ++i) {
    float l = 0.5f * static_cast<float>(std::sin(2 * M_PI * 440.0 * i / kRate));
    float r = 0.25f * static_cast<float>(std::cos(2 * M_PI * 440.0 * i / kRate));
    std::memcpy(bytes.data() + 8 * i, &l, 4);
    std::memcpy(bytes.data() + 8 * i + 4, &r, 4);
  }
  return bytes;
}

// Serves the second's packets, one drain at a time.
class LoopClient final : public platform::AudioCaptureClient {
 public:
  explicit LoopClient(const std::vector<std::uint8_t>& second) : second_(second) {}
  Result<std::uint32_t> next_packet_size() override {
    if (given_ == 100) {
      given_ = 0;
      return 0u;
    }
    return kFrames;
  }
  Result<platform::AudioBuffer> get_buffer() override {
    return platform::AudioBuffer{second_.data() + given_ * kPacketBytes, kFrames, false};
  }
  Status release_buffer(std::uint32_t) override {
    ++given_;
    return ok();
  }

 private:
  const std::vector<std::uint8_t>& second_;
  std::size_t given_ = 0;
};

// Takes the payloads and keeps only their size, so nothing is optimised away.
class CountingApp final : public desktop::App {
 public:
  desktop::MainThread& main_thread() override { std::abort(); }
  const desktop::Context& context() const override { std::abort(); }
  std::shared_ptr<desktop::Window> get_window(std::string_view) override { return nullptr; }
  Status emit(std::string_view, const std::string& payload) override {
    bytes += payload.size();
    return ok();
  }
  void send_to_channel(std::string_view, std::int64_t, const std::string&) override {}
  void exit(int) override {}
  desktop::HotKeyService& hotkeys() override { std::abort(); }
  desktop::TrayService& tray() override { std::abort(); }
  Status open_url(const std::string&) override { return ok(); }
  std::size_t bytes = 0;

 protected:
  std::shared_ptr<void> state_by_type(std::type_index) const override { return nullptr; }
  std::vector<desktop::Facility*> facilities() const override { return {}; }
};

}  // namespace

int main() {
  const auto second = make_second();
  const system_audio::MixFormat mix{2, 8, kRate, 32, false};
  CountingApp app;
  LoopClient client(second);
  system_audio::PacketConverter converter(system_audio::AudioSource::system,
                                          std::string("bench-capture-0001"));

  // Conversion: whole seconds of audio until at least 1 CPU second passed.
  (void)system_audio::drain_capture_packets(app, converter, client, mix);  // warm up
  int converted = 0;
  double start = cpu_seconds();
  double spent = 0;
  do {
    for (int i = 0; i < 50; ++i) {
      if (!system_audio::drain_capture_packets(app, converter, client, mix)) return 1;
    }
    converted += 50;
    spent = cpu_seconds() - start;
  } while (spent < 1.0);
  const double conversion_rate = converted / spent;

  // Baseline: the same bytes copied packet by packet.
  std::vector<std::uint8_t> target(kPacketBytes);
  std::uint64_t checksum = 0;
  int copied = 0;
  start = cpu_seconds();
  do {
    for (int i = 0; i < 500; ++i) {
      for (std::size_t p = 0; p < 100; ++p) {
        std::memcpy(target.data(), second.data() + p * kPacketBytes, kPacketBytes);
        asm volatile("" : : "r"(target.data()) : "memory");
        checksum += target[p];
      }
    }
    copied += 500;
    spent = cpu_seconds() - start;
  } while (spent < 1.0);
  const double copy_rate = copied / spent;

  std::printf("audio conversion, 48 kHz stereo float -> 16 kHz mono PCM16 with both event payloads\n");
  std::printf("  payload bytes per second of audio: %.0f\n",
              static_cast<double>(app.bytes) / (converted + 1));
  std::printf("  conversion:  %10.0f s of audio per CPU second\n", conversion_rate);
  std::printf("  memcpy:      %10.0f s of audio per CPU second (same bytes, baseline)\n", copy_rate);
  std::printf("  copy / conversion: %.1fx   (target: conversion >= 2000 s/s, within 10x of the copy)\n",
              copy_rate / conversion_rate);
  std::printf("  (checksum %llu)\n", static_cast<unsigned long long>(checksum));
  return 0;
}

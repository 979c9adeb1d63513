// One call from the page: the command, its arguments and a one-shot responder.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace brindlow::desktop {

// Sends exactly one reply. Copies share the same slot: the first reply wins,
// later ones are ignored. If every copy is destroyed without a reply, the call
// is rejected so the page never waits forever. Thread-safe.
class Responder {
 public:
  // deliver(ok, json_text) hands the reply to the transport.
  using Deliver = std::function<void(bool ok, std::string json_text)>;

  Responder() = default;
  explicit Responder(Deliver deliver);

  // Resolves with a JSON text (already encoded).
  void resolve(std::string json_text) const;
  // Rejects with a message; sent as a JSON string.
  void reject(std::string_view message) const;
  bool replied() const;

 private:
  struct Slot;
  std::shared_ptr<Slot> slot_;
};

// The page sent a raw byte body instead of a JSON object.
using ByteBody = std::vector<std::uint8_t>;
using Body = std::variant<nlohmann::json, ByteBody>;

struct Invocation {
  std::string command;
  Body body = nlohmann::json::object();
  std::string window_label;
  Responder responder;
};

}  // namespace brindlow::desktop

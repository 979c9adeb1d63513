// The one-shot reply of a call: the first reply wins; a call whose every copy
// is dropped unanswered is rejected, so the page never waits forever.
#include <atomic>

#include "desktop/invocation.h"

namespace brindlow::desktop {

struct Responder::Slot {
  Deliver deliver;
  std::atomic<bool> done{false};
  ~Slot() {
    if (!done.exchange(true) && deliver) {
      deliver(false, nlohmann::json("the command ended without a reply").dump());
    }
  }
};

Responder::Responder(Deliver deliver) : slot_(std::make_shared<Slot>()) {
  slot_->deliver = std::move(deliver);
}

void Responder::resolve(std::string json_text) const {
  if (!slot_ || slot_->done.exchange(true)) return;
  slot_->deliver(true, std::move(json_text));
}

void Responder::reject(std::string_view message) const {
  if (!slot_ || slot_->done.exchange(true)) return;
  slot_->deliver(false, nlohmann::json(std::string(message)).dump());
}

bool Responder::replied() const { return slot_ && slot_->done.load(); }

}  // namespace brindlow::desktop

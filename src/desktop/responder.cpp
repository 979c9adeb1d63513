// The one-shot reply of a call: the first reply wins; a call whose every copy
// is dropped unanswered is rejected, so the page never waits forever.
#include <atomic>

#include "common/json_text.h"
#include "desktop/invocation.h"

namespace brindlow::desktop {

struct Responder::Slot {
  Deliver deliver;
  std::atomic<bool> done{false};
  ~Slot() {
    if (!done.exchange(true) && deliver) {
      deliver(false, json_text(nlohmann::json("the command ended without a reply")));
    }
  }
};

Responder::Responder(Deliver deliver) : slot_(std::make_shared<Slot>()) {
  slot_->deliver = std::move(deliver);
}

void Responder::resolve(std::string text) const {
  if (!slot_ || slot_->done.exchange(true)) return;
  slot_->deliver(true, std::move(text));
}

void Responder::reject(std::string_view message) const {
  if (!slot_ || slot_->done.exchange(true)) return;
  slot_->deliver(false, json_text(nlohmann::json(std::string(message))));
}

bool Responder::replied() const { return slot_ && slot_->done.load(); }

}  // namespace brindlow::desktop

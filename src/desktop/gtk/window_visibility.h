// Whether a GTK window counts as shown, and what a show or focus waits for.
// The toolkit's own visibility is the window's, except in two phases:
//
// - awaiting content: a window created visible whose page has the bridge is
//   kept unmapped until its page first shows content (or a fallback timer
//   fires), so it never shows an empty page; it counts as shown meanwhile.
// - withdrawing: from hiding a managed window until the window manager has
//   withdrawn it (or a time-out has passed). A show or focus asked for
//   meanwhile waits for that, since a window mapped again before the window
//   manager finished withdrawing it can stay withdrawn, unseen, while GTK
//   counts it as shown. With a show waiting, the window counts as shown.
//
// It also keeps where a hidden window was, so showing it puts it back. The
// window makes the toolkit calls; this type decides, and owns the phase's
// timer (removed when the phase ends).
#pragma once

#include <optional>
#include <utility>

#include "common/owned.h"

namespace brindlow::desktop::gtk {

class WindowVisibility {
 public:
  enum class Phase { settled, awaiting_content, withdrawing };

  // What hiding a shown window recorded: where it was, and whether the
  // window manager had it minimised or maximised.
  struct Place {
    std::optional<std::pair<int, int>> position;
    bool minimized = false;
    bool maximized = false;
  };

  // What was asked for while the window was being withdrawn.
  struct Asked {
    bool show = false;
    bool focus = false;
  };

  Phase phase() const { return phase_; }

  // True while the window counts as shown though the toolkit has it hidden.
  bool shown_meanwhile() const {
    return phase_ == Phase::awaiting_content || (phase_ == Phase::withdrawing && asked_.show);
  }

  // A new window: shown once its page shows content or the fallback fires.
  void await_content(glib::Source fallback) {
    phase_ = Phase::awaiting_content;
    timer_ = std::move(fallback);
  }

  // Ends awaiting content: true when the window was awaiting it (and is to
  // be shown now); in any other phase nothing changes.
  bool reveal() {
    if (phase_ != Phase::awaiting_content) return false;
    settle();
    return true;
  }

  // The window is hidden; `shown_at` is where it was, when it was shown. A
  // window hidden before its page showed content stays hidden, and what was
  // asked for during a withdrawal is dropped.
  void hide(std::optional<Place> shown_at) {
    if (phase_ == Phase::awaiting_content) settle();
    if (shown_at) place_ = *shown_at;
    asked_ = {};
  }

  // The hidden window is being withdrawn by the window manager, until
  // withdrawn() (at the latest when `timeout` fires).
  void withdraw(glib::Source timeout) {
    phase_ = Phase::withdrawing;
    timer_ = std::move(timeout);
  }

  // A show (or, with focus, a focus, which shows too) asked for while
  // withdrawing: done once withdrawn.
  void ask_after_withdraw(bool focus) {
    asked_.show = true;
    if (focus) asked_.focus = true;
  }

  // The window manager has withdrawn the window (or stopped being waited
  // for): what was asked for meanwhile, to be done now.
  Asked withdrawn() {
    settle();
    return std::exchange(asked_, {});
  }

  // Where the hidden window was (moves while hidden included).
  const Place& hidden_place() const { return place_; }
  // A move while hidden: showing puts the window there.
  void move_hidden(int x, int y) { place_.position = std::pair{x, y}; }
  // Shown: a later show puts the window where it is then.
  void shown() { place_.position.reset(); }

 private:
  void settle() {
    phase_ = Phase::settled;
    timer_.reset();
  }

  Phase phase_ = Phase::settled;
  glib::Source timer_;
  Asked asked_;
  Place place_;
};

}  // namespace brindlow::desktop::gtk

/*
 * Answers the identity commands from the application context and carries out window commands on
 * the window that sent them. handle() returns false for a command it does not own and true once
 * the call has been dealt with. Window commands go through one lookup by the caller's label, so a
 * page acts on its own window and cannot name another. The script from page_scripts() closes the
 * loop: it turns mouse input into window commands that come back through handle().
 */
#include "desktop/core_facility.h"

#include "common/json_text.h"
#include "desktop/args.h"

namespace brindlow::desktop {

using nlohmann::json;

bool CoreFacility::handle(App& app, Invocation& call) {
  const std::string& c = call.command;
  if (c == "app.version") {
    call.responder.resolve(json_text(json(app.context().version)));
    return true;
  }
  if (c == "app.name") {
    call.responder.resolve(json_text(json(app.context().product_name)));
    return true;
  }
  if (c == "app.identifier") {
    call.responder.resolve(json_text(json(app.context().identifier)));
    return true;
  }
  // With a start position of 0, rfind can match only at index 0, so this is a prefix test that
  // does not scan the rest of the name.
  if (c.rfind("window.", 0) != 0) return false;
  auto window = app.get_window(call.window_label);
  auto done = [&](const Status& s) {
    if (s) {
      call.responder.resolve("null");
    } else {
      call.responder.reject(s.error());
    }
  };
  // This comes before the command names are compared, so even an unknown "window." command is
  // claimed and rejected when the window is gone.
  if (!window) {
    call.responder.reject("window not found");
    return true;
  }
  if (c == "window.minimize") {
    done(window->minimize());
  } else if (c == "window.toggle_maximize") {
    done(window->toggle_maximize());
  } else if (c == "window.close") {
    done(window->request_close());
  } else if (c == "window.start_dragging") {
    done(window->start_dragging());
  } else if (c == "window.is_maximized") {
    auto r = window->is_maximized();
    if (r) {
      call.responder.resolve(*r ? "true" : "false");
    } else {
      call.responder.reject(r.error());
    }
  } else if (c == "window.set_translucent") {
    auto translucent = Args(c, call.body).boolean("translucent");
    // Bad arguments end the call here, before the window is touched.
    if (reject_bad_args(call.responder, translucent)) return true;
    auto r = window->set_translucent(*translucent);
    if (r) {
      // The reply is the window's own answer, not an echo of the argument, so asking for true can
      // yield "false".
      call.responder.resolve(*r ? "true" : "false");
    } else {
      call.responder.reject(r.error());
    }
  } else if (c == "window.set_theme") {
    auto theme = Args(c, call.body).optional_string("theme");
    if (reject_bad_args(call.responder, theme)) return true;
    done(window->set_theme(*theme));
  } else {
    return false;
  }
  return true;
}

// A press at screen position (100, 200) only arms the script. A mousemove still at (100, 200) does
// nothing, and one at (101, 200) disarms it and sends a single "window.start_dragging".
std::vector<std::string> CoreFacility::page_scripts() const {
  // Listens on the window in the bubbling phase, after the page's own
  // handlers: a press the page already handled (default prevented) is left
  // alone.
  return {R"JS((function () {
  "use strict";
  var host = window.__BRINDLOW_HOST__;
  if (!host) return;
  var attribute = "data-brindlow-drag-region";
  var armed = null;
  function marked(node) {
    return !!node && node.nodeType === 1 && node.hasAttribute(attribute) &&
      node.getAttribute(attribute) !== "false";
  }
  function call(command) {
    host.invoke(command).catch(function () {});
  }
  window.addEventListener("mousedown", function (e) {
    armed = null;
    if (e.button !== 0 || e.defaultPrevented || !marked(e.target)) return;
    e.preventDefault();
    if (e.detail === 2) {
      call("window.toggle_maximize");
      return;
    }
    armed = { x: e.screenX, y: e.screenY };
  });
  window.addEventListener("mousemove", function (e) {
    if (!armed) return;
    if (!(e.buttons & 1)) {
      armed = null;
      return;
    }
    if (e.screenX === armed.x && e.screenY === armed.y) return;
    armed = null;
    call("window.start_dragging");
  });
  window.addEventListener("mouseup", function () {
    armed = null;
  });
})();)JS"};
}

}  // namespace brindlow::desktop

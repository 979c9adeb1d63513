// The command bridge's shared logic: the page script with its per-start key,
// the checks every call passes before dispatch, and the reply and event texts.
#pragma once

#include <nlohmann/json.hpp>

#include <expected>
#include <string>
#include <string_view>

#include "desktop/context.h"

namespace brindlow::desktop {

// How deep a bridge message may nest, the message object itself counting as
// the first level. Deeper parts are dropped while the message is read (the
// tree is never built) and the call is refused with an argument error: a
// deeper tree would exhaust the stack of the code that copies it.
inline constexpr int kMaxMessageDepth = 256;

// A fresh random key (hex) for one process start.
std::string make_bridge_key();

// The script world the message handler lives in. Page scripts run in the
// page's own world and cannot reach objects of this one; only the DOM (and
// its events) is shared between the two.
inline constexpr const char* kBridgeWorld = "brindlow-bridge";

// The names of the DOM events on `window` that carry calls from the page's
// world to the bridge world ("<id>\n<JSON of {cmd, args}>") and replies back
// ("<id>\n<reply text>"). Neither ever carries the key.
inline constexpr const char* kCallEvent = "brindlow-bridge-call";
inline constexpr const char* kReplyEvent = "brindlow-bridge-reply";
// What the bridge script posts, once, when the page first shows content (its
// #root element has some, or, for a page without one, it has loaded): the
// window, kept off screen until then, can show its first real frame.
inline constexpr const char* kFirstContentMessage = "brindlow:first-content";

// The script injected at document start into the bridge world of the top
// frame of local pages: it holds the key, takes the page's calls from the
// call events, posts them to the handler with the key and sends the replies
// back as reply events.
std::string bridge_world_script(std::string_view key);

// The script injected at document start into the page's world of the top
// frame of local pages: the `window.__BRINDLOW_HOST__` object. It knows no
// key; invoke hands the call to the bridge world through a call event.
std::string bridge_page_script(std::string_view platform);

// Compares two keys in time independent of where they differ.
bool keys_equal(std::string_view a, std::string_view b);

// Why a call was refused before dispatch.
enum class CallRefusal {
  malformed,       // not an object with a string "cmd" and a string "key"
  unknown_caller,  // the key is not this start's
  not_allowed,     // not a page of the local origin in the capability's window,
                   // or a command the capability does not grant
  too_deep,        // nested deeper than kMaxMessageDepth
};

// A refused call: why, and its command (empty when the message is malformed).
struct RefusedCall {
  CallRefusal reason;
  std::string command;
};

// A call that passed every check: its command and its arguments (null when
// the message carries none).
struct CheckedCall {
  std::string command;
  nlohmann::json args;
};

// Reads one message a page posted to the bridge (`text`, from the page at
// `page_uri` in the window `window_label`) and runs the checks every call
// passes before dispatch, in this order: the message's form, the key, the
// origin, window and command against the capability, the nesting depth. The
// first that fails refuses the call.
std::expected<CheckedCall, RefusedCall> check_call(std::string_view text,
                                                   std::string_view window_label,
                                                   std::string_view page_uri, std::string_view key,
                                                   const Capability& capability);

// What the page reads for a refused call (the reply's error value).
std::string refusal_text(const RefusedCall& refused);

// True when the address belongs to the local origin (scheme and host exact).
bool is_local_origin(std::string_view uri);

// The origin of an address ("scheme://host[:port]") for logs, which must not
// carry the rest (paths and queries may hold tokens); "(unknown)" when the
// address has none.
std::string origin_of(std::string_view uri);

// A JavaScript string literal (with quotes) holding the text; escapes quotes,
// backslashes, control characters and U+2028/U+2029, so any text, including
// "</script>", is safe inside an evaluated script.
std::string js_string_literal(std::string_view text);

// The reply texts the page script understands.
std::string reply_ok(std::string_view value_json);
std::string reply_error(std::string_view error_json);

// The script that delivers an event / a channel message to the page.
std::string event_script(std::string_view event, std::string_view payload_json);
std::string channel_script(std::int64_t channel, std::string_view message_json);

}  // namespace brindlow::desktop

/*
 * Builds the two injected scripts that carry a page's calls to the host, checks each message that
 * arrives, and produces the texts sent back. A call starts in the page script's invoke, crosses to
 * the bridge world as a DOM event, gets the key put in front there and is posted to the handler;
 * check_call then turns the text into a command with arguments or a refusal. The reply text
 * returns the same way and settles the promise stored under the call's id. Events and channel
 * messages skip that path: they are scripts evaluated against the page's host object. The
 * functions keep no state between calls, so the same key has to be given to bridge_world_script
 * and check_call.
 */
#include "desktop/bridge.h"

#include <sys/random.h>

#include <array>
#include <cstdint>
#include <stdexcept>

namespace brindlow::desktop {

// Returns 64 lowercase hex characters made from 32 random bytes. A failed read throws, so a partly
// filled buffer never becomes a key.
std::string make_bridge_key() {
  std::array<unsigned char, 32> bytes{};
  std::size_t got = 0;
  // getrandom may deliver fewer bytes than asked for, so the loop continues at offset got until
  // the array is full.
  while (got < bytes.size()) {
    ssize_t n = getrandom(bytes.data() + got, bytes.size() - got, 0);
    if (n < 0) throw std::runtime_error("unable to read random bytes for the bridge key");
    got += static_cast<std::size_t>(n);
  }
  static constexpr char hex[] = "0123456789abcdef";
  std::string key;
  key.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    // High half first, so the byte 0xaf becomes "af".
    key.push_back(hex[b >> 4]);
    key.push_back(hex[b & 15]);
  }
  return key;
}

// Collects the differences of all positions instead of stopping at the first one. Only a length
// mismatch returns early, which also keeps b[i] within bounds.
bool keys_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // XOR gives 0 for equal bytes and OR keeps any bit once set: 'a' (0x61) against 'c' (0x63)
    // leaves 0x02, and no later match clears it.
    diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  }
  return diff == 0;
}

std::expected<CheckedCall, RefusedCall> check_call(std::string_view text,
                                                   std::string_view window_label,
                                                   std::string_view page_uri, std::string_view key,
                                                   const Capability& capability) {
  // Set by the parse callback but examined only after the key, origin and command checks, so a
  // caller who fails those gets that refusal rather than the depth error.
  bool too_deep = false;
  auto limit_depth = [&too_deep](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
    using Event = nlohmann::json::parse_event_t;
    // The outermost object starts at depth 0, so the 256th nested level starts at depth 255 and is
    // accepted; an object or array starting at depth 256 sets the flag.
    if ((event == Event::object_start || event == Event::array_start) &&
        depth >= kMaxMessageDepth) {
      too_deep = true;
    }
    // Returning false discards the element but lets parsing go on, so "cmd" and "key" at the top
    // level can still be read from a message that is too deep.
    return depth < kMaxMessageDepth;
  };
  // With exceptions off, invalid JSON yields a discarded value; is_object() is false for it, so it
  // ends as malformed below.
  nlohmann::json message = nlohmann::json::parse(text, limit_depth, /*allow_exceptions=*/false);
  // contains() comes before each operator[] because the non-const operator[] would insert a null
  // member for an absent key.
  if (!message.is_object() || !message.contains("cmd") || !message["cmd"].is_string() ||
      !message.contains("key") || !message["key"].is_string()) {
    return std::unexpected(RefusedCall{CallRefusal::malformed, {}});
  }
  std::string command = message["cmd"].get<std::string>();
  // When a name occurs twice in an object the parser keeps the last value, so a "key" in the
  // page's own JSON replaces the one the bridge script put in front and the comparison fails.
  if (!keys_equal(message["key"].get_ref<const std::string&>(), key)) {
    return std::unexpected(RefusedCall{CallRefusal::unknown_caller, std::move(command)});
  }
  if (!is_local_origin(page_uri) || window_label != capability.window ||
      !capability.commands.contains(command)) {
    return std::unexpected(RefusedCall{CallRefusal::not_allowed, std::move(command)});
  }
  if (too_deep) return std::unexpected(RefusedCall{CallRefusal::too_deep, std::move(command)});
  CheckedCall call{std::move(command), nullptr};
  // Moved rather than copied, since the tree may be large; message is not used afterwards. Without
  // "args" the call keeps its null.
  if (message.contains("args")) call.args = std::move(message["args"]);
  return call;
}

// Returns plain text, not JSON. It has to be encoded as a JSON string before it can be passed to
// reply_error, which inserts its argument as is.
std::string refusal_text(const RefusedCall& refused) {
  switch (refused.reason) {
    case CallRefusal::malformed:
      return "malformed bridge message";
    case CallRefusal::unknown_caller:
      return "command " + refused.command + " refused: unknown caller";
    case CallRefusal::not_allowed:
      return "command " + refused.command + " not allowed";
    case CallRefusal::too_deep:
      return "invalid args for command `" + refused.command + "`: nested deeper than " +
             std::to_string(kMaxMessageDepth) + " levels";
  }
  // Reached only if reason holds a value outside the enumeration; the switch has no default.
  return "malformed bridge message";
}

// Compares exactly, including letter case. A URI shorter than the prefix is handled too, because
// substr clamps the length.
bool is_local_origin(std::string_view uri) {
  constexpr std::string_view prefix = "brindlow://localhost";
  if (uri.substr(0, prefix.size()) != prefix) return false;
  if (uri.size() == prefix.size()) return true;
  // The host name has to end here: "localhost/x" and "localhost?x" pass, while "localhosting" and
  // "localhost:80" do not.
  char next = uri[prefix.size()];
  return next == '/' || next == '?' || next == '#';
}

std::string origin_of(std::string_view uri) {
  auto scheme_end = uri.find("://");
  if (scheme_end == std::string_view::npos || scheme_end == 0) return "(unknown)";
  for (std::size_t i = 0; i < scheme_end; ++i) {
    char c = uri[i];
    bool fits = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
    if (!fits) return "(unknown)";
  }
  std::size_t start = scheme_end + 3;
  std::size_t end = uri.find_first_of("/?#", start);
  std::string_view authority = uri.substr(start, end == std::string_view::npos ? uri.size() - start : end - start);
  // Credentials before "@" are left out.
  if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  if (authority.empty()) return "(unknown)";
  return std::string(uri.substr(0, scheme_end + 3)) + std::string(authority);
}

std::string js_string_literal(std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Unsigned, so that bytes from 0x80 up compare and shift as positive values.
    auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '<': out += "\\u003c"; break;  // keeps "</script>" and "<!--" inert
      default:
        if (c < 0x20 || c == 0x7f) {
          out += "\\u00";
          out.push_back(hex[c >> 4]);
          out.push_back(hex[c & 15]);
        } else if (c == 0xe2 && i + 2 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xa8 ||
                    static_cast<unsigned char>(text[i + 2]) == 0xa9)) {
          // U+2028 and U+2029 are the UTF-8 bytes e2 80 a8 and e2 80 a9. Older JavaScript engines
          // treat them as line ends, which would break the literal. The loop's own increment skips
          // the first byte, i += 2 the other two.
          out += static_cast<unsigned char>(text[i + 2]) == 0xa8 ? "\\u2028" : "\\u2029";
          i += 2;
        } else {
          // Other bytes pass unchanged, so multi-byte UTF-8 characters stay whole.
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out.push_back('"');
  return out;
}

// value_json must already be valid JSON, as it is inserted unescaped: "1" gives
// {"ok":true,"value":1}. The page script rejects the call if the whole does not parse.
std::string reply_ok(std::string_view value_json) {
  std::string out = "{\"ok\":true,\"value\":";
  out += value_json;
  out += '}';
  return out;
}

std::string reply_error(std::string_view error_json) {
  std::string out = "{\"ok\":false,\"error\":";
  out += error_json;
  out += '}';
  return out;
}

// The payload travels as a string literal that emit parses as JSON, so it is not evaluated as
// script. The && guard makes the script do nothing where the host object does not exist.
std::string event_script(std::string_view event, std::string_view payload_json) {
  std::string out = "window.__BRINDLOW_HOST__&&window.__BRINDLOW_HOST__.__emit(";
  out += js_string_literal(event);
  out += ',';
  out += js_string_literal(payload_json);
  out += ')';
  return out;
}

// The id is written as a bare number because the page's Map is keyed by numbers and would not find
// the string "3" under 3. A message for a closed channel is dropped by deliver.
std::string channel_script(std::int64_t channel, std::string_view message_json) {
  std::string out = "window.__BRINDLOW_HOST__&&window.__BRINDLOW_HOST__.__channel(";
  out += std::to_string(channel);
  out += ',';
  out += js_string_literal(message_json);
  out += ')';
  return out;
}

std::string bridge_world_script(std::string_view key) {
  // Runs in the bridge world, where page scripts cannot reach: its built-ins
  // are its own, so nothing the page replaces (JSON, prototypes, Promise)
  // runs here. The key goes into the message text by concatenation in front
  // of the page's own JSON object, which the host then parses as one object;
  // a page that puts a "key" of its own into that object only gets its call
  // refused. Only top frames get this script, and subframes have no handler
  // of their own in this world.
  std::string script = R"JS((function () {
  "use strict";
  if (window.top !== window) return;
  var handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.brindlow;
  if (!handler) return;
  var KEY = )JS";
  script += js_string_literal(key);
  // HEAD ends in a comma and replaces the body's opening brace: {"cmd":"x"} is posted as
  // {"key":"K","cmd":"x"}.
  script += R"JS(;
  var HEAD = '{"key":' + JSON.stringify(KEY) + ",";
  var CALL = )JS";
  script += js_string_literal(kCallEvent);
  script += R"JS(, REPLY = )JS";
  script += js_string_literal(kReplyEvent);
  // preventDefault has to run while the event is being dispatched, since invoke reads the outcome
  // as soon as dispatch returns. The answer itself follows later, when the handler's promise
  // settles.
  script += R"JS(;
  function answer(id, text) {
    window.dispatchEvent(new CustomEvent(REPLY, { detail: id + "\n" + text }));
  }
  window.addEventListener(CALL, function (event) {
    var detail = event.detail;
    if (typeof detail !== "string") return;
    var at = detail.indexOf("\n");
    var id = detail.slice(0, at);
    var body = detail.slice(at + 1);
    if (at < 1 || !/^[0-9]+$/.test(id) || body.charAt(0) !== "{") return;
    // Tells the page's side that the call was taken.
    event.preventDefault();
    handler.postMessage(HEAD + body.slice(1)).then(function (reply) {
      answer(id, typeof reply === "string" ? reply : JSON.stringify({ ok: false, error: "no reply" }));
    }, function (error) {
      answer(id, JSON.stringify({ ok: false, error: String(error && error.message || error) }));
    });
  });
  var FIRST = )JS";
  script += js_string_literal(kFirstContentMessage);
  // The observer and DOMContentLoaded can both trigger contentShown; told keeps the message to a
  // single post. FIRST is not JSON and carries no key, so check_call would refuse it as malformed.
  script += R"JS(, told = false;
  function contentShown() {
    if (told) return;
    var root = document.getElementById("root");
    if (root ? !root.hasChildNodes() : document.readyState === "loading") return;
    told = true;
    watcher.disconnect();
    handler.postMessage(FIRST).catch(function () {});
  }
  var watcher = new MutationObserver(contentShown);
  watcher.observe(document, { childList: true, subtree: true });
  document.addEventListener("DOMContentLoaded", contentShown);
})();)JS";
  return script;
}

std::string bridge_page_script(std::string_view platform) {
  // The page's side knows no key. The built-ins it uses are taken before any
  // page script runs, so a page that replaces them later still gets working
  // calls; whatever it replaces, it can only ever see its own calls.
  std::string script = R"JS((function () {
  "use strict";
  if (window.top !== window || window.__BRINDLOW_HOST__) return;
  var apply = Reflect.apply;
  var stringify = JSON.stringify, parse = JSON.parse;
  var PromiseType = Promise, CustomEventType = CustomEvent, MapType = Map;
  var dispatch = EventTarget.prototype.dispatchEvent;
  var addListener = EventTarget.prototype.addEventListener;
  var detailOf = Object.getOwnPropertyDescriptor(CustomEvent.prototype, "detail").get;
  var indexOf = String.prototype.indexOf, slice = String.prototype.slice;
  var mapGet = Map.prototype.get, mapSet = Map.prototype.set, mapDelete = Map.prototype.delete;
  var mapValues = Map.prototype.values, arrayFrom = Array.from;
  var CALL = )JS";
  script += js_string_literal(kCallEvent);
  script += R"JS(, REPLY = )JS";
  script += js_string_literal(kReplyEvent);
  // invoke stores its entry in pending before dispatching, so a reply finds it; the entry is
  // removed on the first reply, and a second one with that id is ignored. Listeners and channels
  // share nextId, calls count separately. emit copies the listeners into an array first, so one
  // that unlistens during delivery does not disturb the loop, and an exception in one does not
  // stop the rest.
  script += R"JS(;
  var pending = new MapType();
  var listeners = new MapType();
  var channels = new MapType();
  var nextId = 1;
  var nextCall = 1;
  function refused(reason) {
    return new PromiseType(function (resolve, reject) { reject(reason); });
  }
  apply(addListener, window, [REPLY, function (event) {
    var text = apply(detailOf, event, []);
    if (typeof text !== "string") return;
    var at = apply(indexOf, text, ["\n"]);
    var id = +apply(slice, text, [0, at]);
    var call = apply(mapGet, pending, [id]);
    if (!call) return;
    apply(mapDelete, pending, [id]);
    var reply;
    try {
      reply = parse(apply(slice, text, [at + 1]));
    } catch (e) {
      call.reject("malformed bridge reply");
      return;
    }
    if (reply && reply.ok === true) call.resolve(reply.value);
    else call.reject(reply ? reply.error : "malformed bridge reply");
  }]);
  function invoke(cmd, args) {
    if (typeof cmd !== "string") return refused("command name must be a string");
    var text;
    try {
      text = stringify({ cmd: cmd, args: args === undefined ? {} : args });
    } catch (e) {
      return refused(String(e && e.message || e));
    }
    if (typeof text !== "string") return refused("arguments are not JSON");
    var id = nextCall++;
    return new PromiseType(function (resolve, reject) {
      apply(mapSet, pending, [id, { resolve: resolve, reject: reject }]);
      var event = new CustomEventType(CALL, { detail: id + "\n" + text, cancelable: true });
      // Not cancelled: nothing in the bridge world took the call.
      if (apply(dispatch, window, [event])) {
        apply(mapDelete, pending, [id]);
        reject("the host bridge is not available");
      }
    });
  }
  function listen(event, fn) {
    var id = nextId++;
    var m = apply(mapGet, listeners, [event]);
    if (!m) { m = new MapType(); apply(mapSet, listeners, [event, m]); }
    apply(mapSet, m, [id, fn]);
    return id;
  }
  function unlisten(event, id) {
    var m = apply(mapGet, listeners, [event]);
    if (m) { apply(mapDelete, m, [id]); if (m.size === 0) apply(mapDelete, listeners, [event]); }
  }
  function channel(fn) {
    var id = nextId++;
    apply(mapSet, channels, [id, fn]);
    return Object.freeze({ id: id, close: function () { apply(mapDelete, channels, [id]); } });
  }
  function emit(event, payloadText) {
    var m = apply(mapGet, listeners, [event]);
    if (!m) return;
    var payload = parse(payloadText);
    var fns = arrayFrom(apply(mapValues, m, []));
    for (var i = 0; i < fns.length; i++) {
      try { fns[i]({ event: event, payload: payload }); } catch (e) { console.error(e); }
    }
  }
  function deliver(id, messageText) {
    var fn = apply(mapGet, channels, [id]);
    if (fn) { try { fn(parse(messageText)); } catch (e) { console.error(e); } }
  }
  Object.defineProperty(window, "__BRINDLOW_HOST__", {
    value: Object.freeze({
      invoke: invoke, listen: listen, unlisten: unlisten, channel: channel,
      platform: )JS";
  script += js_string_literal(platform);
  script += R"JS(,
      __emit: emit, __channel: deliver
    }),
    writable: false, configurable: false, enumerable: false
  });
})();)JS";
  return script;
}

}  // namespace brindlow::desktop

#include "desktop/bridge.h"

#include <sys/random.h>

#include <array>
#include <cstdint>
#include <stdexcept>

namespace brindlow::desktop {

std::string make_bridge_key() {
  std::array<unsigned char, 32> bytes{};
  std::size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = getrandom(bytes.data() + got, bytes.size() - got, 0);
    if (n < 0) throw std::runtime_error("unable to read random bytes for the bridge key");
    got += static_cast<std::size_t>(n);
  }
  static constexpr char hex[] = "0123456789abcdef";
  std::string key;
  key.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    key.push_back(hex[b >> 4]);
    key.push_back(hex[b & 15]);
  }
  return key;
}

bool keys_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  }
  return diff == 0;
}

bool is_local_origin(std::string_view uri) {
  constexpr std::string_view prefix = "brindlow://localhost";
  if (uri.substr(0, prefix.size()) != prefix) return false;
  if (uri.size() == prefix.size()) return true;
  char next = uri[prefix.size()];
  return next == '/' || next == '?' || next == '#';
}

std::string js_string_literal(std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  for (std::size_t i = 0; i < text.size(); ++i) {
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
          out += static_cast<unsigned char>(text[i + 2]) == 0xa8 ? "\\u2028" : "\\u2029";
          i += 2;
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out.push_back('"');
  return out;
}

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

std::string event_script(std::string_view event, std::string_view payload_json) {
  std::string out = "window.__BRINDLOW_HOST__&&window.__BRINDLOW_HOST__.__emit(";
  out += js_string_literal(event);
  out += ',';
  out += js_string_literal(payload_json);
  out += ')';
  return out;
}

std::string channel_script(std::int64_t channel, std::string_view message_json) {
  std::string out = "window.__BRINDLOW_HOST__&&window.__BRINDLOW_HOST__.__channel(";
  out += std::to_string(channel);
  out += ',';
  out += js_string_literal(message_json);
  out += ')';
  return out;
}

std::string bridge_page_script(std::string_view key, std::string_view platform) {
  // The key lives only in this closure; the global object exposes functions
  // that use it, never the key itself.
  std::string script = R"JS((function () {
  "use strict";
  if (window.top !== window || window.__BRINDLOW_HOST__) return;
  var handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.brindlow;
  if (!handler) return;
  var post = handler.postMessage.bind(handler);
  var KEY = )JS";
  script += js_string_literal(key);
  script += R"JS(;
  var listeners = new Map();
  var channels = new Map();
  var nextId = 1;
  function invoke(cmd, args) {
    if (typeof cmd !== "string") return Promise.reject("command name must be a string");
    var text;
    try {
      text = JSON.stringify({ key: KEY, cmd: cmd, args: args === undefined ? {} : args });
    } catch (e) {
      return Promise.reject(String(e && e.message || e));
    }
    return post(text).then(function (reply) {
      var r = JSON.parse(reply);
      if (r.ok) return r.value;
      throw r.error;
    });
  }
  function listen(event, fn) {
    var id = nextId++;
    var m = listeners.get(event);
    if (!m) { m = new Map(); listeners.set(event, m); }
    m.set(id, fn);
    return id;
  }
  function unlisten(event, id) {
    var m = listeners.get(event);
    if (m) { m.delete(id); if (m.size === 0) listeners.delete(event); }
  }
  function channel(fn) {
    var id = nextId++;
    channels.set(id, fn);
    return Object.freeze({ id: id, close: function () { channels.delete(id); } });
  }
  function emit(event, payloadText) {
    var m = listeners.get(event);
    if (!m) return;
    var payload = JSON.parse(payloadText);
    Array.from(m.values()).forEach(function (fn) {
      try { fn({ event: event, payload: payload }); } catch (e) { console.error(e); }
    });
  }
  function deliver(id, messageText) {
    var fn = channels.get(id);
    if (fn) { try { fn(JSON.parse(messageText)); } catch (e) { console.error(e); } }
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

// Build tool: turns manifest/brindlow.manifest.json and the build settings
// (a JSON object written by CMake) into C++ source, so the program carries its
// manifest as constant data and reads no configuration file at run time.
//
//   generate_manifest --manifest M.json --settings S.json --expect-version V --output OUT.cpp
//
// Placeholders "${name}" in the manifest take the setting's value; "${name:ws}"
// takes an http(s) origin's WebSocket form (http -> ws, https -> wss). A policy
// source whose placeholder is empty is left out. Every check fails the build
// with a message naming what is wrong.
#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using json = nlohmann::ordered_json;

struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Error("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// ------------------------------------------------------------ settings

const std::vector<std::string> kOriginSettings = {
    "api_origin",       "static_origin", "app_origin",     "www_origin",
    "turnstile_origin", "elevenlabs_origin", "storage_origin", "video_origin",
    "standin_origin",   "dev_server_origin"};
const std::vector<std::string> kRequiredOrigins = {"api_origin", "static_origin", "app_origin",
                                                   "www_origin", "standin_origin",
                                                   "dev_server_origin"};

struct Settings {
  std::map<std::string, std::string> text;
  bool development = true;
  bool debug_build = false;
  std::string dev_public_key;
};

bool is_loopback_origin(const std::string& origin) {
  static const std::regex re(R"(^[a-z]+://(127\.\d+\.\d+\.\d+|localhost|\[::1\])(:\d+)?$)");
  return std::regex_match(origin, re);
}

void check_origin(const std::string& name, const std::string& value) {
  static const std::regex re(R"(^(https?|wss?)://[A-Za-z0-9.\-\[\]:]+(:\d{1,5})?$)");
  if (!std::regex_match(value, re)) {
    throw Error("setting " + name + " must be an origin (scheme://host[:port], no path): \"" +
                value + "\"");
  }
}

std::string base64_decode(const std::string& text, const std::string& what) {
  std::string out(text.size(), '\0');
  std::size_t len = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), nullptr, &len, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    throw Error(what + " is not Base64");
  }
  out.resize(len);
  return out;
}

// The updater key is Base64 of the two-line minisign public key text: a
// comment line, then the key line (Base64 of "Ed", an 8-byte key id and the
// 32-byte Ed25519 key).
void check_public_key(const std::string& value) {
  std::string text = base64_decode(value, "updater_public_key");
  std::istringstream lines(text);
  std::string comment, key;
  std::getline(lines, comment);
  std::getline(lines, key);
  if (comment.rfind("untrusted comment:", 0) != 0) {
    throw Error("updater_public_key: the first line must be a minisign comment line");
  }
  std::string raw = base64_decode(key, "updater_public_key's key line");
  if (raw.size() != 42 || raw[0] != 'E' || raw[1] != 'd') {
    throw Error("updater_public_key: the key line is not a minisign Ed25519 public key");
  }
}

Settings read_settings(const json& j) {
  Settings s;
  for (auto& [key, value] : j.items()) {
    if (key == "development") {
      s.development = value.get<bool>();
    } else if (key == "debug_build") {
      s.debug_build = value.get<bool>();
    } else if (key == "dev_updater_public_key") {
      s.dev_public_key = value.get<std::string>();
    } else {
      s.text[key] = value.get<std::string>();
    }
  }
  for (const auto& name : kOriginSettings) {
    auto it = s.text.find(name);
    if (it == s.text.end()) throw Error("setting " + name + " is missing");
    if (!it->second.empty()) check_origin(name, it->second);
  }
  for (const auto& name : kRequiredOrigins) {
    if (s.text[name].empty()) throw Error("setting " + name + " must not be empty");
  }
  for (const auto& name : {"azure_speech_host", "updater_endpoint", "updater_public_key"}) {
    if (!s.text.contains(name)) throw Error(std::string("setting ") + name + " is missing");
  }
  const std::string& azure = s.text["azure_speech_host"];
  if (!azure.empty() && !std::regex_match(azure, std::regex(R"(^(\*\.)?[A-Za-z0-9.\-]+$)"))) {
    throw Error("setting azure_speech_host must be a host name or \"*.\" and a domain: \"" +
                azure + "\"");
  }
  const std::string& endpoint = s.text["updater_endpoint"];
  if (!std::regex_match(endpoint, std::regex(R"(^https?://[^\s/]+/\S*$)"))) {
    throw Error("setting updater_endpoint must be an http(s) address: \"" + endpoint + "\"");
  }
  check_public_key(s.text["updater_public_key"]);

  if (!s.development) {
    // A release build talks to the real service only, over TLS, and trusts
    // only the release signing key.
    for (const auto& name : kOriginSettings) {
      if (name == "standin_origin" || name == "dev_server_origin") continue;
      const std::string& v = s.text[name];
      if (v.empty()) {
        if (name == "storage_origin") continue;
        throw Error("release build: setting " + name + " must be set");
      }
      if (is_loopback_origin(v)) throw Error("release build: " + name + " points at this machine");
      if (v.rfind("https://", 0) != 0 && v.rfind("wss://", 0) != 0) {
        throw Error("release build: " + name + " must use https or wss: \"" + v + "\"");
      }
    }
    if (endpoint.rfind("https://", 0) != 0) {
      throw Error("release build: updater_endpoint must use https");
    }
    if (s.text["updater_public_key"] == s.dev_public_key) {
      throw Error("release build: updater_public_key is the development key");
    }
  }
  return s;
}

// Replaces the placeholders of one text. Returns false when a placeholder is
// empty (the caller then drops the text where that is allowed).
bool substitute(const std::string& in, const Settings& s, std::string& out) {
  out.clear();
  bool all_set = true;
  std::size_t i = 0;
  while (i < in.size()) {
    std::size_t start = in.find("${", i);
    if (start == std::string::npos) {
      out += in.substr(i);
      break;
    }
    out += in.substr(i, start - i);
    std::size_t end = in.find('}', start);
    if (end == std::string::npos) throw Error("unterminated placeholder in \"" + in + "\"");
    std::string name = in.substr(start + 2, end - start - 2);
    bool ws = false;
    if (name.size() > 3 && name.ends_with(":ws")) {
      ws = true;
      name.resize(name.size() - 3);
    }
    std::string value;
    if (name == "debug_build") {
      value = s.debug_build ? "true" : "false";
    } else if (name == "development") {
      value = s.development ? "true" : "false";
    } else {
      auto it = s.text.find(name);
      if (it == s.text.end()) throw Error("unknown setting ${" + name + "} in \"" + in + "\"");
      value = it->second;
    }
    if (ws && !value.empty()) {
      if (value.rfind("https://", 0) == 0) {
        value = "wss://" + value.substr(8);
      } else if (value.rfind("http://", 0) == 0) {
        value = "ws://" + value.substr(7);
      } else {
        throw Error("${" + name + ":ws} needs an http(s) origin, not \"" + value + "\"");
      }
    }
    if (value.empty()) all_set = false;
    out += value;
    i = end + 1;
  }
  return all_set;
}

std::string expand(const std::string& in, const Settings& s, const std::string& what) {
  std::string out;
  if (!substitute(in, s, out)) throw Error(what + ": a setting in \"" + in + "\" is empty");
  return out;
}

// ------------------------------------------------------------ policy

using Directives = std::vector<std::pair<std::string, std::vector<std::string>>>;

void add_directives(Directives& into, const json& list, const Settings& s, bool may_add) {
  static const std::regex name_re("^[a-z]+(-[a-z]+)*$");
  for (const auto& d : list) {
    if (!d.is_array() || d.empty()) throw Error("a policy directive must be [name, sources...]");
    std::string name = d[0].get<std::string>();
    if (!std::regex_match(name, name_re)) throw Error("bad policy directive name \"" + name + "\"");
    auto it = std::find_if(into.begin(), into.end(), [&](auto& e) { return e.first == name; });
    if (may_add) {
      if (it == into.end()) throw Error("development policy adds to unknown directive " + name);
    } else {
      if (it != into.end()) throw Error("policy directive " + name + " appears twice");
      into.emplace_back(name, std::vector<std::string>{});
      it = into.end() - 1;
    }
    for (std::size_t k = 1; k < d.size(); ++k) {
      std::string source;
      if (!substitute(d[k].get<std::string>(), s, source)) continue;  // unset: not admitted
      if (source.find_first_of(" ;,\t\r\n") != std::string::npos) {
        throw Error("policy source \"" + source + "\" contains a separator");
      }
      if (std::find(it->second.begin(), it->second.end(), source) == it->second.end()) {
        it->second.push_back(source);
      }
    }
  }
}

std::string policy_text(const Directives& directives) {
  std::string out;
  for (const auto& [name, sources] : directives) {
    if (!out.empty()) out += "; ";
    out += name;
    if (sources.empty()) throw Error("policy directive " + name + " admits nothing");
    for (const auto& src : sources) out += " " + src;
  }
  return out;
}

// ------------------------------------------------------------ output

std::string cpp_string(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '?': out += "\\?"; break;
      default:
        if (c < 0x20 || c >= 0x7f) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\%03o", c);
          out += buf;
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  return out + "\"";
}

std::string kebab(std::string s) {
  std::replace(s.begin(), s.end(), '_', '-');
  return s;
}

struct WindowField {
  const char* name;
  bool is_bool;
};
const std::vector<WindowField> kWindowFields = {
    {"label", false},         {"page", false},          {"title", false},
    {"width", false},         {"height", false},        {"decorations", true},
    {"transparent", true},    {"shadow", true},         {"content_protected", true},
    {"drag_drop", true},      {"fit_to_work_area", true}, {"resizable", true},
    {"maximizable", true},    {"minimizable", true},    {"closable", true},
    {"visible", true},        {"focus", true},          {"always_on_top", true},
    {"skip_taskbar", true},   {"devtools", true},       {"create_at_start", true}};

bool window_bool(const json& value, const Settings& s, const std::string& what) {
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_string()) {
    std::string v = expand(value.get<std::string>(), s, what);
    if (v == "true") return true;
    if (v == "false") return false;
  }
  throw Error(what + " must be a boolean");
}

// ------------------------------------------------------------ sections

struct Identity {
  std::string product;
  std::string version;
  std::string identifier;
};

Identity read_identity(const json& m, const std::string& expect_version) {
  const json& id = m.at("identity");
  Identity out{id.at("product_name").get<std::string>(), id.at("version").get<std::string>(),
               id.at("identifier").get<std::string>()};
  if (out.product.empty()) throw Error("identity.product_name is empty");
  if (!std::regex_match(out.version, std::regex(R"(^\d+\.\d+\.\d+(-[0-9A-Za-z.\-]+)?$)"))) {
    throw Error("identity.version \"" + out.version + "\" is not a semantic version");
  }
  if (!expect_version.empty() && out.version != expect_version) {
    throw Error("identity.version " + out.version + " differs from the project version " +
                expect_version);
  }
  if (!std::regex_match(out.identifier,
                        std::regex(R"(^[a-z][a-z0-9]*(\.[a-z][a-z0-9\-]*)+$)"))) {
    throw Error("identity.identifier \"" + out.identifier + "\" is not a reverse domain name");
  }
  return out;
}

// The application commands, sorted.
std::vector<std::string> read_application_commands(const json& m) {
  std::vector<std::string> commands;
  for (const auto& c : m.at("application_commands")) commands.push_back(c.get<std::string>());
  std::sort(commands.begin(), commands.end());
  if (std::adjacent_find(commands.begin(), commands.end()) != commands.end()) {
    throw Error("an application command is listed twice");
  }
  for (const auto& c : commands) {
    if (!std::regex_match(c, std::regex("^[a-z]+(_[a-z]+)*$"))) {
      throw Error("application command \"" + c + "\" is not snake_case");
    }
  }
  return commands;
}

// Framework commands by group, in the manifest's order, with full names
// ("group.command").
using CommandGroups = std::vector<std::pair<std::string, std::vector<std::string>>>;

CommandGroups read_framework_commands(const json& m) {
  CommandGroups groups;
  std::set<std::string> framework_names;
  for (auto& [group, names] : m.at("framework_commands").items()) {
    if (!std::regex_match(group, std::regex("^[a-z]+(_[a-z]+)*$"))) {
      throw Error("framework command group \"" + group + "\" is not snake_case");
    }
    std::vector<std::string> full;
    for (const auto& n : names) {
      std::string name = group + "." + n.get<std::string>();
      if (!std::regex_match(n.get<std::string>(), std::regex("^[a-z]+(_[a-z]+)*$"))) {
        throw Error("framework command \"" + name + "\" is not snake_case");
      }
      if (!framework_names.insert(name).second) throw Error(name + " is listed twice");
      full.push_back(name);
    }
    groups.emplace_back(group, std::move(full));
  }
  return groups;
}

struct Grant {
  std::string window;
  std::vector<std::string> commands;  // granted application commands, then framework commands
  std::set<std::string> groups;       // the framework command groups granted
};

// The capability: its permissions ("allow-<command>" and "deny-<command>" of
// every application command) resolve to application commands, a deny winning
// over an allow; its groups to framework commands.
Grant read_capability(const json& m, const std::vector<std::string>& app_commands,
                      const CommandGroups& groups) {
  std::map<std::string, std::pair<std::string, bool>> permission_by_name;
  for (const auto& c : app_commands) {
    permission_by_name["allow-" + kebab(c)] = {c, true};
    permission_by_name["deny-" + kebab(c)] = {c, false};
  }
  const json& cap = m.at("capability");
  const json& windows = cap.at("windows");
  if (windows.size() != 1) throw Error("the capability must name exactly one window");
  Grant grant;
  grant.window = windows[0].get<std::string>();
  if (cap.at("origins").get<std::string>() != "local") {
    throw Error("the capability may grant pages of the local origin only");
  }
  std::set<std::string> allowed, denied;
  for (const auto& p : cap.at("permissions")) {
    auto it = permission_by_name.find(p.get<std::string>());
    if (it == permission_by_name.end()) {
      throw Error("capability: unknown permission \"" + p.get<std::string>() + "\"");
    }
    (it->second.second ? allowed : denied).insert(it->second.first);
  }
  for (const auto& c : allowed) {
    if (!denied.contains(c)) grant.commands.push_back(c);
  }
  for (const auto& g : cap.at("framework_command_groups")) {
    std::string name = g.get<std::string>();
    auto it = std::find_if(groups.begin(), groups.end(), [&](auto& e) { return e.first == name; });
    if (it == groups.end()) throw Error("capability: unknown framework command group " + name);
    if (!grant.groups.insert(name).second) throw Error("capability: group " + name + " twice");
    grant.commands.insert(grant.commands.end(), it->second.begin(), it->second.end());
  }
  return grant;
}

// The windows, as the statements of make_context() that add them.
std::string window_code(const json& m, const Settings& s, const std::string& cap_window) {
  bool cap_window_found = false;
  std::ostringstream code;
  std::set<std::string> labels;
  for (const auto& w : m.at("windows")) {
    for (auto& [key, value] : w.items()) {
      (void)value;
      bool known = std::any_of(kWindowFields.begin(), kWindowFields.end(),
                               [&](const WindowField& f) { return key == f.name; });
      if (!known) throw Error("window option \"" + key + "\" is not one the framework applies");
    }
    std::string label = w.at("label").get<std::string>();
    if (!labels.insert(label).second) throw Error("window label " + label + " twice");
    if (label == cap_window) cap_window_found = true;
    code << "  {\n    desktop::WindowOptions w;\n";
    for (const auto& f : kWindowFields) {
      if (!w.contains(f.name)) continue;
      const json& v = w.at(f.name);
      std::string what = "window " + label + " option " + f.name;
      if (f.is_bool) {
        code << "    w." << f.name << " = " << (window_bool(v, s, what) ? "true" : "false")
             << ";\n";
      } else if (std::string(f.name) == "width" || std::string(f.name) == "height") {
        if (!v.is_number() || v.get<double>() <= 0) throw Error(what + " must be positive");
        code << "    w." << f.name << " = " << v.get<double>() << ";\n";
      } else {
        code << "    w." << f.name << " = " << cpp_string(expand(v.get<std::string>(), s, what))
             << ";\n";
      }
    }
    code << "    c.windows.push_back(std::move(w));\n  }\n";
  }
  if (!cap_window_found) throw Error("the capability's window " + cap_window + " is not defined");
  return code.str();
}

// The page policy's text: the directives, with the development additions in
// a development build.
std::string read_policy(const json& m, const Settings& s) {
  const json& csp = m.at("content_security_policy");
  Directives directives;
  add_directives(directives, csp.at("directives"), s, false);
  if (s.development) add_directives(directives, csp.at("development_additions"), s, true);
  for (const auto& required : {"default-src", "script-src", "object-src", "base-uri"}) {
    if (std::none_of(directives.begin(), directives.end(),
                     [&](auto& d) { return d.first == required; })) {
      throw Error(std::string("the policy lacks ") + required);
    }
  }
  return policy_text(directives);
}

// The facilities' settings: updater, opener, process, global shortcuts.
struct Facilities {
  std::string endpoint;
  std::string public_key;
  std::string install_mode;
  std::vector<std::string> schemes;
  bool process_active = false;
};

Facilities read_facilities(const json& m, const Settings& s) {
  Facilities f;
  const json& upd = m.at("updater");
  f.endpoint = expand(upd.at("endpoint").get<std::string>(), s, "updater.endpoint");
  f.public_key = expand(upd.at("public_key").get<std::string>(), s, "updater.public_key");
  f.install_mode = upd.at("windows_install_mode").get<std::string>();
  if (f.install_mode != "passive" && f.install_mode != "basicUi" && f.install_mode != "quiet") {
    throw Error("updater.windows_install_mode must be passive, basicUi or quiet");
  }
  for (const auto& sc : m.at("opener").at("schemes")) {
    std::string v = sc.get<std::string>();
    if (!std::regex_match(v, std::regex("^[a-z][a-z0-9+.\\-]*:$"))) {
      throw Error("opener scheme \"" + v + "\" must look like \"https:\"");
    }
    f.schemes.push_back(v);
  }
  f.process_active = m.at("process").at("active_at_start").get<bool>();
  if (!m.at("global_shortcuts").empty()) {
    throw Error("global_shortcuts: the facility takes no settings");
  }
  return f;
}

// ------------------------------------------------------------ emitted code

void emit_prologue(std::ostream& o) {
  o << "// Generated by manifest/generator from manifest/brindlow.manifest.json and the\n"
       "// build settings. Do not edit.\n"
       "#include <array>\n#include <string_view>\n\n#include \"manifest.h\"\n\n"
       "namespace brindlow::manifest {\nnamespace {\n\n"
       "using namespace std::literals;\n\n";
}

// A constexpr array of texts: `kName = {...}` with one text a line.
void emit_texts(std::ostream& o, const std::string& name, const std::vector<std::string>& texts) {
  o << "constexpr std::array<std::string_view, " << texts.size() << "> " << name << " = {\n";
  for (const auto& t : texts) o << "    " << cpp_string(t) << ",\n";
  o << "};\n";
}

void emit_commands(std::ostream& o, const std::vector<std::string>& app_commands) {
  emit_texts(o, "kApplicationCommands", app_commands);
  o << "\n";
  o << "constexpr std::array<Permission, " << app_commands.size() * 2 << "> kPermissions = {{\n";
  for (const auto& c : app_commands) {
    o << "    {" << cpp_string("allow-" + kebab(c)) << ", " << cpp_string(c) << ", true},\n";
    o << "    {" << cpp_string("deny-" + kebab(c)) << ", " << cpp_string(c) << ", false},\n";
  }
  o << "}};\n\n";
}

// The granted framework command groups (kGroup<n> each, then kGroups).
void emit_groups(std::ostream& o, const CommandGroups& groups,
                 const std::set<std::string>& granted) {
  int gi = 0;
  for (const auto& [group, names] : groups) {
    if (!granted.contains(group)) continue;
    emit_texts(o, "kGroup" + std::to_string(gi++), names);
  }
  o << "\nconstexpr std::array<FrameworkCommandGroup, " << gi << "> kGroups = {{\n";
  gi = 0;
  for (const auto& [group, names] : groups) {
    if (!granted.contains(group)) continue;
    o << "    {" << cpp_string(group) << ", kGroup" << gi++ << "},\n";
  }
  o << "}};\n\n";
}

void emit_settings(std::ostream& o, const Settings& s, const Facilities& f) {
  auto setting = [&](const char* name) { return cpp_string(s.text.at(name)); };
  o << "constexpr BuildSettings kSettings = {\n"
    << "    " << setting("api_origin") << ",\n"
    << "    " << setting("static_origin") << ",\n"
    << "    " << setting("app_origin") << ",\n"
    << "    " << setting("www_origin") << ",\n"
    << "    " << setting("turnstile_origin") << ",\n"
    << "    " << setting("elevenlabs_origin") << ",\n"
    << "    " << setting("azure_speech_host") << ",\n"
    << "    " << setting("storage_origin") << ",\n"
    << "    " << setting("video_origin") << ",\n"
    << "    " << cpp_string(f.endpoint) << ",\n"
    << "    " << cpp_string(f.public_key) << ",\n"
    << "    " << setting("standin_origin") << ",\n"
    << "    " << setting("dev_server_origin") << ",\n"
    << "    " << (s.development ? "true" : "false") << ",\n"
    << "    " << (s.debug_build ? "true" : "false") << ",\n"
    << "};\n\n";
}

void emit_accessors(std::ostream& o, const Facilities& f) {
  o << "std::span<const Permission> permissions() { return kPermissions; }\n"
       "std::span<const std::string_view> application_commands() { return kApplicationCommands; }\n"
       "std::span<const FrameworkCommandGroup> framework_command_groups() { return kGroups; }\n"
       "const BuildSettings& build_settings() { return kSettings; }\n"
       "std::string_view content_security_policy() { return kPolicy; }\n"
       "std::span<const std::string_view> opener_schemes() { return kOpenerSchemes; }\n"
       "std::string_view updater_windows_install_mode() { return "
    << cpp_string(f.install_mode) << "; }\n"
    << "bool process_active_at_start() { return " << (f.process_active ? "true" : "false")
    << "; }\n\n";
}

void emit_context(std::ostream& o, const Identity& id, const std::string& windows,
                  const std::string& cap_window) {
  o << "desktop::Context make_context() {\n"
       "  desktop::Context c;\n"
    << "  c.product_name = " << cpp_string(id.product) << ";\n"
    << "  c.version = " << cpp_string(id.version) << ";\n"
    << "  c.identifier = " << cpp_string(id.identifier) << ";\n"
    << windows
    << "  c.capability.window = " << cpp_string(cap_window) << ";\n"
    << "  c.capability.origin = std::string(desktop::kLocalOrigin);\n"
    << "  c.capability.commands = {kGranted.begin(), kGranted.end()};\n"
    << "  c.content_security_policy = std::string(kPolicy);\n"
    << "  c.updater.endpoint = std::string(kSettings.updater_endpoint);\n"
    << "  c.updater.public_key = std::string(kSettings.updater_public_key);\n"
    << "  c.updater.allow_loopback_http = kSettings.development;\n"
    << "  c.assets = &embedded_assets();\n"
    << "  return c;\n}\n\n}  // namespace brindlow::manifest\n";
}

// Checks the manifest section by section (the first fault fails the build)
// and writes the source that carries it.
std::string generate(const json& m, const Settings& s, const std::string& expect_version) {
  const Identity identity = read_identity(m, expect_version);
  const std::vector<std::string> app_commands = read_application_commands(m);
  const CommandGroups groups = read_framework_commands(m);
  const Grant grant = read_capability(m, app_commands, groups);
  const std::string windows = window_code(m, s, grant.window);
  const std::string policy = read_policy(m, s);
  const Facilities facilities = read_facilities(m, s);

  std::ostringstream o;
  emit_prologue(o);
  o << "constexpr std::string_view kPolicy = " << cpp_string(policy) << ";\n\n";
  emit_commands(o, app_commands);
  emit_groups(o, groups, grant.groups);
  emit_texts(o, "kGranted", grant.commands);
  o << "\n";
  emit_texts(o, "kOpenerSchemes", facilities.schemes);
  o << "\n";
  emit_settings(o, s, facilities);
  o << "}  // namespace\n\n";
  emit_accessors(o, facilities);
  emit_context(o, identity, windows, grant.window);
  return o.str();
}

}  // namespace

int main(int argc, char** argv) {
  std::string manifest_path, settings_path, output_path, expect_version;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i];
    if (a == "--manifest") manifest_path = argv[i + 1];
    else if (a == "--settings") settings_path = argv[i + 1];
    else if (a == "--output") output_path = argv[i + 1];
    else if (a == "--expect-version") expect_version = argv[i + 1];
    else {
      std::cerr << "generate_manifest: unknown option " << a << "\n";
      return 2;
    }
  }
  if (manifest_path.empty() || settings_path.empty() || output_path.empty()) {
    std::cerr << "usage: generate_manifest --manifest M --settings S --output OUT "
                 "[--expect-version V]\n";
    return 2;
  }
  try {
    if (sodium_init() < 0) throw Error("libsodium failed to initialise");
    json manifest = json::parse(read_file(manifest_path));
    Settings settings = read_settings(json::parse(read_file(settings_path)));
    std::string code = generate(manifest, settings, expect_version);
    std::string tmp = output_path + ".tmp";
    {
      std::ofstream out(tmp, std::ios::binary);
      out << code;
      if (!out) throw Error("cannot write " + tmp);
    }
    if (std::rename(tmp.c_str(), output_path.c_str()) != 0) {
      throw Error("cannot write " + output_path);
    }
  } catch (const std::exception& e) {
    std::cerr << "generate_manifest: " << manifest_path << ": " << e.what() << "\n";
    return 1;
  }
  return 0;
}

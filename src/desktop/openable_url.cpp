/*
 * Decides whether an address may go to the system's opener, and returns ok or an error that says
 * why not. The byte scan runs first, so the scheme, host and query steps after it meet printable
 * ASCII alone. Each accepted scheme has its own branch, and any other, including one written in
 * capitals, ends in the error at the bottom.
 */
#include "desktop/openable_url.h"

#include <string>

namespace brindlow::desktop {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A query field's name, percent-decoded and in lower case.
std::string field_name(std::string_view field) {
  std::string_view name = field.substr(0, field.find('='));
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    // An escape is decoded only when both hex digits lie inside the name: "%61ttach" becomes
    // "attach", while a cut-off "%6" stays as it is.
    if (c == '%' && i + 2 < name.size() && hex_value(name[i + 1]) >= 0 && hex_value(name[i + 2]) >= 0) {
      c = static_cast<char>(hex_value(name[i + 1]) * 16 + hex_value(name[i + 2]));
      i += 2;
    }
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    out.push_back(c);
  }
  return out;
}

}  // namespace

Status check_openable_url(std::string_view url) {
  for (char c : url) {
    auto b = static_cast<unsigned char>(c);
    if (b <= 0x20 || b == 0x7f) return fail("the address contains a control character or white space");
    if (b >= 0x80) return fail("the address is not a serialised URL (it has non-ASCII characters)");
  }
  const std::size_t colon = url.find(':');
  if (colon == std::string_view::npos) return fail("the address has no scheme");
  const std::string_view scheme = url.substr(0, colon);
  const std::string_view rest = url.substr(colon + 1);
  if (scheme == "http" || scheme == "https") {
    if (!rest.starts_with("//")) return fail("the address has no host");
    // With no "/", "?" or "#" after the host, npos - 2 is still a huge count and substr takes the
    // rest. For "//example.com/a" the search gives 13, so the authority is 11 characters long.
    const std::string_view authority = rest.substr(2, rest.find_first_of("/?#", 2) - 2);
    if (authority.empty()) return fail("the address has no host");
    return ok();
  }
  if (scheme == "mailto") {
    if (rest.empty()) return fail("the mail address is empty");
    const std::size_t query = rest.find('?');
    if (query == std::string_view::npos) return ok();
    std::string_view fields = rest.substr(query + 1);
    fields = fields.substr(0, fields.find('#'));
    // An empty query still makes one pass, with an empty name, and is accepted.
    while (true) {
      const std::size_t amp = fields.find('&');
      const std::string name = field_name(fields.substr(0, amp));
      if (name == "attach" || name == "attachment") {
        return fail("a mail address may not ask for an attachment");
      }
      if (amp == std::string_view::npos) break;
      fields.remove_prefix(amp + 1);
    }
    return ok();
  }
  if (scheme == "tel") {
    if (rest.empty()) return fail("the telephone number is empty");
    return ok();
  }
  return fail("the scheme " + std::string(scheme) + " cannot be opened");
}

}  // namespace brindlow::desktop

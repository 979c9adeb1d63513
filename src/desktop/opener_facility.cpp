/*
 * Answers the page's request to open an address and supplies the page script that sends such
 * requests. A click the script takes over becomes an "opener.open_url" call to handle(), which
 * checks the address before App::open_url gets it. The script's own scheme list only picks which
 * clicks to take over; the decision lies with allowed_url.
 */
#include "desktop/opener_facility.h"

#include "desktop/args.h"
#include "desktop/openable_url.h"

namespace brindlow::desktop {

bool OpenerFacility::allowed_url(std::string_view url) { return check_openable_url(url).has_value(); }

bool OpenerFacility::handle(App& app, Invocation& call) {
  // False means the command belongs elsewhere and this facility has sent no reply; every path
  // below returns true.
  if (call.command != "opener.open_url") return false;
  auto url = Args(call.command, call.body).string("url");
  if (reject_bad_args(call.responder, url)) return true;
  if (!allowed_url(*url)) {
    call.responder.reject("Not allowed to open url " + *url);
    return true;
  }
  auto s = app.open_url(*url);
  if (s) {
    call.responder.resolve("null");
  } else {
    call.responder.reject(s.error());
  }
  return true;
}

std::vector<std::string> OpenerFacility::page_scripts() const {
  // With no script, clicks keep the page's own behaviour, while handle() still serves direct
  // "opener.open_url" calls.
  if (!intercept_links_) return {};
  // Runs after the page's own handlers (bubbling, on window), so a click the
  // page cancelled is left alone.
  return {R"JS((function () {
  "use strict";
  var schemes = ["http:", "https:", "mailto:", "tel:"];
  window.addEventListener("click", function (e) {
    if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.altKey) return;
    var node = e.target;
    if (node && node.nodeType !== 1) node = node.parentElement;
    var a = node && node.closest ? node.closest("a") : null;
    if (!a || !a.href) return;
    if (!(a.target === "_blank" || e.ctrlKey || e.shiftKey)) return;
    var url;
    try { url = new URL(a.href, window.location.href); } catch (_) { return; }
    if (url.origin === window.location.origin) return;
    if (schemes.indexOf(url.protocol) < 0) return;
    e.preventDefault();
    window.__BRINDLOW_HOST__.invoke("opener.open_url", { url: url.href }).catch(function (err) {
      console.error(err);
    });
  });
})();)JS"};
}

}  // namespace brindlow::desktop

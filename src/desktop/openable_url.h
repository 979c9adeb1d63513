// Which addresses the program hands to the system's opener (the default
// browser, mail or phone program). Every way out goes through this one
// check: the framework's "opener.open_url" (and the page's outside links it
// opens) and the application's open_external_url, which narrows it further.
#pragma once

#include <string_view>

#include "common/result.h"

namespace brindlow::desktop {

// An address is openable when it is a whole, serialised URL:
// - ASCII only, with no control character and no white space anywhere (the
//   opener would otherwise see a second line or a second argument);
// - scheme http or https with "//" and a host, or mailto or tel with
//   something after the colon (schemes in lower case, as a parsed URL
//   serialises them);
// - for mailto, no attachment field in its query ("attach", "attachment",
//   also percent-encoded or in another case), which a mail program would
//   use to attach a local file.
// The error names what is wrong.
Status check_openable_url(std::string_view url);

}  // namespace brindlow::desktop

#include "desktop/updater_facility.h"

namespace brindlow::desktop {

bool UpdaterFacility::handle(App&, Invocation& call) {
  if (call.command.rfind("updater.", 0) != 0) return false;
  call.responder.reject("`" + call.command + "` is not available yet");
  return true;
}

}  // namespace brindlow::desktop

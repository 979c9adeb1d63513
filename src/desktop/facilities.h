// The framework's facilities, for code that registers several of them: the
// core commands (application and window), the URL opener, global shortcuts,
// the process facility and the single-instance guard. Each lives in a file of
// its own; the updater, which needs libcurl and libsodium, is a module of its
// own in desktop/updater/.
#pragma once

#include "desktop/core_facility.h"
#include "desktop/global_shortcut_facility.h"
#include "desktop/opener_facility.h"
#include "desktop/process_facility.h"
#include "desktop/single_instance_facility.h"

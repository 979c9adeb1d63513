// Holds a key combination the way another program does: grabs it on the
// root window of $DISPLAY in every lock state (none, Caps Lock, Num Lock,
// both), prints "grabbed" (or "refused" and exits 1 when someone already
// holds it), and keeps the grab until its standard input closes or it is
// ended. The desktop tests start it before the program to see a combination
// that is taken.
//
//   x_key_grabber <modifiers> <key>     e.g. x_key_grabber control+alt 2
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

int g_error = 0;
int trap(Display*, XErrorEvent* event) {
  if (g_error == 0) g_error = event->error_code;
  return 0;
}

unsigned modifiers_of(const std::string& text) {
  unsigned mask = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t plus = text.find('+', start);
    std::string part = text.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
    if (part == "control") mask |= ControlMask;
    if (part == "alt") mask |= Mod1Mask;
    if (part == "shift") mask |= ShiftMask;
    if (part == "super") mask |= Mod4Mask;
    if (plus == std::string::npos) break;
    start = plus + 1;
  }
  return mask;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <modifiers> <key>\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "cannot open the display\n");
    return 2;
  }
  KeySym sym = XStringToKeysym(argv[2]);
  KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
  if (code == 0) {
    std::fprintf(stderr, "no key %s\n", argv[2]);
    return 2;
  }
  const unsigned modifiers = modifiers_of(argv[1]);
  const unsigned locks[] = {0u, LockMask, Mod2Mask, LockMask | Mod2Mask};
  XSetErrorHandler(trap);
  Window root = DefaultRootWindow(display);
  for (unsigned lock : locks) XGrabKey(display, code, modifiers | lock, root, False, GrabModeAsync, GrabModeAsync);
  XSync(display, False);
  if (g_error != 0) {
    std::puts("refused");
    std::fflush(stdout);
    return 1;
  }
  std::puts("grabbed");
  std::fflush(stdout);
  char buffer[64];
  while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
  }
  for (unsigned lock : locks) XUngrabKey(display, code, modifiers | lock, root);
  XCloseDisplay(display);
  return 0;
}

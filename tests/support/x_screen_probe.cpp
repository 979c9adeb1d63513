// What the desktop tests need of the screen itself, beside the program:
//
//   x_screen_probe backdrop <RRGGBB> <x> <y> <width> <height>
//       Shows a window of one solid colour at that place, below every other
//       window (override-redirect, so the window manager neither frames nor
//       moves it), prints "shown" once it is mapped and keeps it until its
//       standard input closes or it is ended. Another program's window
//       behind the one under test.
//   x_screen_probe pixel <x> <y>
//       Prints the colour the screen shows at that point as RRGGBB: the root
//       window's contents, which under a compositing manager are what it
//       composed, so a translucent window mixes with what is behind it.
//   x_screen_probe compositing
//       Prints "yes" when a compositing manager holds the screen's
//       _NET_WM_CM_S<n> selection (as toolkits tell), else "no".
//
// Exits 2 on bad arguments or without a display.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int usage(const char* self) {
  std::fprintf(stderr,
               "usage: %s backdrop <RRGGBB> <x> <y> <width> <height>\n"
               "       %s pixel <x> <y>\n"
               "       %s compositing\n",
               self, self, self);
  return 2;
}

bool parse_int(const char* text, long& out) {
  char* end = nullptr;
  out = std::strtol(text, &end, 10);
  return end != text && *end == '\0';
}

// The channel of a pixel value under the visual's mask, scaled to 0..255.
unsigned channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1UL) == 0) ++shift;
  unsigned long bits = mask >> shift;
  unsigned long value = (pixel & mask) >> shift;
  return static_cast<unsigned>(value * 255UL / bits);
}

int backdrop(Display* display, unsigned long rgb, long x, long y, long width, long height) {
  int screen = DefaultScreen(display);
  Visual* visual = DefaultVisual(display, screen);
  // The default visual of the 24-bit screen is TrueColor: the RGB value is
  // its own pixel once placed under the masks.
  auto place = [](unsigned long value, unsigned long mask) {
    int shift = 0;
    while (mask && ((mask >> shift) & 1UL) == 0) ++shift;
    return (value << shift) & mask;
  };
  unsigned long pixel = place((rgb >> 16) & 0xff, visual->red_mask) |
                        place((rgb >> 8) & 0xff, visual->green_mask) |
                        place(rgb & 0xff, visual->blue_mask);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = pixel;
  attributes.event_mask = StructureNotifyMask | ExposureMask;
  Window window = XCreateWindow(display, RootWindow(display, screen), static_cast<int>(x),
                                static_cast<int>(y), static_cast<unsigned>(width),
                                static_cast<unsigned>(height), 0, CopyFromParent, InputOutput,
                                CopyFromParent, CWOverrideRedirect | CWBackPixel | CWEventMask,
                                &attributes);
  XStoreName(display, window, "brindlow-test-backdrop");
  XMapWindow(display, window);
  XLowerWindow(display, window);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MapNotify) break;
  }
  XClearWindow(display, window);
  XSync(display, False);
  std::printf("shown\n");
  std::fflush(stdout);
  // Until the test lets go: standard input closes (or the process ends).
  char buffer[64];
  while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
  }
  XDestroyWindow(display, window);
  XSync(display, False);
  return 0;
}

int pixel(Display* display, long x, long y) {
  int screen = DefaultScreen(display);
  Window root = RootWindow(display, screen);
  XImage* image = XGetImage(display, root, static_cast<int>(x), static_cast<int>(y), 1, 1,
                            AllPlanes, ZPixmap);
  if (!image) {
    std::fprintf(stderr, "cannot read the screen at %ld,%ld\n", x, y);
    return 1;
  }
  unsigned long value = XGetPixel(image, 0, 0);
  std::printf("%02x%02x%02x\n", channel(value, image->red_mask), channel(value, image->green_mask),
              channel(value, image->blue_mask));
  XDestroyImage(image);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage(argv[0]);
  std::string mode = argv[1];
  long numbers[4] = {};
  if (mode == "backdrop" && argc == 7) {
    char* end = nullptr;
    unsigned long rgb = std::strtoul(argv[2], &end, 16);
    if (end == argv[2] || *end != '\0' || std::string(argv[2]).size() != 6) return usage(argv[0]);
    for (int i = 0; i < 4; ++i) {
      if (!parse_int(argv[3 + i], numbers[i])) return usage(argv[0]);
    }
    if (numbers[2] <= 0 || numbers[3] <= 0) return usage(argv[0]);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
      std::fprintf(stderr, "cannot open the display\n");
      return 2;
    }
    int status = backdrop(display, rgb, numbers[0], numbers[1], numbers[2], numbers[3]);
    XCloseDisplay(display);
    return status;
  }
  if (mode == "pixel" && argc == 4) {
    for (int i = 0; i < 2; ++i) {
      if (!parse_int(argv[2 + i], numbers[i])) return usage(argv[0]);
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
      std::fprintf(stderr, "cannot open the display\n");
      return 2;
    }
    int status = pixel(display, numbers[0], numbers[1]);
    XCloseDisplay(display);
    return status;
  }
  if (mode == "compositing" && argc == 2) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
      std::fprintf(stderr, "cannot open the display\n");
      return 2;
    }
    std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
    Window owner = XGetSelectionOwner(display, XInternAtom(display, name.c_str(), False));
    std::printf("%s\n", owner != None ? "yes" : "no");
    XCloseDisplay(display);
    return 0;
  }
  return usage(argv[0]);
}

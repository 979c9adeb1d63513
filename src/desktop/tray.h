// The notification-area icon with its menu.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/result.h"

namespace brindlow::desktop {

struct TrayMenuItem {
  std::string id;
  std::string text;
};

enum class MouseButton { left, right, middle };
enum class MouseButtonState { down, up };

struct TrayIconEvent {
  MouseButton button = MouseButton::left;
  MouseButtonState state = MouseButtonState::up;
};

// on_menu receives an item's id, not its text, so two menu items sharing an id could not be told
// apart there.
struct TrayOptions {
  std::string id;
  std::string tooltip;
  std::vector<TrayMenuItem> menu;
  bool menu_on_left_click = false;
  std::function<void(const std::string& item_id)> on_menu;  // main thread
  std::function<void(const TrayIconEvent&)> on_icon;        // main thread
};

// The virtual destructor lets an implementation be deleted through a TrayService pointer. create
// and set_visible report failure through their Status, so callers have to look at it.
class TrayService {
 public:
  virtual ~TrayService() = default;
  virtual Status create(TrayOptions options) = 0;
  virtual Status set_visible(bool visible) = 0;
  virtual bool exists() const = 0;
};

}  // namespace brindlow::desktop

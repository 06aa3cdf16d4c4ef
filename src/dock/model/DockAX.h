// The system Dock read and driven through Accessibility: the order and badges of its
// application items, the item that stands for one of our icons (to press it or open its
// menu), and the pointer placed next to the menu it opens. Nothing is kept between calls;
// without Accessibility permission, or without a Dock process, there are no items.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dock/model/DockIcon.h"
#include "platform/Accessibility.h"
#include "platform/Geometry.h"

struct DockAX {
  DockAX() = delete;

  // The system Dock's process.
  static constexpr const char* dockBundleID = "com.apple.dock";
  // Every element of the Dock gets this messaging timeout, so that a Dock that stops
  // answering cannot stall a caller for long.
  static constexpr float kMessagingTimeout = 0.3f;
  // How far from the menu's edge the pointer lands, in points.
  static constexpr double kMenuMargin = 6;
  // The menu is looked for this many times after the first, kMenuRetryDelay apart.
  static constexpr int kMenuRetries = 10;
  static constexpr double kMenuRetryDelay = 0.05;

  // The order of the Dock's application items (normalised paths of their bundles) and
  // their badges by path.
  struct Snapshot {
    std::vector<std::string> order;
    std::map<std::string, std::string> badges;
  };

  // The Dock's items: the children of each of its lists, in order.
  static std::vector<AXUIElementRef> items();
  // The element's children; empty when they cannot be read.
  static std::vector<AXUIElementRef> children(const AXUIElementRef& element);
  // The element's rectangle in global screen coordinates (origin at the top left, y
  // down); none when its position or size cannot be read.
  static std::optional<CGRect> frame(const AXUIElementRef& element);
  // The first Dock item that stands for the icon: the trash item for the trash, an
  // application item with the icon's normalised path for an application.
  static AXUIElementRef item(const DockIcon& icon);
  // Called on a background queue.
  static Snapshot snapshot();
  // Asks the Dock to show the menu of the icon's item; true when it was asked. The pointer
  // then moves next to the menu once it appears.
  static bool showMenu(const DockIcon& icon);
  // Moves the pointer next to the item's menu when the menu is there, else looks again
  // kMenuRetryDelay later, up to kMenuRetries times.
  static void moveMouseNextToMenu(const AXUIElementRef& item, int attempt);
  // Where the pointer goes for an item and its menu (both in screen coordinates, y down):
  // just outside the menu's edge that faces the item, else inside the menu.
  static CGPoint pointNextToMenu(const CGRect& item, const CGRect& menu);
};

/*
 * Walks the accessibility tree of the system Dock's process, from the application through its
 * lists to their items, and matches application items to icons by normalised bundle path. Looking
 * up one item and taking a snapshot both start with the same walk, so each call sees the Dock as
 * it is then and pays for it in messages to another process. Opening a menu goes on from the item
 * found: the action is sent at once, and the pointer is placed from later turns of the main queue.
 */
#include "dock/model/DockAX.h"

#include <algorithm>

#include "barreading/AXRead.h"
#include "dock/model/DockPaths.h"
#include "platform/Dispatch.h"
#include "platform/Screens.h"
#include "platform/Workspace.h"

namespace {

const std::string kApplicationItem = "AXApplicationDockItem";
const std::string kTrashItem = "AXTrashDockItem";

// The normalised path of an item's "AXURL"; none when it is not a URL.
std::optional<std::string> ItemPath(const AXUIElementRef& item) {
  CFTypeRef url = CopyAttribute(item, "AXURL");
  if (!url || CFGetTypeID(url) != CFURLGetTypeID()) return std::nullopt;
  return NormalizedPath(url->text());
}

}  // namespace

std::vector<AXUIElementRef> DockAX::items() {
  if (!AXIsProcessTrusted()) return {};
  auto docks = NSRunningApplication::runningApplicationsWithBundleIdentifier(dockBundleID);
  if (docks.empty() || !docks.front()) return {};
  AXUIElementRef dock = AXUIElementCreateApplication(docks.front()->processIdentifier());
  AXUIElementSetMessagingTimeout(dock, kMessagingTimeout);
  std::vector<AXUIElementRef> out;
  for (const auto& list : children(dock)) {
    // A timeout holds for the element it is set on, so each list and item gets its own before
    // anything is asked of it.
    AXUIElementSetMessagingTimeout(list, kMessagingTimeout);
    for (const auto& item : children(list)) {
      AXUIElementSetMessagingTimeout(item, kMessagingTimeout);
      out.push_back(item);
    }
  }
  return out;
}

std::vector<AXUIElementRef> DockAX::children(const AXUIElementRef& element) {
  CFTypeRef array = CopyArrayAttribute(element, "AXChildren");
  if (!array) return {};
  std::vector<AXUIElementRef> out;
  const long count = CFArrayGetCount(array);
  out.reserve(static_cast<std::size_t>(count));
  for (long i = 0; i < count; ++i) {
    AXUIElementRef child = ElementAt(array, i);
    // One bad entry voids the whole result, so callers get all the children or none.
    if (!child) return {};  // not a list of elements
    out.push_back(std::move(child));
  }
  return out;
}

std::optional<CGRect> DockAX::frame(const AXUIElementRef& element) {
  auto position = CopyPointAttribute(element, "AXPosition");
  if (!position) return std::nullopt;
  auto size = CopySizeAttribute(element, "AXSize");
  if (!size) return std::nullopt;
  return CGRect(*position, *size);
}

AXUIElementRef DockAX::item(const DockIcon& icon) {
  const bool trash = icon.kind == DockIcon::Kind::trash;
  // An application icon without a url leaves this empty and so matches no item.
  const std::optional<std::string> path =
      icon.url ? std::optional<std::string>(NormalizedPath(*icon.url)) : std::nullopt;
  for (const auto& item : items()) {
    auto subrole = CopyStringAttribute(item, "AXSubrole");
    if (!subrole) continue;
    if (*subrole == kTrashItem) {
      if (trash) return item;
    } else if (*subrole == kApplicationItem && !trash && path) {
      // path holds a value here, so an item whose own path cannot be read never compares equal.
      if (ItemPath(item) == path) return item;
    }
  }
  return nullptr;
}

DockAX::Snapshot DockAX::snapshot() {
  Snapshot snapshot;
  for (const auto& item : items()) {
    // An unreadable subrole is an empty optional, which differs from the constant and is skipped
    // too.
    if (CopyStringAttribute(item, "AXSubrole") != kApplicationItem) continue;
    auto path = ItemPath(item);
    if (!path) continue;
    snapshot.order.push_back(*path);
    auto label = CopyStringAttribute(item, "AXStatusLabel");
    if (label && !label->empty()) snapshot.badges[*path] = *label;
  }
  return snapshot;
}

bool DockAX::showMenu(const DockIcon& icon) {
  AXUIElementRef found = item(icon);
  if (!found) return false;
  if (AXUIElementPerformAction(found, "AXShowMenu") != kAXErrorSuccess) return false;
  // The first look waits for a later turn of the main queue, so the caller is not held up while
  // the menu opens.
  DispatchMainAsync([found] { moveMouseNextToMenu(found, 0); });
  return true;
}

void DockAX::moveMouseNextToMenu(const AXUIElementRef& item, int attempt) {
  AXUIElementRef menu;
  for (const auto& child : children(item))
    if (CopyStringAttribute(child, "AXRole") == "AXMenu") {
      menu = child;
      break;
    }
  std::optional<CGRect> menuFrame = menu ? frame(menu) : std::nullopt;
  // Asked only once the menu has a frame, which spares a message on each failed look.
  std::optional<CGRect> itemFrame = menuFrame ? frame(item) : std::nullopt;
  if (menuFrame && itemFrame) {
    CGWarpMouseCursorPosition(pointNextToMenu(*itemFrame, *menuFrame));
    // Ends the short pause in mouse movement that the system imposes after a warp.
    CGAssociateMouseAndMouseCursorPosition(true);
    return;
  }
  // Attempts run from 0 to 10, so there are eleven looks over about half a second (10 × 0.05)
  // before it gives up.
  if (attempt >= kMenuRetries) return;
  DispatchMainAfter(kMenuRetryDelay, [item, attempt] { moveMouseNextToMenu(item, attempt + 1); });
}

CGPoint DockAX::pointNextToMenu(const CGRect& item, const CGRect& menu) {
  const double m = kMenuMargin;
  // The item's centre, kept at least m inside the menu's edges: with a menu from x 100 to 300, a
  // centre at 80 becomes 106 and one at 200 stays.
  const double cx = std::min(std::max(item.midX(), menu.minX() + m), menu.maxX() - m);
  const double cy = std::min(std::max(item.midY(), menu.minY() + m), menu.maxY() - m);
  // With the item's centre at y 1060 and the menu's lower edge at 1040, the pointer lands at 1046,
  // between the two. This test comes first, so an item both below and beside the menu counts as
  // below.
  if (item.midY() >= menu.maxY()) return {cx, menu.maxY() + m};  // the menu opened above
  if (item.midX() >= menu.maxX()) return {menu.maxX() + m, cy};  // it opened to the left
  if (item.midX() <= menu.minX()) return {menu.minX() - m, cy};  // it opened to the right
  return {cx, cy};
}

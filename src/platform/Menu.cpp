/*
 * Keeps menus and their items linked in both directions and passes what needs the system to the
 * registered backend. Menus own their items and items their submenus through shared pointers,
 * while the links back up are plain pointers that are set and cleared along with them. A chosen
 * item runs its target; without a backend, pop-ups report no choice and status items are merely
 * created.
 */
#include "platform/Menu.h"

#include <algorithm>

#include "platform/Backend.h"
#include "platform/Dispatch.h"

std::shared_ptr<NSMenuItem> NSMenuItem::separatorItem() {
  auto item = std::make_shared<NSMenuItem>("", "", "");
  item->separator_ = true;
  item->enabled_ = false;
  return item;
}

void NSMenuItem::setSubmenu(std::shared_ptr<NSMenu> m) {
  // The old submenu may live on elsewhere, so its link back to this item is cleared before it is
  // let go.
  if (submenu_) submenu_->supermenuItem_ = nullptr;
  submenu_ = std::move(m);
  if (submenu_) submenu_->supermenuItem_ = this;
}

bool NSMenuItem::perform() {
  RequireMainThread("NSMenuItem.perform");
  if (!enabled_ || hidden_ || separator_ || action_.empty()) return false;
  auto self = shared_from_this();  // the target may rebuild the menu
  if (target_) {
    // Runs a copy, because the target may call setTarget on this item and so destroy the function
    // being run.
    auto target = target_;
    target(*this);
    return true;
  }
  // Reached only without a target, so an item with its own target for this action does not quit
  // the program.
  if (action_ == "terminate:") {
    if (PlatformBackend* backend = RegisteredPlatformBackend()) backend->applicationTerminate();
    return true;
  }
  return false;
}

std::shared_ptr<NSMenuItem> NSMenu::addItem(std::shared_ptr<NSMenuItem> item) {
  insertItem(item, items_.size());
  return item;
}

std::shared_ptr<NSMenuItem> NSMenu::addItemWithTitle(const std::string& title,
                                                     const std::string& action,
                                                     const std::string& keyEquivalent) {
  return addItem(std::make_shared<NSMenuItem>(title, action, keyEquivalent));
}

void NSMenu::insertItem(std::shared_ptr<NSMenuItem> item, std::size_t index) {
  if (!item) return;
  index = std::min(index, items_.size());
  // Must come before the insertion, which moves the pointer away and leaves item null.
  item->menu_ = this;
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
}

void NSMenu::removeItem(const std::shared_ptr<NSMenuItem>& item) {
  auto it = std::find(items_.begin(), items_.end(), item);
  if (it == items_.end()) return;
  (*it)->menu_ = nullptr;
  items_.erase(it);
}

void NSMenu::removeAllItems() {
  for (auto& i : items_)
    i->menu_ = nullptr;
  items_.clear();
}

std::shared_ptr<NSMenuItem> NSMenu::itemWithTitle(const std::string& title) const {
  for (const auto& i : items_)
    if (i->title() == title) return i;
  return nullptr;
}

void NSMenu::willOpen() {
  if (delegate_) delegate_->menuNeedsUpdate(*this);
}

bool NSMenu::popUpMenuPositioningItem(const std::shared_ptr<NSMenuItem>&, CGPoint location,
                                      NSView* inView) {
  RequireMainThread("NSMenu.popUpMenu");
  PlatformBackend* backend = RegisteredPlatformBackend();
  return backend && backend->popUpMenu(*this, location, inView);
}

NSStatusItem::~NSStatusItem() {
  if (PlatformBackend* backend = RegisteredPlatformBackend()) backend->statusItemRemoved(*this);
}

NSStatusBar& NSStatusBar::systemStatusBar() {
  static NSStatusBar bar;
  return bar;
}

std::shared_ptr<NSStatusItem> NSStatusBar::statusItemWithLength(double length) {
  RequireMainThread("NSStatusBar.statusItemWithLength");
  auto item = std::make_shared<NSStatusItem>(length);
  // The backend receives a reference and no share in ownership: the caller must keep the returned
  // pointer, as the destructor reports the item removed once the last one goes.
  if (PlatformBackend* backend = RegisteredPlatformBackend()) backend->statusItemAdded(*item);
  return item;
}

// Menus, menu items and the status item in the menu bar.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Geometry.h"
#include "platform/Image.h"
#include "platform/PropertyList.h"

class NSMenu;
class NSView;

enum NSControlStateValue : int { NSControlStateValueOff = 0, NSControlStateValueOn = 1 };

class NSMenuItem : public std::enable_shared_from_this<NSMenuItem> {
 public:
  // `action` names the message sent when the item is chosen (for example
  // "toggleEnabled:"); `target` carries it out. An item with an action and no target
  // sends it to the application ("terminate:").
  using Target = std::function<void(NSMenuItem&)>;

  NSMenuItem(std::string title, std::string action, std::string keyEquivalent)
      : title_(std::move(title)), action_(std::move(action)), key_(std::move(keyEquivalent)) {}
  static std::shared_ptr<NSMenuItem> separatorItem();

  const std::string& title() const { return title_; }
  void setTitle(std::string t) { title_ = std::move(t); }
  const std::string& action() const { return action_; }
  void setAction(std::string a) { action_ = std::move(a); }
  bool hasTarget() const { return static_cast<bool>(target_); }
  void setTarget(Target t) { target_ = std::move(t); }
  const std::string& keyEquivalent() const { return key_; }
  void setKeyEquivalent(std::string k) { key_ = std::move(k); }
  int state() const { return state_; }
  void setState(int s) { state_ = s; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool e) { enabled_ = e; }
  bool isHidden() const { return hidden_; }
  void setHidden(bool h) { hidden_ = h; }
  bool isSeparatorItem() const { return separator_; }
  const std::shared_ptr<NSMenu>& submenu() const { return submenu_; }
  void setSubmenu(std::shared_ptr<NSMenu> m);
  const std::optional<PlistValue>& representedObject() const { return represented_; }
  void setRepresentedObject(std::optional<PlistValue> v) { represented_ = std::move(v); }
  const std::string& toolTip() const { return toolTip_; }
  void setToolTip(std::string t) { toolTip_ = std::move(t); }
  std::int64_t tag() const { return tag_; }
  void setTag(std::int64_t t) { tag_ = t; }
  const std::shared_ptr<NSImage>& image() const { return image_; }
  void setImage(std::shared_ptr<NSImage> i) { image_ = std::move(i); }
  NSMenu* menu() const { return menu_; }

  // Chooses the item as the user would: the target carries out the action.
  // Returns false when the item is disabled, has no action or nobody takes it.
  bool perform();

 private:
  friend class NSMenu;
  std::string title_, action_, key_;
  Target target_;
  int state_ = NSControlStateValueOff;
  bool enabled_ = true, hidden_ = false, separator_ = false;
  std::shared_ptr<NSMenu> submenu_;
  std::optional<PlistValue> represented_;
  std::string toolTip_;
  std::int64_t tag_ = 0;
  std::shared_ptr<NSImage> image_;
  NSMenu* menu_ = nullptr;
};

class NSMenuDelegate {
 public:
  // Called just before the menu opens, to fill it.
  virtual void menuNeedsUpdate(NSMenu&) {}
  virtual ~NSMenuDelegate() = default;
};

class NSMenu : public std::enable_shared_from_this<NSMenu> {
 public:
  explicit NSMenu(std::string title = "") : title_(std::move(title)) {}
  const std::string& title() const { return title_; }
  const std::vector<std::shared_ptr<NSMenuItem>>& items() const { return items_; }
  std::shared_ptr<NSMenuItem> addItem(std::shared_ptr<NSMenuItem> item);
  std::shared_ptr<NSMenuItem> addItemWithTitle(const std::string& title, const std::string& action,
                                               const std::string& keyEquivalent);
  void insertItem(std::shared_ptr<NSMenuItem> item, std::size_t index);
  void removeItem(const std::shared_ptr<NSMenuItem>& item);
  void removeAllItems();
  std::shared_ptr<NSMenuItem> itemWithTitle(const std::string& title) const;
  // The delegate is not owned; it must outlive the menu or be cleared.
  NSMenuDelegate* delegate() const { return delegate_; }
  void setDelegate(NSMenuDelegate* d) { delegate_ = d; }
  bool autoenablesItems() const { return autoenables_; }
  void setAutoenablesItems(bool a) { autoenables_ = a; }
  NSMenuItem* supermenuItem() const { return supermenuItem_; }

  // Opens the menu at a point of a view (or of the screen without one); the user's
  // choice is made while it is open. Returns true when an item was chosen.
  bool popUpMenuPositioningItem(const std::shared_ptr<NSMenuItem>& item, CGPoint location,
                                NSView* inView);
  // Tells the delegate the menu is about to open (the backend calls this).
  void willOpen();

 private:
  friend class NSMenuItem;
  std::string title_;
  std::vector<std::shared_ptr<NSMenuItem>> items_;
  NSMenuDelegate* delegate_ = nullptr;
  bool autoenables_ = true;
  NSMenuItem* supermenuItem_ = nullptr;
};

// The item of this program in the menu bar.
class NSStatusItem {
 public:
  explicit NSStatusItem(double length) : length_(length) {}
  ~NSStatusItem();
  double length() const { return length_; }
  const std::shared_ptr<NSImage>& buttonImage() const { return image_; }
  void setButtonImage(std::shared_ptr<NSImage> image) { image_ = std::move(image); }
  const std::string& accessibilityDescription() const { return description_; }
  void setAccessibilityDescription(std::string d) { description_ = std::move(d); }
  const std::shared_ptr<NSMenu>& menu() const { return menu_; }
  void setMenu(std::shared_ptr<NSMenu> m) { menu_ = std::move(m); }

 private:
  double length_;
  std::shared_ptr<NSImage> image_;
  std::string description_;
  std::shared_ptr<NSMenu> menu_;
};

constexpr double NSVariableStatusItemLength = -1;

class NSStatusBar {
 public:
  static NSStatusBar& systemStatusBar();
  std::shared_ptr<NSStatusItem> statusItemWithLength(double length);
};

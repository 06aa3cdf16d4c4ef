// The Touch Bar: bars and their items, the system's private presentation calls, the
// function row class, and the Touch Bar server's functions.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Geometry.h"
#include "platform/PropertyList.h"
#include "platform/Screens.h"
#include "platform/View.h"

class NSTouchBar;

class NSTouchBarItem : public std::enable_shared_from_this<NSTouchBarItem> {
 public:
  explicit NSTouchBarItem(std::string identifier) : identifier_(std::move(identifier)) {}
  virtual ~NSTouchBarItem() = default;
  const std::string& identifier() const { return identifier_; }
  virtual std::shared_ptr<NSView> view() const { return nullptr; }

  // Private class methods: register an item for the Control Strip tray, or remove it.
  static void addSystemTrayItem(const std::shared_ptr<NSTouchBarItem>& item);
  static void removeSystemTrayItem(const std::shared_ptr<NSTouchBarItem>& item);
  // Whether the class answers a class method, by its selector.
  static bool respondsToSelector(const std::string& selector);

 private:
  std::string identifier_;
};

// An item that shows a view of the program's.
class NSCustomTouchBarItem : public NSTouchBarItem {
 public:
  using NSTouchBarItem::NSTouchBarItem;
  std::shared_ptr<NSView> view() const override { return view_; }
  void setView(std::shared_ptr<NSView> view) { view_ = std::move(view); }

 private:
  std::shared_ptr<NSView> view_;
};

class NSTouchBarDelegate {
 public:
  // Makes the item for an identifier the bar shows; none when there is no such item.
  virtual std::shared_ptr<NSTouchBarItem> touchBarMakeItemForIdentifier(
      NSTouchBar& bar, const std::string& identifier) = 0;
  virtual ~NSTouchBarDelegate() = default;
};

class NSTouchBar : public std::enable_shared_from_this<NSTouchBar> {
 public:
  void setDelegate(std::weak_ptr<NSTouchBarDelegate> delegate) { delegate_ = std::move(delegate); }
  const std::vector<std::string>& defaultItemIdentifiers() const { return identifiers_; }
  void setDefaultItemIdentifiers(std::vector<std::string> ids) { identifiers_ = std::move(ids); }
  void setTemplateItems(std::vector<std::shared_ptr<NSTouchBarItem>> items) {
    templateItems_ = std::move(items);
  }
  // The item for an identifier: a template item, else the delegate's (made once).
  std::shared_ptr<NSTouchBarItem> itemForIdentifier(const std::string& identifier);
  // The items the bar shows, in order.
  std::vector<std::shared_ptr<NSTouchBarItem>> items();

  // Private class methods: present a bar system-modal over every application's bar
  // (presenting again brings it to the front), and dismiss it.
  static void presentSystemModalTouchBar(
      const std::shared_ptr<NSTouchBar>& bar, std::int64_t placement,
      const std::optional<std::string>& systemTrayItemIdentifier);
  static void dismissSystemModalTouchBar(const std::shared_ptr<NSTouchBar>& bar);
  static bool respondsToSelector(const std::string& selector);
  // The bar shows on the Touch Bar now: presented system-modal, the front-most of those,
  // and not hidden by a presentation mode that shows only the function keys.
  bool isVisible() const;

 private:
  std::weak_ptr<NSTouchBarDelegate> delegate_;
  std::vector<std::string> identifiers_;
  std::vector<std::shared_ptr<NSTouchBarItem>> templateItems_;
  std::vector<std::shared_ptr<NSTouchBarItem>> madeItems_;
};

// The private row class "_NSFunctionRow": a view controller's view over the whole bar.
class NSFunctionRow {
 public:
  virtual ~NSFunctionRow() = default;
  virtual void setViewController(std::shared_ptr<NSViewController> controller) = 0;
  // Puts the view over the full Touch Bar, on top of everything; deactivate removes it.
  virtual void activate() = 0;
  virtual void deactivate() = 0;
};
// Looks a row class up by name and makes a row of a type; none when there is no such class.
std::shared_ptr<NSFunctionRow> NSFunctionRowCreate(const std::string& className, std::int64_t type);

// Placements of the Touch Bar server: the Control Strip region and the whole bar.
enum : std::int64_t { kDFRPlacementControlStrip = 1, kDFRPlacementWholeBar = 4 };
// Mouse activities of a posted finger.
enum : std::int64_t { kDFRFingerDown = 1, kDFRFingerUp = 2, kDFRFingerMoved = 6 };
// The status bit set while the bar sleeps.
enum : std::int64_t { kDFRStatusAsleep = 4 };

// The rectangle of a placement; width 0 while there is no Touch Bar (yet).
CGRect DFRGetScreenRectForPlacement(std::int64_t placement);
// Control Strip: the Control Strip shows. Whole bar: another process's bar is
// presented over the whole bar.
bool DFRPlacementIsVisible(std::int64_t placement);
// Posts a finger at a bar point (kDFRFingerDown, kDFRFingerMoved, kDFRFingerUp).
void DFRFoundationPostEventWithMouseActivity(std::int64_t activity, CGPoint point);
// The server's status; kDFRStatusAsleep set while the bar sleeps.
std::int64_t DFRGetStatus();
void DFRSystemModalShowsCloseBoxWhenFrontMost(bool shows);
void DFRElementSetControlStripPresenceForIdentifier(const std::string& identifier, bool present);

using DFRBrightnessClientRef = std::shared_ptr<void>;
DFRBrightnessClientRef DFRBrightnessClientCreate();
// A property of the bar's brightness: "DisplayBrightness" holds "NitsPhysical".
std::optional<PlistDict> DFRBrightnessClientCopyProperty(const DFRBrightnessClientRef& client,
                                                         const std::string& property);

// The window-server connection of this process and its properties.
using CGSConnectionID = std::int32_t;
CGSConnectionID CGSMainConnectionID();
CGError CGSSetConnectionProperty(CGSConnectionID connection, CGSConnectionID target,
                                 const std::string& key, const PlistValue& value);

// The Touch Bar server's functions and the private presentation calls.
#include <cstdio>

#include "platform/Dispatch.h"
#include "platform/TouchBar.h"
#include "world/PlistJson.h"
#include "world/World.h"

using sim::World;

namespace {

// Passes the program's Touch Bar calls to the bar of the current World, which keeps what is
// presented, the tray items and the active rows. The bar's privateMethods flag decides whether the
// private classes respond: when it is off, selector queries answer false, presenting, dismissing
// and tray item calls do nothing, and no function row is made. The DFR and CGS functions do not
// look at that flag. Presenting, tray item changes, row activation and posted touches need the
// main thread.
bool KnownTouchBarSelector(const std::string& selector) {
  return selector == "presentSystemModalTouchBar:placement:systemTrayItemIdentifier:" ||
         selector == "dismissSystemModalTouchBar:";
}

bool KnownItemSelector(const std::string& selector) {
  return selector == "addSystemTrayItem:" || selector == "removeSystemTrayItem:";
}

class SimFunctionRow : public NSFunctionRow {
 public:
  ~SimFunctionRow() override {
    // The bar was given a raw pointer to this row, so a row that is still active withdraws it
    // before it dies. The row may outlive the World, hence the check that one exists.
    if (active_ && World::exists()) World::current().bar.deactivateRow(this);
  }
  void setViewController(std::shared_ptr<NSViewController> controller) override {
    // Only stored: a controller set while the row is active reaches the bar at the next
    // activate().
    controller_ = std::move(controller);
  }
  void activate() override {
    RequireMainThread("_NSFunctionRow.activate");
    active_ = true;
    World::current().bar.activateRow(this, controller_);
  }
  void deactivate() override {
    RequireMainThread("_NSFunctionRow.deactivate");
    active_ = false;
    World::current().bar.deactivateRow(this);
  }

 private:
  std::shared_ptr<NSViewController> controller_;
  bool active_ = false;
};

}  // namespace

void NSTouchBar::presentSystemModalTouchBar(const std::shared_ptr<NSTouchBar>& bar,
                                            std::int64_t placement,
                                            const std::optional<std::string>& trayID) {
  RequireMainThread("NSTouchBar.presentSystemModalTouchBar");
  // The thread check comes first, so a call from a background thread aborts even when it would
  // have been ignored here.
  if (!bar || !World::current().bar.privateMethods) return;
  // The bar is told which call named the placement before it acts on it; the two DFR placement
  // queries do the same under their own labels.
  World::current().bar.placementNamed("present", placement);
  World::current().bar.presentProgramBar(bar, trayID, placement);
}

void NSTouchBar::dismissSystemModalTouchBar(const std::shared_ptr<NSTouchBar>& bar) {
  RequireMainThread("NSTouchBar.dismissSystemModalTouchBar");
  if (!bar || !World::current().bar.privateMethods) return;
  World::current().bar.dismissProgramBar(bar);
}

bool NSTouchBar::respondsToSelector(const std::string& selector) {
  return World::current().bar.privateMethods && KnownTouchBarSelector(selector);
}

bool NSTouchBar::isVisible() const {
  RequireMainThread("NSTouchBar.isVisible");
  // Works only for a bar owned by a shared_ptr; for another one the lock comes back empty and the
  // bar counts as not visible.
  auto self = weak_from_this().lock();
  return self && World::current().bar.programBarVisible(std::const_pointer_cast<NSTouchBar>(self));
}

void NSTouchBarItem::addSystemTrayItem(const std::shared_ptr<NSTouchBarItem>& item) {
  RequireMainThread("NSTouchBarItem.addSystemTrayItem");
  if (World::current().bar.privateMethods) World::current().bar.addTrayItem(item);
}

void NSTouchBarItem::removeSystemTrayItem(const std::shared_ptr<NSTouchBarItem>& item) {
  RequireMainThread("NSTouchBarItem.removeSystemTrayItem");
  if (World::current().bar.privateMethods) World::current().bar.removeTrayItem(item);
}

bool NSTouchBarItem::respondsToSelector(const std::string& selector) {
  return World::current().bar.privateMethods && KnownItemSelector(selector);
}

std::shared_ptr<NSFunctionRow> NSFunctionRowCreate(const std::string& className, std::int64_t) {
  // Callers must expect null, both for another class name and when the private methods are off.
  if (className != "_NSFunctionRow" || !World::current().bar.privateMethods) return nullptr;
  return std::make_shared<SimFunctionRow>();
}

CGRect DFRGetScreenRectForPlacement(std::int64_t placement) {
  World::current().bar.placementNamed("rect", placement);
  return World::current().bar.placementRect(placement);
}

bool DFRPlacementIsVisible(std::int64_t placement) {
  World::current().bar.placementNamed("visible", placement);
  return World::current().bar.placementVisible(placement);
}

void DFRFoundationPostEventWithMouseActivity(std::int64_t activity, CGPoint point) {
  RequireMainThread("DFRFoundationPostEventWithMouseActivity");
  World::current().bar.touch(0, activity, point.x, point.y);
}

std::int64_t DFRGetStatus() {
  return World::current().bar.status();
}

void DFRSystemModalShowsCloseBoxWhenFrontMost(bool shows) {
  World& w = World::current();
  // Compared before the new value is stored, so repeating a setting logs nothing.
  if (w.bar.closeBoxShown != shows)
    w.transcript.add(shows ? "system-modal bars show a close box"
                           : "system-modal bars show no close box");
  w.bar.closeBoxShown = shows;
}

void DFRElementSetControlStripPresenceForIdentifier(const std::string& identifier, bool present) {
  World::current().bar.setTrayPresence(identifier, present);
}

DFRBrightnessClientRef DFRBrightnessClientCreate() {
  // The handle carries no data of its own; the property call below only checks that it is not
  // null.
  return std::make_shared<int>(1);
}

std::optional<PlistDict> DFRBrightnessClientCopyProperty(const DFRBrightnessClientRef& client,
                                                         const std::string& property) {
  // The one property known here is DisplayBrightness; another name gives nothing, as a null client
  // does.
  if (!client || property != "DisplayBrightness") return std::nullopt;
  // Read from the bar at each call, so a client held for long still sees the present value.
  return PlistDict{{"NitsPhysical", PlistValue(World::current().bar.nits)}};
}

CGSConnectionID CGSMainConnectionID() {
  // One fixed number stands for the program's connection, and CGSSetConnectionProperty accepts no
  // other.
  return 0x5a0b;
}

CGError CGSSetConnectionProperty(CGSConnectionID connection, CGSConnectionID target,
                                 const std::string& key, const PlistValue& value) {
  // Both ends must be the program's own connection; otherwise nothing is stored or logged.
  if (connection != CGSMainConnectionID() || target != CGSMainConnectionID()) return 1000;
  World& w = World::current();
  // A later value replaces the earlier one for the same key, and the transcript gets a line even
  // if the two are equal.
  w.bar.connectionProperties[key] = value;
  w.transcript.add("window-server connection: " + key + " = " + sim::PlistText(value));
  return 0;
}

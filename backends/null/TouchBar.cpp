// The Touch Bar on the null machine: there is none, and the private calls are absent.
#include "platform/TouchBar.h"

// Answers the Touch Bar calls without keeping any item, bar or setting: those that present, remove
// or set something have empty bodies or report success, and those that ask return false, zero,
// empty or null. Nothing presented here can be seen again through isVisible.
void NSTouchBarItem::addSystemTrayItem(const std::shared_ptr<NSTouchBarItem>&) {}

void NSTouchBarItem::removeSystemTrayItem(const std::shared_ptr<NSTouchBarItem>&) {}

// False for every selector name, so a caller that asks before using a call takes its path for a
// system without it.
bool NSTouchBarItem::respondsToSelector(const std::string&) {
  return false;
}

void NSTouchBar::presentSystemModalTouchBar(const std::shared_ptr<NSTouchBar>&, std::int64_t,
                                            const std::optional<std::string>&) {}

void NSTouchBar::dismissSystemModalTouchBar(const std::shared_ptr<NSTouchBar>&) {}

bool NSTouchBar::respondsToSelector(const std::string&) {
  return false;
}

bool NSTouchBar::isVisible() const {
  return false;
}

// Null whatever the arguments, so the result must be tested before use.
std::shared_ptr<NSFunctionRow> NSFunctionRowCreate(const std::string&, std::int64_t) {
  return nullptr;
}

CGRect DFRGetScreenRectForPlacement(std::int64_t) {
  return {};
}

bool DFRPlacementIsVisible(std::int64_t) {
  return false;
}

void DFRFoundationPostEventWithMouseActivity(std::int64_t, CGPoint) {}

std::int64_t DFRGetStatus() {
  return 0;
}

void DFRSystemModalShowsCloseBoxWhenFrontMost(bool) {}

void DFRElementSetControlStripPresenceForIdentifier(const std::string&, bool) {}

DFRBrightnessClientRef DFRBrightnessClientCreate() {
  return nullptr;
}

std::optional<PlistDict> DFRBrightnessClientCopyProperty(const DFRBrightnessClientRef&,
                                                         const std::string&) {
  return std::nullopt;
}

CGSConnectionID CGSMainConnectionID() {
  return 0;
}

// Returns 0, the CGError for success, although the property is not stored.
CGError CGSSetConnectionProperty(CGSConnectionID, CGSConnectionID, const std::string&,
                                 const PlistValue&) {
  return 0;
}

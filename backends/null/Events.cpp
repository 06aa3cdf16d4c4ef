// Input, screens and the cursor on the null machine: no mouse, no keys, no screens.
#include "platform/Events.h"

#include "platform/Screens.h"

// Answers each question about input, screens and the cursor with a fixed zero, empty or null
// value, and keeps no state between calls. The cursor calls do nothing yet return 0, the CGError
// for success, so a caller sees no failure.
CGPoint NSEvent::mouseLocation() {
  return {};
}

std::uint64_t NSEvent::pressedMouseButtons() {
  return 0;
}

std::uint64_t NSEvent::modifierFlagsNow() {
  return 0;
}

// The handler is dropped and will not be called; the null token is all the caller gets.
ObserverToken NSEvent::addGlobalMonitorForEventsMatchingMask(NSEventMask,
                                                             std::function<void(const NSEvent&)>) {
  return nullptr;
}

ObserverToken NSEvent::addLocalMonitorForEventsMatchingMask(
    NSEventMask, std::function<std::shared_ptr<NSEvent>(const std::shared_ptr<NSEvent>&)>) {
  return nullptr;
}

void NSEvent::removeMonitor(const ObserverToken&) {}

// Reads as input that has just happened, so a caller waiting for idle time sees none build up.
double CGEventSourceSecondsSinceLastEventType(std::uint32_t, std::uint32_t) {
  return 0;
}

// Empty, so a caller must check before it takes a first screen.
std::vector<std::shared_ptr<NSScreen>> NSScreen::screens() {
  return {};
}

bool CGDisplayIsBuiltin(CGDirectDisplayID) {
  return false;
}

CGSize CGDisplayScreenSize(CGDirectDisplayID) {
  return {};
}

CGDirectDisplayID CGMainDisplayID() {
  return 0;
}

CGError CGDisplayHideCursor(CGDirectDisplayID) {
  return 0;
}

CGError CGDisplayShowCursor(CGDirectDisplayID) {
  return 0;
}

CGError CGWarpMouseCursorPosition(CGPoint) {
  return 0;
}

CGError CGAssociateMouseAndMouseCursorPosition(bool) {
  return 0;
}

std::shared_ptr<NSCursor> NSCursor::arrowCursor() {
  return nullptr;
}

std::shared_ptr<NSCursor> NSCursor::closedHandCursor() {
  return nullptr;
}

void NSCursor::set() const {}

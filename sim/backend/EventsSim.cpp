// Input events, monitors, screens and the screen cursor.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/Dispatch.h"
#include "platform/Events.h"
#include "platform/Screens.h"
#include "world/World.h"

using sim::World;

// Answers the program's questions about input, screens and the cursor from the current World, and
// writes its changes back there. The pointer, the buttons and the modifiers come from the shared
// input state, while monitors sit in the running program's own list, which is changed only on the
// main thread. Hiding, association and shape of the cursor are kept per program and reach the
// transcript when they change, whereas each warp is logged.
CGPoint NSEvent::mouseLocation() {
  return World::current().input.location;
}
std::uint64_t NSEvent::pressedMouseButtons() {
  return World::current().input.buttons;
}
std::uint64_t NSEvent::modifierFlagsNow() {
  return World::current().input.modifiers;
}

ObserverToken NSEvent::addGlobalMonitorForEventsMatchingMask(
    NSEventMask mask, std::function<void(const NSEvent&)> handler) {
  RequireMainThread("NSEvent.addGlobalMonitor");
  auto m = std::make_shared<sim::EventMonitor>();
  m->global = true;
  m->mask = mask;
  m->globalHandler = std::move(handler);
  World::current().program().monitors.push_back(m);
  return m;
}

ObserverToken NSEvent::addLocalMonitorForEventsMatchingMask(
    NSEventMask mask,
    std::function<std::shared_ptr<NSEvent>(const std::shared_ptr<NSEvent>&)> handler) {
  RequireMainThread("NSEvent.addLocalMonitor");
  auto m = std::make_shared<sim::EventMonitor>();
  m->global = false;
  m->mask = mask;
  m->localHandler = std::move(handler);
  World::current().program().monitors.push_back(m);
  return m;
}

void NSEvent::removeMonitor(const ObserverToken& monitor) {
  RequireMainThread("NSEvent.removeMonitor");
  auto& list = World::current().program().monitors;
  // The token is the monitor object itself, so it is found by address.
  auto it = std::find_if(list.begin(), list.end(),
                         [&](const auto& m) { return m.get() == monitor.get(); });
  // A token that was already removed is no longer in the list, so removing it twice does nothing.
  if (it == list.end()) return;
  (*it)->removed = true;
  // The flag outlives this erase for whoever still holds the monitor, such as the owner of the
  // token.
  list.erase(it);
}

double CGEventSourceSecondsSinceLastEventType(std::uint32_t, std::uint32_t eventType) {
  World& w = World::current();
  double now = w.kernel.referenceSeconds();
  // Key-down and flags-changed have times of their own; another type gets the later of the two.
  // With a key at 10 s and a flags change at 12 s, the answers at 15 s are 5, 3 and 3.
  double last = eventType == kCGEventKeyDown ? w.input.lastKeyDown
                : eventType == kCGEventFlagsChanged
                    ? w.input.lastFlagsChanged
                    : std::max(w.input.lastKeyDown, w.input.lastFlagsChanged);
  // A recorded time ahead of the clock gives 0, not a negative age.
  return std::max(0.0, now - last);
}

// ---- screens

std::vector<std::shared_ptr<NSScreen>> NSScreen::screens() {
  std::vector<std::shared_ptr<NSScreen>> out;
  const World& w = World::current();
  // The screens are built anew on each call, in the world's order, so compare them by display and
  // not by pointer.
  for (const auto& s : w.screens)
    out.push_back(std::make_shared<NSScreen>(s.frame, s.display, w.visibleFrameOf(s)));
  return out;
}

namespace {
// The result points into the world's own list and holds only until that list changes; an unknown
// display gives null.
const sim::Screen* Display(CGDirectDisplayID id) {
  for (const auto& s : World::current().screens)
    if (s.display == id) return &s;
  return nullptr;
}
}  // namespace

bool CGDisplayIsBuiltin(CGDirectDisplayID display) {
  auto* s = Display(display);
  return s && s->builtin;
}

CGSize CGDisplayScreenSize(CGDirectDisplayID display) {
  auto* s = Display(display);
  return s ? s->sizeMM : CGSize();
}

CGDirectDisplayID CGMainDisplayID() {
  auto& screens = World::current().screens;
  // The first screen counts as the main one; 0 means there is none.
  return screens.empty() ? 0 : screens.front().display;
}

// ---- the cursor

CGError CGDisplayHideCursor(CGDirectDisplayID) {
  World& w = World::current();
  // Hides nest: only the step from 0 to 1 is logged, and two hides need two shows.
  if (++w.program().cursor.hideCount == 1) w.transcript.add("cursor hidden");
  return 0;
}

CGError CGDisplayShowCursor(CGDirectDisplayID) {
  World& w = World::current();
  int& count = w.program().cursor.hideCount;
  // A surplus show is dropped here, so the count stays at 0 and the next hide takes effect at
  // once.
  if (count <= 0) return 0;
  if (--count == 0) w.transcript.add("cursor shown");
  return 0;
}

// On a primary screen 900 high, warping to y = 100 stores y = 800, the y-up value that
// mouseLocation() then returns.
CGError CGWarpMouseCursorPosition(CGPoint point) {
  World& w = World::current();
  // The window server's coordinates have y downwards from the primary screen's top.
  w.input.location = CGPoint{point.x, w.primaryFrame().height() - point.y};
  char buf[96];
  std::snprintf(buf, sizeof buf, "cursor warped to (%.1f, %.1f)", w.input.location.x,
                w.input.location.y);
  w.transcript.add(buf);
  return 0;
}

CGError CGAssociateMouseAndMouseCursorPosition(bool connected) {
  World& w = World::current();
  bool& associated = w.program().cursor.mouseAssociated;
  if (associated != connected)
    w.transcript.add(connected ? "mouse and cursor associated" : "mouse and cursor dissociated");
  associated = connected;
  return 0;
}

void NSCursor::set() const {
  RequireMainThread("NSCursor.set");
  World& w = World::current();
  std::string& name = w.program().cursor.name;
  // Compared before the name is overwritten, so setting the same cursor again logs nothing.
  if (name != name_) w.transcript.add("cursor set to " + name_);
  name = name_;
}

// The window server, the display and the menu bar, as the platform's shared types see
// them: the simulator's implementation of the backend interface.
#include <algorithm>
#include <cstdio>

#include "backend/SimBackend.h"
#include "platform/Application.h"
#include "platform/Dispatch.h"
#include "platform/Geometry.h"
#include "platform/Menu.h"
#include "platform/Window.h"
#include "render/Draw.h"
#include "world/World.h"

using sim::World;

namespace {
// The cast is tested first, so a panel is named "panel" whatever role it reports; other windows go
// by their role.
std::string WindowName(NSWindow& window) {
  if (dynamic_cast<NSPanel*>(&window)) return "panel";
  return window.role();
}

// The texts of the labels a view tree shows, quoted, in tree order.
void LabelTexts(const NSView& view, std::string& out) {
  // Returning before the subviews are visited leaves out the whole subtree of a hidden view, even
  // children not hidden themselves.
  if (view.isHidden()) return;
  // An empty `out` marks the first label, so callers start with an empty string: labels A and B
  // give ` showing “A”, “B”`.
  if (auto* label = dynamic_cast<const NSTextField*>(&view))
    out += (out.empty() ? " showing “" : ", “") + label->stringValue() + "”";
  for (const auto& sub : view.subviews())
    if (sub) LabelTexts(*sub, out);
}
}  // namespace

namespace sim {

SimBackend::SimBackend() : previous_(RegisteredPlatformBackend()) {
  RegisterPlatformBackend(this);
}

SimBackend::~SimBackend() {
  // Puts the earlier backend back only while this one is still registered; one registered later
  // stays in place.
  if (RegisteredPlatformBackend() == this) RegisterPlatformBackend(previous_);
}

void SimBackend::layersFlushed() {
  if (World::exists()) World::current().bar.layoutIfNeeded();
}

void SimBackend::windowOrderedFront(NSWindow& window) {
  World& w = World::current();
  auto& list = w.program().windows;
  // Erasing before appending keeps each window in the list once, with the latest one ordered front
  // at the back: ordering A front in [A, B, C] gives [B, C, A].
  list.erase(std::remove(list.begin(), list.end(), &window), list.end());
  list.push_back(&window);
  char buf[160];
  // The label texts are joined on outside this fixed buffer, so their length is not bound by it.
  std::snprintf(buf, sizeof buf, " %s level %lld%s", NSStringFromRect(window.frame()).c_str(),
                static_cast<long long>(window.level()),
                window.ignoresMouseEvents() ? ", ignores the mouse" : "");
  std::string texts;
  if (window.contentView()) LabelTexts(*window.contentView(), texts);
  w.transcript.add("Mirelo ordered a " + WindowName(window) + " front" + buf + texts);
}

void SimBackend::windowOrderedOut(NSWindow& window) {
  World& w = World::current();
  auto& list = w.program().windows;
  list.erase(std::remove(list.begin(), list.end(), &window), list.end());
  w.transcript.add("Mirelo ordered a " + WindowName(window) + " out");
}

void SimBackend::windowDestroyed(NSWindow& window) {
  // A window can outlive the world, and then there is no list left to correct. Otherwise its raw
  // pointer must leave the list before it dangles.
  if (!World::exists()) return;
  auto& list = World::current().program().windows;
  list.erase(std::remove(list.begin(), list.end(), &window), list.end());
}

void SimBackend::statusItemAdded(NSStatusItem& item) {
  World& w = World::current();
  // The list holds a plain pointer and does not own the item; statusItemRemoved takes it out
  // again.
  w.program().statusItems.push_back(&item);
  w.transcript.add("Mirelo added its item to the menu bar");
}

void SimBackend::statusItemRemoved(NSStatusItem& item) {
  if (!World::exists()) return;
  auto& list = World::current().program().statusItems;
  list.erase(std::remove(list.begin(), list.end(), &item), list.end());
}

CGSize SimBackend::measureText(const std::string& text, double fontSize, bool bold) {
  return render::MeasureText(text, fontSize, bold ? 700 : 400);
}

void SimBackend::applicationTerminate() {
  NSApplication::shared().terminate();
}

bool SimBackend::popUpMenu(NSMenu& menu, CGPoint location, NSView*) {
  return World::current().popUpMenu(menu, location);
}

}  // namespace sim

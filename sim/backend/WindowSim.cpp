// The window server and the menu bar, as the platform's shared types see them.
#include <algorithm>
#include <cstdio>

#include "platform/Backend.h"
#include "platform/Dispatch.h"
#include "platform/Geometry.h"
#include "platform/Menu.h"
#include "platform/Window.h"
#include "world/World.h"

using sim::World;

namespace {
std::string WindowName(NSWindow& window) {
  if (dynamic_cast<NSPanel*>(&window)) return "panel";
  return window.role();
}
}  // namespace

void BackendLayersFlushed() {
  if (World::exists()) World::current().bar.layoutIfNeeded();
}

void BackendWindowOrderedFront(NSWindow& window) {
  World& w = World::current();
  auto& list = w.program().windows;
  list.erase(std::remove(list.begin(), list.end(), &window), list.end());
  list.push_back(&window);
  char buf[160];
  std::snprintf(buf, sizeof buf, " %s level %lld%s", NSStringFromRect(window.frame()).c_str(),
                static_cast<long long>(window.level()),
                window.ignoresMouseEvents() ? ", ignores the mouse" : "");
  w.transcript.add("Mirelo ordered a " + WindowName(window) + " front" + buf);
}

void BackendWindowOrderedOut(NSWindow& window) {
  World& w = World::current();
  auto& list = w.program().windows;
  list.erase(std::remove(list.begin(), list.end(), &window), list.end());
  w.transcript.add("Mirelo ordered a " + WindowName(window) + " out");
}

void BackendWindowDestroyed(NSWindow& window) {
  if (!World::exists()) return;
  auto& list = World::current().program().windows;
  list.erase(std::remove(list.begin(), list.end(), &window), list.end());
}

void BackendStatusItemAdded(NSStatusItem& item) {
  World& w = World::current();
  w.program().statusItems.push_back(&item);
  w.transcript.add("Mirelo added its item to the menu bar");
}

void BackendStatusItemRemoved(NSStatusItem& item) {
  if (!World::exists()) return;
  auto& list = World::current().program().statusItems;
  list.erase(std::remove(list.begin(), list.end(), &item), list.end());
}

bool BackendPopUpMenu(NSMenu& menu, CGPoint location, NSView*) {
  return World::current().popUpMenu(menu, location);
}

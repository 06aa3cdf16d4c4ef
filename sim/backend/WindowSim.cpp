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
std::string WindowName(NSWindow& window) {
  if (dynamic_cast<NSPanel*>(&window)) return "panel";
  return window.role();
}
}  // namespace

namespace sim {

SimBackend::SimBackend() : previous_(RegisteredPlatformBackend()) {
  RegisterPlatformBackend(this);
}

SimBackend::~SimBackend() {
  if (RegisteredPlatformBackend() == this) RegisterPlatformBackend(previous_);
}

void SimBackend::layersFlushed() {
  if (World::exists()) World::current().bar.layoutIfNeeded();
}

void SimBackend::windowOrderedFront(NSWindow& window) {
  World& w = World::current();
  auto& list = w.program.windows;
  list.erase(std::remove(list.begin(), list.end(), &window), list.end());
  list.push_back(&window);
  char buf[160];
  std::snprintf(buf, sizeof buf, " %s level %lld%s", NSStringFromRect(window.frame()).c_str(),
                static_cast<long long>(window.level()),
                window.ignoresMouseEvents() ? ", ignores the mouse" : "");
  w.transcript.add("Mirelo ordered a " + WindowName(window) + " front" + buf);
}

void SimBackend::windowOrderedOut(NSWindow& window) {
  World& w = World::current();
  auto& list = w.program.windows;
  list.erase(std::remove(list.begin(), list.end(), &window), list.end());
  w.transcript.add("Mirelo ordered a " + WindowName(window) + " out");
}

void SimBackend::windowDestroyed(NSWindow& window) {
  if (!World::exists()) return;
  auto& list = World::current().program.windows;
  list.erase(std::remove(list.begin(), list.end(), &window), list.end());
}

void SimBackend::statusItemAdded(NSStatusItem& item) {
  World& w = World::current();
  w.program.statusItems.push_back(&item);
  w.transcript.add("Mirelo added its item to the menu bar");
}

void SimBackend::statusItemRemoved(NSStatusItem& item) {
  if (!World::exists()) return;
  auto& list = World::current().program.statusItems;
  list.erase(std::remove(list.begin(), list.end(), &item), list.end());
}

CGSize SimBackend::measureText(const std::string& text, double fontSize, bool bold) {
  return render::MeasureText(text, fontSize, bold ? 700 : 400);
}

void SimBackend::applicationTerminate() {
  NSApplication::shared().terminate();
}

bool SimBackend::popUpMenu(NSMenu& menu, CGPoint location, NSView*) {
  World& w = World::current();
  char buf[96];
  std::snprintf(buf, sizeof buf, "Mirelo popped up a menu at (%.0f, %.0f)", location.x, location.y);
  w.transcript.add(buf);
  if (w.program.menuChoices.empty()) {
    menu.willOpen();
    w.transcript.add("the menu was dismissed without a choice");
    return false;
  }
  auto path = w.program.menuChoices.front();
  w.program.menuChoices.pop_front();
  return w.chooseMenuItem(menu, path);
}

bool World::chooseMenuItem(NSMenu& menu, const std::vector<std::string>& path) {
  NSMenu* current = &menu;
  auto keep = menu.shared_from_this();
  std::string trail;
  for (std::size_t i = 0; i < path.size(); ++i) {
    current->willOpen();
    auto item = current->itemWithTitle(path[i]);
    trail += (trail.empty() ? "" : " › ") + path[i];
    if (!item || item->isHidden()) {
      transcript.add("menu: no item “" + trail + "”");
      return false;
    }
    if (i + 1 < path.size()) {
      if (!item->submenu()) {
        transcript.add("menu: “" + trail + "” has no submenu");
        return false;
      }
      current = item->submenu().get();
      continue;
    }
    transcript.add("menu: chose “" + trail + "”");
    if (!item->perform()) {
      transcript.add("menu: “" + trail + "” did nothing");
      return false;
    }
    return true;
  }
  return false;
}

bool World::chooseStatusMenuItem(const std::vector<std::string>& path) {
  if (program.statusItems.empty() || !program.statusItems.front()->menu()) {
    transcript.add("menu: Mirelo has no status menu");
    return false;
  }
  return chooseMenuItem(*program.statusItems.front()->menu(), path);
}

}  // namespace sim

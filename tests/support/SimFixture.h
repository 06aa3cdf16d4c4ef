// Helpers for end-to-end tests on the simulated MacBook Pro.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Machine.h"
#include "app/AppDelegate.h"
#include "platform/Application.h"
#include "world/World.h"

// Rectangles print as the platform writes them in test failures.
inline void PrintTo(const CGRect& r, std::ostream* os) {
  *os << NSStringFromRect(r);
}

namespace testing_support {

// The running program's delegate, none before launch.
inline std::shared_ptr<AppDelegate> Delegate() {
  return std::dynamic_pointer_cast<AppDelegate>(NSApplication::shared().delegate());
}

// True when some log message contains `piece`.
inline bool LogHas(const sim::Machine& m, const std::string& piece) {
  for (const auto& l : m.logLines())
    if (l.find(piece) != std::string::npos) return true;
  return false;
}

// A frontmost application whose bar is a row of buttons, each `width` points wide
// starting at x = `start` with `gap` between them.
inline sim::SimAppPtr AddAppWithButtons(sim::World& world, const std::string& name,
                                        const std::vector<std::string>& titles, double start = 10,
                                        double width = 80, double gap = 10) {
  auto app = std::make_shared<sim::SimApp>();
  app->pid = world.nextPid++;
  app->name = name;
  app->bundleID = "com.example." + name;
  app->bundlePath = (world.home / "Applications" / (name + ".app")).string();
  app->executablePath = app->bundlePath + "/Contents/MacOS/" + name;
  auto top = std::make_shared<sim::Element>();
  top->kind = sim::ElementKind::TopLevel;
  top->frame =
      CGRect(0, 0, world.bar.size.width - world.bar.controlStripWidth, world.bar.size.height);
  double x = start;
  for (const auto& t : titles) {
    auto b = std::make_shared<sim::Element>();
    b->kind = sim::ElementKind::Button;
    b->name = t;
    b->title = t;
    b->frame = CGRect(x, 0, width, world.bar.size.height);
    b->actions = {"AXPress"};
    top->children.push_back(b);
    x += width + gap;
  }
  app->bar = top;
  world.apps.push_back(app);
  world.frontmost = app;
  return app;
}

}  // namespace testing_support

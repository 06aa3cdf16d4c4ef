// A MacBook Pro for the pointer's end-to-end tests: the built-in screen (1440 x 900
// points, 286 mm wide), a 1085-point bar with the Control Strip on its right 250
// points, and a frontmost app whose bar holds two buttons and a slider. Helpers put
// the pointer at a bar x, push it onto the bar, click, and read what the bar received.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Machine.h"
#include "app/AppDelegate.h"
#include "platform/Application.h"
#include "world/World.h"

namespace pointer_testing {

inline std::shared_ptr<AppDelegate> Delegate() {
  return std::dynamic_pointer_cast<AppDelegate>(NSApplication::shared().delegate());
}

// The frames of the demo app's elements, in bar points.
inline const CGRect kPlayFrame{40, 0, 80, 30};   // centre 80
inline const CGRect kStopFrame{130, 0, 80, 30};  // centre 170
inline const CGRect kSliderFrame{300, 0, 400, 30};

// A frontmost app "Demo" with the buttons "Play" and "Stop" and a slider "Level".
inline sim::SimAppPtr AddDemoApp(sim::World& world) {
  auto app = std::make_shared<sim::SimApp>();
  app->pid = world.nextPid++;
  app->name = "Demo";
  app->bundleID = "com.example.demo";
  auto top = std::make_shared<sim::Element>();
  top->kind = sim::ElementKind::TopLevel;
  top->frame =
      CGRect(0, 0, world.bar.size.width - world.bar.controlStripWidth, world.bar.size.height);
  auto element = [&](sim::ElementKind kind, const std::string& title, CGRect frame) {
    auto e = std::make_shared<sim::Element>();
    e->kind = kind;
    e->name = e->title = title;
    e->frame = frame;
    if (kind == sim::ElementKind::Button) e->actions = {"AXPress"};
    top->children.push_back(e);
    return e;
  };
  element(sim::ElementKind::Button, "Play", kPlayFrame);
  element(sim::ElementKind::Button, "Stop", kStopFrame);
  auto slider = element(sim::ElementKind::Slider, "Level", kSliderFrame);
  slider->hasValue = true;
  app->bar = top;
  world.launch(app);
  return app;
}

// The screen x of the built-in screen above a bar x (a 1085-point bar of 250.7 mm,
// centred under a 286 mm screen of 1440 points).
inline double ScreenXAboveBarX(double barX) {
  const double barMM = 1085 * 2 / 8.655172413793103;
  const double mm = barX / 1085 * barMM + (286 - barMM) / 2;
  return mm / 286 * 1440;
}

// The program on the demo world, launched and settled.
class PointerWorld {
 public:
  PointerWorld() {
    app = AddDemoApp(m.world());
    m.launch();
    m.runFor(0.5);
  }

  sim::World& w() { return m.world(); }

  // Runs a block on the main thread now and lets `then` seconds pass.
  void act(std::function<void()> block, double then = 0.001) {
    m.at(m.now(), std::move(block));
    m.runFor(then);
  }

  // The pointer on the bottom row above a bar x, pushed down 45 points: on the bar.
  void enterAt(double barX) {
    act([&] {
      w().input.location = CGPoint{ScreenXAboveBarX(barX), 0};
      w().movePointer(0, 45);
    });
  }

  // Moves the pointer sideways on the bar to a bar x.
  void moveTo(double barX) {
    act([&] { w().movePointer(ScreenXAboveBarX(barX) - w().input.location.x, 0); });
  }

  void button(bool down, double then = 0.001) {
    act([&, down] { w().mouseButton(0, down); }, then);
  }

  // The touches the program posted.
  std::vector<sim::TouchBarServer::Received> posted() {
    std::vector<sim::TouchBarServer::Received> out;
    for (const auto& r : m.world().bar.received)
      if (r.finger == 0) out.push_back(r);
    return out;
  }

  // No touch may land on one of the program's own bars.
  void expectNoTouchOnOwnBars() {
    for (const auto& r : m.world().bar.received)
      EXPECT_NE(r.target.rfind("Mirelo", 0), 0u) << "a touch landed on " << r.target;
  }

  bool logHas(const std::string& piece) const {
    for (const auto& l : m.logLines())
      if (l.find(piece) != std::string::npos) return true;
    return false;
  }

  // The index of the first log line containing a piece, -1 when none.
  int logIndex(const std::string& piece) const {
    auto lines = m.logLines();
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].find(piece) != std::string::npos) return static_cast<int>(i);
    return -1;
  }

  bool programBarPresented() {
    for (const auto& b : m.world().bar.modalStack())
      if (b.isProgram()) return true;
    return false;
  }

  bool panelShown() {
    for (NSWindow* win : m.world().program().windows)
      if (dynamic_cast<NSPanel*>(win) && win->level() == 1000) return true;
    return false;
  }

  sim::Machine m;
  sim::SimAppPtr app;
};

}  // namespace pointer_testing

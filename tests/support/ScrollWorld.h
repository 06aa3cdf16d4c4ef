// A MacBook Pro for the wheel's end-to-end tests, made from a world file's text (the
// built-in screen and a 1085-point bar unless the world says otherwise). Helpers put the
// pointer on the bar above a bar x, turn the wheel, and read what the bar received, the
// lists' positions and the program's after-scroll lines.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "scenario/JsonReader.h"
#include "scenario/WorldFile.h"
#include "support/PointerWorld.h"

namespace scroll_testing {

using pointer_testing::Delegate;

class ScrollWorld {
 public:
  explicit ScrollWorld(const std::string& worldText) {
    using namespace sim::scenario;
    ApplyWorld(ParseWorld(ParseJsonText(worldText, "world.json"), "world.json"), m);
    m.launch();
    m.runFor(0.5);
  }

  sim::World& w() { return m.world(); }

  // Runs a block on the main thread now and lets `then` seconds pass.
  void act(std::function<void()> block, double then = 0.001) {
    m.at(m.now(), std::move(block));
    m.runFor(then);
  }

  // The pointer on the bottom row above a bar x, pushed down 45 points: on the bar, the
  // live surface up and the bar's frames read.
  void enterAt(double barX) {
    act(
        [&] {
          w().input.location = CGPoint{pointer_testing::ScreenXAboveBarX(barX), 0};
          w().movePointer(0, 45);
        },
        0.3);
  }

  // A notched wheel turned by whole lines (24 points each, positive: the finger moves
  // towards larger x), and precise events that share a distance.
  void notch(int lines, double then = 0.001) {
    act([&] { w().wheel(0, lines, false); }, then);
  }
  void swipe(double distance, int events = 1, double over = 0) {
    for (int i = 0; i < events; ++i) {
      m.at(m.now() + (events > 1 ? over * i / (events - 1) : 0),
           [this, d = distance / events] { w().wheel(0, d, true); });
    }
    m.runFor(over + 0.001);
  }

  // Runs on until the scroll has ended and its line is in the log.
  void settle(double seconds = 3) { m.runFor(seconds); }

  sim::Element& list(const std::string& name) {
    for (const auto& app : w().apps)
      if (auto e = sim::FindElement(app->bar, name)) return *e;
    ADD_FAILURE() << "no element " << name;
    static sim::Element none;
    return none;
  }

  // The touches the program posted.
  std::vector<sim::TouchBarServer::Received> posted() {
    std::vector<sim::TouchBarServer::Received> out;
    for (const auto& r : w().bar.received)
      if (r.finger == 0) out.push_back(r);
    return out;
  }
  std::vector<sim::TouchBarServer::Received> posted(std::int64_t activity) {
    std::vector<sim::TouchBarServer::Received> out;
    for (const auto& r : posted())
      if (r.activity == activity) out.push_back(r);
    return out;
  }

  // The program's log lines that contain a piece.
  std::vector<std::string> logWith(const std::string& piece) const {
    std::vector<std::string> out;
    for (const auto& l : m.logLines())
      if (l.find(piece) != std::string::npos) out.push_back(l);
    return out;
  }
  std::vector<std::string> scrollLines() const { return logWith("scrolled "); }

  // No touch may land on one of the program's own bars.
  void expectNoTouchOnOwnBars() {
    for (const auto& r : w().bar.received)
      EXPECT_NE(r.target.rfind("Mirelo", 0), 0u) << "a touch landed on " << r.target;
  }

  sim::Machine m;
};

}  // namespace scroll_testing

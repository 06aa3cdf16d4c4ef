// The wheel's end-to-end steps on the rig: the pointer put on the bar over a list (the
// live surface up and the bar's frames read), notches of a mouse wheel and precise
// trackpad events from the script, and the program's after-scroll log lines.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "support/Rig.h"

namespace wheel_testing {

// The pointer pushed onto the bar above a bar x, and the machine run until the live
// surface is up and the bar's frames are read.
inline void OnTheBar(testing_support::Rig& rig, double barX) {
  rig.enterAt(barX);
  rig.runFor(0.3);
}

// A notched wheel turned by whole lines (positive: the finger moves towards larger x),
// then the machine runs `then` seconds.
inline void Notch(testing_support::Rig& rig, int lines, double then = 0.001) {
  rig.step(R"({"wheel": [0, )" + std::to_string(lines) + R"(], "precise": false})", then);
}

// Precise wheel events sharing a distance, spread over `over` seconds.
inline void Swipe(testing_support::Rig& rig, double distance, int events = 1, double over = 0) {
  char step[160];
  std::snprintf(step, sizeof step, R"({"wheel": [0, %.17g], "steps": %d, "over": %.17g})",
                distance / events, events, over);
  rig.step(step);
}

// The program's after-scroll lines, in order.
inline std::vector<std::string> ScrollLines(const testing_support::Rig& rig) {
  return rig.logLinesWith("scrolled ");
}

}  // namespace wheel_testing

// The buttons and lists last read from the bar, and the single-flight scan that reads
// them.
#pragma once

#include <optional>
#include <vector>

#include "platform/Geometry.h"

struct FrameCollectionState {
  // Both lists are replaced whole; none until a scan for the shown surface lands.
  std::optional<std::vector<CGRect>> buttonFrames;
  std::optional<std::vector<CGRect>> scrollAreas;
  double lastButtonScan = 0;
  bool scanningButtons = false;
  // A live scan was put off or dropped for a touch: one runs once the touch is over.
  bool rescanAfterTouch = false;

  void reset() { *this = FrameCollectionState(); }
};

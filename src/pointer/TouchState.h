// The synthetic touch under way: the press, whether the finger went down, the drag,
// where it was posted and the settling after it.
#pragma once

#include "pointer/SurfaceState.h"

struct TouchState {
  // The left button is held on the bar.
  bool pressing = false;
  // The finger-down of the press has been posted.
  bool downSent = false;
  bool dragging = false;
  // The grabbing hand shows on the screen instead of on the bar.
  bool handOnScreen = false;
  // A touch is pending: from the press until the finger has lifted.
  bool touchPending = false;
  int surfaceAtPress = kSurfaceNone;
  double pressX = 0;
  // From the pointer to the centre of the button under it.
  double touchOffsetX = 0;
  double touchDownTime = 0;
  double lastTouch = 0;
  double settleUntil = 0;

  void reset() { *this = TouchState(); }
};

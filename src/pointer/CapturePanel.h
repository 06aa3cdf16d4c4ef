// The nearly invisible panel over the bottom of the built-in screen that catches the
// mouse buttons and the wheel while the pointer is on the bar. It never becomes the
// key window, so the active application keeps the keyboard.
#pragma once

#include "platform/Window.h"

class CapturePanel : public NSPanel {
 public:
  using NSPanel::NSPanel;
  bool canBecomeKeyWindow() const override { return false; }
};

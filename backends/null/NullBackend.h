// The null backend's side of the platform's shared types: nothing is drawn, no menu
// opens and no text has a size.
#pragma once

#include "platform/Backend.h"

namespace null_backend {

class NullBackend final : public PlatformBackend {
 public:
  void layersFlushed() override {}
  void windowOrderedFront(NSWindow&) override {}
  void windowOrderedOut(NSWindow&) override {}
  void windowDestroyed(NSWindow&) override {}
  void statusItemAdded(NSStatusItem&) override {}
  void statusItemRemoved(NSStatusItem&) override {}
  CGSize measureText(const std::string&, double, bool) override { return {}; }
  void applicationTerminate() override {}
  bool popUpMenu(NSMenu&, CGPoint, NSView*) override { return false; }
};

}  // namespace null_backend

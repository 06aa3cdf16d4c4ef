// The simulated machine's side of the platform's shared types: the window server, the
// display and the menu bar. Registered while it lives: a machine holds one while it
// runs, and a test that draws the program's views without a machine may hold its own.
#pragma once

#include "platform/Backend.h"

namespace sim {

class SimBackend final : public PlatformBackend {
 public:
  SimBackend();
  ~SimBackend() override;
  SimBackend(const SimBackend&) = delete;
  SimBackend& operator=(const SimBackend&) = delete;

  void layersFlushed() override;
  void windowOrderedFront(NSWindow& window) override;
  void windowOrderedOut(NSWindow& window) override;
  void windowDestroyed(NSWindow& window) override;
  void statusItemAdded(NSStatusItem& item) override;
  void statusItemRemoved(NSStatusItem& item) override;
  CGSize measureText(const std::string& text, double fontSize, bool bold) override;
  void applicationTerminate() override;
  bool popUpMenu(NSMenu& menu, CGPoint location, NSView* inView) override;

 private:
  // The backend that was registered before this one, registered again when it goes.
  PlatformBackend* previous_;
};

}  // namespace sim

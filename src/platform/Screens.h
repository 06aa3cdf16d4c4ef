// Screens, displays and the screen cursor.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Geometry.h"
#include "platform/Image.h"
#include "platform/PropertyList.h"

using CGDirectDisplayID = std::uint32_t;
using CGError = std::int32_t;

class NSScreen {
 public:
  NSScreen(CGRect frame, CGDirectDisplayID display,
           std::optional<CGRect> visibleFrame = std::nullopt)
      : frame_(frame), visibleFrame_(visibleFrame.value_or(frame)), display_(display) {}
  // The screen's rectangle in global screen points (y up, origin at the primary
  // screen's bottom-left).
  CGRect frame() const { return frame_; }
  // The part windows may use: the frame without the menu bar and the system Dock.
  CGRect visibleFrame() const { return visibleFrame_; }
  // "NSScreenNumber": the display number.
  PlistDict deviceDescription() const;
  CGDirectDisplayID displayID() const { return display_; }

  // The screens in the system's order; the first is the primary screen.
  static std::vector<std::shared_ptr<NSScreen>> screens();

 private:
  CGRect frame_;
  CGRect visibleFrame_;
  CGDirectDisplayID display_;
};

bool CGDisplayIsBuiltin(CGDirectDisplayID display);
// Physical size in millimetres; zero when the system does not know it.
CGSize CGDisplayScreenSize(CGDirectDisplayID display);
CGDirectDisplayID CGMainDisplayID();

// Hiding is counted: each hide needs a show before the cursor appears again.
CGError CGDisplayHideCursor(CGDirectDisplayID display);
CGError CGDisplayShowCursor(CGDirectDisplayID display);
// Moves the cursor to a point in the window server's coordinates (y down from the
// top of the primary screen), without producing mouse-moved events.
CGError CGWarpMouseCursorPosition(CGPoint point);
CGError CGAssociateMouseAndMouseCursorPosition(bool connected);

// A cursor image with its hot spot (in image points from the top-left).
class NSCursor {
 public:
  NSCursor(std::string name, std::shared_ptr<NSImage> image, CGPoint hotSpot)
      : name_(std::move(name)), image_(std::move(image)), hotSpot_(hotSpot) {}
  static std::shared_ptr<NSCursor> arrowCursor();
  static std::shared_ptr<NSCursor> closedHandCursor();
  const std::string& name() const { return name_; }
  const std::shared_ptr<NSImage>& image() const { return image_; }
  CGPoint hotSpot() const { return hotSpot_; }
  // Makes this the screen cursor.
  void set() const;

 private:
  std::string name_;
  std::shared_ptr<NSImage> image_;
  CGPoint hotSpot_;
};

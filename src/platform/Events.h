// Input events: the mouse, the wheel, keys and touches, and the monitors that see them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/Geometry.h"
#include "platform/Notifications.h"

class NSWindow;
class NSView;

enum class NSEventType : std::uint32_t {
  LeftMouseDown = 1,
  LeftMouseUp = 2,
  RightMouseDown = 3,
  RightMouseUp = 4,
  MouseMoved = 5,
  LeftMouseDragged = 6,
  RightMouseDragged = 7,
  KeyDown = 10,
  KeyUp = 11,
  FlagsChanged = 12,
  ScrollWheel = 22,
  DirectTouch = 37,
};

using NSEventMask = std::uint64_t;
constexpr NSEventMask NSEventMaskFromType(NSEventType t) {
  return NSEventMask{1} << static_cast<std::uint32_t>(t);
}
// The masks of single event types, as the platform names them.
enum : NSEventMask {
  NSEventMaskLeftMouseDown = NSEventMaskFromType(NSEventType::LeftMouseDown),
  NSEventMaskLeftMouseUp = NSEventMaskFromType(NSEventType::LeftMouseUp),
  NSEventMaskRightMouseDown = NSEventMaskFromType(NSEventType::RightMouseDown),
  NSEventMaskRightMouseUp = NSEventMaskFromType(NSEventType::RightMouseUp),
  NSEventMaskMouseMoved = NSEventMaskFromType(NSEventType::MouseMoved),
  NSEventMaskLeftMouseDragged = NSEventMaskFromType(NSEventType::LeftMouseDragged),
  NSEventMaskRightMouseDragged = NSEventMaskFromType(NSEventType::RightMouseDragged),
  NSEventMaskKeyDown = NSEventMaskFromType(NSEventType::KeyDown),
  NSEventMaskKeyUp = NSEventMaskFromType(NSEventType::KeyUp),
  NSEventMaskFlagsChanged = NSEventMaskFromType(NSEventType::FlagsChanged),
  NSEventMaskScrollWheel = NSEventMaskFromType(NSEventType::ScrollWheel),
  NSEventMaskDirectTouch = NSEventMaskFromType(NSEventType::DirectTouch),
};

// Modifier flags of key and mouse events.
enum : std::uint64_t {
  NSEventModifierFlagCapsLock = 1ull << 16,
  NSEventModifierFlagShift = 1ull << 17,
  NSEventModifierFlagControl = 1ull << 18,
  NSEventModifierFlagOption = 1ull << 19,
  NSEventModifierFlagCommand = 1ull << 20,
  NSEventModifierFlagFunction = 1ull << 23,
};

// Phases of a gesture's wheel events (bit values, as the platform reports them).
enum : std::uint64_t {
  NSEventPhaseNone = 0,
  NSEventPhaseBegan = 1,
  NSEventPhaseStationary = 2,
  NSEventPhaseChanged = 4,
  NSEventPhaseEnded = 8,
  NSEventPhaseCancelled = 16,
  NSEventPhaseMayBegin = 32,
};

enum class NSTouchPhase : std::uint32_t {
  Began = 1,
  Moved = 2,
  Stationary = 4,
  Ended = 8,
  Cancelled = 16
};
enum class NSTouchType { Direct, Indirect };

// A finger on the Touch Bar, as a view of a presented bar sees it.
struct NSTouch {
  NSTouchPhase phase = NSTouchPhase::Began;
  NSTouchType type = NSTouchType::Direct;
  std::uint64_t identity = 0;
  // Where the finger is, in the coordinates of the bar's window (points, y up).
  CGPoint locationInWindow;
  // The finger's location in a view of that window.
  CGPoint locationInView(const NSView* view) const;
};

// Core Graphics integer fields of a wheel event.
enum : int {
  kCGScrollWheelEventDeltaAxis1 = 11,  // vertical, in lines
  kCGScrollWheelEventDeltaAxis2 = 12,  // horizontal, in lines
};

class NSEvent {
 public:
  NSEventType type = NSEventType::MouseMoved;
  // Where the event happened: in the window's coordinates when it has a window, else
  // in global screen coordinates.
  CGPoint locationInWindow;
  // The window of this application the event is for, none for other applications'.
  std::shared_ptr<NSWindow> window;
  // Mouse motion in points; deltaY is positive when the mouse moves down.
  double deltaX = 0, deltaY = 0;
  // Wheel: direction-corrected scrolling deltas, precise (points) or notched (lines).
  double scrollingDeltaX = 0, scrollingDeltaY = 0;
  bool hasPreciseScrollingDeltas = false;
  std::uint64_t phase = NSEventPhaseNone, momentumPhase = NSEventPhaseNone;
  std::uint64_t modifierFlags = 0;
  std::uint16_t keyCode = 0;
  double timestamp = 0;
  // Touches of a touch event.
  std::vector<NSTouch> touches;

  // The event's Core Graphics form exists (wheel events posted by devices have one).
  bool hasCGEvent = false;
  std::int64_t cgLineDeltaAxis1 = 0, cgLineDeltaAxis2 = 0;
  // CGEventGetIntegerValueField on the Core Graphics form; 0 without one.
  std::int64_t cgIntegerValueField(int field) const;

  // The mouse pointer now, in global screen points (origin bottom-left of the primary screen).
  static CGPoint mouseLocation();
  // Bit i set when mouse button i is held (bit 0 the left button).
  static std::uint64_t pressedMouseButtons();
  // The modifier keys held now.
  static std::uint64_t modifierFlagsNow();

  // Events of other applications; the handler runs on the main thread.
  static ObserverToken addGlobalMonitorForEventsMatchingMask(
      NSEventMask mask, std::function<void(const NSEvent&)> handler);
  // Events of this application before they are dispatched; the handler returns the
  // event to pass on, or none to swallow it.
  static ObserverToken addLocalMonitorForEventsMatchingMask(
      NSEventMask mask,
      std::function<std::shared_ptr<NSEvent>(const std::shared_ptr<NSEvent>&)> handler);
  static void removeMonitor(const ObserverToken& monitor);
};

// Seconds since the last input event of a kind, from the system-wide event state.
enum : std::uint32_t {
  kCGEventSourceStateCombinedSessionState = 0,
  kCGEventSourceStateHIDSystemState = 1,
};
enum : std::uint32_t {
  kCGEventKeyDown = 10,
  kCGEventFlagsChanged = 12,
  kCGAnyInputEventType = 0xFFFFFFFFu,
};
double CGEventSourceSecondsSinceLastEventType(std::uint32_t stateID, std::uint32_t eventType);

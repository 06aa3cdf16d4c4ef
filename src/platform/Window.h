// Windows and panels on the screen (and the window that carries a bar on the Touch Bar).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Geometry.h"
#include "platform/Image.h"
#include "platform/View.h"

// Models a window as a screen rectangle with one root view and a set of plain properties. Most
// setters only store a value for others to read; changing the frame or the content view also
// resizes the root view, and ordering the window front or out also notifies the backend. Windows
// start out hidden, so one is normally configured first and then ordered front.
enum : std::uint64_t {
  NSWindowStyleMaskBorderless = 0,
  NSWindowStyleMaskNonactivatingPanel = 1 << 7,
};

enum class NSBackingStoreType { Retained = 0, Nonretained = 1, Buffered = 2 };

// Collection behaviour bits.
enum : std::uint64_t {
  // Separate bits meant to be combined with |; all three together give 1 + 16 + 256 = 273.
  NSWindowCollectionBehaviorCanJoinAllSpaces = 1 << 0,
  NSWindowCollectionBehaviorStationary = 1 << 4,
  NSWindowCollectionBehaviorFullScreenAuxiliary = 1 << 8,
};

class NSWindow : public std::enable_shared_from_this<NSWindow> {
 public:
  NSWindow(CGRect contentRect, std::uint64_t styleMask, NSBackingStoreType backing, bool defer);
  virtual ~NSWindow();
  NSWindow(const NSWindow&) = delete;
  NSWindow& operator=(const NSWindow&) = delete;

  // The frame in global screen points.
  CGRect frame() const { return frame_; }
  // Resizes the content view too, with its origin back at zero: a frame at (100, 50) of 300 x 90
  // gives the view (0, 0, 300, 90).
  void setFrame(const CGRect& frame);
  std::uint64_t styleMask() const { return styleMask_; }

  const std::shared_ptr<NSView>& contentView() const { return contentView_; }
  // Takes shared ownership, detaches the view from any superview and stretches it to the window's
  // size, so a frame set on the view beforehand is lost. Null is accepted and leaves the window
  // without a content view.
  void setContentView(std::shared_ptr<NSView> view);

  std::int64_t level() const { return level_; }
  void setLevel(std::int64_t level) { level_ = level; }
  bool isOpaque() const { return opaque_; }
  void setOpaque(bool opaque) { opaque_ = opaque; }
  CGColor backgroundColor() const { return background_; }
  void setBackgroundColor(CGColor color) { background_ = color; }
  bool hasShadow() const { return shadow_; }
  void setHasShadow(bool shadow) { shadow_ = shadow; }
  bool ignoresMouseEvents() const { return ignoresMouse_; }
  void setIgnoresMouseEvents(bool ignores) { ignoresMouse_ = ignores; }
  bool isReleasedWhenClosed() const { return releasedWhenClosed_; }
  void setReleasedWhenClosed(bool released) { releasedWhenClosed_ = released; }
  std::uint64_t collectionBehavior() const { return collectionBehavior_; }
  void setCollectionBehavior(std::uint64_t behavior) { collectionBehavior_ = behavior; }
  bool hidesOnDeactivate() const { return hidesOnDeactivate_; }
  void setHidesOnDeactivate(bool hides) { hidesOnDeactivate_ = hides; }

  // Whether the window can take keyboard focus; borderless windows cannot.
  virtual bool canBecomeKeyWindow() const { return styleMask_ != NSWindowStyleMaskBorderless; }

  // Both ordering calls must come from the main thread. This one notifies the backend even when
  // the window is already visible.
  void orderFrontRegardless();
  void orderOut();
  bool isVisible() const { return visible_; }

  // A short description for the transcript ("panel", "touch bar", ...).
  const std::string& role() const { return role_; }
  void setRole(std::string role) { role_ = std::move(role); }

 private:
  CGRect frame_;
  std::uint64_t styleMask_;
  // Can be null after setContentView(nullptr), so users of it check first.
  std::shared_ptr<NSView> contentView_;
  std::int64_t level_ = 0;
  bool opaque_ = true;
  CGColor background_ = CGColor::white(0.93);
  bool shadow_ = true;
  bool ignoresMouse_ = false;
  bool releasedWhenClosed_ = true;
  std::uint64_t collectionBehavior_ = 0;
  bool hidesOnDeactivate_ = false;
  bool visible_ = false;
  std::string role_ = "window";
};

// Key focus still follows the style mask here; a panel that must never take the keyboard overrides
// canBecomeKeyWindow.
class NSPanel : public NSWindow {
 public:
  using NSWindow::NSWindow;
};

/*
 * Holds a window's frame, its root view and its visible flag together, and passes showing, hiding
 * and destruction on to the platform backend if one is registered. The root view points back to
 * its window, so each change of view updates that pointer on both the old and the new one.
 */
#include "platform/Window.h"

#include "platform/Backend.h"
#include "platform/Dispatch.h"

NSWindow::NSWindow(CGRect contentRect, std::uint64_t styleMask, NSBackingStoreType, bool)
    : frame_(contentRect), styleMask_(styleMask) {
  setContentView(std::make_shared<NSView>(CGRect(0, 0, contentRect.width(), contentRect.height())));
}

NSWindow::~NSWindow() {
  // The view is shared and may outlive the window, so its raw pointer back is cleared here.
  if (contentView_) contentView_->setWindowOfRoot(nullptr);
  if (PlatformBackend* backend = RegisteredPlatformBackend()) backend->windowDestroyed(*this);
}

void NSWindow::setFrame(const CGRect& frame) {
  frame_ = frame;
  if (contentView_) contentView_->setFrame(CGRect(0, 0, frame.width(), frame.height()));
}

void NSWindow::setContentView(std::shared_ptr<NSView> view) {
  if (contentView_) contentView_->setWindowOfRoot(nullptr);
  contentView_ = std::move(view);
  if (contentView_) {
    // A content view is the root of its tree, so it leaves any superview before it takes the
    // window pointer.
    contentView_->removeFromSuperview();
    contentView_->setWindowOfRoot(this);
    contentView_->setFrame(CGRect(0, 0, frame_.width(), frame_.height()));
  }
}

void NSWindow::orderFrontRegardless() {
  RequireMainThread("NSWindow.orderFrontRegardless");
  visible_ = true;
  if (PlatformBackend* backend = RegisteredPlatformBackend()) backend->windowOrderedFront(*this);
}

void NSWindow::orderOut() {
  RequireMainThread("NSWindow.orderOut");
  // Hiding a window that is already out tells the backend nothing.
  if (!visible_) return;
  visible_ = false;
  if (PlatformBackend* backend = RegisteredPlatformBackend()) backend->windowOrderedOut(*this);
}

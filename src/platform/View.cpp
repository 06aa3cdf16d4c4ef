/*
 * Implements the view tree: geometry, layers, hit testing, layout, and the labels and buttons
 * built on it. A parent owns its subviews through shared pointers, and each child points back with
 * a raw superview_ that must be kept in step with the parent's list. Frames are in the superview's
 * coordinates, so conversions and hit tests add or subtract origins level by level. Input reaches
 * a button as touch or mouse events, which end in performClick.
 */
#include "platform/View.h"

#include <algorithm>
#include <cmath>

#include "platform/Backend.h"
#include "platform/Dispatch.h"
#include "platform/Window.h"

CGPoint NSTouch::locationInView(const NSView* view) const {
  return view ? view->convertPointFromWindow(locationInWindow) : locationInWindow;
}

std::int64_t NSEvent::cgIntegerValueField(int field) const {
  if (!hasCGEvent) return 0;
  if (field == kCGScrollWheelEventDeltaAxis1) return cgLineDeltaAxis1;
  if (field == kCGScrollWheelEventDeltaAxis2) return cgLineDeltaAxis2;
  return 0;
}

NSView::NSView(CGRect frame) : frame_(frame) {}

// Subviews may outlive this view through other owners, so their raw back pointers are cleared
// before they dangle.
NSView::~NSView() {
  for (auto& v : subviews_)
    v->superview_ = nullptr;
}

// A pure move only updates the layer; a size change also resizes the subviews and requests layout.
// frame_ is assigned first because resizeSubviews measures the change against it.
void NSView::setFrame(const CGRect& frame) {
  CGSize old = frame_.size;
  frame_ = frame;
  syncLayerFrame();
  if (old != frame.size) {
    resizeSubviews(old);
    needsLayout_ = true;
  }
}

void NSView::resizeSubviews(CGSize oldSize) {
  double dw = frame_.size.width - oldSize.width;
  double dh = frame_.size.height - oldSize.height;
  for (auto& v : subviews_) {
    unsigned m = v->autoresizingMask_;
    CGRect f = v->frame_;
    // On each axis a flexible size takes the whole change and wins over a flexible margin. If the
    // parent widens from 100 to 130, a width-sizable child of 40 becomes 70, a child with only
    // NSViewMinXMargin at x 10 moves to 40, and one with neither flag stays put.
    if (m & NSViewWidthSizable)
      f.size.width += dw;
    else if (m & NSViewMinXMargin)
      f.origin.x += dw;
    if (m & NSViewHeightSizable)
      f.size.height += dh;
    else if (m & NSViewMinYMargin)
      f.origin.y += dh;
    // Going through setFrame carries the change down to the child's own layer and subviews.
    if (f != v->frame_) v->setFrame(f);
  }
}

void NSView::syncLayerFrame() {
  if (!layer_) return;
  CATransaction::begin();
  // Keeps the layer from animating implicitly to the new frame, so it stays in step with the view.
  CATransaction::setDisableActions(true);
  layer_->setFrame(frame_);
  CATransaction::commit();
}

void NSView::addSubview(const std::shared_ptr<NSView>& view) {
  addSubview(view, NSWindowOrderingMode::Above, nullptr);
}

void NSView::addSubview(const std::shared_ptr<NSView>& view, NSWindowOrderingMode place,
                        const NSView* relativeTo) {
  RequireMainThread("NSView.addSubview");
  // Adding a view to itself or to one of its descendants would form a cycle, and the loops that
  // climb superview_ would not end.
  if (!view || view.get() == this || isDescendantOf(view.get())) return;
  // The argument may refer to the very list element that the removal erases, so a copy keeps the
  // view alive.
  auto keep = view;
  keep->removeFromSuperview();
  // Taken after the removal, since the view may come from this same list and erasing invalidates
  // iterators.
  auto it = subviews_.end();
  if (relativeTo) {
    auto rel = std::find_if(subviews_.begin(), subviews_.end(),
                            [&](const auto& v) { return v.get() == relativeTo; });
    // The end of the list is the front. When relativeTo is not a subview here, the view goes to
    // the front, even for Below.
    if (rel != subviews_.end()) it = place == NSWindowOrderingMode::Below ? rel : rel + 1;
  } else if (place == NSWindowOrderingMode::Below) {
    it = subviews_.begin();
  }
  subviews_.insert(it, keep);
  keep->superview_ = this;
}

void NSView::removeFromSuperview() {
  if (!superview_) return;
  auto& siblings = superview_->subviews_;
  // Cleared before the erase, which may destroy this view.
  superview_ = nullptr;
  auto it = std::find_if(siblings.begin(), siblings.end(),
                         [this](const auto& v) { return v.get() == this; });
  if (it != siblings.end()) siblings.erase(it);  // may release this view: nothing after
}

bool NSView::isDescendantOf(const NSView* view) const {
  for (const NSView* v = this; v; v = v->superview_)
    if (v == view) return true;
  return false;
}

bool NSView::isHiddenOrHasHiddenAncestor() const {
  for (const NSView* v = this; v; v = v->superview_)
    if (v->hidden_) return true;
  return false;
}

void NSView::setWantsLayer(bool wants) {
  wantsLayer_ = wants;
  // Turning the wish off leaves an existing layer in place, and turning it on again reuses it.
  if (wants && !layer_) setLayer(makeBackingLayer());
}

void NSView::setLayer(std::shared_ptr<CALayer> layer) {
  layer_ = std::move(layer);
  if (layer_) {
    wantsLayer_ = true;
    layer_->setBacksView(true);
    syncLayerFrame();
  }
}

// Only the root's window_ counts, so a view in a detached tree reports whatever that tree's root
// holds.
NSWindow* NSView::window() const {
  const NSView* v = this;
  while (v->superview_)
    v = v->superview_;
  return v->window_;
}

// Subtracts every origin up to the root: with frames at x 10 and 5, window x 20 becomes 5.
// convertPointToWindow is the inverse.
CGPoint NSView::convertPointFromWindow(CGPoint p) const {
  for (const NSView* v = this; v; v = v->superview_) {
    p.x -= v->frame_.origin.x;
    p.y -= v->frame_.origin.y;
  }
  return p;
}

CGPoint NSView::convertPointToWindow(CGPoint p) const {
  for (const NSView* v = this; v; v = v->superview_) {
    p.x += v->frame_.origin.x;
    p.y += v->frame_.origin.y;
  }
  return p;
}

// Takes p in the superview's coordinates. A hidden view, or a point outside the frame, rules out
// the whole subtree.
NSView* NSView::hitTest(CGPoint p) {
  if (hidden_) return nullptr;
  CGRect f = frame_;
  // The far edges are excluded, so of two views meeting at x 30 only the right one takes that
  // point.
  if (!(p.x >= f.minX() && p.x < f.maxX() && p.y >= f.minY() && p.y < f.maxY())) return nullptr;
  CGPoint local{p.x - f.origin.x, p.y - f.origin.y};
  // Searched back to front of the list, so the subview drawn last gets the point first.
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it)
    if (NSView* hit = (*it)->hitTest(local)) return hit;
  return this;
}

void NSView::setWidthConstraint(std::optional<double> width) {
  widthConstraint_ = width;
  // Clearing the constraint keeps the current width.
  if (width) setFrameSize({*width, frame_.size.height});
}

void NSView::layoutSubtreeIfNeeded() {
  if (needsLayout_) {
    // Cleared before layout() so that a request made during it survives for the next pass. Parents
    // go first, so children are laid out at the sizes just given to them.
    needsLayout_ = false;
    layout();
  }
  auto children = subviews_;  // layout may change the list
  for (auto& v : children)
    v->layoutSubtreeIfNeeded();
}

// ---- labels

std::shared_ptr<NSTextField> NSTextField::labelWithString(const std::string& text) {
  auto label = std::make_shared<NSTextField>();
  label->setStringValue(text);
  label->sizeToFit();
  return label;
}

CGSize NSTextField::intrinsicContentSize() const {
  PlatformBackend* backend = RegisteredPlatformBackend();
  CGSize s =
      backend ? backend->measureText(text_, fontSize_, weight_ != NSFontWeight::Regular) : CGSize();
  // Labels keep a little room on each side, as the system's do.
  return {std::ceil(s.width + 4), std::ceil(s.height)};
}

void NSTextField::sizeToFit() {
  setFrameSize(intrinsicContentSize());
}

// ---- buttons

std::shared_ptr<NSButton> NSButton::buttonWithImage(std::shared_ptr<NSImage> image,
                                                    std::function<void()> action) {
  auto b = std::make_shared<NSButton>();
  b->setImage(std::move(image));
  b->setAction(std::move(action));
  return b;
}

std::shared_ptr<NSButton> NSButton::buttonWithTitle(const std::string& title,
                                                    std::function<void()> action) {
  auto b = std::make_shared<NSButton>();
  b->setTitle(title);
  b->setAction(std::move(action));
  return b;
}

void NSButton::performClick() {
  if (action_) {
    auto action = action_;  // the action may replace or release the button
    action();
  }
}

void NSButton::touchesBeganWithEvent(const NSEvent&) {
  highlighted_ = true;
}

void NSButton::touchesEndedWithEvent(const NSEvent& event) {
  highlighted_ = false;
  for (const auto& t : event.touches) {
    CGPoint p = t.locationInView(this);
    if (bounds().contains(p)) {
      performClick();
      // One click per event, however many fingers lift inside; the action may also have released
      // the button, so nothing is touched afterwards.
      return;
    }
  }
}

void NSButton::touchesCancelledWithEvent(const NSEvent&) {
  highlighted_ = false;
}
void NSButton::mouseDown(const NSEvent&) {
  highlighted_ = true;
}
void NSButton::mouseUp(const NSEvent& event) {
  highlighted_ = false;
  // Releasing outside the bounds drops the click.
  if (bounds().contains(convertPointFromWindow(event.locationInWindow))) performClick();
}

// Views: rectangles in a window's tree that draw through their layers and receive
// touches and clicks. Plain data; the backend draws and routes events to them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Events.h"
#include "platform/Geometry.h"
#include "platform/Image.h"
#include "platform/Layer.h"

class NSWindow;

constexpr double NSViewNoIntrinsicMetric = -1;

enum : unsigned {
  NSViewNotSizable = 0,
  NSViewMinXMargin = 1,
  NSViewWidthSizable = 2,
  NSViewMaxXMargin = 4,
  NSViewMinYMargin = 8,
  NSViewHeightSizable = 16,
  NSViewMaxYMargin = 32,
};

enum class NSWindowOrderingMode { Below = -1, Out = 0, Above = 1 };

class NSView : public std::enable_shared_from_this<NSView> {
 public:
  explicit NSView(CGRect frame = CGRect());
  virtual ~NSView();
  NSView(const NSView&) = delete;
  NSView& operator=(const NSView&) = delete;

  // The frame in the superview's coordinates; bounds are the view's own (origin 0, 0).
  CGRect frame() const { return frame_; }
  void setFrame(const CGRect& frame);
  void setFrameSize(CGSize size) { setFrame(CGRect(frame_.origin, size)); }
  CGRect bounds() const { return CGRect(0, 0, frame_.size.width, frame_.size.height); }

  NSView* superview() const { return superview_; }
  const std::vector<std::shared_ptr<NSView>>& subviews() const { return subviews_; }
  void addSubview(const std::shared_ptr<NSView>& view);
  void addSubview(const std::shared_ptr<NSView>& view, NSWindowOrderingMode place,
                  const NSView* relativeTo);
  void removeFromSuperview();
  bool isDescendantOf(const NSView* view) const;

  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden) { hidden_ = hidden; }
  // Hidden itself or through an ancestor.
  bool isHiddenOrHasHiddenAncestor() const;

  // Layer backing: a view that wants a layer draws its layer tree (its own
  // sublayers) under its subviews.
  bool wantsLayer() const { return wantsLayer_; }
  void setWantsLayer(bool wants);
  const std::shared_ptr<CALayer>& layer() const { return layer_; }
  void setLayer(std::shared_ptr<CALayer> layer);

  unsigned autoresizingMask() const { return autoresizingMask_; }
  void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }

  // The window of the tree this view is in, none when it is in no window.
  NSWindow* window() const;
  // Set by a window on its content view.
  void setWindowOfRoot(NSWindow* window) { window_ = window; }

  // Point conversions between the window's coordinates and the view's.
  CGPoint convertPointFromWindow(CGPoint p) const;
  CGPoint convertPointToWindow(CGPoint p) const;

  // The deepest visible view containing a point in the superview's coordinates.
  virtual NSView* hitTest(CGPoint pointInSuperview);
  virtual bool acceptsFirstMouse(const NSEvent*) const { return false; }
  bool acceptsDirectTouches() const { return directTouches_; }
  void setAcceptsDirectTouches(bool accepts) { directTouches_ = accepts; }

  virtual void touchesBeganWithEvent(const NSEvent&) {}
  virtual void touchesMovedWithEvent(const NSEvent&) {}
  virtual void touchesEndedWithEvent(const NSEvent&) {}
  virtual void touchesCancelledWithEvent(const NSEvent&) {}
  virtual void mouseDown(const NSEvent&) {}
  virtual void mouseDragged(const NSEvent&) {}
  virtual void mouseUp(const NSEvent&) {}

  virtual CGSize intrinsicContentSize() const {
    return {NSViewNoIntrinsicMetric, NSViewNoIntrinsicMetric};
  }
  // A fixed width for the view (a layout constraint on its width), none when free.
  std::optional<double> widthConstraint() const { return widthConstraint_; }
  void setWidthConstraint(std::optional<double> width);

  // Layout: a view marked as needing layout lays out its subviews before it is drawn.
  virtual void layout() {}
  bool needsLayout() const { return needsLayout_; }
  void setNeedsLayout(bool needs) { needsLayout_ = needs; }
  void layoutSubtreeIfNeeded();

  // A name for the transcript and the pictures' debugging, none by default.
  const std::string& identifier() const { return identifier_; }
  void setIdentifier(std::string id) { identifier_ = std::move(id); }

 protected:
  virtual std::shared_ptr<CALayer> makeBackingLayer() { return std::make_shared<CALayer>(); }

 private:
  void syncLayerFrame();
  void resizeSubviews(CGSize oldSize);

  CGRect frame_;
  NSView* superview_ = nullptr;
  NSWindow* window_ = nullptr;
  std::vector<std::shared_ptr<NSView>> subviews_;
  bool hidden_ = false;
  bool wantsLayer_ = false;
  bool directTouches_ = true;
  bool needsLayout_ = false;
  unsigned autoresizingMask_ = NSViewNotSizable;
  std::optional<double> widthConstraint_;
  std::shared_ptr<CALayer> layer_;
  std::string identifier_;
};

// Owns a view; touch bar items and function rows take their view from one.
class NSViewController {
 public:
  std::shared_ptr<NSView> view;
};

// A text label.
class NSTextField : public NSView {
 public:
  static std::shared_ptr<NSTextField> labelWithString(const std::string& text);
  const std::string& stringValue() const { return text_; }
  void setStringValue(std::string text) { text_ = std::move(text); }
  double fontSize() const { return fontSize_; }
  NSFontWeight fontWeight() const { return weight_; }
  void setFont(double size, NSFontWeight weight) { fontSize_ = size, weight_ = weight; }
  CGColor textColor() const { return textColor_; }
  void setTextColor(CGColor c) { textColor_ = c; }
  // Sizes the label to fit its text.
  void sizeToFit();
  CGSize intrinsicContentSize() const override;

 private:
  std::string text_;
  double fontSize_ = 13;
  NSFontWeight weight_ = NSFontWeight::Regular;
  CGColor textColor_ = CGColor::black();
};

// A push button with an image or a title; clicking or tapping it sends its action.
class NSButton : public NSView {
 public:
  static std::shared_ptr<NSButton> buttonWithImage(std::shared_ptr<NSImage> image,
                                                   std::function<void()> action);
  static std::shared_ptr<NSButton> buttonWithTitle(const std::string& title,
                                                   std::function<void()> action);
  const std::shared_ptr<NSImage>& image() const { return image_; }
  void setImage(std::shared_ptr<NSImage> image) { image_ = std::move(image); }
  const std::string& title() const { return title_; }
  void setTitle(std::string title) { title_ = std::move(title); }
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool h) { highlighted_ = h; }
  std::optional<CGColor> bezelColor() const { return bezelColor_; }
  void setBezelColor(std::optional<CGColor> c) { bezelColor_ = c; }
  bool hasAction() const { return static_cast<bool>(action_); }
  void setAction(std::function<void()> action) { action_ = std::move(action); }
  // Sends the action, as a click would.
  void performClick();

  void touchesBeganWithEvent(const NSEvent&) override;
  void touchesEndedWithEvent(const NSEvent&) override;
  void touchesCancelledWithEvent(const NSEvent&) override;
  void mouseDown(const NSEvent&) override;
  void mouseUp(const NSEvent&) override;

 private:
  std::shared_ptr<NSImage> image_;
  std::string title_;
  bool highlighted_ = false;
  std::optional<CGColor> bezelColor_;
  std::function<void()> action_;
};

/*
 * Builds paths, keeps the settings of nested transactions and computes what a layer shows at a
 * given moment. Setters of animatable properties store the new model value at once, while
 * implicitAnimation reads the innermost transaction and may record an animation towards it.
 * presentationValue later combines the model value, the recorded animations and a media time on
 * request, so no timer runs here. Such a setter must record its animation before it stores the
 * value, because the start is computed from the old one.
 */
#include "platform/Layer.h"

#include <algorithm>
#include <cmath>

#include "platform/Backend.h"
#include "platform/Dispatch.h"

// ---- paths

void CGPath::addRect(const CGRect& r) {
  moveTo({r.minX(), r.minY()});
  lineTo({r.maxX(), r.minY()});
  lineTo({r.maxX(), r.maxY()});
  lineTo({r.minX(), r.maxY()});
  closeSubpath();
}

void CGPath::addRoundedRect(const CGRect& r, double radius) {
  // The radius is held to half the shorter side, so that arcs can meet but not overlap: 30 on a
  // 100 by 20 rectangle becomes 10. A negative radius becomes 0 and gives plain corners.
  radius = std::max(0.0, std::min({radius, r.width() / 2, r.height() / 2}));
  if (radius == 0) return addRect(r);
  const double k = 0.5522847498 * radius;  // cubic approximation of a quarter circle
  double x0 = r.minX(), x1 = r.maxX(), y0 = r.minY(), y1 = r.maxY();
  moveTo({x0 + radius, y0});
  lineTo({x1 - radius, y0});
  curveTo({x1 - radius + k, y0}, {x1, y0 + radius - k}, {x1, y0 + radius});
  lineTo({x1, y1 - radius});
  curveTo({x1, y1 - radius + k}, {x1 - radius + k, y1}, {x1 - radius, y1});
  lineTo({x0 + radius, y1});
  curveTo({x0 + radius - k, y1}, {x0, y1 - radius + k}, {x0, y1 - radius});
  lineTo({x0, y0 + radius});
  curveTo({x0, y0 + radius - k}, {x0 + radius - k, y0}, {x0 + radius, y0});
  closeSubpath();
}

void CGPath::addEllipseInRect(const CGRect& r) {
  const double k = 0.5522847498;
  double cx = r.midX(), cy = r.midY(), rx = r.width() / 2, ry = r.height() / 2;
  moveTo({cx + rx, cy});
  curveTo({cx + rx, cy + k * ry}, {cx + k * rx, cy + ry}, {cx, cy + ry});
  curveTo({cx - k * rx, cy + ry}, {cx - rx, cy + k * ry}, {cx - rx, cy});
  curveTo({cx - rx, cy - k * ry}, {cx - k * rx, cy - ry}, {cx, cy - ry});
  curveTo({cx + k * rx, cy - ry}, {cx + rx, cy - k * ry}, {cx + rx, cy});
  closeSubpath();
}

// Control points count too, so the box holds the whole curve but can be larger than it: a curve
// from (0,0) over (0,10) and (10,10) to (10,0) rises only to 7.5, yet its box is 10 high.
CGRect CGPath::boundingBox() const {
  bool any = false;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  auto add = [&](CGPoint p) {
    if (!any) {
      x0 = x1 = p.x;
      y0 = y1 = p.y;
      any = true;
    }
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  };
  for (const auto& e : elements_) {
    if (e.op == Op::Move || e.op == Op::Line) add(e.p1);
    if (e.op == Op::Curve) add(e.p1), add(e.p2), add(e.p3);
  }
  return any ? CGRect(x0, y0, x1 - x0, y1 - y0) : CGRect();
}

// ---- transactions

namespace {
struct TransactionState {
  bool disableActions = false;
  double duration = 0.25;
};
// Explicit transactions nest; each begins with the settings of the one around it.
std::vector<TransactionState>& Stack() {
  static std::vector<TransactionState> stack;
  return stack;
}
TransactionState Current() {
  return Stack().empty() ? TransactionState{} : Stack().back();
}
}  // namespace

void CATransaction::begin() {
  RequireMainThread("CATransaction");
  // Current returns a copy, so the inner entry can change without touching the outer one: inside a
  // duration of 1, an inner 0.1 lasts until its commit, then 1 applies again.
  Stack().push_back(Current());
}
void CATransaction::commit() {
  RequireMainThread("CATransaction");
  // A commit without a matching begin does nothing, as pop_back on an empty vector is undefined.
  if (!Stack().empty()) Stack().pop_back();
}
void CATransaction::setDisableActions(bool disable) {
  if (!Stack().empty()) Stack().back().disableActions = disable;
}
bool CATransaction::disableActions() {
  return Current().disableActions;
}
void CATransaction::setAnimationDuration(double seconds) {
  if (!Stack().empty()) Stack().back().duration = seconds;
}
double CATransaction::animationDuration() {
  return Current().duration;
}
void CATransaction::flush() {
  RequireMainThread("CATransaction.flush");
  if (PlatformBackend* backend = RegisteredPlatformBackend()) backend->layersFlushed();
}

// ---- layers

CGRect CALayer::frame() const {
  CGSize s = bounds_.size;
  // The scaled size is placed so that the anchor point stays at position: 100 by 50 at (100,100),
  // anchored at its centre and scaled by 2, gives a frame at (0,50) of 200 by 100.
  double w = s.width * transform_.a + s.height * transform_.c;
  double h = s.width * transform_.b + s.height * transform_.d;
  CGRect untransformed(position_.x - anchorPoint_.x * s.width,
                       position_.y - anchorPoint_.y * s.height, s.width, s.height);
  if (transform_.isIdentity()) return untransformed;
  // Scale about the anchor point.
  return CGRect(position_.x - anchorPoint_.x * w + transform_.tx,
                position_.y - anchorPoint_.y * h + transform_.ty, w, h);
}

void CALayer::setFrame(const CGRect& f) {
  CGRect r(f.minX(), f.minY(), f.width(), f.height());
  // The bounds keep their origin and take the new size. Position then follows from the anchor
  // point: a frame at (10,20) of 100 by 50 with a centred anchor gives (60,45).
  setBounds(CGRect(bounds_.origin.x, bounds_.origin.y, r.size.width, r.size.height));
  setPosition(
      {r.origin.x + anchorPoint_.x * r.size.width, r.origin.y + anchorPoint_.y * r.size.height});
}

void CALayer::setBounds(const CGRect& b) {
  // An unchanged value must stop here, or it would restart an animation already running towards
  // it.
  if (b == bounds_) return;
  implicitAnimation("bounds", bounds_, b);
  bounds_ = b;
}

void CALayer::setPosition(CGPoint p) {
  if (p == position_) return;
  implicitAnimation("position", position_, p);
  position_ = p;
}

void CALayer::setTransform(const CATransform3D& t) {
  if (t == transform_) return;
  implicitAnimation("transform", transform_, t);
  transform_ = t;
}

void CALayer::setOpacity(double o) {
  if (o == opacity_) return;
  implicitAnimation("opacity", opacity_, o);
  opacity_ = o;
}

void CALayer::setBackgroundColor(std::optional<CGColor> c) {
  if (c == backgroundColor_) return;
  implicitAnimation("backgroundColor", backgroundColor_.value_or(CGColor::clear()),
                    c.value_or(CGColor::clear()));
  backgroundColor_ = c;
}

void CALayer::addSublayer(const std::shared_ptr<CALayer>& layer) {
  insertSublayer(layer, sublayers_.size());
}

void CALayer::insertSublayer(const std::shared_ptr<CALayer>& layer, std::size_t index) {
  if (!layer || layer.get() == this) return;
  // The argument may refer to the very entry of the old parent's list that removeFromSuperlayer
  // erases; this copy keeps the layer alive and is used from there on.
  auto keep = layer;
  layer->removeFromSuperlayer();
  // Clamped after the removal, because the layer may come from this same list: index 3 of three
  // children becomes 2, the end.
  index = std::min(index, sublayers_.size());
  sublayers_.insert(sublayers_.begin() + static_cast<std::ptrdiff_t>(index), keep);
  keep->superlayer_ = this;
}

void CALayer::removeFromSuperlayer() {
  if (!superlayer_) return;
  auto& siblings = superlayer_->sublayers_;
  superlayer_ = nullptr;
  auto it = std::find_if(siblings.begin(), siblings.end(),
                         [this](const std::shared_ptr<CALayer>& l) { return l.get() == this; });
  if (it != siblings.end()) siblings.erase(it);  // may release this layer: nothing after
}

void CALayer::addAnimation(const CABasicAnimation& animation, const std::string& key) {
  CABasicAnimation a = animation;
  // The start time is filled in on the copy, so the caller can add the same animation again later
  // and have it start afresh.
  if (a.beginTime == 0) a.beginTime = CACurrentMediaTime();
  animations_.insert_or_assign(key.empty() ? a.keyPath : key, a);
}

void CALayer::removeAnimationForKey(const std::string& key) {
  animations_.erase(key);
}

void CALayer::implicitAnimation(const std::string& key, const CAAnimationValue& from,
                                const CAAnimationValue& to) {
  if (backsView_ || CATransaction::disableActions()) return;
  // Only a layer that is on screen (in a tree) animates; a fresh one takes values at once.
  if (!superlayer_) return;
  double duration = CATransaction::animationDuration();
  // presentationValue reads a duration of 0 or less as 0.25 s, so a change that should take no
  // time must not add an animation at all.
  if (duration <= 0) return;
  CABasicAnimation a(key);
  // Starts from what is shown now, so a change in mid-flight does not jump: opacity halfway from 0
  // to 1 shows 0.5, and setting it back to 0 runs from 0.5.
  a.fromValue = presentationValue(key, CACurrentMediaTime());
  (void)from;
  a.toValue = to;
  a.duration = duration;
  a.timingFunction = CAMediaTimingFunctionName::Default;
  // The key is the property's name, so a newer change replaces the older animation of the same
  // property and leaves those of other properties running.
  addAnimation(a, key);
}

// Gives none for an unknown key path, which presentationValue turns into 0. That method
// dereferences the result for the two parts of bounds named in AnimatesPartOf, so those entries
// must stay.
std::optional<CAAnimationValue> CALayer::modelValue(const std::string& keyPath) const {
  if (keyPath == "position") return position_;
  if (keyPath == "position.x") return position_.x;
  if (keyPath == "position.y") return position_.y;
  if (keyPath == "bounds") return bounds_;
  if (keyPath == "bounds.size.width") return bounds_.size.width;
  if (keyPath == "bounds.size.height") return bounds_.size.height;
  if (keyPath == "opacity") return opacity_;
  if (keyPath == "transform") return transform_;
  if (keyPath == "transform.scale") return transform_.a;
  if (keyPath == "backgroundColor") return backgroundColor_.value_or(CGColor::clear());
  if (keyPath == "cornerRadius") return cornerRadius_;
  if (keyPath == "borderWidth") return borderWidth_;
  return std::nullopt;
}

namespace {
// Each curve keeps 0 and 1 in place. At 0.25, EaseIn gives 0.0625, EaseOut 0.4375 and Default
// about 0.156.
double Ease(CAMediaTimingFunctionName f, double p) {
  switch (f) {
    case CAMediaTimingFunctionName::Linear:
      return p;
    case CAMediaTimingFunctionName::EaseIn:
      return p * p;
    case CAMediaTimingFunctionName::EaseOut:
      return 1 - (1 - p) * (1 - p);
    case CAMediaTimingFunctionName::EaseInEaseOut:
    case CAMediaTimingFunctionName::Default:
      return p * p * (3 - 2 * p);
  }
  return p;
}

double Mix(double a, double b, double t) {
  return a + (b - a) * t;
}

CAAnimationValue Interpolate(const CAAnimationValue& from, const CAAnimationValue& to, double t) {
  // Values of different types cannot be mixed: the start holds until t reaches 1.
  if (from.index() != to.index()) return t < 1 ? from : to;
  if (auto* a = std::get_if<double>(&from)) return Mix(*a, std::get<double>(to), t);
  if (auto* a = std::get_if<CGPoint>(&from)) {
    auto b = std::get<CGPoint>(to);
    return CGPoint{Mix(a->x, b.x, t), Mix(a->y, b.y, t)};
  }
  if (auto* a = std::get_if<CGRect>(&from)) {
    auto b = std::get<CGRect>(to);
    return CGRect(Mix(a->origin.x, b.origin.x, t), Mix(a->origin.y, b.origin.y, t),
                  Mix(a->size.width, b.size.width, t), Mix(a->size.height, b.size.height, t));
  }
  if (auto* a = std::get_if<CGColor>(&from)) {
    auto b = std::get<CGColor>(to);
    return CGColor{Mix(a->red, b.red, t), Mix(a->green, b.green, t), Mix(a->blue, b.blue, t),
                   Mix(a->alpha, b.alpha, t)};
  }
  // Only transforms are left here; a new type in CAAnimationValue needs its own branch above, or
  // std::get throws.
  auto a = std::get<CATransform3D>(from), b = std::get<CATransform3D>(to);
  return CATransform3D{Mix(a.a, b.a, t), Mix(a.b, b.b, t),   Mix(a.c, b.c, t),
                       Mix(a.d, b.d, t), Mix(a.tx, b.tx, t), Mix(a.ty, b.ty, t)};
}

// A scalar animation of "transform.scale" applies to the whole transform.
CAAnimationValue Adapt(const CAAnimationValue& v, const CAAnimationValue& model) {
  if (v.index() == model.index()) return v;
  if (auto* s = std::get_if<double>(&v); s && std::holds_alternative<CATransform3D>(model))
    return CATransform3DMakeScale(*s, *s);
  return model;
}

// An animation of one part of a property ("transform.scale" of "transform",
// "bounds.size.width" of "bounds") animates that property.
bool AnimatesPartOf(const std::string& path, const std::string& keyPath) {
  return (keyPath == "transform" && path == "transform.scale") ||
         (keyPath == "bounds" && (path == "bounds.size.width" || path == "bounds.size.height"));
}

// A part's value laid into the whole property's value.
CAAnimationValue WithPart(const std::string& path, const CAAnimationValue& part,
                          const CAAnimationValue& whole) {
  const double* v = std::get_if<double>(&part);
  const CGRect* r = std::get_if<CGRect>(&whole);
  if (!v || !r) return Adapt(part, whole);
  CGRect out = *r;
  if (path == "bounds.size.width") out.size.width = *v;
  if (path == "bounds.size.height") out.size.height = *v;
  return out;
}
}  // namespace

// Goes through the animations in the sorted order of their keys, each working on the result of the
// one before. Of two running animations of one property that both have a from and a to value, the
// later key wins.
CAAnimationValue CALayer::presentationValue(const std::string& keyPath, double mediaTime) const {
  auto model = modelValue(keyPath);
  if (!model) return 0.0;
  CAAnimationValue value = *model;
  for (const auto& [key, a] : animations_) {
    const std::string& path = a.keyPath;
    const bool part = AnimatesPartOf(path, keyPath);
    if (path != keyPath && !part) continue;
    double elapsed = mediaTime - a.beginTime;
    if (elapsed < 0) continue;
    double duration = a.duration > 0 ? a.duration : 0.25;
    // A repeatCount of 0 plays once, and reversing doubles the passes: 3 with autoreverses makes
    // 6.
    double cycles = std::max(1.0, a.repeatCount) * (a.autoreverses ? 2 : 1);
    double p = elapsed / duration;
    if (p >= cycles) {
      // A finished animation counts only if it is both kept and filling forwards. It then holds
      // its last value, which after reversing is the start.
      if (a.removedOnCompletion || !a.fillsForwards) continue;
      p = a.autoreverses ? 0 : 1;
    } else {
      double cycle = std::floor(p);
      p -= cycle;
      // Odd passes run backwards: with a duration of 0.5, p is 1.2 after 0.6 s, so pass 1 stands
      // at 0.2 and shows 0.8.
      if (a.autoreverses && static_cast<long long>(cycle) % 2 == 1) p = 1 - p;
    }
    if (part && keyPath == "bounds") {
      // Interpolate the part itself, then lay it into the rectangle.
      CAAnimationValue own = *modelValue(path);
      // A missing end takes the layer's own width or height, a number, since value holds the whole
      // rectangle.
      CAAnimationValue from = a.fromValue ? Adapt(*a.fromValue, own) : own;
      CAAnimationValue to = a.toValue ? Adapt(*a.toValue, own) : own;
      // Laid into value and not into the model, so that animations of width and height both show.
      value = WithPart(path, Interpolate(from, to, Ease(a.timingFunction, p)), value);
      continue;
    }
    CAAnimationValue from = a.fromValue ? Adapt(*a.fromValue, value) : value;
    CAAnimationValue to = a.toValue ? Adapt(*a.toValue, value) : value;
    value = Interpolate(from, to, Ease(a.timingFunction, p));
  }
  return value;
}

// ---- text layers

CGSize CATextLayer::preferredFrameSize() const {
  PlatformBackend* backend = RegisteredPlatformBackend();
  if (!backend) return CGSize();
  // The display measures in two weights: the heavier ones take the bold width.
  const bool heavy = weight_ == NSFontWeight::Semibold || weight_ == NSFontWeight::Bold;
  // Medium counts as light here and is measured like Regular.
  return backend->measureText(string_, fontSize_, heavy);
}

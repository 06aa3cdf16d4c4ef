// Layers: the retained drawing model of views (frame, bounds, position, anchor
// point, scale transform, opacity, colours, border, corner radius, contents image,
// shapes and text), transactions and basic animations. Plain data: the backend's
// compositor draws the layer trees at the moment a picture is taken.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/Geometry.h"
#include "platform/Image.h"

// A 2-D affine transform (the part of the platform's 3-D transform the program uses):
// x' = a x + c y + tx, y' = b x + d y + ty.
struct CATransform3D {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  bool isIdentity() const { return *this == CATransform3D(); }
  friend bool operator==(const CATransform3D&, const CATransform3D&) = default;
};
inline CATransform3D CATransform3DMakeScale(double sx, double sy, double = 1) {
  return {sx, 0, 0, sy, 0, 0};
}
inline CATransform3D CATransform3DMakeTranslation(double tx, double ty, double = 0) {
  return {1, 0, 0, 1, tx, ty};
}
inline const CATransform3D CATransform3DIdentity{};

// A path of lines and curves.
class CGPath {
 public:
  enum class Op { Move, Line, Curve, Close };
  struct Element {
    Op op;
    CGPoint p1, p2, p3;  // Move/Line: p1; Curve: control points p1, p2 and end p3
  };
  void moveTo(CGPoint p) { elements_.push_back({Op::Move, p, {}, {}}); }
  void lineTo(CGPoint p) { elements_.push_back({Op::Line, p, {}, {}}); }
  void curveTo(CGPoint c1, CGPoint c2, CGPoint p) { elements_.push_back({Op::Curve, c1, c2, p}); }
  void closeSubpath() { elements_.push_back({Op::Close, {}, {}, {}}); }
  void addRect(const CGRect& r);
  void addRoundedRect(const CGRect& r, double radius);
  void addEllipseInRect(const CGRect& r);
  const std::vector<Element>& elements() const { return elements_; }
  bool isEmpty() const { return elements_.empty(); }
  CGRect boundingBox() const;

 private:
  std::vector<Element> elements_;
};

// Transactions group layer changes. Outside an explicit transaction every change is
// in an implicit one with actions on and a duration of 0.25 s.
class CATransaction {
 public:
  static void begin();
  static void commit();
  static void setDisableActions(bool disable);
  static bool disableActions();
  static void setAnimationDuration(double seconds);
  static double animationDuration();
  // Sends pending changes to the display at once.
  static void flush();
};

enum class CAMediaTimingFunctionName { Linear, EaseIn, EaseOut, EaseInEaseOut, Default };

// An animatable value: a number, a point, a rectangle, a colour or a transform.
using CAAnimationValue = std::variant<double, CGPoint, CGRect, CGColor, CATransform3D>;

// Animates one property of a layer from a value to a value. A beginTime of 0 means the
// moment the animation is added. Unless removedOnCompletion is false the model value
// shows again after the end.
class CABasicAnimation {
 public:
  explicit CABasicAnimation(std::string keyPath) : keyPath(std::move(keyPath)) {}
  std::string keyPath;
  std::optional<CAAnimationValue> fromValue, toValue;
  double duration = 0.25;
  double beginTime = 0;
  CAMediaTimingFunctionName timingFunction = CAMediaTimingFunctionName::Linear;
  double repeatCount = 0;
  bool autoreverses = false;
  bool removedOnCompletion = true;
  bool fillsForwards = false;
};

class CALayer : public std::enable_shared_from_this<CALayer> {
 public:
  CALayer() = default;
  virtual ~CALayer() = default;
  CALayer(const CALayer&) = delete;
  CALayer& operator=(const CALayer&) = delete;

  // Geometry. frame is derived from bounds, position, anchor point and transform.
  CGRect bounds() const { return bounds_; }
  void setBounds(const CGRect& b);
  CGPoint position() const { return position_; }
  void setPosition(CGPoint p);
  CGPoint anchorPoint() const { return anchorPoint_; }
  void setAnchorPoint(CGPoint a) { anchorPoint_ = a; }
  CATransform3D transform() const { return transform_; }
  void setTransform(const CATransform3D& t);
  CGRect frame() const;
  void setFrame(const CGRect& f);

  // Appearance.
  double opacity() const { return opacity_; }
  void setOpacity(double o);
  bool isHidden() const { return hidden_; }
  void setHidden(bool h) { hidden_ = h; }
  std::optional<CGColor> backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(std::optional<CGColor> c);
  std::optional<CGColor> borderColor() const { return borderColor_; }
  void setBorderColor(std::optional<CGColor> c) { borderColor_ = c; }
  double borderWidth() const { return borderWidth_; }
  void setBorderWidth(double w) { borderWidth_ = w; }
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double r) { cornerRadius_ = r; }
  bool masksToBounds() const { return masksToBounds_; }
  void setMasksToBounds(bool m) { masksToBounds_ = m; }
  bool isOpaque() const { return opaque_; }
  void setOpaque(bool o) { opaque_ = o; }
  const std::shared_ptr<NSImage>& contents() const { return contents_; }
  void setContents(std::shared_ptr<NSImage> image) { contents_ = std::move(image); }
  double contentsScale() const { return contentsScale_; }
  void setContentsScale(double s) { contentsScale_ = s; }
  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }

  // The tree.
  const std::vector<std::shared_ptr<CALayer>>& sublayers() const { return sublayers_; }
  CALayer* superlayer() const { return superlayer_; }
  void addSublayer(const std::shared_ptr<CALayer>& layer);
  void insertSublayer(const std::shared_ptr<CALayer>& layer, std::size_t index);
  void removeFromSuperlayer();

  // Animations, by key. Implicit animations are added by the setters of animatable
  // properties when actions are on and the layer does not back a view.
  void addAnimation(const CABasicAnimation& animation, const std::string& key);
  void removeAnimationForKey(const std::string& key);
  void removeAllAnimations() { animations_.clear(); }
  const std::map<std::string, CABasicAnimation>& animations() const { return animations_; }
  // The value the display shows for an animated key path at a media time.
  CAAnimationValue presentationValue(const std::string& keyPath, double mediaTime) const;

  // A layer that backs a view does not animate implicitly.
  bool backsView() const { return backsView_; }
  void setBacksView(bool b) { backsView_ = b; }

 protected:
  void implicitAnimation(const std::string& key, const CAAnimationValue& from,
                         const CAAnimationValue& to);
  virtual std::optional<CAAnimationValue> modelValue(const std::string& keyPath) const;

 private:
  CGRect bounds_;
  CGPoint position_;
  CGPoint anchorPoint_{0.5, 0.5};
  CATransform3D transform_;
  double opacity_ = 1;
  bool hidden_ = false;
  std::optional<CGColor> backgroundColor_;
  std::optional<CGColor> borderColor_ = CGColor::black();
  double borderWidth_ = 0;
  double cornerRadius_ = 0;
  bool masksToBounds_ = false;
  bool opaque_ = false;
  std::shared_ptr<NSImage> contents_;
  double contentsScale_ = 1;
  std::string name_;
  std::vector<std::shared_ptr<CALayer>> sublayers_;
  CALayer* superlayer_ = nullptr;
  std::map<std::string, CABasicAnimation> animations_;
  bool backsView_ = false;
};

enum class CALineJoin { Miter, Round, Bevel };

class CAShapeLayer : public CALayer {
 public:
  const CGPath& path() const { return path_; }
  void setPath(CGPath p) { path_ = std::move(p); }
  std::optional<CGColor> fillColor() const { return fillColor_; }
  void setFillColor(std::optional<CGColor> c) { fillColor_ = c; }
  std::optional<CGColor> strokeColor() const { return strokeColor_; }
  void setStrokeColor(std::optional<CGColor> c) { strokeColor_ = c; }
  double lineWidth() const { return lineWidth_; }
  void setLineWidth(double w) { lineWidth_ = w; }
  CALineJoin lineJoin() const { return lineJoin_; }
  void setLineJoin(CALineJoin j) { lineJoin_ = j; }

 private:
  CGPath path_;
  std::optional<CGColor> fillColor_ = CGColor::black();
  std::optional<CGColor> strokeColor_;
  double lineWidth_ = 1;
  CALineJoin lineJoin_ = CALineJoin::Miter;
};

enum class CATextAlignment { Natural, Left, Center, Right };

// Weights of the system font.
enum class NSFontWeight { Regular, Medium, Semibold, Bold };

// A line of text in the system font, drawn at the top of the layer's bounds.
class CATextLayer : public CALayer {
 public:
  const std::string& string() const { return string_; }
  void setString(std::string s) { string_ = std::move(s); }
  double fontSize() const { return fontSize_; }
  void setFontSize(double s) { fontSize_ = s; }
  NSFontWeight fontWeight() const { return weight_; }
  void setFontWeight(NSFontWeight w) { weight_ = w; }
  bool bold() const { return weight_ == NSFontWeight::Bold; }
  void setBold(bool b) { weight_ = b ? NSFontWeight::Bold : NSFontWeight::Regular; }
  // The size the text needs in this layer's font (zero without a display to measure on).
  CGSize preferredFrameSize() const;
  CGColor foregroundColor() const { return foregroundColor_; }
  void setForegroundColor(CGColor c) { foregroundColor_ = c; }
  CATextAlignment alignmentMode() const { return alignment_; }
  void setAlignmentMode(CATextAlignment a) { alignment_ = a; }

 private:
  std::string string_;
  double fontSize_ = 36;
  NSFontWeight weight_ = NSFontWeight::Regular;
  CGColor foregroundColor_ = CGColor::white(1);
  CATextAlignment alignment_ = CATextAlignment::Natural;
};

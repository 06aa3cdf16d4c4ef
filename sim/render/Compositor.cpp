// The compositor: draws what the bar shows, back to front, at 2 pixels per point.
//
// Drawing only reads the element, view and layer trees (a picture may be taken from a
// background job while the main thread is parked): it calls no setter and nothing that
// needs the main thread, and draws layers at their presentation values for the
// scene's moment.
#include "render/Compositor.h"

#include <cairo.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <variant>

#include "render/Draw.h"
#include "render/Screen.h"

namespace sim {

using render::DrawText;
using render::FillRect;
using render::RoundedRect;
using render::SetColor;
using render::TextAlign;
using render::TextStyle;
using render::TextVAlign;

namespace {

// How other applications' bars look.
constexpr double kButtonRadius = 6;
constexpr CGColor kButtonGrey = CGColor::white(0.30);
constexpr CGColor kButtonPressedGrey = CGColor::white(0.50);
constexpr CGColor kFunctionKeyGrey = CGColor::white(0.20);
constexpr CGColor kTrackGrey = CGColor::white(0.45);
constexpr CGColor kWhite = CGColor::white(1);
// An animating element: a light band this wide sweeps across it at this speed.
constexpr CGColor kSweep = CGColor::white(0.6);
constexpr double kSweepWidth = 6;
constexpr double kSweepSpeed = 240;  // points a second
constexpr double kLabelSize = 14;
constexpr double kSymbolSize = 18;
constexpr double kFunctionKeyGap = 4;

// What the painters draw with. With a Cairo context it draws; without one it writes
// each drawing call and its arguments to `key` instead, so that two scenes whose calls
// are the same (and so whose pictures are the same) are known without drawing either.
// Everything a picture depends on passes through here: the painters read the scene and
// say what to draw, and nothing else touches the canvas.
struct Pen {
  cairo_t* cr = nullptr;
  std::string* key = nullptr;

  enum Op : char {
    kRectangle = 1,
    kClip,
    kSave,
    kRestore,
    kTranslate,
    kTransform,
    kNewSubPath,
    kArc,
    kFill,
    kFillPreserve,
    kMoveTo,
    kLineTo,
    kCurveTo,
    kClosePath,
    kNewPath,
    kFillRule,
    kLineWidth,
    kLineJoin,
    kMiterLimit,
    kLineCap,
    kStroke,
    kStrokePreserve,
    kPushGroup,
    kPopGroupToSource,
    kPaintWithAlpha,
    kText,
    kFillRect,
    kRoundedRect,
    kFillRoundedRect,
    kColor,
    kSymbol,
    kBitmapImage,
    kSymbolImage,
    kEmptyImage,
  };

  template <class... T>
  void put(Op op, const T&... values) {
    key->push_back(op);
    (putValue(values), ...);
  }
  void putValue(double v) { key->append(reinterpret_cast<const char*>(&v), sizeof v); }
  void putValue(int v) { key->append(reinterpret_cast<const char*>(&v), sizeof v); }
  void putValue(bool v) { key->push_back(v ? 1 : 0); }
  void putValue(const CGRect& r) {
    putValue(r.origin.x), putValue(r.origin.y), putValue(r.size.width), putValue(r.size.height);
  }
  void putValue(const CGColor& c) {
    putValue(c.red), putValue(c.green), putValue(c.blue), putValue(c.alpha);
  }
  void putValue(const std::string& text) {
    putValue(static_cast<double>(text.size()));
    key->append(text);
  }

  void rectangle(double x, double y, double w, double h) {
    cr ? cairo_rectangle(cr, x, y, w, h) : put(kRectangle, x, y, w, h);
  }
  void clip() { cr ? cairo_clip(cr) : put(kClip); }
  void save() { cr ? cairo_save(cr) : put(kSave); }
  void restore() { cr ? cairo_restore(cr) : put(kRestore); }
  void translate(double x, double y) { cr ? cairo_translate(cr, x, y) : put(kTranslate, x, y); }
  void transform(double a, double b, double c, double d, double tx, double ty) {
    if (!cr) return put(kTransform, a, b, c, d, tx, ty);
    cairo_matrix_t m;
    cairo_matrix_init(&m, a, b, c, d, tx, ty);
    cairo_transform(cr, &m);
  }
  void newSubPath() { cr ? cairo_new_sub_path(cr) : put(kNewSubPath); }
  void arc(double x, double y, double radius, double from, double to) {
    cr ? cairo_arc(cr, x, y, radius, from, to) : put(kArc, x, y, radius, from, to);
  }
  void fill() { cr ? cairo_fill(cr) : put(kFill); }
  void fillPreserve() { cr ? cairo_fill_preserve(cr) : put(kFillPreserve); }
  void moveTo(double x, double y) { cr ? cairo_move_to(cr, x, y) : put(kMoveTo, x, y); }
  void lineTo(double x, double y) { cr ? cairo_line_to(cr, x, y) : put(kLineTo, x, y); }
  void curveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
    cr ? cairo_curve_to(cr, x1, y1, x2, y2, x3, y3) : put(kCurveTo, x1, y1, x2, y2, x3, y3);
  }
  void closePath() { cr ? cairo_close_path(cr) : put(kClosePath); }
  void newPath() { cr ? cairo_new_path(cr) : put(kNewPath); }
  void setFillRule(cairo_fill_rule_t rule) {
    cr ? cairo_set_fill_rule(cr, rule) : put(kFillRule, static_cast<int>(rule));
  }
  void setLineWidth(double w) { cr ? cairo_set_line_width(cr, w) : put(kLineWidth, w); }
  void setLineJoin(cairo_line_join_t join) {
    cr ? cairo_set_line_join(cr, join) : put(kLineJoin, static_cast<int>(join));
  }
  void setMiterLimit(double limit) {
    cr ? cairo_set_miter_limit(cr, limit) : put(kMiterLimit, limit);
  }
  void setLineCap(cairo_line_cap_t cap) {
    cr ? cairo_set_line_cap(cr, cap) : put(kLineCap, static_cast<int>(cap));
  }
  void stroke() { cr ? cairo_stroke(cr) : put(kStroke); }
  void strokePreserve() { cr ? cairo_stroke_preserve(cr) : put(kStrokePreserve); }
  void pushGroup() { cr ? cairo_push_group(cr) : put(kPushGroup); }
  void popGroupToSource() { cr ? cairo_pop_group_to_source(cr) : put(kPopGroupToSource); }
  void paintWithAlpha(double alpha) {
    cr ? cairo_paint_with_alpha(cr, alpha) : put(kPaintWithAlpha, alpha);
  }

  void DrawText(const std::string& text, const TextStyle& style, const CGRect& box,
                TextAlign align = TextAlign::Center, TextVAlign valign = TextVAlign::Center,
                bool clip = true) {
    if (cr) return render::DrawText(cr, text, style, box, align, valign, clip);
    put(kText, text, style.size, style.weight, style.color, box, static_cast<int>(align),
        static_cast<int>(valign), clip);
  }
  void FillRect(const CGRect& r, const CGColor& c) {
    cr ? render::FillRect(cr, r, c) : put(kFillRect, r, c);
  }
  void RoundedRect(const CGRect& r, double radius) {
    cr ? render::RoundedRect(cr, r, radius) : put(kRoundedRect, r, radius);
  }
  void FillRoundedRect(const CGRect& r, double radius, const CGColor& c) {
    cr ? render::FillRoundedRect(cr, r, radius, c) : put(kFillRoundedRect, r, radius, c);
  }
  void SetColor(const CGColor& c) { cr ? render::SetColor(cr, c) : put(kColor, c); }
  void DrawSymbol(const std::string& name, const CGRect& r, const CGColor& color) {
    cr ? render::DrawSymbol(cr, name, r, color) : put(kSymbol, name, r, color);
  }
  // An image by its contents, not by which object holds them: the bitmap's every byte.
  void DrawImage(const NSImage& image, const CGRect& r, const CGColor& tint) {
    if (cr) return render::DrawImage(cr, image, r, tint);
    if (const auto& b = image.bitmap()) {
      put(kBitmapImage, r, b->pixelsWide(), b->pixelsHigh(), b->samplesPerPixel(), b->bytesPerRow(),
          b->hasAlpha(), b->alphaFirst(), static_cast<double>(b->byteCount()));
      key->append(reinterpret_cast<const char*>(b->bitmapData()), b->byteCount());
    } else if (!image.symbolName().empty()) {
      put(kSymbolImage, r, image.symbolName(), tint);
    } else {
      put(kEmptyImage);
    }
  }
};

bool Finite(double v) {
  return std::isfinite(v);
}

void ClipRect(Pen& pen, const CGRect& r) {
  pen.rectangle(r.minX(), r.minY(), r.width(), r.height());
  pen.clip();
}

// A grey rounded button, full height over its frame, with its label or symbol.
void DrawBarButton(Pen& pen, const CGRect& f, const std::string& label, const std::string& symbol,
                   const CGColor& fill = kButtonGrey) {
  if (f.isEmpty()) return;
  pen.FillRoundedRect(f, kButtonRadius, fill);
  if (!symbol.empty() && render::IsKnownSymbol(symbol)) {
    double side = std::min({kSymbolSize, f.width() - 4, f.height() - 4});
    if (side > 0)
      pen.DrawSymbol(symbol, CGRect(f.midX() - side / 2, f.midY() - side / 2, side, side), kWhite);
    return;
  }
  pen.DrawText(label, TextStyle{kLabelSize, 400, kWhite}, f.insetBy(2, 0));
}

// ---- other applications' element trees

struct ElementPainter {
  Pen& pen;
  double mediaTime = 0;  // the moment drawn

  static const std::string& Label(const Element& e) {
    return e.title.empty() ? e.description : e.title;
  }

  // `f` is the element's bar frame; `shift` how far its scrollable ancestors moved it;
  // [visMin, visMax) the x range still visible through the clips around it.
  void draw(const Element& e, const CGRect& f, double shift, double visMin, double visMax) {
    // Groups may leave their frames empty: only elements that draw are skipped when
    // they are out of sight.
    bool container = e.kind == ElementKind::TopLevel || e.kind == ElementKind::Group;
    if (!container && (f.maxX() <= visMin || f.minX() >= visMax)) return;
    switch (e.kind) {
      case ElementKind::TopLevel:
      case ElementKind::Group:
        break;
      case ElementKind::DockItem:  // on the screen, never on the bar
      case ElementKind::Menu:
      case ElementKind::Window:
        return;
      case ElementKind::Button:
        DrawBarButton(pen, f, Label(e), e.symbol);
        if (mediaTime < e.animatingUntil) drawSweep(f);
        break;
      case ElementKind::DisclosureTriangle:
        drawDisclosure(e, f);
        break;
      case ElementKind::StaticText:
        if (!e.symbol.empty() && render::IsKnownSymbol(e.symbol)) {
          double side = std::min(kSymbolSize, f.height());
          pen.DrawSymbol(e.symbol, CGRect(f.midX() - side / 2, f.midY() - side / 2, side, side),
                         kWhite);
        } else {
          pen.DrawText(Label(e), TextStyle{kLabelSize, 400, kWhite}, f);
        }
        break;
      case ElementKind::Slider:
        drawSlider(e, f);
        break;
      case ElementKind::Scrubber:
      case ElementKind::ScrollArea:
      case ElementKind::List:
      case ElementKind::Collection:
        drawScrollable(e, f, shift, visMin, visMax);
        return;
    }
    for (const auto& c : e.children)
      if (c) draw(*c, c->frame.offsetBy(shift, 0), shift, visMin, visMax);
  }

  void drawScrollable(const Element& e, const CGRect& f, double shift, double visMin,
                      double visMax) {
    visMin = std::max(visMin, f.minX());
    visMax = std::min(visMax, f.maxX());
    if (visMax <= visMin) return;
    pen.save();
    ClipRect(pen, f);
    // Generated items: only those in the visible range, found by arithmetic.
    double pitch = e.itemWidth + e.itemGap;
    if (e.itemCount > 0 && e.itemWidth > 0 && pitch > 0 && Finite(e.offset)) {
      double base = e.itemFrame(0).minX() + shift;
      double first = std::floor((visMin - base - e.itemWidth) / pitch);
      double last = std::ceil((visMax - base) / pitch);
      long i0 = static_cast<long>(std::clamp(first, 0.0, static_cast<double>(e.itemCount)));
      long i1 = static_cast<long>(std::clamp(last, -1.0, static_cast<double>(e.itemCount - 1)));
      // Items thinner than a pixel cannot be told apart: draw at most one per pixel.
      long cap = static_cast<long>((visMax - visMin) * kPixelsPerPoint) + 2;
      i1 = std::min(i1, i0 + cap);
      for (long i = i0; i <= i1; ++i) {
        CGRect item = e.itemFrame(i).offsetBy(shift, 0);
        if (item.maxX() <= visMin || item.minX() >= visMax) continue;
        DrawBarButton(pen, item, e.itemTitlePrefix + std::to_string(i + 1), "");
      }
    }
    double childShift = shift - e.offset;
    for (const auto& c : e.children)
      if (c) draw(*c, c->frame.offsetBy(childShift, 0), childShift, visMin, visMax);
    pen.restore();
  }

  // The band of an animating element, where the moment puts it.
  void drawSweep(const CGRect& f) {
    if (f.width() <= 0) return;
    const double x = f.minX() + std::fmod(mediaTime * kSweepSpeed, f.width());
    pen.save();
    ClipRect(pen, f);
    pen.FillRect(CGRect(x, f.minY(), kSweepWidth, f.height()), kSweep);
    pen.restore();
  }

  void drawSlider(const Element& e, const CGRect& f) {
    double value = std::clamp(Finite(e.value) ? e.value : 0.0, 0.0, 1.0);
    double knob = std::min(f.height() * 0.32, f.width() / 2);
    double x0 = f.minX() + knob, x1 = f.maxX() - knob;
    double track = std::min(4.0, f.height());
    double knobX = x0 + (x1 - x0) * value;
    pen.SetColor(kTrackGrey);
    pen.RoundedRect(CGRect(x0, f.midY() - track / 2, std::max(0.0, x1 - x0), track), track / 2);
    pen.fill();
    pen.SetColor(kWhite);
    pen.RoundedRect(CGRect(x0, f.midY() - track / 2, std::max(0.0, knobX - x0), track), track / 2);
    pen.fill();
    pen.newSubPath();
    pen.arc(knobX, f.midY(), knob, 0, 2 * M_PI);
    pen.fill();
  }

  void drawDisclosure(const Element& e, const CGRect& f) {
    DrawBarButton(pen, f, "", "");
    bool open = e.value >= 0.5;
    const std::string& label = Label(e);
    double side = std::min(8.0, f.height() / 2);
    double cx = label.empty() ? f.midX() : f.minX() + 6 + side / 2;
    double cy = f.midY();
    pen.SetColor(kWhite);
    if (open) {  // pointing down
      pen.moveTo(cx - side / 2, cy + side / 3);
      pen.lineTo(cx + side / 2, cy + side / 3);
      pen.lineTo(cx, cy - side / 2);
    } else {  // pointing right
      pen.moveTo(cx - side / 3, cy + side / 2);
      pen.lineTo(cx + side / 2, cy);
      pen.lineTo(cx - side / 3, cy - side / 2);
    }
    pen.closePath();
    pen.fill();
    if (!label.empty()) {
      double left = cx + side / 2 + 4;
      pen.DrawText(label, TextStyle{kLabelSize, 400, kWhite},
                   CGRect(left, f.minY(), std::max(0.0, f.maxX() - 2 - left), f.height()),
                   TextAlign::Left);
    }
  }
};

// ---- the program's windows: views and layers

template <class T>
T Presented(const CALayer& layer, const char* key, double t, const T& model) {
  if (layer.animations().empty()) return model;
  CAAnimationValue v = layer.presentationValue(key, t);
  if (const T* p = std::get_if<T>(&v)) return *p;
  return model;
}

int WeightOf(NSFontWeight w) {
  switch (w) {
    case NSFontWeight::Regular:
      return 400;
    case NSFontWeight::Medium:
      return 500;
    case NSFontWeight::Semibold:
      return 600;
    case NSFontWeight::Bold:
      return 700;
  }
  return 400;
}

struct WindowPainter {
  Pen& pen;
  double t;

  // A view's own drawing (labels and buttons), in its bounds.
  void drawViewContent(const NSView& v) {
    CGRect b = v.bounds();
    if (const auto* field = dynamic_cast<const NSTextField*>(&v)) {
      pen.DrawText(field->stringValue(),
                   TextStyle{field->fontSize(), WeightOf(field->fontWeight()), field->textColor()},
                   b.insetBy(2, 0), TextAlign::Left);
    } else if (const auto* button = dynamic_cast<const NSButton*>(&v)) {
      CGColor bezel = button->bezelColor().value_or(kButtonGrey);
      if (button->isHighlighted()) {
        bezel = button->bezelColor()
                    ? CGColor{std::min(1.0, bezel.red + 0.2), std::min(1.0, bezel.green + 0.2),
                              std::min(1.0, bezel.blue + 0.2), bezel.alpha}
                    : kButtonPressedGrey;
      }
      pen.FillRoundedRect(b, kButtonRadius, bezel);
      if (const auto& image = button->image()) {
        CGSize s = image->size();
        double fit = std::min({1.0, s.width > 0 ? b.width() / s.width : 0.0,
                               s.height > 0 ? b.height() / s.height : 0.0});
        double w = s.width * fit, h = s.height * fit;
        pen.DrawImage(*image, CGRect(b.midX() - w / 2, b.midY() - h / 2, w, h), kWhite);
      } else {
        pen.DrawText(button->title(), TextStyle{kLabelSize, 400, kWhite}, b.insetBy(2, 0));
      }
    }
  }

  void drawSubviews(const NSView& v) {
    for (const auto& sub : v.subviews())
      if (sub) drawView(*sub);
  }

  // A view in its superview's coordinates.
  void drawView(const NSView& v) {
    if (v.isHidden()) return;
    if (const auto& layer = v.layer()) {
      drawLayer(*layer, &v);
      return;
    }
    CGRect f = v.frame();
    if (!Finite(f.origin.x) || !Finite(f.origin.y)) return;
    pen.save();
    pen.translate(f.origin.x, f.origin.y);
    drawViewContent(v);
    drawSubviews(v);
    pen.restore();
  }

  // A layer in its superlayer's bounds coordinates (or, for a view's layer, in the
  // superview's). `view`: the view it backs, whose drawing and subviews go in it.
  void drawLayer(const CALayer& layer, const NSView* view) {
    if (layer.isHidden()) return;
    double opacity = Presented(layer, "opacity", t, layer.opacity());
    if (!(opacity > 0)) return;
    CGPoint position = Presented(layer, "position", t, layer.position());
    CGRect bounds = Presented(layer, "bounds", t, layer.bounds());
    CATransform3D transform = Presented(layer, "transform", t, layer.transform());
    CGColor background =
        Presented(layer, "backgroundColor", t, layer.backgroundColor().value_or(CGColor::clear()));
    double radius = Presented(layer, "cornerRadius", t, layer.cornerRadius());
    double borderWidth = Presented(layer, "borderWidth", t, layer.borderWidth());
    CGPoint anchor = layer.anchorPoint();
    double det = transform.a * transform.d - transform.b * transform.c;
    if (!Finite(position.x) || !Finite(position.y) || !Finite(bounds.origin.x) ||
        !Finite(bounds.origin.y) || !Finite(bounds.size.width) || !Finite(bounds.size.height) ||
        !Finite(transform.tx) || !Finite(transform.ty) || !Finite(det) || std::abs(det) < 1e-12)
      return;
    double w = bounds.size.width, h = bounds.size.height;

    pen.save();
    // Into the layer's bounds space: the anchor point sits at `position`, and the
    // transform applies about it.
    pen.translate(position.x, position.y);
    if (!transform.isIdentity()) {
      pen.transform(transform.a, transform.b, transform.c, transform.d, transform.tx, transform.ty);
    }
    pen.translate(-anchor.x * w - bounds.origin.x, -anchor.y * h - bounds.origin.y);
    CGRect own(bounds.origin.x, bounds.origin.y, w, h);

    bool group = opacity < 1;
    if (group) {
      // Group opacity: the layer and everything in it fade together.
      if (layer.masksToBounds()) {
        pen.RoundedRect(own, radius);
        pen.clip();
      }
      pen.pushGroup();
    }
    if (background.alpha > 0 && !own.isEmpty()) {
      if (radius > 0) {
        pen.FillRoundedRect(own, radius, background);
      } else {
        pen.FillRect(own, background);
      }
    }
    pen.save();
    if (layer.masksToBounds()) {
      pen.RoundedRect(own, radius);
      pen.clip();
    }
    if (const auto& contents = layer.contents()) pen.DrawImage(*contents, own, kWhite);
    if (const auto* shape = dynamic_cast<const CAShapeLayer*>(&layer)) drawShape(*shape);
    if (const auto* text = dynamic_cast<const CATextLayer*>(&layer)) drawTextLayer(*text, own);
    if (view) drawViewContent(*view);
    for (const auto& sub : layer.sublayers())
      if (sub) drawLayer(*sub, nullptr);
    if (view) drawSubviews(*view);
    pen.restore();
    if (borderWidth > 0 && layer.borderColor() && layer.borderColor()->alpha > 0) {
      // The border lies inside the bounds.
      double inset = std::min(borderWidth, std::min(w, h) / 2) / 2;
      pen.SetColor(*layer.borderColor());
      pen.setLineWidth(inset * 2);
      pen.RoundedRect(own.insetBy(inset, inset), std::max(0.0, radius - inset));
      pen.stroke();
    }
    if (group) {
      pen.popGroupToSource();
      pen.paintWithAlpha(opacity);
    }
    pen.restore();
  }

  void appendPath(const CGPath& path) {
    pen.newPath();
    for (const auto& e : path.elements()) {
      switch (e.op) {
        case CGPath::Op::Move:
          pen.moveTo(e.p1.x, e.p1.y);
          break;
        case CGPath::Op::Line:
          pen.lineTo(e.p1.x, e.p1.y);
          break;
        case CGPath::Op::Curve:
          pen.curveTo(e.p1.x, e.p1.y, e.p2.x, e.p2.y, e.p3.x, e.p3.y);
          break;
        case CGPath::Op::Close:
          pen.closePath();
          break;
      }
    }
  }

  void drawShape(const CAShapeLayer& shape) {
    if (shape.path().isEmpty()) return;
    appendPath(shape.path());
    if (shape.fillColor() && shape.fillColor()->alpha > 0) {
      pen.SetColor(*shape.fillColor());
      pen.setFillRule(CAIRO_FILL_RULE_WINDING);
      pen.fillPreserve();
    }
    if (shape.strokeColor() && shape.strokeColor()->alpha > 0 && shape.lineWidth() > 0) {
      pen.SetColor(*shape.strokeColor());
      pen.setLineWidth(shape.lineWidth());
      switch (shape.lineJoin()) {
        case CALineJoin::Miter:
          pen.setLineJoin(CAIRO_LINE_JOIN_MITER);
          break;
        case CALineJoin::Round:
          pen.setLineJoin(CAIRO_LINE_JOIN_ROUND);
          break;
        case CALineJoin::Bevel:
          pen.setLineJoin(CAIRO_LINE_JOIN_BEVEL);
          break;
      }
      pen.setMiterLimit(10);
      pen.setLineCap(CAIRO_LINE_CAP_BUTT);
      pen.strokePreserve();
    }
    pen.newPath();
  }

  void drawTextLayer(const CATextLayer& layer, const CGRect& own) {
    TextAlign align = TextAlign::Left;
    if (layer.alignmentMode() == CATextAlignment::Center) align = TextAlign::Center;
    if (layer.alignmentMode() == CATextAlignment::Right) align = TextAlign::Right;
    pen.DrawText(layer.string(),
                 TextStyle{layer.fontSize(), WeightOf(layer.fontWeight()), layer.foregroundColor()},
                 own, align, TextVAlign::Top);
  }

  void drawWindow(const NSWindow& window) {
    CGRect f = window.frame();
    CGColor background = window.backgroundColor();
    if (window.isOpaque() || background.alpha > 0) pen.FillRect(f, background);
    const auto& content = window.contentView();
    if (!content) return;
    // The content view fills the window: its coordinates start at the window's origin.
    pen.save();
    pen.translate(f.origin.x, f.origin.y);
    drawView(*content);
    pen.restore();
  }
};

void DrawFunctionKeys(Pen& pen, const CGRect& region) {
  double w = (region.width() - 11 * kFunctionKeyGap) / 12;
  if (!(w > 0)) return;
  for (int i = 0; i < 12; ++i) {
    CGRect key(region.minX() + i * (w + kFunctionKeyGap), region.minY(), w, region.height());
    DrawBarButton(pen, key, "F" + std::to_string(i + 1), "", kFunctionKeyGrey);
  }
}

// An opaque ARGB32 word as the word whose bytes in memory are R, G, B, 255.
inline std::uint32_t Rgba(std::uint32_t p) {
  return 0xFF000000u | ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu);
}

using Words4 = std::uint32_t __attribute__((vector_size(16)));

// The scene's layers, back to front, in bar points (the pen's space is already set).
void PaintLayers(Pen& pen, const BarScene& scene) {
  for (const auto& layer : scene.layers) {
    CGRect region = layer.region;
    if (region.isEmpty()) continue;
    pen.save();
    ClipRect(pen, region);
    if (layer.opaque) pen.FillRect(region, CGColor::black());
    switch (layer.kind) {
      case SceneLayer::Kind::Elements:
        if (layer.root) {
          ElementPainter painter{pen, scene.mediaTime};
          painter.draw(*layer.root, layer.root->frame, 0, region.minX(), region.maxX());
        }
        break;
      case SceneLayer::Kind::Window:
        if (layer.window) WindowPainter{pen, scene.mediaTime}.drawWindow(*layer.window);
        break;
      case SceneLayer::Kind::FunctionKeys:
        DrawFunctionKeys(pen, region);
        break;
    }
    pen.restore();
  }
}

// The last picture drawn on this thread and the drawing calls that made it.
struct LastPicture {
  std::string key;
  std::shared_ptr<const NSBitmapImageRep> picture;
  std::string next;  // the key being written, its buffer kept between pictures
};

std::shared_ptr<NSBitmapImageRep> Draw(const BarScene& scene, int width, int height) {
  auto picture = std::make_shared<NSBitmapImageRep>(width, height, 4, true);
  if (width == 0 || height == 0) return picture;

  thread_local render::Canvas canvas;
  cairo_surface_t* surface = canvas.get(width, height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return picture;
  cairo_t* cr = cairo_create(surface);
  // Start from opaque black.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);

  if (!scene.dark) {
    // Bar points, y up from the bottom.
    cairo_translate(cr, 0, height);
    cairo_scale(cr, kPixelsPerPoint, -kPixelsPerPoint);
    Pen pen{cr, nullptr};
    PaintLayers(pen, scene);
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  const unsigned char* pixels = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);

  static_assert(std::endian::native == std::endian::little, "pixel words are BGRA in memory");
  // ARGB32 words (premultiplied, but every pixel is opaque) to R, G, B, A bytes.
  std::uint8_t* out = picture->bitmapData();
  for (int y = 0; y < height; ++y) {
    const auto* in =
        reinterpret_cast<const std::uint32_t*>(pixels + static_cast<std::ptrdiff_t>(y) * stride);
    std::uint8_t* row = out + static_cast<std::size_t>(y) * picture->bytesPerRow();
    int x = 0;
    for (; x + 4 <= width; x += 4) {  // four pixels at a time, in one vector register
      Words4 p;
      std::memcpy(&p, in + x, sizeof p);
      Words4 q = 0xFF000000u | ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu);
      std::memcpy(row + 4 * static_cast<std::ptrdiff_t>(x), &q, sizeof q);
    }
    for (; x < width; ++x) {
      std::uint32_t q = Rgba(in[x]);
      std::memcpy(row + 4 * static_cast<std::ptrdiff_t>(x), &q, 4);
    }
  }
  return picture;
}

}  // namespace

std::shared_ptr<const NSBitmapImageRep> BarPicture(const BarScene& scene) {
  double wp = scene.size.width * kPixelsPerPoint, hp = scene.size.height * kPixelsPerPoint;
  int width = Finite(wp) ? static_cast<int>(std::clamp(std::lround(wp), 0L, 1L << 15)) : 0;
  int height = Finite(hp) ? static_cast<int>(std::clamp(std::lround(hp), 0L, 1L << 15)) : 0;
  // The picture is a function of its size and of the drawing calls the painters make:
  // when both are those of the last picture, it is that picture.
  thread_local LastPicture last;
  std::string& key = last.next;
  key.clear();
  key.append(reinterpret_cast<const char*>(&width), sizeof width);
  key.append(reinterpret_cast<const char*>(&height), sizeof height);
  key.push_back(scene.dark ? 1 : 0);
  if (!scene.dark) {
    Pen pen{nullptr, &key};
    PaintLayers(pen, scene);
  }
  if (last.picture && key == last.key) return last.picture;
  auto picture = Draw(scene, width, height);
  std::swap(last.key, last.next);
  last.picture = picture;
  return picture;
}

std::shared_ptr<NSBitmapImageRep> DrawBarScene(const BarScene& scene) {
  return std::make_shared<NSBitmapImageRep>(*BarPicture(scene));
}

void DrawProgramWindow(cairo_t* cr, const NSWindow& window, double mediaTime) {
  Pen pen{cr, nullptr};
  WindowPainter{pen, mediaTime}.drawWindow(window);
}

}  // namespace sim

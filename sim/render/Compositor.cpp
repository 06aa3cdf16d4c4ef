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

bool Finite(double v) {
  return std::isfinite(v);
}

void ClipRect(cairo_t* cr, const CGRect& r) {
  cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height());
  cairo_clip(cr);
}

// A grey rounded button, full height over its frame, with its label or symbol.
void DrawBarButton(cairo_t* cr, const CGRect& f, const std::string& label,
                   const std::string& symbol, const CGColor& fill = kButtonGrey) {
  if (f.isEmpty()) return;
  render::FillRoundedRect(cr, f, kButtonRadius, fill);
  if (!symbol.empty() && render::IsKnownSymbol(symbol)) {
    double side = std::min({kSymbolSize, f.width() - 4, f.height() - 4});
    if (side > 0)
      render::DrawSymbol(cr, symbol, CGRect(f.midX() - side / 2, f.midY() - side / 2, side, side),
                         kWhite);
    return;
  }
  DrawText(cr, label, TextStyle{kLabelSize, 400, kWhite}, f.insetBy(2, 0));
}

// ---- other applications' element trees

struct ElementPainter {
  cairo_t* cr;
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
        DrawBarButton(cr, f, Label(e), e.symbol);
        if (mediaTime < e.animatingUntil) drawSweep(f);
        break;
      case ElementKind::DisclosureTriangle:
        drawDisclosure(e, f);
        break;
      case ElementKind::StaticText:
        if (!e.symbol.empty() && render::IsKnownSymbol(e.symbol)) {
          double side = std::min(kSymbolSize, f.height());
          render::DrawSymbol(cr, e.symbol,
                             CGRect(f.midX() - side / 2, f.midY() - side / 2, side, side), kWhite);
        } else {
          DrawText(cr, Label(e), TextStyle{kLabelSize, 400, kWhite}, f);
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
    cairo_save(cr);
    ClipRect(cr, f);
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
        DrawBarButton(cr, item, e.itemTitlePrefix + std::to_string(i + 1), "");
      }
    }
    double childShift = shift - e.offset;
    for (const auto& c : e.children)
      if (c) draw(*c, c->frame.offsetBy(childShift, 0), childShift, visMin, visMax);
    cairo_restore(cr);
  }

  // The band of an animating element, where the moment puts it.
  void drawSweep(const CGRect& f) {
    if (f.width() <= 0) return;
    const double x = f.minX() + std::fmod(mediaTime * kSweepSpeed, f.width());
    cairo_save(cr);
    ClipRect(cr, f);
    FillRect(cr, CGRect(x, f.minY(), kSweepWidth, f.height()), kSweep);
    cairo_restore(cr);
  }

  void drawSlider(const Element& e, const CGRect& f) {
    double value = std::clamp(Finite(e.value) ? e.value : 0.0, 0.0, 1.0);
    double knob = std::min(f.height() * 0.32, f.width() / 2);
    double x0 = f.minX() + knob, x1 = f.maxX() - knob;
    double track = std::min(4.0, f.height());
    double knobX = x0 + (x1 - x0) * value;
    SetColor(cr, kTrackGrey);
    RoundedRect(cr, CGRect(x0, f.midY() - track / 2, std::max(0.0, x1 - x0), track), track / 2);
    cairo_fill(cr);
    SetColor(cr, kWhite);
    RoundedRect(cr, CGRect(x0, f.midY() - track / 2, std::max(0.0, knobX - x0), track), track / 2);
    cairo_fill(cr);
    cairo_new_sub_path(cr);
    cairo_arc(cr, knobX, f.midY(), knob, 0, 2 * M_PI);
    cairo_fill(cr);
  }

  void drawDisclosure(const Element& e, const CGRect& f) {
    DrawBarButton(cr, f, "", "");
    bool open = e.value >= 0.5;
    const std::string& label = Label(e);
    double side = std::min(8.0, f.height() / 2);
    double cx = label.empty() ? f.midX() : f.minX() + 6 + side / 2;
    double cy = f.midY();
    SetColor(cr, kWhite);
    if (open) {  // pointing down
      cairo_move_to(cr, cx - side / 2, cy + side / 3);
      cairo_line_to(cr, cx + side / 2, cy + side / 3);
      cairo_line_to(cr, cx, cy - side / 2);
    } else {  // pointing right
      cairo_move_to(cr, cx - side / 3, cy + side / 2);
      cairo_line_to(cr, cx + side / 2, cy);
      cairo_line_to(cr, cx - side / 3, cy - side / 2);
    }
    cairo_close_path(cr);
    cairo_fill(cr);
    if (!label.empty()) {
      double left = cx + side / 2 + 4;
      DrawText(cr, label, TextStyle{kLabelSize, 400, kWhite},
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
  cairo_t* cr;
  double t;

  // A view's own drawing (labels and buttons), in its bounds.
  void drawViewContent(const NSView& v) {
    CGRect b = v.bounds();
    if (const auto* field = dynamic_cast<const NSTextField*>(&v)) {
      DrawText(cr, field->stringValue(),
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
      render::FillRoundedRect(cr, b, kButtonRadius, bezel);
      if (const auto& image = button->image()) {
        CGSize s = image->size();
        double fit = std::min({1.0, s.width > 0 ? b.width() / s.width : 0.0,
                               s.height > 0 ? b.height() / s.height : 0.0});
        double w = s.width * fit, h = s.height * fit;
        render::DrawImage(cr, *image, CGRect(b.midX() - w / 2, b.midY() - h / 2, w, h), kWhite);
      } else {
        DrawText(cr, button->title(), TextStyle{kLabelSize, 400, kWhite}, b.insetBy(2, 0));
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
    cairo_save(cr);
    cairo_translate(cr, f.origin.x, f.origin.y);
    drawViewContent(v);
    drawSubviews(v);
    cairo_restore(cr);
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

    cairo_save(cr);
    // Into the layer's bounds space: the anchor point sits at `position`, and the
    // transform applies about it.
    cairo_translate(cr, position.x, position.y);
    if (!transform.isIdentity()) {
      cairo_matrix_t m;
      cairo_matrix_init(&m, transform.a, transform.b, transform.c, transform.d, transform.tx,
                        transform.ty);
      cairo_transform(cr, &m);
    }
    cairo_translate(cr, -anchor.x * w - bounds.origin.x, -anchor.y * h - bounds.origin.y);
    CGRect own(bounds.origin.x, bounds.origin.y, w, h);

    bool group = opacity < 1;
    if (group) {
      // Group opacity: the layer and everything in it fade together.
      if (layer.masksToBounds()) {
        RoundedRect(cr, own, radius);
        cairo_clip(cr);
      }
      cairo_push_group(cr);
    }
    if (background.alpha > 0 && !own.isEmpty()) {
      if (radius > 0) {
        render::FillRoundedRect(cr, own, radius, background);
      } else {
        FillRect(cr, own, background);
      }
    }
    cairo_save(cr);
    if (layer.masksToBounds()) {
      RoundedRect(cr, own, radius);
      cairo_clip(cr);
    }
    if (const auto& contents = layer.contents()) render::DrawImage(cr, *contents, own, kWhite);
    if (const auto* shape = dynamic_cast<const CAShapeLayer*>(&layer)) drawShape(*shape);
    if (const auto* text = dynamic_cast<const CATextLayer*>(&layer)) drawTextLayer(*text, own);
    if (view) drawViewContent(*view);
    for (const auto& sub : layer.sublayers())
      if (sub) drawLayer(*sub, nullptr);
    if (view) drawSubviews(*view);
    cairo_restore(cr);
    if (borderWidth > 0 && layer.borderColor() && layer.borderColor()->alpha > 0) {
      // The border lies inside the bounds.
      double inset = std::min(borderWidth, std::min(w, h) / 2) / 2;
      SetColor(cr, *layer.borderColor());
      cairo_set_line_width(cr, inset * 2);
      RoundedRect(cr, own.insetBy(inset, inset), std::max(0.0, radius - inset));
      cairo_stroke(cr);
    }
    if (group) {
      cairo_pop_group_to_source(cr);
      cairo_paint_with_alpha(cr, opacity);
    }
    cairo_restore(cr);
  }

  void appendPath(const CGPath& path) {
    cairo_new_path(cr);
    for (const auto& e : path.elements()) {
      switch (e.op) {
        case CGPath::Op::Move:
          cairo_move_to(cr, e.p1.x, e.p1.y);
          break;
        case CGPath::Op::Line:
          cairo_line_to(cr, e.p1.x, e.p1.y);
          break;
        case CGPath::Op::Curve:
          cairo_curve_to(cr, e.p1.x, e.p1.y, e.p2.x, e.p2.y, e.p3.x, e.p3.y);
          break;
        case CGPath::Op::Close:
          cairo_close_path(cr);
          break;
      }
    }
  }

  void drawShape(const CAShapeLayer& shape) {
    if (shape.path().isEmpty()) return;
    appendPath(shape.path());
    if (shape.fillColor() && shape.fillColor()->alpha > 0) {
      SetColor(cr, *shape.fillColor());
      cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
      cairo_fill_preserve(cr);
    }
    if (shape.strokeColor() && shape.strokeColor()->alpha > 0 && shape.lineWidth() > 0) {
      SetColor(cr, *shape.strokeColor());
      cairo_set_line_width(cr, shape.lineWidth());
      switch (shape.lineJoin()) {
        case CALineJoin::Miter:
          cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
          break;
        case CALineJoin::Round:
          cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
          break;
        case CALineJoin::Bevel:
          cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL);
          break;
      }
      cairo_set_miter_limit(cr, 10);
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
      cairo_stroke_preserve(cr);
    }
    cairo_new_path(cr);
  }

  void drawTextLayer(const CATextLayer& layer, const CGRect& own) {
    TextAlign align = TextAlign::Left;
    if (layer.alignmentMode() == CATextAlignment::Center) align = TextAlign::Center;
    if (layer.alignmentMode() == CATextAlignment::Right) align = TextAlign::Right;
    DrawText(cr, layer.string(),
             TextStyle{layer.fontSize(), WeightOf(layer.fontWeight()), layer.foregroundColor()},
             own, align, TextVAlign::Top);
  }

  void drawWindow(const NSWindow& window) {
    CGRect f = window.frame();
    CGColor background = window.backgroundColor();
    if (window.isOpaque() || background.alpha > 0) FillRect(cr, f, background);
    const auto& content = window.contentView();
    if (!content) return;
    // The content view fills the window: its coordinates start at the window's origin.
    cairo_save(cr);
    cairo_translate(cr, f.origin.x, f.origin.y);
    drawView(*content);
    cairo_restore(cr);
  }
};

void DrawFunctionKeys(cairo_t* cr, const CGRect& region) {
  double w = (region.width() - 11 * kFunctionKeyGap) / 12;
  if (!(w > 0)) return;
  for (int i = 0; i < 12; ++i) {
    CGRect key(region.minX() + i * (w + kFunctionKeyGap), region.minY(), w, region.height());
    DrawBarButton(cr, key, "F" + std::to_string(i + 1), "", kFunctionKeyGrey);
  }
}

// An opaque ARGB32 word as the word whose bytes in memory are R, G, B, 255.
inline std::uint32_t Rgba(std::uint32_t p) {
  return 0xFF000000u | ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu);
}

using Words4 = std::uint32_t __attribute__((vector_size(16)));

// The picture's pixels, reused between pictures of the same size on a thread.
struct Canvas {
  int width = 0, height = 0;
  cairo_surface_t* surface = nullptr;
  ~Canvas() {
    if (surface) cairo_surface_destroy(surface);
  }
  cairo_surface_t* get(int w, int h) {
    if (!surface || w != width || h != height) {
      if (surface) cairo_surface_destroy(surface);
      surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
      width = w, height = h;
    }
    return surface;
  }
};

}  // namespace

std::shared_ptr<NSBitmapImageRep> DrawBarScene(const BarScene& scene) {
  double wp = scene.size.width * kPixelsPerPoint, hp = scene.size.height * kPixelsPerPoint;
  int width = Finite(wp) ? static_cast<int>(std::clamp(std::lround(wp), 0L, 1L << 15)) : 0;
  int height = Finite(hp) ? static_cast<int>(std::clamp(std::lround(hp), 0L, 1L << 15)) : 0;
  auto picture = std::make_shared<NSBitmapImageRep>(width, height, 4, true);
  if (width == 0 || height == 0) return picture;

  thread_local Canvas canvas;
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
    for (const auto& layer : scene.layers) {
      CGRect region = layer.region;
      if (region.isEmpty()) continue;
      cairo_save(cr);
      ClipRect(cr, region);
      if (layer.opaque) FillRect(cr, region, CGColor::black());
      switch (layer.kind) {
        case SceneLayer::Kind::Elements:
          if (layer.root) {
            ElementPainter painter{cr, scene.mediaTime};
            painter.draw(*layer.root, layer.root->frame, 0, region.minX(), region.maxX());
          }
          break;
        case SceneLayer::Kind::Window:
          if (layer.window) WindowPainter{cr, scene.mediaTime}.drawWindow(*layer.window);
          break;
        case SceneLayer::Kind::FunctionKeys:
          DrawFunctionKeys(cr, region);
          break;
      }
      cairo_restore(cr);
    }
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

}  // namespace sim

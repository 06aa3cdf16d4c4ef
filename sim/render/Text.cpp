// Text with Pango in the system's CJK-capable family. Each line is rendered once into
// an alpha mask at the bar's pixel density and kept; drawing it again is one masked
// fill. Pictures may be taken from background jobs, so the cache and Pango itself are
// used under one lock.
#include <pango/pangocairo.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "render/Compositor.h"
#include "render/Draw.h"

namespace sim::render {

namespace {

constexpr const char* kFamily = "WenQuanYi Micro Hei, Sans";
// Enough for every label a long run shows; the cache starts over beyond it.
constexpr std::size_t kMaxCachedTexts = 4096;

// A line of text rendered into an alpha mask: the logical box's top-left sits at
// (originX, originY) in the mask's pixels.
struct TextImage {
  cairo_surface_t* mask = nullptr;
  double originX = 0, originY = 0;
  double width = 0, height = 0;  // logical size in pixels
  ~TextImage() {
    if (mask) cairo_surface_destroy(mask);
  }
};

struct Key {
  std::string text;
  double size;
  int weight;
  double scale;
  bool operator==(const Key&) const = default;
};
struct KeyHash {
  std::size_t operator()(const Key& k) const {
    std::size_t h = std::hash<std::string>()(k.text);
    h ^= std::hash<double>()(k.size) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    h ^= std::hash<double>()(k.scale * 1000 + k.weight) + 0x9e3779b97f4a7c15ULL + (h << 6) +
         (h >> 2);
    return h;
  }
};

class TextCache {
 public:
  TextCache() {
    fontMap_ = pango_cairo_font_map_new();
    context_ = pango_font_map_create_context(fontMap_);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    // Metrics scale linearly, so a text measures the same at every density.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context_, options);
    cairo_font_options_destroy(options);
    layout_ = pango_layout_new(context_);
    font_ = pango_font_description_from_string(kFamily);
  }
  ~TextCache() {
    entries_.clear();
    pango_font_description_free(font_);
    g_object_unref(layout_);
    g_object_unref(context_);
    g_object_unref(fontMap_);
  }

  std::shared_ptr<const TextImage> get(const std::string& text, double size, int weight,
                                       double scale) {
    std::lock_guard<std::mutex> lock(mutex_);
    Key key{text, size, weight, scale};
    auto it = entries_.find(key);
    if (it != entries_.end()) return it->second;
    if (entries_.size() >= kMaxCachedTexts) entries_.clear();
    auto image = render(text, size, weight, scale);
    entries_.emplace(std::move(key), image);
    return image;
  }

  int missingGlyphs(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    pango_font_description_set_absolute_size(font_, 14 * PANGO_SCALE);
    pango_font_description_set_weight(font_, PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(layout_, font_);
    pango_layout_set_text(layout_, text.data(), static_cast<int>(text.size()));
    return pango_layout_get_unknown_glyphs_count(layout_);
  }

  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.clear();
  }
  std::size_t size() {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_.size();
  }

 private:
  std::shared_ptr<TextImage> render(const std::string& text, double size, int weight,
                                    double scale) {
    auto image = std::make_shared<TextImage>();
    double px = size * scale;
    if (text.empty() || !(px > 0) || !std::isfinite(px)) return image;
    pango_font_description_set_absolute_size(font_, px * PANGO_SCALE);
    pango_font_description_set_weight(font_, static_cast<PangoWeight>(weight));
    pango_layout_set_font_description(layout_, font_);
    pango_layout_set_text(layout_, text.data(), static_cast<int>(text.size()));
    PangoRectangle ink, logical;
    pango_layout_get_extents(layout_, &ink, &logical);
    image->width = static_cast<double>(logical.width) / PANGO_SCALE;
    image->height = static_cast<double>(logical.height) / PANGO_SCALE;
    // The mask covers the ink and the logical box, in whole pixels.
    pango_extents_to_pixels(&ink, nullptr);
    pango_extents_to_pixels(&logical, nullptr);
    int x0 = std::min(ink.x, logical.x), y0 = std::min(ink.y, logical.y);
    int x1 = std::max(ink.x + ink.width, logical.x + logical.width);
    int y1 = std::max(ink.y + ink.height, logical.y + logical.height);
    if (x1 <= x0 || y1 <= y0) return image;
    image->mask = cairo_image_surface_create(CAIRO_FORMAT_A8, x1 - x0, y1 - y0);
    cairo_t* cr = cairo_create(image->mask);
    cairo_move_to(cr, -x0, -y0);
    pango_cairo_show_layout(cr, layout_);
    cairo_destroy(cr);
    cairo_surface_flush(image->mask);
    image->originX = -x0;
    image->originY = -y0;
    return image;
  }

  std::mutex mutex_;
  PangoFontMap* fontMap_ = nullptr;
  PangoContext* context_ = nullptr;
  PangoLayout* layout_ = nullptr;
  PangoFontDescription* font_ = nullptr;
  std::unordered_map<Key, std::shared_ptr<TextImage>, KeyHash> entries_;
};

TextCache& Cache() {
  static TextCache* cache = new TextCache();  // lives to the end of the process
  return *cache;
}

// The uniform scale of an axis-aligned matrix (pixels per point), 0 otherwise.
double AxisScale(const cairo_matrix_t& m) {
  if (m.xy != 0 || m.yx != 0) return 0;
  double sx = std::abs(m.xx), sy = std::abs(m.yy);
  return std::abs(sx - sy) < 1e-9 ? sx : 0;
}

}  // namespace

void DrawText(cairo_t* cr, const std::string& text, const TextStyle& style, const CGRect& box,
              TextAlign align, TextVAlign valign, bool clip) {
  if (text.empty() || style.color.alpha <= 0 || !(style.size > 0)) return;
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  double deviceScale = AxisScale(m);
  // Render at the density the text lands on (2 pixels per point on the bar), or at the
  // bar's density when the text is rotated or stretched.
  double scale = deviceScale > 0 ? std::round(deviceScale * 4) / 4 : kPixelsPerPoint;
  if (scale <= 0) return;
  auto image = Cache().get(text, style.size, style.weight, scale);
  if (!image->mask) return;
  double w = image->width / scale, h = image->height / scale;
  double x = box.minX();
  if (align == TextAlign::Center) x = box.midX() - w / 2;
  if (align == TextAlign::Right) x = box.maxX() - w;
  double top = valign == TextVAlign::Top ? box.maxY() : box.midY() + h / 2;
  bool needsClip = clip && (w > box.width() + 1e-9 || h > box.height() + 1e-9);

  cairo_save(cr);
  if (needsClip) {
    cairo_rectangle(cr, box.minX(), box.minY(), box.width(), box.height());
    cairo_clip(cr);
  }
  SetColor(cr, style.color);
  if (deviceScale > 0 && std::abs(deviceScale - scale) < 1e-9 && m.xx > 0 && m.yy < 0) {
    // One mask pixel per device pixel, rows down the device: place it on whole pixels
    // (fast and crisp).
    double dx = x, dy = top;
    cairo_user_to_device(cr, &dx, &dy);
    cairo_identity_matrix(cr);
    cairo_mask_surface(cr, image->mask, std::round(dx - image->originX),
                       std::round(dy - image->originY));
  } else {
    cairo_translate(cr, x, top);
    cairo_scale(cr, 1 / scale, -1 / scale);
    cairo_mask_surface(cr, image->mask, -image->originX, -image->originY);
  }
  cairo_restore(cr);
}

CGSize MeasureText(const std::string& text, double size, int weight) {
  // An empty line is as high as any other.
  auto image = Cache().get(text.empty() ? " " : text, size, weight, kPixelsPerPoint);
  double width = text.empty() ? 0 : image->width;
  return {width / kPixelsPerPoint, image->height / kPixelsPerPoint};
}

int MissingGlyphs(const std::string& text) {
  return Cache().missingGlyphs(text);
}

void ClearTextCache() {
  Cache().clear();
}
std::size_t TextCacheSize() {
  return Cache().size();
}

}  // namespace sim::render

// Fontconfig, as Pango and Cairo use it, keeps pattern caches it never frees. Builds
// with LeakSanitizer (the sanitizer tests) take these from the system libraries as
// known, and still report every leak of the simulator's and the program's own.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

#include "render/Draw.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

// Bitmaps whose every byte the simulator writes as it makes them, so their storage is
// not cleared first.
struct NSBitmapImageRepFilledWhole {
  static std::shared_ptr<NSBitmapImageRep> make(int w, int h, int samples, bool alpha) {
    return std::shared_ptr<NSBitmapImageRep>(
        new NSBitmapImageRep(NSBitmapImageRep::Uncleared{}, w, h, samples, alpha, false));
  }
};

namespace sim::render {

std::shared_ptr<NSBitmapImageRep> FilledWholeBitmap(int w, int h, int samples, bool alpha) {
  return NSBitmapImageRepFilledWhole::make(w, h, samples, alpha);
}

int ToByte(double v) {
  if (!(v > 0)) return 0;  // also NaN
  if (v >= 1) return 255;
  return static_cast<int>(std::lround(v * 255));
}

void SetColor(cairo_t* cr, const CGColor& c) {
  // Cairo turns doubles into 16 bits and then truncates to 8; a multiple of 1/255 goes
  // through exactly.
  cairo_set_source_rgba(cr, ToByte(c.red) / 255.0, ToByte(c.green) / 255.0, ToByte(c.blue) / 255.0,
                        ToByte(c.alpha) / 255.0);
}

void RoundedRect(cairo_t* cr, const CGRect& r, double radius) {
  double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
  radius = std::max(0.0, std::min({radius, (x1 - x0) / 2, (y1 - y0) / 2}));
  if (radius <= 0) {
    cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
    return;
  }
  // Quarter circles as cubic curves (the usual 0.5523 approximation).
  const double k = radius * (1 - 0.5522847498);
  cairo_new_sub_path(cr);
  cairo_move_to(cr, x0 + radius, y0);
  cairo_line_to(cr, x1 - radius, y0);
  cairo_curve_to(cr, x1 - k, y0, x1, y0 + k, x1, y0 + radius);
  cairo_line_to(cr, x1, y1 - radius);
  cairo_curve_to(cr, x1, y1 - k, x1 - k, y1, x1 - radius, y1);
  cairo_line_to(cr, x0 + radius, y1);
  cairo_curve_to(cr, x0 + k, y1, x0, y1 - k, x0, y1 - radius);
  cairo_line_to(cr, x0, y0 + radius);
  cairo_curve_to(cr, x0, y0 + k, x0 + k, y0, x0 + radius, y0);
  cairo_close_path(cr);
}

namespace {
double Snap(double v) {
  double r = std::round(v);
  return std::abs(v - r) < 1e-6 ? r : v;
}
}  // namespace

void FillRect(cairo_t* cr, const CGRect& r, const CGColor& c) {
  if (r.isEmpty() || c.alpha <= 0) return;
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  SetColor(cr, c);
  if (m.xy == 0 && m.yx == 0) {
    // Axis-aligned: fill in device pixels, snapped when within a hair of whole ones.
    double x0 = Snap(m.xx * r.minX() + m.x0), x1 = Snap(m.xx * r.maxX() + m.x0);
    double y0 = Snap(m.yy * r.minY() + m.y0), y1 = Snap(m.yy * r.maxY() + m.y0);
    cairo_identity_matrix(cr);
    cairo_rectangle(cr, std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0), std::abs(y1 - y0));
    cairo_fill(cr);
    cairo_set_matrix(cr, &m);
    return;
  }
  cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height());
  cairo_fill(cr);
}

namespace {

// Quarter circles of whole-pixel radii as alpha masks, one per corner: 0 bottom-left,
// 1 bottom-right, 2 top-right, 3 top-left (as seen on the bar, y up).
class CornerMasks {
 public:
  cairo_surface_t* get(int radius, int corner) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto key = std::make_pair(radius, corner);
    auto it = masks_.find(key);
    if (it != masks_.end()) return it->second;
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, radius, radius);
    cairo_t* cr = cairo_create(mask);
    // Device rows go down: the circle's centre is at the mask's inner corner.
    double cx = (corner == 0 || corner == 3) ? radius : 0;
    double cy = (corner == 2 || corner == 3) ? radius : 0;
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, radius, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(mask);
    masks_.emplace(key, mask);
    return mask;
  }

 private:
  std::mutex mutex_;
  std::map<std::pair<int, int>, cairo_surface_t*> masks_;
};

CornerMasks& Corners() {
  static CornerMasks* masks = new CornerMasks();  // lives to the end of the process
  return *masks;
}

bool Whole(double v) {
  return std::abs(v - std::round(v)) < 1e-6;
}

}  // namespace

void FillRoundedRect(cairo_t* cr, const CGRect& r, double radius, const CGColor& c) {
  if (r.isEmpty() || c.alpha <= 0) return;
  radius = std::max(0.0, std::min({radius, r.width() / 2, r.height() / 2}));
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  double s = m.xx;
  bool upright = m.xy == 0 && m.yx == 0 && s > 0 && std::abs(m.yy + s) < 1e-9;
  double x0 = s * r.minX() + m.x0, x1 = s * r.maxX() + m.x0;
  double y0 = m.yy * r.maxY() + m.y0, y1 = m.yy * r.minY() + m.y0;  // device: top, bottom
  double rp = radius * s;
  if (!upright || !Whole(x0) || !Whole(x1) || !Whole(y0) || !Whole(y1) || !Whole(rp) || rp > 256) {
    SetColor(cr, c);
    RoundedRect(cr, r, radius);
    cairo_fill(cr);
    return;
  }
  int X0 = static_cast<int>(std::round(x0)), X1 = static_cast<int>(std::round(x1));
  int Y0 = static_cast<int>(std::round(y0)), Y1 = static_cast<int>(std::round(y1));
  int R = static_cast<int>(std::round(rp));
  cairo_save(cr);
  cairo_identity_matrix(cr);
  SetColor(cr, c);
  cairo_rectangle(cr, X0 + R, Y0, X1 - X0 - 2 * R, Y1 - Y0);
  if (Y1 - Y0 > 2 * R) {
    cairo_rectangle(cr, X0, Y0 + R, R, Y1 - Y0 - 2 * R);
    cairo_rectangle(cr, X1 - R, Y0 + R, R, Y1 - Y0 - 2 * R);
  }
  cairo_fill(cr);
  if (R > 0) {
    cairo_mask_surface(cr, Corners().get(R, 0), X0, Y1 - R);
    cairo_mask_surface(cr, Corners().get(R, 1), X1 - R, Y1 - R);
    cairo_mask_surface(cr, Corners().get(R, 2), X1 - R, Y0);
    cairo_mask_surface(cr, Corners().get(R, 3), X0, Y0);
  }
  cairo_restore(cr);
}

namespace {

// One row of a bitmap's pixels as premultiplied ARGB, for each layout of its samples: the
// layout is fixed per call so that the loop over pixels does not ask it again. Opaque
// and clear pixels (most of them) take no arithmetic.
template <int kSamples, bool kAlpha, bool kFirst>
void PremultipliedRow(const std::uint8_t* p, std::uint32_t* out, int w) {
  for (int x = 0; x < w; ++x, p += kSamples) {
    std::uint32_t r, g, bl, a = 255;
    if constexpr (kSamples <= 2) {
      r = g = bl = p[kAlpha && kFirst ? 1 : 0];
      if constexpr (kAlpha) a = kFirst ? p[0] : p[1];
    } else {
      constexpr int c = kFirst ? 1 : 0;
      r = p[c], g = p[c + 1], bl = p[c + 2];
      if constexpr (kAlpha) a = kFirst ? p[0] : p[3];
    }
    if (a == 0) {
      out[x] = 0;
      continue;
    }
    if (a != 255) {
      r = (r * a + 127) / 255, g = (g * a + 127) / 255, bl = (bl * a + 127) / 255;
    }
    out[x] = (a << 24) | (r << 16) | (g << 8) | bl;
  }
}

}  // namespace

cairo_surface_t* SurfaceFromBitmap(const NSBitmapImageRep& b) {
  int w = b.pixelsWide(), h = b.pixelsHigh(), spp = b.samplesPerPixel();
  if (w <= 0 || h <= 0 || spp < 1 || spp > 4) return nullptr;
  if (b.byteCount() < static_cast<std::size_t>(b.bytesPerRow()) * h) return nullptr;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  cairo_surface_flush(s);
  unsigned char* dst = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  const std::uint8_t* src = b.bitmapData();
  bool alpha = b.hasAlpha() && (spp == 2 || spp == 4);
  bool first = alpha && b.alphaFirst();
  // Samples past the colour and alpha ones (three with an unused fourth) are skipped.
  void (*row)(const std::uint8_t*, std::uint32_t*, int) =
      spp == 4   ? (!alpha  ? PremultipliedRow<4, false, false>
                    : first ? PremultipliedRow<4, true, true>
                            : PremultipliedRow<4, true, false>)
      : spp == 3 ? PremultipliedRow<3, false, false>
      : spp == 2 ? (!alpha  ? PremultipliedRow<2, false, false>
                    : first ? PremultipliedRow<2, true, true>
                            : PremultipliedRow<2, true, false>)
                 : PremultipliedRow<1, false, false>;
  for (int y = 0; y < h; ++y)
    row(src + static_cast<std::size_t>(y) * b.bytesPerRow(),
        reinterpret_cast<std::uint32_t*>(dst + static_cast<std::ptrdiff_t>(y) * stride), w);
  cairo_surface_mark_dirty(s);
  return s;
}

std::shared_ptr<NSBitmapImageRep> BitmapFromSurface(cairo_surface_t* s) {
  cairo_surface_flush(s);
  int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  int stride = cairo_image_surface_get_stride(s);
  const unsigned char* src = cairo_image_surface_get_data(s);
  if (!src) return std::make_shared<NSBitmapImageRep>(w, h, 4, true);
  // Every byte is written below.
  auto rep = NSBitmapImageRepFilledWhole::make(w, h, 4, true);
  std::uint8_t* dst = rep->bitmapData();
  for (int y = 0; y < h; ++y) {
    auto* in =
        reinterpret_cast<const std::uint32_t*>(src + static_cast<std::ptrdiff_t>(y) * stride);
    std::uint8_t* out = dst + static_cast<std::size_t>(y) * rep->bytesPerRow();
    for (int x = 0; x < w; ++x, out += 4) {
      std::uint32_t p = in[x], a = p >> 24;
      std::uint32_t r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
      if (a != 0 && a != 255) {
        r = std::min(255u, (r * 255 + a / 2) / a);
        g = std::min(255u, (g * 255 + a / 2) / a);
        b = std::min(255u, (b * 255 + a / 2) / a);
      }
      out[0] = static_cast<std::uint8_t>(r);
      out[1] = static_cast<std::uint8_t>(g);
      out[2] = static_cast<std::uint8_t>(b);
      out[3] = static_cast<std::uint8_t>(a);
    }
  }
  return rep;
}

namespace {

// Bitmaps made ready to draw (premultiplied, in Cairo's layout): the Dock's icons are
// drawn in picture after picture. An entry is found by the bitmap's storage and used
// only while the layout and every byte are still those it was made from, so a bitmap
// changed in place, or another one in the same storage, is made ready again.
class ReadyBitmaps {
 public:
  ~ReadyBitmaps() { clear(); }

  // The bitmap ready to draw, a reference of the caller's own; none when it cannot be.
  cairo_surface_t* get(const NSBitmapImageRep& b) {
    for (Entry& e : entries_) {
      if (e.data != b.bitmapData()) continue;
      if (sameAs(e, b)) return cairo_surface_reference(e.surface);
      cairo_surface_t* s = SurfaceFromBitmap(b);
      if (!s) return nullptr;
      cairo_surface_destroy(e.surface);
      e = made(b, s);
      return s;
    }
    cairo_surface_t* s = SurfaceFromBitmap(b);
    if (!s) return nullptr;
    if (entries_.size() >= kKept) clear();
    entries_.push_back(made(b, s));
    return s;
  }

 private:
  // Enough for every icon of a Dock and the images of the program's windows.
  static constexpr std::size_t kKept = 64;

  struct Entry {
    const std::uint8_t* data;
    int wide, high, samples, rowBytes;
    bool alpha, alphaFirst;
    std::vector<std::uint8_t> bytes;
    cairo_surface_t* surface;
  };

  static bool sameAs(const Entry& e, const NSBitmapImageRep& b) {
    return e.wide == b.pixelsWide() && e.high == b.pixelsHigh() &&
           e.samples == b.samplesPerPixel() && e.rowBytes == b.bytesPerRow() &&
           e.alpha == b.hasAlpha() && e.alphaFirst == b.alphaFirst() &&
           e.bytes.size() == b.byteCount() &&
           std::memcmp(e.bytes.data(), b.bitmapData(), e.bytes.size()) == 0;
  }
  // An entry for the bitmap made ready as `s`, holding its own reference to it.
  static Entry made(const NSBitmapImageRep& b, cairo_surface_t* s) {
    return Entry{b.bitmapData(),
                 b.pixelsWide(),
                 b.pixelsHigh(),
                 b.samplesPerPixel(),
                 b.bytesPerRow(),
                 b.hasAlpha(),
                 b.alphaFirst(),
                 std::vector<std::uint8_t>(b.bitmapData(), b.bitmapData() + b.byteCount()),
                 cairo_surface_reference(s)};
  }
  void clear() {
    for (Entry& e : entries_)
      cairo_surface_destroy(e.surface);
    entries_.clear();
  }

  std::vector<Entry> entries_;
};

}  // namespace

void DrawBitmap(cairo_t* cr, const NSBitmapImageRep& bitmap, const CGRect& r) {
  if (r.isEmpty()) return;
  thread_local ReadyBitmaps ready;
  cairo_surface_t* s = ready.get(bitmap);
  if (!s) return;
  cairo_save(cr);
  cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height());
  cairo_clip(cr);
  // Rows from the top: the first row goes at the rectangle's top (max y).
  cairo_translate(cr, r.minX(), r.maxY());
  cairo_scale(cr, r.width() / bitmap.pixelsWide(), -r.height() / bitmap.pixelsHigh());
  cairo_set_source_surface(cr, s, 0, 0);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(s);
}

void DrawImage(cairo_t* cr, const NSImage& image, const CGRect& r, const CGColor& tint) {
  if (image.bitmap()) {
    DrawBitmap(cr, *image.bitmap(), r);
  } else if (!image.symbolName().empty()) {
    DrawSymbol(cr, image.symbolName(), r, tint);
  }
}

}  // namespace sim::render

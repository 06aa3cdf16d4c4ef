// The compositor's drawing helpers: colours, rounded rectangles, bitmaps, text and the
// system symbols, on Cairo contexts whose user space is in points with y up (the bar's
// own coordinates), unless a function says otherwise.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Geometry.h"
#include "platform/Image.h"

namespace sim::render {

// Sets a colour as the source, each component rounded to the nearest 8-bit step, so a
// colour filled over whole pixels comes out as round(255 v) exactly.
void SetColor(cairo_t* cr, const CGColor& c);
// A component rounded to 8 bits, as it shows in a picture.
int ToByte(double v);

// Appends a rectangle with rounded corners (radius clamped to half the shorter side).
void RoundedRect(cairo_t* cr, const CGRect& r, double radius);

// Fills a rectangle with a colour, snapped to whole pixels when it is within a hair
// of them (most fills are), so exact colours stay exact.
void FillRect(cairo_t* cr, const CGRect& r, const CGColor& c);

// Fills a rectangle with rounded corners. On whole device pixels (buttons on the bar)
// it fills straight parts as pixel rectangles and stamps cached corner masks.
void FillRoundedRect(cairo_t* cr, const CGRect& r, double radius, const CGColor& c);

// A Cairo surface (ARGB32, premultiplied) with the pixels of a bitmap; rows from the top.
// Null for an empty or unsupported bitmap. The caller destroys it.
cairo_surface_t* SurfaceFromBitmap(const NSBitmapImageRep& bitmap);
// A bitmap whose every byte the caller writes at once: its storage is not cleared.
std::shared_ptr<NSBitmapImageRep> FilledWholeBitmap(int w, int h, int samples, bool alpha);
// An RGBA bitmap (alpha last, not premultiplied) of an ARGB32 surface.
std::shared_ptr<NSBitmapImageRep> BitmapFromSurface(cairo_surface_t* surface);

// Draws a bitmap scaled to fill a rectangle (y up).
void DrawBitmap(cairo_t* cr, const NSBitmapImageRep& bitmap, const CGRect& r);

// ---- text (Pango, the system's CJK-capable family)

enum class TextAlign { Left, Center, Right };
enum class TextVAlign { Top, Center };

struct TextStyle {
  double size = 14;  // points
  int weight = 400;  // 400 regular, 500 medium, 600 semibold, 700 bold
  CGColor color = CGColor::white(1);
};

// A line of text in a box (y up): aligned horizontally, centred vertically or set at
// the top; clipped to the box when `clip` and it does not fit.
void DrawText(cairo_t* cr, const std::string& text, const TextStyle& style, const CGRect& box,
              TextAlign align = TextAlign::Center, TextVAlign valign = TextVAlign::Center,
              bool clip = true);
// The logical size of a text in points.
CGSize MeasureText(const std::string& text, double size, int weight);
// Characters of a text the font has no glyph for.
int MissingGlyphs(const std::string& text);
// Drops every cached text rendering (tests and long runs).
void ClearTextCache();
std::size_t TextCacheSize();

// ---- system symbols

bool IsKnownSymbol(const std::string& name);
// Draws a symbol as a line drawing in a rectangle (y up), fitted and centred; nothing
// for an unknown name.
void DrawSymbol(cairo_t* cr, const std::string& name, const CGRect& r, const CGColor& color);

// Draws an image to fill a rectangle (y up): its bitmap, or its symbol in `tint`.
void DrawImage(cairo_t* cr, const NSImage& image, const CGRect& r, const CGColor& tint);

// Where a PNG goes: a file, or the end of a byte vector; and how hard it is squeezed
// (zlib's level: 1 fast, 0 stored as it is).
struct PngOutput {
  std::FILE* file = nullptr;
  std::vector<std::uint8_t>* bytes = nullptr;
  int level = 1;
};
// Writes a PNG of 8-bit samples with the fast settings of the simulated machine (rows
// unfiltered); `row(y)` gives row y, top first. False when it fails.
bool WritePng(const PngOutput& output, int width, int height, int colorType, bool alphaFirst,
              const std::function<const unsigned char*(int y)>& row);
// A picture as the simulated capture tool writes it, many times a minute: the fast
// PNG above, made once for a run of pictures with the same pixels.
std::optional<std::vector<std::uint8_t>> CapturePng(const NSBitmapImageRep& picture);
// A picture the capture tool keeps in memory instead: the bytes of the stand-in file it
// writes, which the picture reader turns back into (a copy of) these pixels while it is
// the last picture taken.
std::vector<std::uint8_t> KeepCapture(std::shared_ptr<const NSBitmapImageRep> picture);

// A surface a thread draws its pictures on, kept between pictures of the same size
// (the bar's compositor and the screen's renderer each keep one per thread).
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

}  // namespace sim::render

#include "render/Icons.h"

#include <cairo.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "render/Draw.h"

namespace sim::render {

namespace {

constexpr int kScale = 2;

// Draws on an icon canvas (points, y up) and wraps the pixels as an image.
template <class Drawing>
std::shared_ptr<NSImage> IconImage(Drawing draw) {
  const int px = static_cast<int>(kIconPoints) * kScale;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, px, px);
  cairo_t* cr = cairo_create(s);
  cairo_translate(cr, 0, px);
  cairo_scale(cr, kScale, -kScale);
  draw(cr);
  cairo_destroy(cr);
  auto bitmap = BitmapFromSurface(s);
  cairo_surface_destroy(s);
  return NSImage::withBitmap(std::move(bitmap), kScale);
}

// The first character of a text (UTF-8), upper-cased when it is a Latin letter.
std::string FirstLetter(const std::string& text) {
  if (text.empty()) return "?";
  unsigned char c = static_cast<unsigned char>(text[0]);
  std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  std::string first = text.substr(0, length);
  if (length == 1 && c >= 'a' && c <= 'z') first[0] = static_cast<char>(c - 'a' + 'A');
  return first;
}

}  // namespace

CGColor IconColorForName(const std::string& name) {
  static constexpr std::array<CGColor, 8> kColors = {
      CGColor::rgb(0.86, 0.27, 0.24), CGColor::rgb(0.95, 0.58, 0.16),
      CGColor::rgb(0.93, 0.78, 0.18), CGColor::rgb(0.30, 0.72, 0.35),
      CGColor::rgb(0.16, 0.62, 0.78), CGColor::rgb(0.22, 0.42, 0.88),
      CGColor::rgb(0.56, 0.34, 0.82), CGColor::rgb(0.85, 0.33, 0.62),
  };
  // FNV-1a: the same colour for a name on every machine and run.
  std::uint32_t h = 2166136261u;
  for (unsigned char c : name)
    h = (h ^ c) * 16777619u;
  return kColors[h % kColors.size()];
}

std::shared_ptr<NSImage> AppIcon(const std::string& name, const CGColor& color) {
  // An icon is its letter in its colour: each is drawn once per process (the Dock asks
  // for every application's icon in every run), and each caller gets its own copy.
  struct Drawn {
    std::string letter;
    CGColor color;
    std::shared_ptr<const NSBitmapImageRep> pixels;
  };
  thread_local std::vector<Drawn> drawn;
  const std::string letter = FirstLetter(name);
  for (const Drawn& d : drawn)
    if (d.letter == letter && d.color == color)
      return NSImage::withBitmap(std::make_shared<NSBitmapImageRep>(*d.pixels), kScale);
  auto icon = IconImage([&](cairo_t* cr) {
    const CGRect square(4, 4, kIconPoints - 8, kIconPoints - 8);
    FillRoundedRect(cr, square, 13, color);
    DrawText(cr, letter, TextStyle{34, 600, CGColor::white(1)}, square);
  });
  if (drawn.size() >= 256) drawn.clear();
  if (icon->bitmap())
    drawn.push_back({letter, color, std::make_shared<const NSBitmapImageRep>(*icon->bitmap())});
  return icon;
}

std::shared_ptr<NSImage> TrashIcon(bool full) {
  // Each of the two is drawn once per process (the Dock shows the trash in every run and
  // asks for it again whenever it fills or empties); each caller gets its own copy.
  thread_local std::array<std::shared_ptr<const NSBitmapImageRep>, 2> drawn;
  if (const auto& pixels = drawn[full ? 1 : 0])
    return NSImage::withBitmap(std::make_shared<NSBitmapImageRep>(*pixels), kScale);
  auto icon = IconImage([&](cairo_t* cr) {
    const CGColor metal = CGColor::white(0.78);
    // The bin, narrowing towards its foot, and its rim.
    cairo_move_to(cr, 14, 50);
    cairo_line_to(cr, 50, 50);
    cairo_line_to(cr, 46, 6);
    cairo_line_to(cr, 18, 6);
    cairo_close_path(cr);
    SetColor(cr, metal);
    cairo_fill(cr);
    FillRoundedRect(cr, CGRect(11, 48, 42, 5), 2.5, CGColor::white(0.9));
    for (double x : {24.0, 32.0, 40.0})
      FillRect(cr, CGRect(x - 1, 11, 2, 33), CGColor::white(0.6));
    if (full) {
      // Crumpled paper above the rim.
      for (const CGRect& paper :
           {CGRect(16, 50, 14, 10), CGRect(27, 51, 16, 11), CGRect(39, 50, 10, 9)})
        FillRoundedRect(cr, paper, 4, CGColor::white(1));
    }
  });
  if (icon->bitmap())
    drawn[full ? 1 : 0] = std::make_shared<const NSBitmapImageRep>(*icon->bitmap());
  return icon;
}

}  // namespace sim::render

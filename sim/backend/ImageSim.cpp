// Images the system draws: named images and images rendered into new bitmaps.
#include <cairo.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/Image.h"
#include "render/Draw.h"
#include "render/Icons.h"

// The system's named images: the trash, empty and full.
std::shared_ptr<NSImage> NSImage::imageNamed(const std::string& name) {
  if (name == "NSTrashEmpty") return sim::render::TrashIcon(false);
  if (name == "NSTrashFull") return sim::render::TrashIcon(true);
  return nullptr;
}

namespace {

// Images drawn into bitmaps, by what was drawn and the size: the Dock draws the same
// icons at the same sizes in every run of the program, and high-quality scaling is the
// dearest drawing the simulated machine does. Each caller gets its own copy.
struct Rendered {
  int pixelsWide, pixelsHigh;
  std::string symbol;
  std::shared_ptr<const NSBitmapImageRep> source;  // a copy of the source's pixels
  std::shared_ptr<const NSBitmapImageRep> result;
};

bool SamePixels(const NSBitmapImageRep& a, const NSBitmapImageRep& b) {
  return a.pixelsWide() == b.pixelsWide() && a.pixelsHigh() == b.pixelsHigh() &&
         a.samplesPerPixel() == b.samplesPerPixel() && a.hasAlpha() == b.hasAlpha() &&
         a.alphaFirst() == b.alphaFirst() && a.byteCount() == b.byteCount() &&
         std::memcmp(a.bitmapData(), b.bitmapData(), a.byteCount()) == 0;
}

std::vector<Rendered>& RenderedImages() {
  thread_local std::vector<Rendered> rendered;
  return rendered;
}

// Enough for every icon of a Dock at its sizes.
constexpr std::size_t kRenderedKept = 128;

// The image drawn into a new bitmap of a pixel size.
std::shared_ptr<NSBitmapImageRep> DrawnInto(const NSImage& image, int pixelsWide, int pixelsHigh) {
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelsWide, pixelsHigh);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  cairo_t* cr = cairo_create(surface);
  // The drawing helpers work with y up: one unit per pixel, origin at the bottom-left.
  cairo_translate(cr, 0, pixelsHigh);
  cairo_scale(cr, 1, -1);
  sim::render::DrawImage(cr, image, CGRect(0, 0, pixelsWide, pixelsHigh), CGColor::black());
  cairo_destroy(cr);
  auto bitmap = sim::render::BitmapFromSurface(surface);
  cairo_surface_destroy(surface);
  return bitmap;
}

}  // namespace

std::shared_ptr<NSBitmapImageRep> NSImage::renderedBitmap(int pixelsWide, int pixelsHigh) const {
  if (pixelsWide <= 0 || pixelsHigh <= 0 || (!bitmap_ && symbolName_.empty())) return nullptr;
  auto& rendered = RenderedImages();
  for (const Rendered& r : rendered)
    if (r.pixelsWide == pixelsWide && r.pixelsHigh == pixelsHigh && r.symbol == symbolName_ &&
        (bitmap_ ? r.source && SamePixels(*r.source, *bitmap_) : !r.source))
      return std::make_shared<NSBitmapImageRep>(*r.result);
  auto bitmap = DrawnInto(*this, pixelsWide, pixelsHigh);
  if (!bitmap) return nullptr;
  if (rendered.size() >= kRenderedKept) rendered.clear();
  rendered.push_back({pixelsWide, pixelsHigh, symbolName_,
                      bitmap_ ? std::make_shared<const NSBitmapImageRep>(*bitmap_) : nullptr,
                      std::make_shared<const NSBitmapImageRep>(*bitmap)});
  return bitmap;
}

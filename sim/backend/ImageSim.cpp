// Images the system draws: named images and images rendered into new bitmaps.
#include <cairo.h>

#include "platform/Image.h"
#include "render/Draw.h"
#include "render/Icons.h"

// The system's named images: the trash, empty and full.
std::shared_ptr<NSImage> NSImage::imageNamed(const std::string& name) {
  if (name == "NSTrashEmpty") return sim::render::TrashIcon(false);
  if (name == "NSTrashFull") return sim::render::TrashIcon(true);
  return nullptr;
}

std::shared_ptr<NSBitmapImageRep> NSImage::renderedBitmap(int pixelsWide, int pixelsHigh) const {
  if (pixelsWide <= 0 || pixelsHigh <= 0 || (!bitmap_ && symbolName_.empty())) return nullptr;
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
  sim::render::DrawImage(cr, *this, CGRect(0, 0, pixelsWide, pixelsHigh), CGColor::black());
  cairo_destroy(cr);
  auto bitmap = sim::render::BitmapFromSurface(surface);
  cairo_surface_destroy(surface);
  return bitmap;
}

// The system cursors the program sets: drawn once per process at 2 pixels per point.
#include <cairo.h>

#include <memory>

#include "platform/Screens.h"
#include "render/Draw.h"

namespace {

// Builds two cursor images from vector paths and hands them out as shared objects. Each accessor
// passes a drawing lambda to CursorImage, which runs it on a scaled Cairo context, turns the
// pixels into a bitmap and wraps that as an image. The function-local statics make the drawing run
// on the first call, and later calls return the same cursor.
constexpr double kCursorPoints = 16;
constexpr int kCursorScale = 2;

// Draws a cursor on a 16 x 16 point canvas (y down, points) and wraps it as an image.
template <class Drawing>
std::shared_ptr<NSImage> CursorImage(Drawing draw) {
  const int px = static_cast<int>(kCursorPoints) * kCursorScale;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, px, px);
  cairo_t* cr = cairo_create(s);
  // Lets the drawings work in points: a 1.5 point line comes out 3 pixels wide on the 32 x 32
  // pixel surface.
  cairo_scale(cr, kCursorScale, kCursorScale);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  draw(cr);
  cairo_destroy(cr);
  auto bitmap = sim::render::BitmapFromSurface(s);
  cairo_surface_destroy(s);
  return NSImage::withBitmap(std::move(bitmap), kCursorScale);
}

void OutlineAndFill(cairo_t* cr) {
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke_preserve(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_fill(cr);
}

}  // namespace

std::shared_ptr<NSCursor> NSCursor::arrowCursor() {
  static const auto cursor = std::make_shared<NSCursor>("arrow", CursorImage([](cairo_t* cr) {
                                                          cairo_move_to(cr, 1, 1);
                                                          cairo_line_to(cr, 1, 13);
                                                          cairo_line_to(cr, 4, 10.2);
                                                          cairo_line_to(cr, 6.2, 14.8);
                                                          cairo_line_to(cr, 8, 14);
                                                          cairo_line_to(cr, 5.9, 9.5);
                                                          cairo_line_to(cr, 9.8, 9.5);
                                                          cairo_close_path(cr);
                                                          OutlineAndFill(cr);
                                                        }),
                                                        CGPoint{1, 1});
  return cursor;
}

std::shared_ptr<NSCursor> NSCursor::closedHandCursor() {
  static const auto cursor = std::make_shared<NSCursor>(
      "closedHand", CursorImage([](cairo_t* cr) {
        // A fist seen from the back: four folded fingers over a rounded palm.
        sim::render::RoundedRect(cr, CGRect(3.5, 6, 10, 8), 3);
        OutlineAndFill(cr);
        // Drawn after the palm so the white rims separate the fingers, which run from x = 4 to
        // 13.2.
        for (int i = 0; i < 4; ++i) {
          sim::render::RoundedRect(cr, CGRect(4 + i * 2.3, 4.5, 2.3, 3.5), 1.1);
          OutlineAndFill(cr);
        }
        // This path stays open: the fill closes it by itself, but its last edge, over the palm,
        // gets no white line.
        cairo_move_to(cr, 3.5, 9);
        cairo_line_to(cr, 2, 8);
        cairo_line_to(cr, 2.5, 11);
        cairo_line_to(cr, 4.5, 12);
        OutlineAndFill(cr);
      }),
      CGPoint{8, 8});
  return cursor;
}

// The system symbols the program asks for by name, as simple line drawings on an
// 18 x 18 grid (y down, like the drawings they stand for), stroked or filled in one
// colour.
#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "platform/Image.h"
#include "render/Draw.h"

namespace sim::render {

namespace {

// The drawings write their coordinates as literals up to about this size, so changing it alone
// rescales the symbols and shifts them off centre.
constexpr double kGrid = 18;
// Counted in grid units: Trace scales the context, so at 36 pixels a side this strokes 3 pixels
// wide.
constexpr double kLine = 1.5;

using Drawing = void (*)(cairo_t*);

// Cairo empties the path after stroking or filling, so the next arc starts fresh instead of being
// joined by a line to the last point.
void Stroke(cairo_t* cr) {
  cairo_stroke(cr);
}
void Fill(cairo_t* cr) {
  cairo_fill(cr);
}

// Only builds the path; the caller paints it. With s = 9 at (8, 7) the lowest point is y = 7 +
// 9.45 = 16.45, still inside the grid.
void Arrow(cairo_t* cr, double x, double y, double s) {
  // A pointer with its tip at (x, y), s units high.
  cairo_move_to(cr, x, y);
  cairo_line_to(cr, x, y + s);
  cairo_line_to(cr, x + s * 0.28, y + s * 0.74);
  cairo_line_to(cr, x + s * 0.45, y + s * 1.05);
  cairo_line_to(cr, x + s * 0.58, y + s * 0.98);
  cairo_line_to(cr, x + s * 0.42, y + s * 0.68);
  cairo_line_to(cr, x + s * 0.75, y + s * 0.68);
  cairo_close_path(cr);
}

void CursorArrowRays(cairo_t* cr) {
  Arrow(cr, 8, 7, 9);
  Stroke(cr);
  // Each ray is a segment aimed at the arrow's tip (8, 7) and stops short of it: (3.5, 2.5) to
  // (5.5, 4.5) would reach the tip after another 2.5 on both axes.
  const double rays[][4] = {
      {8, 1, 8, 4}, {2, 7, 5, 7}, {3.5, 2.5, 5.5, 4.5}, {12.5, 2.5, 10.5, 4.5}};
  for (const auto& r : rays) {
    cairo_move_to(cr, r[0], r[1]);
    cairo_line_to(cr, r[2], r[3]);
  }
  Stroke(cr);
}

void DockRectangle(cairo_t* cr) {
  RoundedRect(cr, CGRect(1.5, 3, 15, 12), 2);
  Stroke(cr);
  cairo_move_to(cr, 1.5, 11.5);
  cairo_line_to(cr, 16.5, 11.5);
  Stroke(cr);
  // Three tiles sit in the strip between the line at 11.5 and the frame's bottom at 15; they span
  // x 5 to 13, centred on 9.
  for (double x : {5.0, 8.0, 11.0})
    cairo_rectangle(cr, x, 12.5, 2, 1.5);
  Fill(cr);
}

void CupAndSaucer(cairo_t* cr) {
  cairo_move_to(cr, 3, 5);
  cairo_line_to(cr, 13, 5);
  cairo_line_to(cr, 12, 12);
  cairo_curve_to(cr, 11.5, 13.5, 4.5, 13.5, 4, 12);
  cairo_close_path(cr);
  // The body is painted before the handle, since cairo_arc would otherwise draw a line from the
  // cup's corner to the arc's start.
  Stroke(cr);
  cairo_arc(cr, 14, 7.5, 2, -M_PI / 2, M_PI / 2);
  Stroke(cr);
  cairo_move_to(cr, 1.5, 15.5);
  cairo_line_to(cr, 16.5, 15.5);
  Stroke(cr);
}

void ExpandArrows(cairo_t* cr) {
  cairo_move_to(cr, 3, 3);
  cairo_line_to(cr, 8, 8);
  cairo_move_to(cr, 10, 10);
  cairo_line_to(cr, 15, 15);
  cairo_move_to(cr, 3, 8);
  cairo_line_to(cr, 3, 3);
  cairo_line_to(cr, 8, 3);
  cairo_move_to(cr, 10, 15);
  cairo_line_to(cr, 15, 15);
  cairo_line_to(cr, 15, 10);
  Stroke(cr);
}

// Strokes the lid and handle but leaves the can's body as the current path, open at the top. The
// caller must paint it: Trash strokes it as it is, TrashFill closes and fills it.
void TrashCan(cairo_t* cr) {
  cairo_move_to(cr, 2.5, 4.5);
  cairo_line_to(cr, 15.5, 4.5);
  cairo_move_to(cr, 7, 4.5);
  cairo_line_to(cr, 7, 2.5);
  cairo_line_to(cr, 11, 2.5);
  cairo_line_to(cr, 11, 4.5);
  Stroke(cr);
  cairo_move_to(cr, 4, 4.5);
  cairo_line_to(cr, 5, 16);
  cairo_line_to(cr, 13, 16);
  cairo_line_to(cr, 14, 4.5);
}

void Trash(cairo_t* cr) {
  TrashCan(cr);
  Stroke(cr);
  for (double x : {7.0, 9.0, 11.0}) {
    cairo_move_to(cr, x, 7);
    cairo_line_to(cr, x, 13.5);
  }
  Stroke(cr);
}

void TrashFill(cairo_t* cr) {
  TrashCan(cr);
  cairo_close_path(cr);
  // Keeping the path lets the same outline be stroked too, which rounds the corners and widens the
  // body by half a line.
  cairo_fill_preserve(cr);
  Stroke(cr);
}

// Rays run from radius inner to outer at steps of 45 degrees. For SunMax, i = 2 points down the
// grid, from (9, 14.5) to (9, 17.5).
void Sun(cairo_t* cr, double core, double inner, double outer) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, 9, 9, core, 0, 2 * M_PI);
  Stroke(cr);
  for (int i = 0; i < 8; ++i) {
    double a = i * M_PI / 4;
    cairo_move_to(cr, 9 + inner * std::cos(a), 9 + inner * std::sin(a));
    cairo_line_to(cr, 9 + outer * std::cos(a), 9 + outer * std::sin(a));
  }
  Stroke(cr);
}
void SunMax(cairo_t* cr) {
  Sun(cr, 3.5, 5.5, 8.5);
}
void SunMin(cairo_t* cr) {
  Sun(cr, 2.5, 4.5, 5.5);
}

void Speaker(cairo_t* cr) {
  cairo_move_to(cr, 2, 6.5);
  cairo_line_to(cr, 5, 6.5);
  cairo_line_to(cr, 9, 3);
  cairo_line_to(cr, 9, 15);
  cairo_line_to(cr, 5, 11.5);
  cairo_line_to(cr, 2, 11.5);
  cairo_close_path(cr);
  Fill(cr);
}

void SpeakerWave2(cairo_t* cr) {
  Speaker(cr);
  // Both waves are centred on the middle of the cone's right edge and span 45 degrees either way;
  // stroking between them keeps the arcs from being joined.
  cairo_arc(cr, 9, 9, 3.5, -M_PI / 4, M_PI / 4);
  Stroke(cr);
  cairo_arc(cr, 9, 9, 6.5, -M_PI / 4, M_PI / 4);
  Stroke(cr);
}

void SpeakerSlash(cairo_t* cr) {
  Speaker(cr);
  cairo_move_to(cr, 2, 2);
  cairo_line_to(cr, 16, 16);
  Stroke(cr);
}

void ChevronLeft(cairo_t* cr) {
  cairo_move_to(cr, 11.5, 3);
  cairo_line_to(cr, 5.5, 9);
  cairo_line_to(cr, 11.5, 15);
  Stroke(cr);
}

void ChevronRight(cairo_t* cr) {
  cairo_move_to(cr, 6.5, 3);
  cairo_line_to(cr, 12.5, 9);
  cairo_line_to(cr, 6.5, 15);
  Stroke(cr);
}

void Mic(cairo_t* cr) {
  RoundedRect(cr, CGRect(6.5, 1.5, 5, 9.5), 2.5);
  Stroke(cr);
  // With y down, angles 0 to pi trace the lower half: from (14, 8.5) through (9, 13.5), where the
  // stem starts, to (4, 8.5).
  cairo_arc(cr, 9, 8.5, 5, 0, M_PI);
  Stroke(cr);
  cairo_move_to(cr, 9, 13.5);
  cairo_line_to(cr, 9, 16.5);
  cairo_move_to(cr, 6, 16.5);
  cairo_line_to(cr, 12, 16.5);
  Stroke(cr);
}

void Moon(cairo_t* cr) {
  // A crescent: the outer circle less an offset one.
  cairo_new_sub_path(cr);
  cairo_arc(cr, 9, 9, 7, 0, 2 * M_PI);
  // Limits painting to the outer disc and clears the path. This clip and the fill rule below stay
  // set on the context, so the caller has to restore or discard it.
  cairo_clip(cr);
  cairo_rectangle(cr, 0, 0, kGrid, kGrid);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 12.5, 6, 6, 0, 2 * M_PI);
  // Points inside both the square and the offset circle count twice and stay empty: (12, 6) is
  // left out, while (5, 12), outside that circle, is painted.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  Fill(cr);
}

// Adds a triangle from x to x + w without painting it, so several can share one fill. With x = 1
// and w = 8, right puts the tip at (9, 9), otherwise at (1, 9).
void Triangle(cairo_t* cr, double x, double w, bool right) {
  cairo_move_to(cr, right ? x : x + w, 3);
  cairo_line_to(cr, right ? x + w : x, 9);
  cairo_line_to(cr, right ? x : x + w, 15);
  cairo_close_path(cr);
}

void PlayFill(cairo_t* cr) {
  Triangle(cr, 4, 11, true);
  Fill(cr);
}

void PauseFill(cairo_t* cr) {
  cairo_rectangle(cr, 4, 3, 3.5, 12);
  cairo_rectangle(cr, 10.5, 3, 3.5, 12);
  Fill(cr);
}

void ForwardFill(cairo_t* cr) {
  Triangle(cr, 1, 8, true);
  Triangle(cr, 9, 8, true);
  Fill(cr);
}

void BackwardFill(cairo_t* cr) {
  Triangle(cr, 1, 8, false);
  Triangle(cr, 9, 8, false);
  Fill(cr);
}

void MagnifyingGlass(cairo_t* cr) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, 7.5, 7.5, 5, 0, 2 * M_PI);
  Stroke(cr);
  // A thicker handle, starting near the rim's 45 degree point, 7.5 + 5 * 0.707 = 11.04. Trace sets
  // the width anew for each symbol, so this does not carry over.
  cairo_set_line_width(cr, 2.2);
  cairo_move_to(cr, 11.2, 11.2);
  cairo_line_to(cr, 16, 16);
  Stroke(cr);
}

void Keyboard(cairo_t* cr) {
  RoundedRect(cr, CGRect(1, 4, 16, 10), 1.5);
  Stroke(cr);
  // Two rows of five keys, at x = 3, 5.5, 8, 10.5 and 13, filled together with the space bar.
  for (double y : {6.0, 8.3})
    for (double x = 3; x < 15; x += 2.5)
      cairo_rectangle(cr, x, y, 1.4, 1.4);
  cairo_rectangle(cr, 5.5, 10.8, 7, 1.4);
  Fill(cr);
}

// Built on first use and only read afterwards, so lookups take no lock. IsKnownSymbol and
// DrawSymbol share it: an entry here makes a name both known and drawable.
const std::map<std::string, Drawing>& Drawings() {
  static const std::map<std::string, Drawing> drawings = {
      {"cursorarrow.rays", CursorArrowRays},
      {"dock.rectangle", DockRectangle},
      {"cup.and.saucer", CupAndSaucer},
      {"arrow.up.left.and.arrow.down.right", ExpandArrows},
      {"trash", Trash},
      {"trash.fill", TrashFill},
      {"sun.max", SunMax},
      {"sun.min", SunMin},
      {"speaker.wave.2", SpeakerWave2},
      {"speaker.slash", SpeakerSlash},
      {"chevron.left", ChevronLeft},
      {"chevron.right", ChevronRight},
      {"mic", Mic},
      {"moon", Moon},
      {"play.fill", PlayFill},
      {"pause.fill", PauseFill},
      {"forward.fill", ForwardFill},
      {"backward.fill", BackwardFill},
      {"magnifyingglass", MagnifyingGlass},
      {"keyboard", Keyboard},
  };
  return drawings;
}

}  // namespace

bool IsKnownSymbol(const std::string& name) {
  return Drawings().count(name) > 0;
}

namespace {

// Traces a symbol on a grid square whose top-left is at the user origin, `side` units
// wide, y down.
void Trace(cairo_t* cr, Drawing drawing, double side) {
  cairo_scale(cr, side / kGrid, side / kGrid);
  cairo_set_line_width(cr, kLine);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  // cairo_save does not set the path aside, so one left by the caller would be painted along with
  // the symbol.
  cairo_new_path(cr);
  drawing(cr);
}

// Symbols rendered into alpha masks, by name and size in pixels: the Control Strip
// draws the same few in every picture. A mask has a pixel of margin all round.
class SymbolMasks {
 public:
  // Colour is not in the key, because a mask holds coverage only and serves any colour. The cache
  // keeps ownership; callers must not destroy the result.
  cairo_surface_t* get(const std::string& name, Drawing drawing, int pixels) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto key = std::make_pair(name, pixels);
    auto it = masks_.find(key);
    if (it != masks_.end()) return it->second;
    if (masks_.size() > 512) clear();
    // The margin catches strokes that pass the grid: SunMax reaches 17.5 + 0.75 = 18.25, half a
    // pixel over at 36 pixels.
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, pixels + 2, pixels + 2);
    cairo_t* cr = cairo_create(mask);
    cairo_translate(cr, 1, 1);
    Trace(cr, drawing, pixels);
    cairo_destroy(cr);
    cairo_surface_flush(mask);
    masks_.emplace(key, mask);
    return mask;
  }

 private:
  // Runs with mutex_ already held by get; locking again here would deadlock. The map holds bare
  // pointers, so each surface is released by hand.
  void clear() {
    for (auto& [key, mask] : masks_)
      cairo_surface_destroy(mask);
    masks_.clear();
  }
  std::mutex mutex_;
  std::map<std::pair<std::string, int>, cairo_surface_t*> masks_;
};

SymbolMasks& Masks() {
  static SymbolMasks* masks = new SymbolMasks();  // lives to the end of the process
  return *masks;
}

}  // namespace

// Centres the largest square that fits in r, where y runs up; an unknown name, an empty r or a
// clear colour draws nothing.
void DrawSymbol(cairo_t* cr, const std::string& name, const CGRect& r, const CGColor& color) {
  auto it = Drawings().find(name);
  if (it == Drawings().end() || r.isEmpty() || color.alpha <= 0) return;
  double side = std::min(r.width(), r.height());
  cairo_save(cr);
  SetColor(cr, color);
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  double scale = m.xx;
  // No rotation or shear, and equal scales with y flipped, as in xx = 2, yy = -2.
  bool upright = m.xy == 0 && m.yx == 0 && m.xx > 0 && std::abs(m.yy + m.xx) < 1e-9;
  double pixels = side * scale;
  // 18 units at scale 2 give 36 pixels and use a mask; 17.3 give 34.6 and are traced directly,
  // since a mask of whole size would not fit.
  if (upright && std::abs(pixels - std::round(pixels)) < 1e-6 && pixels <= 256) {
    // Whole pixels on an upright bar: a cached mask at whole device pixels.
    double x = r.midX() - side / 2, y = r.midY() + side / 2;  // the square's top-left
    cairo_user_to_device(cr, &x, &y);
    cairo_surface_t* mask = Masks().get(name, it->second, static_cast<int>(std::round(pixels)));
    cairo_identity_matrix(cr);
    // Whole positions keep the mask from being resampled, and the 1 taken off skips its margin: a
    // corner at (10.4, 6) puts the mask at (9, 5).
    cairo_mask_surface(cr, mask, std::round(x) - 1, std::round(y) - 1);
  } else {
    // The grid's top-left at the square's top-left; y runs down the grid.
    cairo_translate(cr, r.midX() - side / 2, r.midY() + side / 2);
    cairo_scale(cr, 1, -1);
    Trace(cr, it->second, side);
  }
  // Also drops the clip, fill rule and line settings a directly traced drawing leaves behind.
  cairo_restore(cr);
}

}  // namespace sim::render

// Returns null for a name without a drawing, so callers must check. The image gets only a size and
// the name; nothing is drawn here.
std::shared_ptr<NSImage> NSImage::imageWithSystemSymbolName(const std::string& name) {
  if (!sim::render::IsKnownSymbol(name)) return nullptr;
  return std::make_shared<NSImage>(CGSize{18, 18}, name);
}

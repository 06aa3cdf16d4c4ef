// The screen renderer: draws what the built-in screen shows, back to front: the
// desktop, other applications' windows, the system Dock, the program's windows and
// panels by level, alerts held open, the menu bar, an opened menu with its submenus,
// and the cursor. User space is global screen points, y up, like the windows' frames.
#include "render/Screen.h"

#include <cairo.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "render/Draw.h"

namespace sim {

using render::DrawText;
using render::FillRect;
using render::FillRoundedRect;
using render::MeasureText;
using render::RoundedRect;
using render::SetColor;
using render::TextAlign;
using render::TextStyle;
using render::TextVAlign;

namespace {

// DrawScreenScene paints this over the whole surface first and ignores its alpha, so the picture
// is opaque from the start.
constexpr CGColor kDesktop{0.20, 0.36, 0.55, 1};
constexpr CGColor kMenuBar = CGColor::white(0.94);
constexpr CGColor kMenuBarLine = CGColor::white(0.78);
constexpr CGColor kInk = CGColor::white(0.1);
constexpr CGColor kGreyInk = CGColor::white(0.62);
constexpr CGColor kSelection{0.04, 0.39, 0.96, 1};
constexpr CGColor kMenuBackground = CGColor::white(0.97);
constexpr CGColor kMenuBorder = CGColor::white(0.70);
// Black at 22 percent, so what lies behind a window or menu still shows through its shadow.
constexpr CGColor kShadow = CGColor::white(0, 0.22);
constexpr CGColor kSeparator = CGColor::white(0.82);
constexpr CGColor kPanelOutline{1, 0, 0.8, 1};
constexpr CGColor kBadge{0.96, 0.23, 0.19, 1};

constexpr double kMenuBarFont = 13;
constexpr double kMenuBarMargin = 12;
constexpr double kStatusItemPadding = 6;
constexpr double kStatusItemGap = 4;

constexpr double kMenuFont = 14;
constexpr double kMenuRow = 22;
constexpr double kMenuSeparatorRow = 11;
constexpr double kMenuPadding = 5;
constexpr double kMenuLeft = 24;         // the check mark's column
constexpr double kMenuRight = 16;        // after the title
constexpr double kMenuArrowColumn = 16;  // a submenu's arrow
constexpr double kMenuMinWidth = 120;
constexpr double kMenuRadius = 6;

constexpr double kTitleBar = 28;
constexpr double kWindowRadius = 8;

constexpr double kAlertWidth = 420;
constexpr double kAlertPadding = 20;
constexpr double kAlertIcon = 56;
constexpr double kAlertButtonHeight = 24;
constexpr double kAlertButtonMinWidth = 82;
constexpr double kAlertMessageFont = 13;
constexpr double kAlertInformativeFont = 11;
// From the menu bar's lower edge (or the screen's top without a bar) down to the first alert's
// top; each later alert moves a further kAlertCascade right and down.
constexpr double kAlertBelowMenuBar = 140;
constexpr double kAlertCascade = 22;

// ---- text

// The pieces a line may break between: runs of non-space ASCII with the spaces after
// them, and each other character on its own (Chinese breaks between any two).
std::vector<std::string> BreakPieces(const std::string& text) {
  // "Hi there" gives "Hi " and "there"; a space run with no word before it is a piece of its own.
  // Joining the pieces gives the text back unchanged, so WrapText can simply append them.
  std::vector<std::string> pieces;
  std::size_t i = 0;
  while (i < text.size()) {
    // The cast matters where char is signed: a UTF-8 byte such as 0xE4 would be negative and pass
    // as ASCII.
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      std::size_t j = i;
      while (j < text.size() && static_cast<unsigned char>(text[j]) < 0x80 && text[j] != ' ' &&
             text[j] != '\n')
        ++j;
      while (j < text.size() && text[j] == ' ')
        ++j;
      if (j == i) j = i + 1;  // a lone newline
      pieces.push_back(text.substr(i, j - i));
      i = j;
    } else {
      // The lead byte tells the length of the UTF-8 sequence. A stray continuation byte counts as
      // one, so the loop still moves on, and substr shortens a sequence cut off by the end of the
      // text.
      std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
      pieces.push_back(text.substr(i, n));
      i += n;
    }
  }
  return pieces;
}

std::string TrimEnd(std::string s) {
  while (!s.empty() && s.back() == ' ')
    s.pop_back();
  return s;
}

// The text broken into lines no wider than `width` (a piece wider than that stands on
// a line of its own); newlines break too.
std::vector<std::string> WrapText(const std::string& text, double size, int weight, double width) {
  std::vector<std::string> lines;
  std::string line;
  for (const auto& piece : BreakPieces(text)) {
    // BreakPieces gives a newline as a piece by itself. The line is pushed even when empty, so two
    // newlines in a row keep a blank line between paragraphs.
    if (piece == "\n") {
      lines.push_back(TrimEnd(line));
      line.clear();
      continue;
    }
    std::string longer = line + piece;
    // Measured without trailing spaces, so the space after the last word that fits can't force a
    // break. The test for an empty line lets a too wide piece start a line instead of pushing a
    // blank one before it.
    if (!line.empty() && MeasureText(TrimEnd(longer), size, weight).width > width) {
      lines.push_back(TrimEnd(line));
      line = piece;
    } else {
      line = std::move(longer);
    }
  }
  // Empty text gives one empty line, so callers get at least one. A newline at the very end adds
  // no further line: "a\n" gives just "a".
  if (!line.empty() || lines.empty()) lines.push_back(TrimEnd(line));
  return lines;
}

// ---- geometry

double StatusItemWidth(const ScreenStatusItem& item) {
  // A positive length is used as it is; otherwise the width comes from the image. An 18 point
  // image gives 18 + 12 = 30, a 100 point one is held to 40 + 12 = 52, and no image gives 16 + 12
  // = 28.
  if (item.length > 0) return item.length;
  double image = item.image ? item.image->size().width : 16;
  // Written as a negated comparison so that NaN, which fails every comparison, also falls back to
  // 16.
  if (!(image > 0) || !std::isfinite(image)) image = 16;
  return std::min(image, 40.0) + 2 * kStatusItemPadding;
}

double ClockWidth(const ScreenScene& scene) {
  // Measured with the size and weight DrawMenuBar draws the clock in. StatusItemFrame starts from
  // this width too, so a change of the clock's font must be made in both places.
  return scene.clock.empty() ? 0 : MeasureText(scene.clock, kMenuBarFont, 400).width;
}

// One submenu is enough to widen the whole menu by the arrow column. A widest title of 100 gives
// 24 + 100 + 16 = 140, or 156 with an arrow; a title of 50 gives 90, which is raised to the
// minimum of 120.
double MenuWidth(const ScreenMenu& menu) {
  double widest = 0;
  bool arrows = false;
  for (const auto& item : menu.items) {
    if (item.separator) continue;
    widest = std::max(widest, MeasureText(item.title, kMenuFont, 400).width);
    arrows = arrows || item.submenu;
  }
  return std::max(kMenuMinWidth, kMenuLeft + widest + kMenuRight + (arrows ? kMenuArrowColumn : 0));
}

// `left` and `top` are the wished top left corner. There is one row for each item, separators
// included and in the same order, because DrawMenu and LayoutMenus look rows up by item index. Two
// items and a separator are 10 + 44 + 11 = 65 high.
PlacedMenu LayoutMenu(const ScreenMenu& menu, double left, double top, const CGRect& screen) {
  PlacedMenu layout;
  double width = MenuWidth(menu);
  double height = 2 * kMenuPadding;
  for (const auto& item : menu.items)
    height += item.separator ? kMenuSeparatorRow : kMenuRow;
  // Kept on the screen: pushed left from its right edge, up from its bottom.
  left = std::clamp(left, screen.minX(), std::max(screen.minX(), screen.maxX() - width));
  // A menu taller than the screen keeps its bottom on it and runs past the top. The inner max in
  // the line above serves a menu wider than the screen: std::clamp needs its upper bound not to be
  // below its lower one.
  top = std::max(top, screen.minY() + height);
  layout.frame = CGRect(left, top - height, width, height);
  double y = top - kMenuPadding;
  for (const auto& item : menu.items) {
    double h = item.separator ? kMenuSeparatorRow : kMenuRow;
    layout.rows.emplace_back(left, y - h, width, h);
    y -= h;
  }
  return layout;
}

// The first menu hangs from status item 0, and each later one from the first highlighted item of
// the menu before it. The result can be shorter than scene.menus, so walk the layouts and not the
// menus.
std::vector<PlacedMenu> LayoutMenus(const ScreenScene& scene) {
  std::vector<PlacedMenu> layouts;
  if (scene.menus.empty()) return layouts;
  CGRect item = StatusItemFrame(scene, 0);
  // Without a menu bar or status item there is nothing to hang from: the menu starts at the
  // screen's right edge and LayoutMenu pushes it left until it fits.
  double left = item.isEmpty() ? scene.frame.maxX() : item.minX();
  // The last 1 leaves a one point gap under the bar.
  double top = scene.frame.maxY() - (scene.menuBar ? kMenuBarHeight : 0) - 1;
  layouts.push_back(LayoutMenu(scene.menus[0], left, top, scene.frame));
  for (std::size_t k = 1; k < scene.menus.size(); ++k) {
    // This refers into `layouts`, so it is stale once push_back below makes the vector grow. Its
    // last use is in the arguments of that call, which are worked out before.
    const PlacedMenu& parent = layouts.back();
    const auto& items = scene.menus[k - 1].items;
    std::size_t row = 0;
    while (row < items.size() && !items[row].highlighted)
      ++row;
    if (row == items.size()) break;  // nothing it hangs from
    double width = MenuWidth(scene.menus[k]);
    // Beside the item it hangs from, its first item level with it; on the left when
    // there is no room on the right.
    double right = parent.frame.maxX() - 2;
    // Both sides overlap the parent by 2 points, so no gap shows between the menus. With the
    // parent's right edge at 1300, a width of 200 and a screen ending at 1440, 1298 + 200 is too
    // far, so the left side is taken.
    double leftSide = parent.frame.minX() - width + 2;
    double x = right + width <= scene.frame.maxX() ? right : leftSide;
    // LayoutMenu puts the first row kMenuPadding below the top it is given; adding the same
    // padding here cancels that and brings the two rows level.
    layouts.push_back(
        LayoutMenu(scene.menus[k], x, parent.rows[row].maxY() + kMenuPadding, scene.frame));
  }
  return layouts;
}

// Where the parts of one alert go, in global points. Each wrapped line has its own box, and
// `buttons` runs parallel to the alert's button titles.
struct AlertLayout {
  CGRect frame;
  CGRect icon;
  std::vector<std::pair<std::string, CGRect>> message, informative;  // lines
  std::vector<CGRect> buttons;
};

// Needs a valid index: AlertFrame checks it first and DrawScreenScene stays within the list.
// Drawing and AlertFrame both use this layout, so they agree on the frame.
AlertLayout LayoutAlert(const ScreenScene& scene, std::size_t index) {
  AlertLayout a;
  const ScreenAlert& alert = scene.alerts[index];
  // On a screen 400 points wide this gives 360, which leaves the padding free on both sides.
  double width = std::min(kAlertWidth, scene.frame.width() - 2 * kAlertPadding);
  double textLeft = kAlertPadding + kAlertIcon + 16;
  // At full width the text starts at 20 + 56 + 16 = 92 and has 420 - 92 - 20 = 308 points. The
  // floor of 40 keeps the wrapping width positive on a very narrow screen.
  double textWidth = std::max(40.0, width - textLeft - kAlertPadding);
  auto messageLines = WrapText(alert.message, kAlertMessageFont, 700, textWidth);
  // Not wrapped when empty, since WrapText would return one empty line and the alert would grow by
  // a gap and a blank line.
  auto infoLines = alert.informative.empty()
                       ? std::vector<std::string>{}
                       : WrapText(alert.informative, kAlertInformativeFont, 400, textWidth);
  double messageLine = MeasureText("M", kAlertMessageFont, 700).height;
  double infoLine = MeasureText("M", kAlertInformativeFont, 400).height;
  double textHeight =
      messageLines.size() * messageLine + (infoLines.empty() ? 0 : 6 + infoLines.size() * infoLine);
  // The icon sets the least height: with short text the alert is 20 + 56 + 18 + 24 + 20 = 138
  // high.
  double body = std::max(kAlertIcon, textHeight);
  double height = kAlertPadding + body + 18 + kAlertButtonHeight + kAlertPadding;
  double cascade = kAlertCascade * static_cast<double>(index);
  double left = scene.frame.midX() - width / 2 + cascade;
  double top =
      scene.frame.maxY() - (scene.menuBar ? kMenuBarHeight : 0) - kAlertBelowMenuBar - cascade;
  // Late alerts in the cascade, or tall ones, are moved up so that the bottom with the buttons
  // stays on the screen.
  top = std::max(top, scene.frame.minY() + height);
  a.frame = CGRect(left, top - height, width, height);
  a.icon = CGRect(left + kAlertPadding, top - kAlertPadding - kAlertIcon, kAlertIcon, kAlertIcon);
  double y = top - kAlertPadding;
  for (const auto& line : messageLines) {
    a.message.emplace_back(line, CGRect(left + textLeft, y - messageLine, textWidth, messageLine));
    y -= messageLine;
  }
  // The same 6 points that textHeight counts between the two texts; change both together.
  y -= 6;
  for (const auto& line : infoLines) {
    a.informative.emplace_back(line, CGRect(left + textLeft, y - infoLine, textWidth, infoLine));
    y -= infoLine;
  }
  // The buttons from the right: the first (the default) at the right end.
  double x = a.frame.maxX() - kAlertPadding;
  for (const auto& title : alert.buttons) {
    // A title 40 wide gives 68, raised to the minimum of 82; one 100 wide gives 128.
    double w =
        std::max(kAlertButtonMinWidth, MeasureText(title, kAlertMessageFont, 400).width + 28);
    a.buttons.emplace_back(x - w, a.frame.minY() + kAlertPadding, w, kAlertButtonHeight);
    x -= w + 10;
  }
  return a;
}

// ---- painting

void Shadow(cairo_t* cr, const CGRect& r, double radius) {
  // With y up, -3 moves the shadow down. Grown by 1 on each side, it shows 1 point left and right
  // and 4 below, while its top edge stays hidden behind the body, so it has to be drawn before the
  // body.
  FillRoundedRect(cr, r.offsetBy(0, -3).insetBy(-1, -1), radius + 1, kShadow);
}

void StrokeRoundedRect(cairo_t* cr, const CGRect& r, double radius, const CGColor& c,
                       double width) {
  SetColor(cr, c);
  cairo_set_line_width(cr, width);
  // Cairo centres a stroke on its path, so the path goes half a line width inside and the whole
  // line falls within `r`. The radius shrinks by as much to keep the corners parallel.
  RoundedRect(cr, r.insetBy(width / 2, width / 2), std::max(0.0, radius - width / 2));
  cairo_stroke(cr);
}

void DrawAppWindow(cairo_t* cr, const ScreenAppWindow& w) {
  const CGRect& f = w.frame;
  if (f.isEmpty()) return;
  Shadow(cr, f, kWindowRadius);
  FillRoundedRect(cr, f, kWindowRadius, CGColor::white(1));
  // A window lower than a title bar is all title bar, so nothing is drawn below its frame.
  double bar = std::min(kTitleBar, f.height());
  // The title bar and its line are square rectangles; the clip gives them the window's round
  // corners. The restore lifts the clip before the buttons, title and border are drawn.
  cairo_save(cr);
  RoundedRect(cr, f, kWindowRadius);
  cairo_clip(cr);
  FillRect(cr, CGRect(f.minX(), f.maxY() - bar, f.width(), bar),
           CGColor::white(w.active ? 0.90 : 0.95));
  FillRect(cr, CGRect(f.minX(), f.maxY() - bar - 1, f.width(), 1), CGColor::white(0.82));
  cairo_restore(cr);
  // The three buttons at the title bar's left, coloured in the front application.
  const CGColor lights[] = {{1, 0.37, 0.34, 1}, {1, 0.74, 0.18, 1}, {0.16, 0.79, 0.25, 1}};
  for (int i = 0; i < 3; ++i) {
    SetColor(cr, w.active ? lights[i] : CGColor::white(0.80));
    // Without a new sub-path, cairo_arc would draw a line from any current point to the start of
    // the arc.
    cairo_new_sub_path(cr);
    cairo_arc(cr, f.minX() + 14 + 20 * i, f.maxY() - bar / 2, 6, 0, 2 * M_PI);
    cairo_fill(cr);
  }
  // The buttons' centres are 14, 34 and 54 points from the left, so they end at 60. The title's
  // box leaves 76 free on both sides, which keeps it centred in the window.
  DrawText(cr, w.title, TextStyle{kMenuBarFont, 600, w.active ? kInk : kGreyInk},
           CGRect(f.minX() + 76, f.maxY() - bar, std::max(0.0, f.width() - 152), bar));
  StrokeRoundedRect(cr, f, kWindowRadius, CGColor::white(0.62), 0.5);
}

void DrawFolder(cairo_t* cr, const CGRect& r) {
  const CGColor blue{0.36, 0.66, 0.93, 1};
  CGRect body(r.minX() + 4, r.minY() + 8, r.width() - 8, r.height() - 18);
  // The folder's tab: its lower half lies behind the body, in the same colour, so the two join
  // without a seam.
  FillRoundedRect(cr, CGRect(body.minX(), body.maxY() - 4, body.width() * 0.4, 8), 3, blue);
  FillRoundedRect(cr, body, 4, blue);
}

void DrawBadge(cairo_t* cr, const CGRect& tile, const std::string& text) {
  if (text.empty()) return;
  // A short text gives a width of 20, equal to the height, and with the radius of 10 a full
  // circle; longer texts stretch it into a pill. It sticks out 4 points past the tile's top and
  // right edges.
  double w = std::max(20.0, MeasureText(text, 12, 600).width + 10);
  CGRect badge(tile.maxX() - w + 4, tile.maxY() - 16, w, 20);
  FillRoundedRect(cr, badge, 10, kBadge);
  DrawText(cr, text, TextStyle{12, 600, CGColor::white(1)}, badge);
}

// Dock icons scaled to their size on the screen, kept while their bitmaps live: an entry
// holds its bitmap weakly, so a bitmap that is gone (and another made at its address)
// never finds it. The thread's surfaces are destroyed with it.
struct ScaledIcons {
  struct Scaled {
    std::weak_ptr<NSBitmapImageRep> bitmap;
    int w, h;
    cairo_surface_t* surface;
  };
  std::vector<Scaled> kept;
  ~ScaledIcons() { clear(); }
  // The entries own their surfaces through plain pointers, so emptying the vector without this
  // would leak them.
  void clear() {
    for (auto& k : kept)
      cairo_surface_destroy(k.surface);
    kept.clear();
  }
};

// Draws a Dock icon, scaled once to the size it has on the screen and kept while its
// bitmap lives: each picture copies its pixels as they are. An image without a bitmap
// is drawn as it is.
void DrawIcon(cairo_t* cr, const NSImage& image, const CGRect& r) {
  // The icon's top left corner in user space, where y goes up; in device pixels, where y goes
  // down, it is also the top left of the scaled surface.
  double x = r.minX(), y = r.maxY(), w = r.width(), h = r.height();
  cairo_user_to_device(cr, &x, &y);
  cairo_user_to_device_distance(cr, &w, &h);
  // The screen's transform flips y, so the height comes back negative; the size needs its absolute
  // value.
  const int pw = static_cast<int>(std::lround(std::abs(w)));
  const int ph = static_cast<int>(std::lround(std::abs(h)));
  if (pw <= 0 || ph <= 0 || pw > 4096 || ph > 4096) return;
  const auto& bitmap = image.bitmap();
  if (!bitmap) {
    render::DrawImage(cr, image, r, CGColor::white(1));
    return;
  }
  // Each thread has its own cache, so no lock is needed; cairo surfaces are not to be used from
  // several threads at once.
  thread_local ScaledIcons icons;
  cairo_surface_t* surface = nullptr;
  // The size is part of the match, so one bitmap shown at two sizes has two entries. The position
  // is not, so a tile that moves keeps its surface. An expired entry locks to null, which can't
  // equal the bitmap tested above.
  for (const auto& k : icons.kept)
    if (k.w == pw && k.h == ph && k.bitmap.lock() == bitmap) surface = k.surface;
  if (!surface) {
    // Entries of dead bitmaps stay until the cache is full; then it is emptied at once. No surface
    // is in use at this point, as the search found none.
    if (icons.kept.size() >= 512) icons.clear();
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
    cairo_t* icon = cairo_create(surface);
    // Maps `r` onto the whole surface with its top left at pixel (0, 0): that corner goes to (0,
    // height), is scaled to (0, -ph), then moved to (0, 0). The y flip matches the screen's, so
    // the image is drawn the same way up.
    cairo_translate(icon, 0, ph);
    cairo_scale(icon, pw / r.width(), -ph / r.height());
    cairo_translate(icon, -r.minX(), -r.minY());
    render::DrawImage(icon, image, r, CGColor::white(1));
    cairo_destroy(icon);
    icons.kept.push_back({bitmap, pw, ph, surface});
  }
  cairo_save(cr);
  // In plain device pixels and at a whole position, one surface pixel falls on one screen pixel,
  // so the icon isn't resampled. The restore brings the screen's transform back.
  cairo_identity_matrix(cr);
  cairo_set_source_surface(cr, surface, std::round(x), std::round(y));  // its top left
  cairo_paint(cr);
  cairo_restore(cr);
}

void DrawDock(cairo_t* cr, const ScreenScene& scene) {
  if (scene.dockTiles.empty()) return;
  // Starting from the infinities, the first tile sets all four edges, wherever it lies.
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (const auto& t : scene.dockTiles) {
    x0 = std::min(x0, t.frame.minX()), y0 = std::min(y0, t.frame.minY());
    x1 = std::max(x1, t.frame.maxX()), y1 = std::max(y1, t.frame.maxY());
  }
  CGRect back = CGRect(x0, y0, x1 - x0, y1 - y0).insetBy(-6, -4);
  FillRoundedRect(cr, back, 16, CGColor{0.88, 0.90, 0.93, 0.55});
  StrokeRoundedRect(cr, back, 16, CGColor::white(1, 0.35), 0.5);
  for (const auto& t : scene.dockTiles) {
    const CGRect& f = t.frame;
    switch (t.kind) {
      case ScreenDockTile::Kind::Separator:
        FillRect(cr, CGRect(f.midX() - 0.5, f.minY() + 4, 1, std::max(0.0, f.height() - 8)),
                 CGColor::white(0.3, 0.5));
        break;
      case ScreenDockTile::Kind::Folder:
        DrawFolder(cr, f);
        break;
      case ScreenDockTile::Kind::App:
      case ScreenDockTile::Kind::Trash:
        if (t.icon) DrawIcon(cr, *t.icon, f);
        break;
    }
    if (t.running) {
      SetColor(cr, CGColor::white(0.15));
      cairo_new_sub_path(cr);
      // The dot reaches from 0.2 to 3.8 points below the tile, within the 4 points by which the
      // backing is larger.
      cairo_arc(cr, f.midX(), f.minY() - 2, 1.8, 0, 2 * M_PI);
      cairo_fill(cr);
    }
    // Drawn after the tile's own picture so that the badge covers its corner.
    if (t.badge) DrawBadge(cr, f, *t.badge);
  }
  if (scene.dockMenu) {
    const CGRect& m = scene.dockMenu->frame;
    Shadow(cr, m, kMenuRadius);
    FillRoundedRect(cr, m, kMenuRadius, kMenuBackground);
    StrokeRoundedRect(cr, m, kMenuRadius, kMenuBorder, 0.5);
    DrawText(cr, scene.dockMenu->title, TextStyle{kMenuFont, 600, kGreyInk},
             CGRect(m.minX() + 14, m.maxY() - kMenuPadding - kMenuRow, m.width() - 28, kMenuRow),
             TextAlign::Left);
  }
}

void DrawProgramWindows(cairo_t* cr, const ScreenScene& scene) {
  for (const auto& w : scene.programWindows) {
    cairo_save(cr);
    DrawProgramWindow(cr, *w, scene.mediaTime);
    cairo_restore(cr);
  }
  if (!scene.outlinePanels) return;
  // A second pass, so that the outlines and labels lie above all the program's windows and a
  // covered panel still shows its outline.
  for (const auto& w : scene.programWindows) {
    CGRect f = w->frame();
    if (f.isEmpty()) continue;
    cairo_save(cr);
    SetColor(cr, kPanelOutline);
    cairo_set_line_width(cr, 1);
    const double dashes[] = {6, 4};
    cairo_set_dash(cr, dashes, 2, 0);
    // Half a point in, so that the one point line falls wholly inside the frame.
    cairo_rectangle(cr, f.minX() + 0.5, f.minY() + 0.5, f.width() - 1, f.height() - 1);
    cairo_stroke(cr);
    // Drops the dash pattern too, which would otherwise carry over into later strokes.
    cairo_restore(cr);
    // NSPanel is told apart by its dynamic type; other windows give their role. A panel at level 3
    // is labelled "panel, level 3".
    std::string label = (dynamic_cast<const NSPanel*>(w.get()) ? std::string("panel") : w->role()) +
                        ", level " + std::to_string(w->level());
    DrawText(cr, label, TextStyle{11, 500, kPanelOutline},
             CGRect(f.minX() + 4, f.maxY() - 16, std::max(0.0, f.width() - 8), 14), TextAlign::Left,
             TextVAlign::Center, false);
  }
}

void DrawAlert(cairo_t* cr, const ScreenScene& scene, std::size_t index) {
  AlertLayout a = LayoutAlert(scene, index);
  Shadow(cr, a.frame, 10);
  FillRoundedRect(cr, a.frame, 10, CGColor::white(0.95));
  StrokeRoundedRect(cr, a.frame, 10, CGColor::white(0.68), 0.5);
  FillRoundedRect(cr, a.icon, 12, CGColor::white(1));
  StrokeRoundedRect(cr, a.icon, 12, CGColor::white(0.80), 0.5);
  render::DrawSymbol(cr, "cursorarrow.rays", a.icon.insetBy(10, 10), kInk);
  for (const auto& [line, box] : a.message)
    DrawText(cr, line, TextStyle{kAlertMessageFont, 700, kInk}, box, TextAlign::Left,
             TextVAlign::Center, false);
  for (const auto& [line, box] : a.informative)
    DrawText(cr, line, TextStyle{kAlertInformativeFont, 400, kInk}, box, TextAlign::Left,
             TextVAlign::Center, false);
  const auto& titles = scene.alerts[index].buttons;
  for (std::size_t i = 0; i < a.buttons.size(); ++i) {
    const CGRect& b = a.buttons[i];
    bool isDefault = i == 0;  // the default button: filled with the accent colour
    if (isDefault) {
      FillRoundedRect(cr, b, 6, kSelection);
    } else {
      FillRoundedRect(cr, b, 6, CGColor::white(1));
      StrokeRoundedRect(cr, b, 6, CGColor::white(0.70), 0.5);
    }
    DrawText(cr, titles[i], TextStyle{kAlertMessageFont, 400, isDefault ? CGColor::white(1) : kInk},
             b);
  }
}

void DrawCheckMark(cairo_t* cr, const CGRect& row, const CGColor& c) {
  // With y up, the mark goes down 4 points first and then up to the right. It ends 18 points in,
  // short of the title at kMenuLeft.
  double x = row.minX() + 8, y = row.midY();
  SetColor(cr, c);
  cairo_set_line_width(cr, 1.8);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_move_to(cr, x, y);
  cairo_line_to(cr, x + 3.5, y - 4);
  cairo_line_to(cr, x + 10, y + 5);
  cairo_stroke(cr);
}

void DrawArrow(cairo_t* cr, const CGRect& row, const CGColor& c) {
  // The arrow takes 4.5 points and stays inside the 16 points kept free at the right, so it can't
  // touch the title's box.
  double x = row.maxX() - 14, y = row.midY();
  SetColor(cr, c);
  cairo_set_line_width(cr, 1.6);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_move_to(cr, x, y + 4.5);
  cairo_line_to(cr, x + 4.5, y);
  cairo_line_to(cr, x, y - 4.5);
  cairo_stroke(cr);
}

// `layout` must come from LayoutMenu for this same menu, since rows are taken by item index
// without a check.
void DrawMenu(cairo_t* cr, const ScreenMenu& menu, const PlacedMenu& layout) {
  const CGRect& f = layout.frame;
  Shadow(cr, f, kMenuRadius);
  FillRoundedRect(cr, f, kMenuRadius, kMenuBackground);
  StrokeRoundedRect(cr, f, kMenuRadius, kMenuBorder, 0.5);
  for (std::size_t i = 0; i < menu.items.size(); ++i) {
    const ScreenMenuItem& item = menu.items[i];
    const CGRect& row = layout.rows[i];
    if (item.separator) {
      FillRect(cr, CGRect(row.minX() + 10, std::round(row.midY()), row.width() - 20, 1),
               kSeparator);
      continue;
    }
    // Disabled wins over highlighted: such an item keeps grey ink even on the selection colour.
    CGColor ink = !item.enabled ? kGreyInk : item.highlighted ? CGColor::white(1) : kInk;
    if (item.highlighted) FillRoundedRect(cr, row.insetBy(5, 0), 4, kSelection);
    // State 1 is a check mark, 0 is nothing, and any other value is a dash.
    if (item.state == 1) {
      DrawCheckMark(cr, row, ink);
    } else if (item.state != 0) {
      FillRect(cr, CGRect(row.minX() + 8, row.midY() - 1, 10, 2), ink);
    }
    DrawText(cr, item.title, TextStyle{kMenuFont, 400, ink},
             CGRect(row.minX() + kMenuLeft, row.minY(),
                    std::max(0.0, row.width() - kMenuLeft - kMenuRight), row.height()),
             TextAlign::Left);
    if (item.submenu) DrawArrow(cr, row, ink);
  }
}

void DrawMenuBar(cairo_t* cr, const ScreenScene& scene) {
  const CGRect& s = scene.frame;
  CGRect bar(s.minX(), s.maxY() - kMenuBarHeight, s.width(), kMenuBarHeight);
  FillRect(cr, bar, kMenuBar);
  FillRect(cr, CGRect(bar.minX(), bar.minY(), bar.width(), 0.5), kMenuBarLine);
  DrawText(cr, scene.frontApp, TextStyle{kMenuBarFont, 700, kInk},
           CGRect(bar.minX() + kMenuBarMargin + 8, bar.minY(), bar.width() / 2, bar.height()),
           TextAlign::Left);
  DrawText(cr, scene.clock, TextStyle{kMenuBarFont, 400, kInk},
           CGRect(bar.maxX() - kMenuBarMargin - ClockWidth(scene), bar.minY(), ClockWidth(scene),
                  bar.height()),
           TextAlign::Right);
  for (std::size_t i = 0; i < scene.statusItems.size(); ++i) {
    CGRect f = StatusItemFrame(scene, i);
    if (i == 0 && !scene.menus.empty())  // its menu is open
      FillRoundedRect(cr, f.insetBy(0, 2), 4, CGColor::white(0, 0.14));
    const auto& image = scene.statusItems[i].image;
    if (!image) continue;
    CGSize size = image->size();
    // The picture is a square of at most 18 points that leaves 2 free on each side of the item. An
    // image 22 wide in an item 34 wide gives min(22, 30, 18) = 18.
    double side = std::min({size.width > 0 ? size.width : 16, f.width() - 4, 18.0});
    render::DrawImage(cr, *image, CGRect(f.midX() - side / 2, f.midY() - side / 2, side, side),
                      kInk);
  }
}

void DrawCursor(cairo_t* cr, const ScreenScene& scene) {
  if (!scene.cursor || !scene.cursor->image()) return;
  const NSImage& image = *scene.cursor->image();
  CGSize size = image.size();
  // With the pointer at (100, 200), a hot spot of (4, 4) and a size of 16 by 20, the rectangle's
  // bottom left is (96, 184) and its top 204, so the hot spot falls on the pointer.
  CGPoint hot = scene.cursor->hotSpot();
  // The hot spot counts from the image's top left, y down.
  render::DrawImage(cr, image,
                    CGRect(scene.pointer.x - hot.x, scene.pointer.y + hot.y - size.height,
                           size.width, size.height),
                    CGColor::black());
}

using Words4 = std::uint32_t __attribute__((vector_size(16)));

// An opaque ARGB32 surface's pixels as R, G, B, 255 bytes.
std::shared_ptr<NSBitmapImageRep> OpaqueRgba(cairo_surface_t* surface, int width, int height) {
  auto picture = render::FilledWholeBitmap(width, height, 4, true);
  const unsigned char* pixels = cairo_image_surface_get_data(surface);
  // Cairo may pad its rows, and the bitmap has its own row length, so each side steps by its own
  // stride.
  const int stride = cairo_image_surface_get_stride(surface);
  static_assert(std::endian::native == std::endian::little, "pixel words are BGRA in memory");
  std::uint8_t* out = picture->bitmapData();
  for (int y = 0; y < height; ++y) {
    const auto* in =
        reinterpret_cast<const std::uint32_t*>(pixels + static_cast<std::ptrdiff_t>(y) * stride);
    std::uint8_t* row = out + static_cast<std::size_t>(y) * picture->bytesPerRow();
    int x = 0;
    // Four pixels at a time; memcpy carries them in and out without asking for the alignment a
    // vector pointer would need.
    for (; x + 4 <= width; x += 4) {
      Words4 p;
      std::memcpy(&p, in + x, sizeof p);
      // Swaps red and blue and sets alpha to 255. The word 0xFF336699 becomes 0xFF996633, which
      // little-endian memory holds as 33 66 99 FF. Colours need no division by alpha because the
      // surface is opaque.
      Words4 q = 0xFF000000u | ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu);
      std::memcpy(row + 4 * static_cast<std::ptrdiff_t>(x), &q, sizeof q);
    }
    // The up to three pixels left when the width isn't a multiple of four.
    for (; x < width; ++x) {
      std::uint32_t p = in[x];
      std::uint32_t q = 0xFF000000u | ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu);
      std::memcpy(row + 4 * static_cast<std::ptrdiff_t>(x), &q, 4);
    }
  }
  return picture;
}

}  // namespace

// Items run from the clock leftwards, so item 0 is the rightmost. With the screen ending at 1440
// and a clock 60 wide, item 0 ends at 1356; if it is 28 wide, item 1 ends at 1356 - 28 - 4 = 1324.
// No menu bar or a bad index gives an empty rectangle.
CGRect StatusItemFrame(const ScreenScene& scene, std::size_t index) {
  if (!scene.menuBar || index >= scene.statusItems.size()) return {};
  double right = scene.frame.maxX() - kMenuBarMargin - ClockWidth(scene) - kMenuBarMargin;
  for (std::size_t i = 0; i < index; ++i)
    right -= StatusItemWidth(scene.statusItems[i]) + kStatusItemGap;
  double w = StatusItemWidth(scene.statusItems[index]);
  return CGRect(right - w, scene.frame.maxY() - kMenuBarHeight, w, kMenuBarHeight);
}

std::vector<PlacedMenu> PlaceMenus(const ScreenScene& scene) {
  return LayoutMenus(scene);
}

CGRect AlertFrame(const ScreenScene& scene, std::size_t index) {
  if (index >= scene.alerts.size()) return {};
  return LayoutAlert(scene, index).frame;
}

std::shared_ptr<NSBitmapImageRep> DrawScreenScene(const ScreenScene& scene, double pixelsPerPoint) {
  double wp = scene.frame.width() * pixelsPerPoint, hp = scene.frame.height() * pixelsPerPoint;
  // Checked for finiteness first, because lround has no defined result for NaN or infinity.
  // Negative sizes become 0 and large ones stop at 32768.
  int width = std::isfinite(wp) ? static_cast<int>(std::clamp(std::lround(wp), 0L, 1L << 15)) : 0;
  int height = std::isfinite(hp) ? static_cast<int>(std::clamp(std::lround(hp), 0L, 1L << 15)) : 0;
  if (width == 0 || height == 0) return std::make_shared<NSBitmapImageRep>(width, height, 4, true);

  // Kept between calls on the same thread, so pictures on one thread are drawn one after another
  // on the same canvas.
  thread_local render::Canvas canvas;
  cairo_surface_t* surface = canvas.get(width, height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
    return std::make_shared<NSBitmapImageRep>(width, height, 4, true);
  cairo_t* cr = cairo_create(surface);
  // SOURCE replaces what the canvas held, alpha included, where OVER would blend with it. OVER is
  // set again below for the translucent shadows and panels; on an opaque ground it leaves the
  // pixels opaque, as OpaqueRgba needs.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgb(cr, render::ToByte(kDesktop.red) / 255.0,
                       render::ToByte(kDesktop.green) / 255.0,
                       render::ToByte(kDesktop.blue) / 255.0);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  // Global points, y up.
  cairo_translate(cr, 0, height);
  // At 2 pixels per point and a frame 900 high from the origin, the point (10, 890) lands on pixel
  // (20, 1800 - 1780 = 20), near the top.
  cairo_scale(cr, pixelsPerPoint, -pixelsPerPoint);
  cairo_translate(cr, -scene.frame.minX(), -scene.frame.minY());

  // From here the order of the calls is the stacking order: whatever is drawn later covers what
  // came before.
  for (const auto& w : scene.appWindows)
    DrawAppWindow(cr, w);
  DrawDock(cr, scene);
  DrawProgramWindows(cr, scene);
  for (std::size_t i = 0; i < scene.alerts.size(); ++i)
    DrawAlert(cr, scene, i);
  if (scene.menuBar) DrawMenuBar(cr, scene);
  auto layouts = LayoutMenus(scene);
  for (std::size_t i = 0; i < layouts.size(); ++i)
    DrawMenu(cr, scene.menus[i], layouts[i]);
  DrawCursor(cr, scene);

  cairo_destroy(cr);
  // Cairo asks for a flush before the pixels are read directly, since drawing may still be
  // pending.
  cairo_surface_flush(surface);
  return OpaqueRgba(surface, width, height);
}

std::shared_ptr<NSBitmapImageRep> ScreenAboveBar(const NSBitmapImageRep& screen,
                                                 const NSBitmapImageRep* bar,
                                                 double pixelsPerPoint) {
  // The laptop's body around them, the bar set into the deck below the screen.
  constexpr std::uint8_t kBody[] = {38, 38, 42, 255};
  const int kGap = static_cast<int>(std::lround(24 * pixelsPerPoint));
  const int kBelow = static_cast<int>(std::lround(16 * pixelsPerPoint));
  const int sw = screen.pixelsWide(), sh = screen.pixelsHigh();
  const int bw = bar ? bar->pixelsWide() : 0;
  // Without a bar the deck still gets 30 points of plain body colour.
  const int bh = bar ? bar->pixelsHigh() : static_cast<int>(std::lround(30 * pixelsPerPoint));
  const int width = std::max(sw, bw);
  const int height = sh + kGap + bh + kBelow;
  auto out = std::make_shared<NSBitmapImageRep>(width, height, 4, true);
  std::uint8_t* data = out->bitmapData();
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = data + static_cast<std::size_t>(y) * out->bytesPerRow();
    for (int x = 0; x < width; ++x)
      std::memcpy(row + 4 * x, kBody, 4);
  }
  // Copies a picture in, centred, with `top` counted in rows from the top. The width is the larger
  // of the two, so `left` isn't negative. A picture that isn't four samples with alpha last is
  // left out and the body colour stays.
  auto paste = [&](const NSBitmapImageRep& p, int top) {
    if (p.samplesPerPixel() != 4 || p.alphaFirst()) return;
    const int left = (width - p.pixelsWide()) / 2;
    for (int y = 0; y < p.pixelsHigh(); ++y)
      std::memcpy(data + static_cast<std::size_t>(top + y) * out->bytesPerRow() + 4 * left,
                  p.bitmapData() + static_cast<std::size_t>(y) * p.bytesPerRow(),
                  4 * static_cast<std::size_t>(p.pixelsWide()));
  };
  paste(screen, 0);
  if (bar) paste(*bar, sh + kGap);
  return out;
}

std::shared_ptr<NSBitmapImageRep> HalfScale(const NSBitmapImageRep& picture) {
  // An odd last column or row is dropped: 5 by 5 gives 2 by 2. So row 2 * y + 1 is always within
  // the picture.
  const int w = picture.pixelsWide() / 2, h = picture.pixelsHigh() / 2;
  auto out = std::make_shared<NSBitmapImageRep>(w, h, 4, true);
  const int spp = picture.samplesPerPixel();
  // Other pixel layouts aren't averaged: the new bitmap goes back at half size with no pixels
  // written here.
  if (spp != 4 || picture.alphaFirst()) return out;
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* a =
        picture.bitmapData() + static_cast<std::size_t>(2 * y) * picture.bytesPerRow();
    const std::uint8_t* b = a + picture.bytesPerRow();
    std::uint8_t* o = out->bitmapData() + static_cast<std::size_t>(y) * out->bytesPerRow();
    // Each output sample is the mean of a 2 by 2 block, alpha included, and the 2 rounds to
    // nearest: 10, 11, 11, 11 gives (43 + 2) / 4 = 11. The sum is an int, so four bytes can't
    // overflow.
    for (int x = 0; x < w; ++x, a += 8, b += 8, o += 4)
      for (int k = 0; k < 4; ++k)
        o[k] = static_cast<std::uint8_t>((a[k] + a[4 + k] + b[k] + b[4 + k] + 2) / 4);
  }
  return out;
}

}  // namespace sim

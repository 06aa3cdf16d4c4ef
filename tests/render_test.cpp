// The compositor and the image facilities: pictures of other applications' bars, of
// the program's windows of views and layers, text, symbols, PNG and the film strip.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/SimBackend.h"
#include "kernel/Kernel.h"
#include "platform/Dispatch.h"
#include "platform/Image.h"
#include "platform/Layer.h"
#include "platform/Screens.h"
#include "platform/View.h"
#include "platform/Window.h"
#include "render/Compositor.h"
#include "render/Draw.h"
#include "world/Elements.h"

using sim::BarScene;
using sim::DrawBarScene;
using sim::Element;
using sim::ElementKind;
using sim::ElementPtr;
using sim::SceneLayer;

namespace {

// The bar is 30 points high at two pixels a point. Pictures number rows from the top while frames
// measure points from the bottom, so a height of y points lies on row kHeight - 1 - floor(y * 2).
// A height of 5.5 gives 60 - 1 - 11 = row 48, and the lowest row is 59.
constexpr int kHeight = 60;  // pixels of the default bar

// What the program's bar reader calls lit: any colour sample above 31.
bool Lit(const NSBitmapImageRep& p, int x, int y) {
  // Components are fractions of 1, so they are scaled to bytes before the comparison. The limit
  // sits halfway between two byte values: 31 is unlit and 32 is lit, and a small floating-point
  // error in the division cannot tip either of them.
  CGColor c = p.colorAt(x, y);
  return c.red * 255 > 31.5 || c.green * 255 > 31.5 || c.blue * 255 > 31.5;
}

// Stricter than the opposite of Lit. A pixel with samples of 5 is neither Lit nor Black, and a
// fully transparent pixel fails too, because alpha must be exactly 1. Use this where nothing at
// all may have been painted, and a negated Lit where a faint antialiased edge is acceptable.
bool Black(const NSBitmapImageRep& p, int x, int y) {
  CGColor c = p.colorAt(x, y);
  return c.red == 0 && c.green == 0 && c.blue == 0 && c.alpha == 1;
}

// Samples of a pixel, 0...255.
struct Rgb {
  int r, g, b;
  // Exact equality on all three samples. Tests that allow for rounding compare single samples with
  // EXPECT_NEAR instead.
  friend bool operator==(const Rgb&, const Rgb&) = default;
};
// Rounds to the nearest byte instead of truncating, so a component held slightly below 77/255
// still reads as 77. Alpha is dropped, so two pixels that differ only in alpha compare equal here.
Rgb At(const NSBitmapImageRep& p, int x, int y) {
  CGColor c = p.colorAt(x, y);
  return {static_cast<int>(std::lround(c.red * 255)), static_cast<int>(std::lround(c.green * 255)),
          static_cast<int>(std::lround(c.blue * 255))};
}
// Lets googletest print a colour as samples when a comparison fails, and lets a test put the
// expected colour into its trace message.
std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// The lit runs [first, last] of pixel columns along a row.
std::vector<std::pair<int, int>> LitRuns(const NSBitmapImageRep& p, int y) {
  // Walks the row from left to right and either extends the last run, when it ended on the column
  // just before, or opens a new one. Lit columns 4, 5, 6 and 9 give {4, 6} and {9, 9}. Both ends
  // are inclusive, so a run's width is last - first + 1 and its centre is (first + last + 1) / 2.
  // A row with no lit pixel gives an empty list, which is why callers assert the size before
  // indexing.
  std::vector<std::pair<int, int>> runs;
  for (int x = 0; x < p.pixelsWide(); ++x) {
    if (!Lit(p, x, y)) continue;
    if (!runs.empty() && runs.back().second == x - 1) {
      runs.back().second = x;
    } else {
      runs.push_back({x, x});
    }
  }
  return runs;
}

// The rectangle is half open: x1 and y1 are not counted. An empty or reversed range therefore
// counts 0, so a check for darkness passes without looking at anything if its bounds are wrong.
// The coordinates go straight to the picture, which is why callers clamp computed left bounds at
// 0.
int CountLit(const NSBitmapImageRep& p, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      n += Lit(p, x, y);
  return n;
}

// Frames are in points. Only kind, frame and title are set here; values, offsets, symbols and
// children are filled in by the test afterwards, through the shared pointer.
ElementPtr MakeElement(ElementKind kind, CGRect frame, std::string title = "") {
  auto e = std::make_shared<Element>();
  e->kind = kind;
  e->frame = frame;
  e->title = std::move(title);
  return e;
}

// The default frame of 1085 by 30 points is the whole bar, which comes out as 2170 by 60 pixels.
ElementPtr TopLevel(std::vector<ElementPtr> children, CGRect frame = CGRect(0, 0, 1085, 30)) {
  auto root = MakeElement(ElementKind::TopLevel, frame);
  root->children = std::move(children);
  return root;
}

// Wraps an element tree in a scene of one layer. The region is separate from the root's frame: it
// is what the layer is clipped to, so passing a narrower one cuts off elements that are themselves
// wider. The scene shares the elements with the caller, so changing them later changes what the
// next drawing shows.
BarScene ElementScene(ElementPtr root, CGRect region = CGRect(0, 0, 1085, 30)) {
  BarScene scene;
  SceneLayer layer;
  layer.kind = SceneLayer::Kind::Elements;
  layer.region = region;
  layer.root = std::move(root);
  scene.layers.push_back(layer);
  return scene;
}

// A borderless window over the whole bar. Its opaque flag is separate from the one that
// WindowLayer puts on the scene's layer; the tests that look through a window to the bar beneath
// pass false to both and use a clear background.
std::shared_ptr<NSWindow> BarWindow(CGColor background = CGColor::black(), bool opaque = true) {
  auto w = std::make_shared<NSWindow>(CGRect(0, 0, 1085, 30), NSWindowStyleMaskBorderless,
                                      NSBackingStoreType::Buffered, false);
  w->setOpaque(opaque);
  w->setBackgroundColor(background);
  return w;
}

SceneLayer WindowLayer(std::shared_ptr<NSWindow> window, bool opaque = true) {
  SceneLayer layer;
  layer.kind = SceneLayer::Kind::Window;
  layer.region = CGRect(0, 0, 1085, 30);
  layer.opaque = opaque;
  layer.window = std::move(window);
  return layer;
}

// The default moment, 1000, is also the media time at which animations begin in these tests when
// they are added right after the kernel starts. A scene taken at the default time thus shows such
// an animation's first frame; later frames need an explicit time.
BarScene WindowScene(std::shared_ptr<NSWindow> window, double mediaTime = 1000) {
  BarScene scene;
  scene.mediaTime = mediaTime;
  scene.layers.push_back(WindowLayer(std::move(window)));
  return scene;
}

// A layer-backed view in a window's content view.
std::shared_ptr<NSView> AddLayerView(NSWindow& window, CGRect frame, CGColor color) {
  // The view must be told to want a layer before the background is set, since the colour goes on
  // that layer. The frame is in the content view's coordinates, which match the bar's points here
  // because the window starts at 0, 0. The content view keeps the view as a subview, so the caller
  // may ignore the returned pointer.
  auto v = std::make_shared<NSView>(frame);
  v->setWantsLayer(true);
  v->layer()->setBackgroundColor(color);
  window.contentView()->addSubview(v);
  return v;
}

// Layer changes without implicit animations.
template <class F>
void Quietly(F change) {
  // Changing a layer's property can start an implicit animation from the old value. A picture
  // taken at once would then show the layer part-way, so geometry is set with actions disabled.
  // The commit closes the transaction that begin opened, and the two must stay paired around the
  // change.
  CATransaction::begin();
  CATransaction::setDisableActions(true);
  change();
  CATransaction::commit();
}

// ---- other applications' bars

TEST(RenderScene, DarkBarIsAllBlackAndPictureIsOpaqueRgba) {
  BarScene scene =
      ElementScene(TopLevel({MakeElement(ElementKind::Button, {0, 0, 1085, 30}, "X")}));
  auto lit = DrawBarScene(scene);
  ASSERT_EQ(lit->pixelsWide(), 2170);
  ASSERT_EQ(lit->pixelsHigh(), kHeight);
  EXPECT_EQ(lit->samplesPerPixel(), 4);
  EXPECT_TRUE(lit->hasAlpha());
  EXPECT_FALSE(lit->alphaFirst());
  // One button spans the whole bar, so nearly everything is lit: more than 108,500 of the 130,200
  // pixels. The remainder leaves room for rounded corners and edges. This also shows that the
  // blackness checked further down comes from the dark flag and not from an empty scene.
  EXPECT_GT(CountLit(*lit, 0, 0, 2170, kHeight), 2170 * 50);
  // With four samples a pixel and alpha last, as checked just above, the alpha bytes are 3, 7, 11
  // and so on. Had alpha come first, this loop would be reading blue.
  for (std::size_t i = 3; i < lit->byteCount(); i += 4)
    ASSERT_EQ(lit->bitmapData()[i], 255);

  scene.dark = true;
  auto dark = DrawBarScene(scene);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < 2170; ++x)
      ASSERT_TRUE(Black(*dark, x, y)) << x << "," << y;

  // The scene is still dark here, so only the picture's dimensions are of interest: 100 by 20
  // points give 200 by 40 pixels.
  scene.size = {100, 20};
  auto small = DrawBarScene(scene);
  EXPECT_EQ(small->pixelsWide(), 200);
  EXPECT_EQ(small->pixelsHigh(), 40);
}

struct ButtonCase {
  const char* name;
  CGRect frame;
};

TEST(RenderElements, ButtonsAreLitOverTheirFramesOnBlack) {
  const std::vector<ButtonCase> cases = {
      {"wide, whole points", {100, 0, 120, 30}},
      {"half points", {300.5, 0, 64.5, 30}},
      {"narrow", {500, 0, 20, 30}},
      {"long label clipped", {700, 0, 40, 30}},
      {"at the left end", {0, 0, 50, 30}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto button = MakeElement(ElementKind::Button, c.frame, "A rather long label for it");
    auto p = DrawBarScene(ElementScene(TopLevel({button})));
    // Ceil and floor keep to pixels that lie wholly inside the frame. The half-point case starts
    // at 300.5 and ends at 365, so x0 is 601 and x1 is 730 - 1 = 729, and the columns required to
    // be lit are 605 to 725.
    int x0 = static_cast<int>(std::ceil(c.frame.minX() * 2));
    int x1 = static_cast<int>(std::floor(c.frame.maxX() * 2)) - 1;  // last whole pixel inside
    // Inside, away from the rounded corners: lit on both rows the reader checks.
    for (int x = x0 + 4; x <= x1 - 4; ++x) {
      ASSERT_TRUE(Lit(*p, x, 4)) << "column " << x;
      ASSERT_TRUE(Lit(*p, x, kHeight - 5)) << "column " << x;
    }
    // Outside: black, all the way up.
    for (int y = 0; y < kHeight; ++y) {
      // The button at the left end has x0 = 0 and so has no column four pixels outside it to look
      // at.
      if (x0 - 4 >= 0) {
        ASSERT_TRUE(Black(*p, x0 - 4, y));
      }
      ASSERT_TRUE(Black(*p, x1 + 4, y));
    }
    // The lit run on the reader's rows is one run, centred on the frame.
    for (int y : {4, kHeight - 5}) {
      auto runs = LitRuns(*p, y);
      ASSERT_EQ(runs.size(), 1u);
      // The 1 is added because the last column is inclusive. For the half-point case a run of 601
      // to 729 has its centre at 665.5, exactly twice the frame's middle of 332.75.
      double centre = (runs[0].first + runs[0].second + 1) / 2.0;
      EXPECT_NEAR(centre, c.frame.midX() * 2, 1.0);
    }
    // Nothing is drawn outside the frame except within a pixel of its edges.
    EXPECT_EQ(CountLit(*p, 0, 0, std::max(0, x0 - 1), kHeight), 0);
    // Mirrors the count on the left: one pixel beyond the edge may carry antialiasing, everything
    // further out must be dark.
    EXPECT_EQ(CountLit(*p, x1 + 2, 0, 2170, kHeight), 0);
  }
}

TEST(RenderElements, LabelIsWhiteTextCentredOnGrey) {
  auto button = MakeElement(ElementKind::Button, {100, 0, 200, 30}, "");
  button->description = "Play";  // no title: the description is the label
  auto p = DrawBarScene(ElementScene(TopLevel({button})));
  // Column 210 is five points inside the button, whose pixels run from 200 to 600. The short
  // centred label does not reach that far, so this is the plain button colour.
  Rgb grey = At(*p, 210, 10);
  EXPECT_NEAR(grey.r, 77, 2);
  EXPECT_EQ(grey.r, grey.g);
  // The extremes start reversed, left at the button's right edge and right at 0, so that the first
  // white pixel sets both. Without any white pixel they keep these values, and the count check is
  // the one that explains the failure.
  int white = 0, left = 2 * 300, right = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 200; x < 600; ++x)
      if (At(*p, x, y).r > 200) ++white, left = std::min(left, x), right = std::max(right, x);
  EXPECT_GT(white, 30);
  EXPECT_NEAR((left + right) / 2.0, 400, 4);  // centred on the button
}

// The button is as wide as the bar but the region ends at 500 points. Column 900 must therefore be
// lit and everything from column 1000 on dark.
TEST(RenderElements, ElementsAreClippedToTheLayerRegion) {
  auto button = MakeElement(ElementKind::Button, {0, 0, 1085, 30}, "Wide");
  auto p = DrawBarScene(ElementScene(TopLevel({button}), CGRect(0, 0, 500, 30)));
  EXPECT_TRUE(Lit(*p, 900, 30));
  EXPECT_EQ(CountLit(*p, 1000, 0, 2170, kHeight), 0);
}

// Builds a scrubber whose items are generated from a count, width, gap and title prefix, with no
// child element for each. That is what makes a list of 100,000 items cheap to set up. The offset
// is in points, and a larger one brings later items into view.
ElementPtr Scrubber(CGRect frame, long count, double width, double gap, double offset) {
  auto s = MakeElement(ElementKind::Scrubber, frame);
  s->itemCount = count;
  s->itemWidth = width;
  s->itemGap = gap;
  s->itemStart = 0;
  s->offset = offset;
  s->itemTitlePrefix = "Track ";
  return s;
}

// Each generated item whose frame lies inside the scrubber is lit over its middle, the
// gaps between items are black, and (when `alone`) nothing shows outside the scrubber.
void ExpectItemsWhereItemFrameSays(const NSBitmapImageRep& p, const Element& s, double shift,
                                   bool alone = true) {
  // The shift is the movement caused by scrollables around the scrubber. The element keeps its
  // unscrolled frame, so the helper moves both the scrubber's frame and each item's frame by the
  // same amount before comparing them with the picture.
  CGRect f = s.frame.offsetBy(shift, 0);
  long shown = 0;
  // From the first item near the scrubber's left edge (found without walking them all).
  double pitch = s.itemWidth + s.itemGap;
  // Dividing the distance from item 0 to the scrubber's left edge by the pitch gives the item at
  // that edge. When item 0 lies 54,321 * 76 + 35 points to the left, the quotient is about
  // 54,321.46 and the cast gives 54,321. The loop starts one earlier, but not below 0, so that
  // rounding cannot skip an item.
  long first = static_cast<long>((f.minX() - s.itemFrame(0).offsetBy(shift, 0).minX()) / pitch);
  for (long i = std::max(0L, first - 1); i < s.itemCount; ++i) {
    CGRect item = s.itemFrame(i).offsetBy(shift, 0);
    // Items run from left to right, so the first one that starts at or beyond the right edge ends
    // the walk. Without this the loop would go on through the rest of a very long list.
    if (item.minX() >= f.maxX()) break;
    if (item.minX() < f.minX() || item.maxX() > f.maxX()) continue;  // partly visible
    ++shown;
    int mid = static_cast<int>(item.midX() * 2);
    EXPECT_TRUE(Lit(p, mid, 4) && Lit(p, mid, kHeight - 5)) << "item " << i;
    // Two pixels, or one point, past the item's right edge, which is clear of its antialiased
    // border.
    int gap = static_cast<int>(std::floor(item.maxX() * 2)) + 2;
    // A gap of 3 points is 6 pixels, wide enough for the sample to stay away from the next item as
    // well. The second condition keeps the sample inside the scrubber, where a gap is really due.
    if (s.itemGap >= 3 && item.maxX() + 2 < f.maxX()) {
      EXPECT_FALSE(Lit(p, gap, 30)) << "gap after item " << i;
    }
  }
  // Guards against a hollow pass: if the search for the first item were off, the loop could end
  // without checking anything.
  EXPECT_GT(shown, 2);
  if (!alone) return;
  int left = static_cast<int>(f.minX() * 2), right = static_cast<int>(f.maxX() * 2);
  // Only meaningful when the scrubber is alone in the scene, hence the early return above. One
  // pixel of slack on the left and on the right allows for edge blending.
  EXPECT_EQ(CountLit(p, 0, 0, std::max(0, left - 1), kHeight), 0);
  EXPECT_EQ(CountLit(p, right + 1, 0, 2170, kHeight), 0);
}

TEST(RenderElements, ScrubberOfManyItemsDrawsOnlyTheVisibleOnes) {
  // The cache outlives a single picture, so it is emptied first; its size afterwards then counts
  // only the labels that this drawing needed.
  sim::render::ClearTextCache();
  // Deep into 100,000 items: item 54,321 is at the scrubber's left edge, offset by half.
  auto s = Scrubber({200, 0, 600, 30}, 100'000, 70, 6, 54'321 * 76.0 + 35);
  auto p = DrawBarScene(ElementScene(TopLevel({s})));
  ExpectItemsWhereItemFrameSays(*p, *s, 0);
  EXPECT_TRUE(Lit(*p, 2 * 200 + 2, 30));  // the half-visible item, cut at the edge
  // Labels rendered: only the handful of items in sight (600 / 76 -> 8 or 9).
  EXPECT_LE(sim::render::TextCacheSize(), 10u);
  // The lower bound matters as much as the upper one, because a picture that drew no labels would
  // satisfy the upper one alone. With 35 points of the first item scrolled away, 35 remain, and
  // after its gap of 6 there are 559 points left. At 76 points a step, 8 more items begin in them,
  // which makes 9 labels.
  EXPECT_GE(sim::render::TextCacheSize(), 8u);

  // Scrolled to the very end: the last item ends at the scrubber's right edge.
  s->offset = s->maxOffset();
  p = DrawBarScene(ElementScene(TopLevel({s})));
  ExpectItemsWhereItemFrameSays(*p, *s, 0);
  // The scrubber ends at 200 + 600 = 800 points, so column 1592 lies four points inside the last
  // item, which is 70 points wide.
  EXPECT_TRUE(Lit(*p, 2 * 800 - 8, 30));
}

TEST(RenderElements, ChildrenOfScrollablesMoveWithEveryOffsetAroundThem) {
  struct Case {
    const char* name;
    double outer, inner;
  };
  const std::vector<Case> cases = {{"at rest", 0, 0},
                                   {"outer moved", 40, 0},
                                   {"inner moved", 0, 130},
                                   {"both moved", 25, 300.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A scroll area holding a button and, further right, a scrubber; children are
    // stored at their unscrolled positions.
    auto area = MakeElement(ElementKind::ScrollArea, {100, 0, 800, 30});
    area->offset = c.outer;
    auto button = MakeElement(ElementKind::Button, {160, 0, 60, 30}, "Child");
    auto inner = Scrubber({300, 0, 500, 30}, 1000, 50, 5, c.inner);
    auto group = MakeElement(ElementKind::Group, {300, 0, 500, 30});
    group->children = {inner};
    area->children = {button, group};
    auto p = DrawBarScene(ElementScene(TopLevel({area})));
    // The element gives the place where its child is seen after scrolling. The button stored at
    // 160 shows at 120 to 180 points when the area is scrolled by 40.
    CGRect b = area->childFrame(*button);
    EXPECT_TRUE(Lit(*p, static_cast<int>(b.midX() * 2), 4));
    EXPECT_FALSE(Lit(*p, static_cast<int>(b.minX() * 2) - 4, 30));
    EXPECT_FALSE(Lit(*p, static_cast<int>(b.maxX() * 2) + 4, 30));
    // Only the outer offset is passed as the shift, since the inner one belongs to the scrubber
    // whose item frames the helper asks for. The last argument is false because the button shares
    // the picture and would break the check that nothing else is lit.
    ExpectItemsWhereItemFrameSays(*p, *inner, -c.outer, false);
    // Clipped to the scroll area; the inner scrubber is clipped to its own frame.
    EXPECT_EQ(CountLit(*p, 0, 0, 199, kHeight) + CountLit(*p, 1801, 0, 2170, kHeight), 0);
    // The left edge at which the inner scrubber can first be seen: its own frame moved by the
    // outer offset, but no further left than the area's edge at 100. With an outer offset of 40
    // this is 260.
    double innerLeft = std::max(300 - c.outer, 100.0);
    // The stretch between the button and the scrubber must be dark. With an outer offset of 40 it
    // runs from column 362 up to 519, so an item that leaked out of the scrubber's frame on the
    // left would be caught.
    EXPECT_EQ(CountLit(*p, static_cast<int>(b.maxX() * 2) + 2, 0,
                       static_cast<int>(innerLeft * 2) - 1, kHeight),
              0);
  }
}

TEST(RenderElements, SliderKnobSitsAtItsValue) {
  for (double value : {0.0, 0.25, 0.5, 1.0}) {
    SCOPED_TRACE(value);
    auto slider = MakeElement(ElementKind::Slider, {200, 0, 300, 30});
    slider->value = value;
    slider->hasValue = true;
    auto p = DrawBarScene(ElementScene(TopLevel({slider})));
    // Above the thin track only the round knob shows.
    auto runs = LitRuns(*p, 20);
    ASSERT_EQ(runs.size(), 1u);
    // Divided by four: once by two for the mean of the two ends, and again by two to turn pixels
    // into points.
    double knob = (runs[0].first + runs[0].second + 1) / 4.0;  // in points
    double radius = 30 * 0.32;
    // The knob stays inside the slider, so its centre travels from one radius after the left edge
    // to one radius before the right edge. The radius is 9.6, so the travel is 300 - 19.2 = 280.8
    // points, and a value of 0.25 puts the centre at 209.6 + 70.2 = 279.8.
    EXPECT_NEAR(knob, 200 + radius + (300 - 2 * radius) * value, 1.0);
    // The slider covers pixels 400 to 1000; two pixels on either side are left for blending. This
    // is what fails if the knob hangs over an end at the values 0 and 1.
    EXPECT_EQ(CountLit(*p, 0, 0, 398, kHeight), 0);
    EXPECT_EQ(CountLit(*p, 1002, 0, 2170, kHeight), 0);
  }
}

TEST(RenderElements, DisclosureTrianglePointsRightWhenFoldedAndDownWhenOpen) {
  for (double value : {0.0, 1.0}) {
    SCOPED_TRACE(value);
    auto t = MakeElement(ElementKind::DisclosureTriangle, {100, 0, 40, 30});
    t->value = value;
    t->hasValue = true;
    auto p = DrawBarScene(ElementScene(TopLevel({t})));
    // White pixels of the glyph, by half of the button.
    int left = 0, right = 0, top = 0, bottom = 0;
    // The button covers columns 200 to 280, so column 240 and row 30 split it into halves. Each
    // white pixel is counted twice, once by side and once by height, and the shape of the triangle
    // shows in the balance of the two pairs.
    for (int y = 0; y < kHeight; ++y)
      for (int x = 200; x < 280; ++x) {
        // The limit of 200 separates the white glyph from the grey button behind it, whose samples
        // are far lower.
        if (At(*p, x, y).r < 200) continue;
        (x < 240 ? left : right)++;
        (y < 30 ? top : bottom)++;
      }
    ASSERT_GT(left + right, 20);
    EXPECT_TRUE(Lit(*p, 204, 4));  // a button behind it
    if (value == 0) {
      EXPECT_GT(left, right * 3 / 2);  // ▶ is wide on the left
      // Along the axis in which the triangle is symmetric, the halves may differ by an eighth of
      // the glyph plus two pixels. For a glyph of 400 pixels that is 52.
      EXPECT_NEAR(top, bottom, (top + bottom) / 8 + 2);
    } else {
      EXPECT_GT(top, bottom * 3 / 2);  // ▼ is wide at the top
      EXPECT_NEAR(left, right, (left + right) / 8 + 2);
    }
  }
}

TEST(RenderElements, SymbolReplacesTheTitleAndStaticTextIsWhite) {
  auto titled = MakeElement(ElementKind::Button, {100, 0, 60, 30}, "Volume");
  // Both buttons carry the same title and size, so any difference between them in the picture
  // comes from the symbol set on this one.
  auto symbol = MakeElement(ElementKind::Button, {200, 0, 60, 30}, "Volume");
  symbol->symbol = "speaker.wave.2";
  auto text = MakeElement(ElementKind::StaticText, {300, 0, 100, 30}, "Now Playing");
  auto p = DrawBarScene(ElementScene(TopLevel({titled, symbol, text})));
  auto whiteIn = [&](int x0, int x1) {
    int n = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = x0; x < x1; ++x)
        n += At(*p, x, y).r > 200;
    return n;
  };
  // The two ranges are the first and second buttons, 60 points or 120 pixels wide each. Both need
  // enough white pixels first; otherwise a symbol that drew nothing would also count as different
  // from the title.
  int label = whiteIn(200, 320), drawn = whiteIn(400, 520);
  EXPECT_GT(label, 20);
  EXPECT_GT(drawn, 20);
  // The symbol is not the title: the white pixels differ.
  bool differs = false;
  // Compares the pixels at equal distances from each button's left edge and stops at the first
  // mismatch in whiteness.
  for (int y = 0; y < kHeight && !differs; ++y)
    for (int x = 0; x < 120 && !differs; ++x)
      differs = (At(*p, 200 + x, y).r > 200) != (At(*p, 400 + x, y).r > 200);
  EXPECT_TRUE(differs);
  // Static text: white glyphs on black, no button behind.
  EXPECT_GT(whiteIn(600, 800), 30);
  EXPECT_TRUE(Black(*p, 602, 4));
}

TEST(RenderElements, FunctionKeysAreTwelveEqualKeys) {
  BarScene scene;
  SceneLayer keys;
  keys.kind = SceneLayer::Kind::FunctionKeys;
  keys.region = CGRect(0, 0, 1085, 30);
  scene.layers.push_back(keys);
  auto p = DrawBarScene(scene);
  // Near the top edge each key gives one unbroken run, so the number of runs is the number of
  // keys.
  auto runs = LitRuns(*p, 4);
  ASSERT_EQ(runs.size(), 12u);
  int width = runs[0].second - runs[0].first;
  for (const auto& r : runs)
    EXPECT_NEAR(r.second - r.first, width, 1);
  // The first key begins and the last one ends within eight pixels of the bar's ends; together
  // with the equal widths this rules out twelve keys bunched up in one part of the bar.
  EXPECT_LT(runs[0].first, 8);
  EXPECT_GT(runs[11].second, 2170 - 8);
}

// ---- the program's windows

struct MarkCase {
  CGColor color;
  Rgb expected;
};

TEST(RenderWindow, OpaqueWindowIsBlackAndExactColoursReadBack) {
  // Tests that build windows or layers declare a kernel before them. Locals are destroyed in
  // reverse order, so the kernel outlives the windows and layers made after it.
  sim::Kernel kernel;
  // Components map to the nearest byte. 0.1 * 255 = 25.5 becomes 26 and 0.3 * 255 = 76.5 becomes
  // 77, while 0.02 * 255 = 5.1 becomes 5. The values 0.002 and 0.998 sit next to the ends of the
  // range: 0.51 becomes 1 and 254.49 becomes 254.
  const std::vector<MarkCase> cases = {
      {CGColor::rgb(0, 0.1, 0.02), {0, 26, 5}},
      {CGColor::rgb(1, 0.5, 0.25), {255, 128, 64}},
      {CGColor::rgb(0.3, 0.7, 0.99), {77, 179, 252}},
      {CGColor::rgb(0.002, 0.998, 0.6), {1, 254, 153}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.expected);
    auto window = BarWindow();
    auto mark = AddLayerView(*window, CGRect(0, 0, 2, 2), c.color);
    auto p = DrawBarScene(WindowScene(window));
    EXPECT_EQ(At(*p, 1, kHeight - 2), c.expected);
    // The mark covers exactly 4 x 4 pixels at the bottom-left.
    for (int y = kHeight - 4; y < kHeight; ++y)
      for (int x = 0; x < 4; ++x)
        EXPECT_EQ(At(*p, x, y), c.expected);
    // These two pixels are the nearest neighbours to the right of the mark and above it, and they
    // must be fully black. A colour as dark as {0, 26, 5} is below the Lit limit, so counting lit
    // pixels alone would miss a spill.
    EXPECT_TRUE(Black(*p, 4, kHeight - 1));
    EXPECT_TRUE(Black(*p, 0, kHeight - 5));
    EXPECT_EQ(CountLit(*p, 4, 0, 2170, kHeight), 0);
  }
}

TEST(RenderWindow, WindowBackgroundFillsItsFrameWithItsAlpha) {
  sim::Kernel kernel;
  auto window = BarWindow(CGColor::rgb(0.2, 0.4, 0.6));
  EXPECT_EQ(At(*DrawBarScene(WindowScene(window)), 1000, 30), (Rgb{51, 102, 153}));
  window->setOpaque(false);
  window->setBackgroundColor(CGColor::rgb(1, 1, 1, 0.5));
  // Half-transparent white over black comes to 127.5, so a result of either 127 or 128 is
  // accepted.
  EXPECT_NEAR(At(*DrawBarScene(WindowScene(window)), 1000, 30).r, 128, 1);
}

TEST(RenderWindow, HiddenViewsAndTheirSubviewsAreNotDrawn) {
  sim::Kernel kernel;
  auto window = BarWindow();
  auto parent = AddLayerView(*window, CGRect(100, 0, 100, 30), CGColor::white(1));
  auto child = std::make_shared<NSView>(CGRect(150, 0, 50, 30));  // reaches past the parent
  child->setWantsLayer(true);
  child->layer()->setBackgroundColor(CGColor::rgb(1, 0, 0));
  // A subview's frame is in its parent's coordinates. With the parent at 100, the child's 150 to
  // 200 lands at 250 to 300 in the window, wholly to the right of the parent's end at 200. It can
  // be seen only if views do not clip their subviews.
  parent->addSubview(child);
  auto plain = std::make_shared<NSView>(CGRect(500, 0, 100, 30));  // no layer of its own
  auto inPlain = AddLayerView(*window, CGRect(0, 0, 10, 10), CGColor::white(1));
  // The helper above first put this view in the content view. Adding it to another view moves it,
  // so it must appear at 500 and no longer at 0. The dark count from column 0 after the parent is
  // hidden depends on that.
  plain->addSubview(inPlain);
  window->contentView()->addSubview(plain);

  auto p = DrawBarScene(WindowScene(window));
  EXPECT_EQ(At(*p, 250, 30), (Rgb{255, 255, 255}));
  EXPECT_EQ(At(*p, 2 * 260, 30), (Rgb{255, 0, 0}));  // subviews at the parent's origin
  EXPECT_EQ(At(*p, 2 * 290, 30), (Rgb{255, 0, 0}));  // not clipped to the parent
  EXPECT_TRUE(Black(*p, 2 * 305, 30));
  EXPECT_EQ(At(*p, 2 * 505, kHeight - 2), (Rgb{255, 255, 255}));

  // Hiding the parent must take the red child with it, although the child lies outside the
  // parent's frame. The range counted below ends at 450 points, short of the plain view at 500,
  // which has to stay visible.
  parent->setHidden(true);
  p = DrawBarScene(WindowScene(window));
  EXPECT_EQ(CountLit(*p, 0, 0, 2 * 450, kHeight), 0);
  EXPECT_TRUE(Lit(*p, 2 * 505, kHeight - 2));

  plain->setHidden(true);
  EXPECT_EQ(CountLit(*DrawBarScene(WindowScene(window)), 0, 0, 2170, kHeight), 0);
}

TEST(RenderWindow, ClearWindowShowsTheBarBeneathExceptWhereItsViewsDraw) {
  sim::Kernel kernel;
  auto button = MakeElement(ElementKind::Button, {100, 0, 300, 30}, "Beneath");
  BarScene scene = ElementScene(TopLevel({button}));
  auto window = BarWindow(CGColor::clear(), false);
  AddLayerView(*window, CGRect(200, 0, 50, 30), CGColor::rgb(0, 0, 1));
  scene.layers.push_back(WindowLayer(window, false));
  auto p = DrawBarScene(scene);
  EXPECT_TRUE(Lit(*p, 2 * 120, 4));  // the button, through the clear window
  // Both points are 20 points in from the button's ends, one to the left and one to the right of
  // the blue view, so equal samples show that the clear window tints neither side.
  EXPECT_EQ(At(*p, 2 * 120, 4), At(*p, 2 * 380, 4));
  EXPECT_EQ(At(*p, 2 * 225, 4), (Rgb{0, 0, 255}));  // the window's view over it
  EXPECT_TRUE(Black(*p, 2 * 600, 30));

  // The same window made opaque hides the bar beneath.
  scene.layers.back().opaque = true;
  // The layer's flag, the window's flag and the background are all changed together, so that the
  // window really covers the bar. The blue view must come out the same either way.
  window->setOpaque(true);
  window->setBackgroundColor(CGColor::black());
  p = DrawBarScene(scene);
  EXPECT_TRUE(Black(*p, 2 * 120, 4));
  EXPECT_EQ(At(*p, 2 * 225, 4), (Rgb{0, 0, 255}));
}

TEST(RenderWindow, AnimationsAreDrawnAtTheScenesMoment) {
  sim::Kernel kernel;
  auto window = BarWindow();
  auto host = AddLayerView(*window, CGRect(0, 0, 1085, 30), CGColor::clear());
  auto box = std::make_shared<CALayer>();
  Quietly([&] {
    box->setBounds(CGRect(0, 0, 20, 30));
    // With the anchor at the origin, the position is the box's lower left corner, so the lit run
    // starts at exactly twice the animated x.
    box->setAnchorPoint({0, 0});
    box->setPosition({100, 0});
    box->setBackgroundColor(CGColor::white(1));
    host->layer()->addSublayer(box);
  });
  CABasicAnimation move("position");
  move.fromValue = CGPoint{100, 0};
  move.toValue = CGPoint{300, 0};
  move.duration = 1;
  box->addAnimation(move, "move");  // begins now: media time 1000
  CABasicAnimation fade("opacity");
  fade.fromValue = 0.0;
  fade.toValue = 1.0;
  fade.duration = 2;
  box->addAnimation(fade, "fade");
  // The model value is set to where the animation ends, so the box stays there once the animation
  // is over. It is done quietly because an implicit animation would add a third motion, and the
  // test later expects exactly two.
  Quietly([&] { box->setPosition({300, 0}); });

  struct Case {
    double time, left, grey;
  };
  // Positions and opacities run linearly. At 1000.5 the one-second move is half done, 100 + 200 *
  // 0.5 = 200, and the two-second fade is a quarter done, 255 * 0.25 = 63.75, which reads as 64.
  // At 1003 both have ended and the model values apply: 300 and full white.
  const std::vector<Case> cases = {
      {999.0, 300, 255},   // not begun: model values
      {1000.0, 100, 0},    // first frame: from values (invisible)
      {1000.5, 200, 64},   // half way along, a quarter faded in
      {1001.0, 300, 128},  // moved; half faded in
      {1003.0, 300, 255},  // both over and removed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.time);
    auto p = DrawBarScene(WindowScene(window, c.time));
    // Ten points into the box, the middle of its 40 pixels, away from blended edges.
    int x = static_cast<int>(c.left * 2) + 20;
    EXPECT_NEAR(At(*p, x, 30).r, c.grey, 1);
    // On the first frame the box is fully transparent, so there is no run to measure.
    if (c.grey > 0) {
      auto runs = LitRuns(*p, 30);
      ASSERT_EQ(runs.size(), 1u);
      EXPECT_EQ(runs[0].first, static_cast<int>(c.left * 2));
      EXPECT_EQ(runs[0].second, static_cast<int>(c.left * 2) + 39);
    }
  }
  // The scene is drawn at times after both animations have ended, and at one before they began,
  // yet the layer must keep its model position and both animations. Drawing works out the values
  // for a moment without removing what has finished.
  EXPECT_EQ(box->position().x, 300);  // drawing changed nothing
  EXPECT_EQ(box->animations().size(), 2u);
}

// A progress bar growing by its width and a square shrinking by its scale, as the
// Dock's hold draws them: a picture mid-way shows them mid-way.
TEST(RenderWindow, PartsOfBoundsAndScaleAnimateAboutTheAnchor) {
  sim::Kernel kernel;
  auto window = BarWindow();
  auto host = AddLayerView(*window, CGRect(0, 0, 1085, 30), CGColor::clear());
  auto bar = std::make_shared<CALayer>();
  auto square = std::make_shared<CALayer>();
  Quietly([&] {
    bar->setAnchorPoint({0, 0});
    bar->setPosition({100, 0});
    // The model already holds the final width and, for the square, the final scale, so the
    // pictures taken after the animations must match these values with no animation left to apply.
    bar->setBounds(CGRect(0, 0, 40, 2));  // the final width
    bar->setBackgroundColor(CGColor::white(1));
    square->setBounds(CGRect(0, 0, 20, 20));
    square->setPosition({500, 15});  // anchored at its centre
    square->setTransform(CATransform3DMakeScale(0.5, 0.5));
    square->setBackgroundColor(CGColor::white(1));
    host->layer()->addSublayer(bar);
    host->layer()->addSublayer(square);
  });
  CABasicAnimation grow("bounds.size.width");
  grow.fromValue = 0.0;
  grow.toValue = 40.0;
  grow.duration = 2;
  bar->addAnimation(grow, "grow");  // begins at media time 1000
  CABasicAnimation shrink("transform.scale");
  shrink.fromValue = 1.0;
  shrink.toValue = 0.5;
  shrink.duration = 2;
  square->addAnimation(shrink, "shrink");

  struct Case {
    double time, barWidth, squareSide;
  };
  // Both animations last two seconds. At 1000.5 a quarter has passed: the width is 40 * 0.25 = 10,
  // and the scale is 1 - 0.5 * 0.25 = 0.875, which makes the side 17.5. At 1004 the model remains:
  // 40 wide and 20 * 0.5 = 10.
  const Case cases[] = {{1000.5, 10, 17.5}, {1001.0, 20, 15}, {1004.0, 40, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.time);
    auto p = DrawBarScene(WindowScene(window, c.time));
    // The bar grows to the right from its anchor, 2 points high at the bottom.
    auto bottom = LitRuns(*p, 59);
    ASSERT_EQ(bottom.size(), 1u);
    EXPECT_EQ(bottom[0].first, 200);
    EXPECT_NEAR(bottom[0].second - bottom[0].first + 1, c.barWidth * 2, 1);
    // The square shrinks about its centre.
    auto middle = LitRuns(*p, 30);
    // Row 30 runs through the middle of the bar, where only the square is; the progress bar fills
    // just the lowest 2 points.
    ASSERT_EQ(middle.size(), 1u);
    EXPECT_NEAR(middle[0].second - middle[0].first + 1, c.squareSide * 2, 1);
    // The centre must stay at 500 points, column 1000, at each moment. A scale applied about a
    // corner would move it.
    EXPECT_NEAR((middle[0].first + middle[0].second + 1) / 2.0, 1000, 1);
  }
}

// One layer (or a small tree) and the pixels it must show.
struct LayerCase {
  const char* name;
  // Receives a clear layer that covers the whole bar, so positions given to its sublayers are
  // points of the bar.
  std::function<void(CALayer& host)> build;
  // Coordinates ending in .5 keep clear of the edges that lie on whole points, so each sample
  // falls inside or outside a shape without doubt.
  std::vector<std::pair<CGPoint, Rgb>> expected;  // points (y up) and their colours
};

// The position says where the anchor goes, and the anchor is a fraction of the bounds. Bounds of
// 20 by 10 at position {50, 15} with anchor {0.5, 0.5} cover 40 to 60 across and 10 to 20 up; with
// anchor {0, 0} the position is the lower left corner.
std::shared_ptr<CALayer> Solid(CGRect bounds, CGPoint position, CGPoint anchor, CGColor color) {
  auto l = std::make_shared<CALayer>();
  l->setBounds(bounds);
  l->setAnchorPoint(anchor);
  l->setPosition(position);
  l->setBackgroundColor(color);
  return l;
}

TEST(RenderLayers, GeometryAndAppearance) {
  sim::Kernel kernel;
  constexpr Rgb kBlack{0, 0, 0}, kWhite{255, 255, 255}, kRed{255, 0, 0}, kGreen{0, 255, 0};
  const CGColor white = CGColor::white(1), red = CGColor::rgb(1, 0, 0);
  const std::vector<LayerCase> cases = {
      {"anchor at the centre",
       [&](CALayer& h) {
         h.addSublayer(Solid({0, 0, 20, 10}, {50, 15}, {0.5, 0.5}, white));
       },
       {{{40.5, 10.5}, kWhite},
        {{59.5, 19.5}, kWhite},
        {{39.5, 15}, kBlack},
        {{50, 20.5}, kBlack}}},
      {"anchor at the origin",
       [&](CALayer& h) {
         h.addSublayer(Solid({0, 0, 20, 10}, {50, 5}, {0, 0}, white));
       },
       {{{50.5, 5.5}, kWhite}, {{69.5, 14.5}, kWhite}, {{49.5, 10}, kBlack}}},
      {"scaled about the anchor",
       [&](CALayer& h) {
         // A 10-point square scaled by 2 about its centre {50, 15} covers 40 to 60 and 5 to 25.
         // Scaled about its corner instead, it would reach beyond 60, where black is expected.
         auto l = Solid({0, 0, 10, 10}, {50, 15}, {0.5, 0.5}, white);
         l->setTransform(CATransform3DMakeScale(2, 2));
         h.addSublayer(l);
       },
       {{{40.5, 5.5}, kWhite}, {{59.5, 24.5}, kWhite}, {{39.5, 15}, kBlack}, {{60.5, 15}, kBlack}}},
      {"sublayer in its superlayer's bounds space",
       [&](CALayer& h) {
         // The parent's bounds start at x = 10, so that inner x meets the parent's left edge at
         // 100. A sublayer at 15 therefore appears at 100 + 15 - 10 = 105. Ignoring the bounds'
         // origin would put it at 115, which must be black.
         auto parent = Solid({10, 0, 40, 30}, {100, 0}, {0, 0}, CGColor::clear());
         parent->addSublayer(Solid({0, 0, 10, 10}, {15, 0}, {0, 0}, white));
         h.addSublayer(parent);
       },
       {{{105.5, 5}, kWhite}, {{104.5, 5}, kBlack}, {{115.5, 5}, kBlack}}},
      {"border inside the bounds, over the sublayers",
       [&](CALayer& h) {
         // The green sublayer covers the red background completely, so red shows nowhere. White at
         // 100.5 to 102.5 and green at 103.5 show that the border is 3 points wide, lies inside
         // the bounds and is painted after the sublayers.
         auto l = Solid({0, 0, 40, 20}, {100, 5}, {0, 0}, red);
         l->setBorderWidth(3);
         l->setBorderColor(white);
         l->addSublayer(Solid({0, 0, 40, 20}, {0, 0}, {0, 0}, CGColor::rgb(0, 1, 0)));
         h.addSublayer(l);
       },
       {{{100.5, 15}, kWhite},
        {{102.5, 15}, kWhite},
        {{103.5, 15}, kGreen},
        {{99.5, 15}, kBlack},
        {{120, 5.5}, kWhite},
        {{120, 24.5}, kWhite},
        {{120, 25.5}, kBlack}}},
      {"masks to bounds clips sublayers to the rounded bounds",
       [&](CALayer& h) {
         // The rounded corner has its centre at {106, 11}. The sample {100.5, 5.5} is about 7.8
         // points from it, more than the radius of 6, so it is cut away. The background is clear,
         // so all the white comes from the clipped sublayer.
         auto l = Solid({0, 0, 20, 20}, {100, 5}, {0, 0}, CGColor::clear());
         l->setMasksToBounds(true);
         l->setCornerRadius(6);
         l->addSublayer(Solid({0, 0, 60, 20}, {0, 0}, {0, 0}, white));
         h.addSublayer(l);
       },
       {{{110, 15}, kWhite},
        {{119.5, 15}, kWhite},
        {{121, 15}, kBlack},
        {{100.5, 5.5}, kBlack},
        {{100.5, 15}, kWhite}}},
      {"without the mask sublayers spill over",
       [&](CALayer& h) {
         // The counterpart of the case above: the sublayer reaches from 100 to 160, and the sample
         // at 150 is far beyond the layer's own end at 120.
         auto l = Solid({0, 0, 20, 20}, {100, 5}, {0, 0}, CGColor::clear());
         l->addSublayer(Solid({0, 0, 60, 20}, {0, 0}, {0, 0}, white));
         h.addSublayer(l);
       },
       {{{150, 15}, kWhite}}},
      {"corner radius rounds the background",
       [&](CALayer& h) {
         auto l = Solid({0, 0, 30, 20}, {100, 5}, {0, 0}, white);
         l->setCornerRadius(8);
         h.addSublayer(l);
       },
       {{{100.5, 5.5}, kBlack},
        {{129.5, 24.5}, kBlack},
        {{115, 15}, kWhite},
        {{100.5, 15}, kWhite}}},
      {"group opacity fades overlapping sublayers as one",
       [&](CALayer& h) {
         // Layer and sublayer are combined first and then faded once, so both samples are 128.
         // Fading each on its own would make the overlap brighter: 255 * (1 - 0.5 * 0.5), about
         // 191.
         auto l = Solid({0, 0, 40, 20}, {100, 5}, {0, 0}, white);
         l->setOpacity(0.5);
         l->addSublayer(Solid({0, 0, 20, 20}, {0, 0}, {0, 0}, white));
         h.addSublayer(l);
       },
       {{{105, 15}, {128, 128, 128}}, {{135, 15}, {128, 128, 128}}}},
      {"hidden layers and their sublayers are not drawn",
       [&](CALayer& h) {
         auto l = Solid({0, 0, 40, 20}, {100, 5}, {0, 0}, white);
         l->setHidden(true);
         l->addSublayer(Solid({0, 0, 20, 20}, {0, 0}, {0, 0}, white));
         h.addSublayer(l);
       },
       {{{105, 15}, kBlack}, {{135, 15}, kBlack}}},
      {"contents image fills the bounds",
       [&](CALayer& h) {
         // Two pixels of three bytes each, with no alpha. Byte 0 is the first pixel's red and byte
         // 4, which is 3 + 1, the second pixel's green. Stretched to 40 points, each pixel fills
         // about half, and the samples lie near the ends because the scaling may blend the two in
         // the middle.
         auto bitmap = std::make_shared<NSBitmapImageRep>(2, 1, 3, false);
         std::uint8_t* d = bitmap->bitmapData();
         d[0] = 255, d[4] = 255;  // red, green
         auto l = Solid({0, 0, 40, 20}, {100, 5}, {0, 0}, CGColor::clear());
         l->setContents(NSImage::withBitmap(bitmap));
         h.addSublayer(l);
       },
       {{{102, 15}, kRed}, {{138, 15}, kGreen}, {{99, 15}, kBlack}, {{120, 26}, kBlack}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto window = BarWindow();
    auto host = AddLayerView(*window, CGRect(0, 0, 1085, 30), CGColor::clear());
    Quietly([&] { c.build(*host->layer()); });
    auto p = DrawBarScene(WindowScene(window));
    for (const auto& [point, colour] : c.expected) {
      // Turns a point with y up into a pixel with rows from the top: {40.5, 10.5} becomes column
      // 81 and row 60 - 1 - 21 = 38.
      int x = static_cast<int>(std::floor(point.x * 2)),
          y = kHeight - 1 - static_cast<int>(std::floor(point.y * 2));
      EXPECT_EQ(At(*p, x, y), colour) << "at " << NSStringFromPoint(point);
    }
  }
}

TEST(RenderLayers, ShapeLayersFillThenStrokeWithTheirJoin) {
  sim::Kernel kernel;
  // A sharp V opening downwards, its tip at (100, 24): a miter join reaches past the
  // tip, a bevel or round join stops near it.
  auto draw = [&](CALineJoin join, std::optional<CGColor> fill) {
    auto window = BarWindow();
    auto host = AddLayerView(*window, CGRect(0, 0, 1085, 30), CGColor::clear());
    auto shape = std::make_shared<CAShapeLayer>();
    Quietly([&] {
      // The layer starts at 50, so the path's tip at x = 50 stands at 100 points in the bar, on
      // column 200.
      shape->setFrame(CGRect(50, 0, 100, 30));
      CGPath path;
      path.moveTo({40, 4});
      path.lineTo({50, 24});
      path.lineTo({60, 4});
      path.closeSubpath();
      shape->setPath(path);
      shape->setFillColor(fill);
      shape->setStrokeColor(CGColor::white(1));
      // Half the stroke, 1 point, lies outside the path. The sides rise 20 over 10, so the
      // half-angle at the tip has a sine of about 0.447. A miter reaches 24 + 1 / 0.447 = 26.2, a
      // bevel 24 + 0.447 = 24.4, and a round join 24 + 1 = 25.
      shape->setLineWidth(2);
      shape->setLineJoin(join);
      host->layer()->addSublayer(shape);
    });
    return DrawBarScene(WindowScene(window));
  };
  auto tipLit = [](const NSBitmapImageRep& p, double yPoints) {
    // The heights used fall between the three reaches. 25.75 selects row 8, covering 25.5 to 26,
    // which only a miter fills. 24.75 selects row 10, covering 24.5 to 25, which a round join
    // fills and a bevel stops short of.
    return Lit(p, 200, kHeight - 1 - static_cast<int>(yPoints * 2));
  };
  auto miter = draw(CALineJoin::Miter, CGColor::rgb(1, 0, 0));
  EXPECT_EQ(At(*miter, 200, kHeight - 1 - 24), (Rgb{255, 0, 0}));  // filled inside
  EXPECT_EQ(At(*miter, 2 * 100 - 2, kHeight - 1 - 2 * 24 + 1), (Rgb{255, 255, 255}));  // stroke
  // The outer edge at the tip: a miter's point reaches 26.2, a round join 25, a bevel 24.4.
  EXPECT_TRUE(tipLit(*miter, 25.75));
  EXPECT_TRUE(tipLit(*miter, 24.75));
  auto bevel = draw(CALineJoin::Bevel, std::nullopt);
  EXPECT_FALSE(tipLit(*bevel, 25.75));
  EXPECT_FALSE(tipLit(*bevel, 24.75));
  EXPECT_TRUE(Black(*bevel, 200, kHeight - 1 - 24));  // no fill
  auto round = draw(CALineJoin::Round, std::nullopt);
  EXPECT_FALSE(tipLit(*round, 25.75));
  EXPECT_TRUE(tipLit(*round, 24.75));
}

TEST(RenderLayers, TextLayersDrawTheirStringAligned) {
  sim::Kernel kernel;
  for (auto align : {CATextAlignment::Left, CATextAlignment::Center, CATextAlignment::Right}) {
    auto window = BarWindow();
    auto host = AddLayerView(*window, CGRect(0, 0, 1085, 30), CGColor::clear());
    auto text = std::make_shared<CATextLayer>();
    Quietly([&] {
      text->setFrame(CGRect(100, 0, 300, 30));
      text->setString("Mirelo");
      text->setFontSize(16);
      text->setForegroundColor(CGColor::rgb(0, 1, 0));
      text->setAlignmentMode(align);
      host->layer()->addSublayer(text);
    });
    auto p = DrawBarScene(WindowScene(window));
    // The layer covers columns 200 to 800, cut here into thirds of 200. The short word fits within
    // one third, so its alignment decides which one holds all the lit pixels and the other two
    // must be empty.
    int thirds[3] = {CountLit(*p, 200, 0, 400, kHeight), CountLit(*p, 400, 0, 600, kHeight),
                     CountLit(*p, 600, 0, 800, kHeight)};
    int expected = align == CATextAlignment::Left ? 0 : align == CATextAlignment::Center ? 1 : 2;
    for (int i = 0; i < 3; ++i) {
      if (i == expected) {
        EXPECT_GT(thirds[i], 40) << "third " << i;
      } else {
        EXPECT_EQ(thirds[i], 0) << "third " << i;
      }
    }
    EXPECT_EQ(CountLit(*p, 0, 0, 200, kHeight) + CountLit(*p, 800, 0, 2170, kHeight), 0);
  }
}

TEST(RenderWindow, ButtonsAndLabelsDrawThemselves) {
  sim::Kernel kernel;
  sim::SimBackend backend;  // labels measure their text through it
  auto window = BarWindow();
  auto button = NSButton::buttonWithTitle("OK", [] {});
  button->setFrame(CGRect(100, 0, 80, 30));
  auto symbol = NSButton::buttonWithImage(NSImage::imageWithSystemSymbolName("trash"), [] {});
  symbol->setFrame(CGRect(200, 0, 60, 30));
  symbol->setBezelColor(CGColor::rgb(0, 0, 0.5));
  auto label = NSTextField::labelWithString("Label");
  label->setTextColor(CGColor::white(1));
  CGSize size = label->frame().size;
  // The label keeps its measured size and is centred in the 30-point bar: its bottom edge is half
  // its height below 15. The measured width is used again below to check that no text runs past
  // the frame.
  label->setFrame(CGRect(300, 15 - size.height / 2, size.width, size.height));
  window->contentView()->addSubview(button);
  window->contentView()->addSubview(symbol);
  window->contentView()->addSubview(label);
  auto p = DrawBarScene(WindowScene(window));
  // Four points inside the left edge, clear of the centred title, so this samples the bezel alone.
  // The same spot is compared again once the button is highlighted.
  Rgb bezel = At(*p, 2 * 104, 30);
  EXPECT_EQ(bezel.r, bezel.b);
  EXPECT_NEAR(bezel.r, 77, 2);
  EXPECT_EQ(At(*p, 2 * 204, 30), (Rgb{0, 0, 128}));
  int whiteInSymbol = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 400; x < 520; ++x)
      whiteInSymbol += At(*p, x, y).r > 200;
  EXPECT_GT(whiteInSymbol, 30);
  EXPECT_GT(CountLit(*p, 600, 0, static_cast<int>(2 * (300 + size.width)), kHeight), 30);
  EXPECT_EQ(CountLit(*p, static_cast<int>(2 * (300 + size.width)) + 1, 0, 2170, kHeight), 0);

  // The bezel must become lighter by more than 20 steps, enough to tell a real highlight from
  // rounding.
  button->setHighlighted(true);
  EXPECT_GT(At(*DrawBarScene(WindowScene(window)), 2 * 104, 30).r, bezel.r + 20);
}

// ---- text

TEST(RenderText, ChineseTextDrawsInItsFrame) {
  sim::Kernel kernel;
  sim::SimBackend backend;  // labels measure their text through it
  const std::string text = "你好，世界";
  // Checked first so that a missing font shows up as such and not as a puzzling pixel count
  // further down.
  EXPECT_EQ(sim::render::MissingGlyphs(text), 0);
  auto window = BarWindow();
  auto label = NSTextField::labelWithString(text);
  label->setFont(16, NSFontWeight::Regular);
  label->setTextColor(CGColor::white(1));
  label->sizeToFit();
  CGSize size = label->frame().size;
  EXPECT_GT(size.width, 5 * 16 * 0.8);  // five full-width characters
  label->setFrame(CGRect(400, 15 - size.height / 2, size.width, size.height));
  window->contentView()->addSubview(label);
  auto p = DrawBarScene(WindowScene(window));
  int x0 = 800, x1 = static_cast<int>(2 * (400 + size.width));
  EXPECT_GT(CountLit(*p, x0, 0, x1, kHeight), 200);
  EXPECT_EQ(CountLit(*p, 0, 0, x0, kHeight) + CountLit(*p, x1 + 1, 0, 2170, kHeight), 0);

  // Each character has its own glyph (no missing-glyph boxes).
  auto glyph = [&](const std::string& one) {
    // Only the string changes; the frame stays, so both characters are drawn from the same left
    // edge. The 40 columns compared are 20 points, a little more than one 16-point character, and
    // the lists have equal length. Two missing-glyph boxes would come out identical.
    label->setStringValue(one);
    auto q = DrawBarScene(WindowScene(window));
    std::vector<bool> lit;
    for (int y = 0; y < kHeight; ++y)
      for (int x = x0; x < x0 + 40; ++x)
        lit.push_back(Lit(*q, x, y));
    return lit;
  };
  EXPECT_NE(glyph("你"), glyph("好"));
}

TEST(RenderText, MeasuringText) {
  sim::Kernel kernel;
  sim::SimBackend backend;
  CGSize word = backend.measureText("Mirelo", 13, false);
  CGSize longer = backend.measureText("Mirelo Mirelo", 13, false);
  CGSize bold = backend.measureText("Mirelo", 13, true);
  CGSize big = backend.measureText("Mirelo", 26, false);
  CGSize empty = backend.measureText("", 13, false);
  CGSize chinese = backend.measureText("中文", 20, false);
  EXPECT_GT(word.width, 20);
  EXPECT_GT(word.height, 10);
  EXPECT_LT(word.height, 26);
  // Two words and a space must be nearly twice as wide as one. The factor of 1.8 leaves some room
  // and still rules out a width that ignores part of the text.
  EXPECT_GT(longer.width, word.width * 1.8);
  EXPECT_GE(bold.width, word.width);
  EXPECT_NEAR(big.width, word.width * 2, word.width * 0.15);
  EXPECT_GT(big.height, word.height * 1.7);
  // Empty text has no width but keeps the height of a line, so a label without text does not
  // collapse vertically.
  EXPECT_EQ(empty.width, 0);
  EXPECT_NEAR(empty.height, word.height, 1);
  // Full-width characters are about as wide as the font size, so two of them at 20 come to roughly
  // 40.
  EXPECT_NEAR(chinese.width, 40, 8);
}

// ---- drawing from a background job

TEST(RenderScene, PicturesCanBeTakenFromABackgroundJob) {
  sim::Kernel kernel;
  auto window = BarWindow();
  AddLayerView(*window, CGRect(0, 0, 2, 2), CGColor::rgb(0, 0.1, 0.02));
  auto button = NSButton::buttonWithTitle("Job", [] {});
  button->setFrame(CGRect(100, 0, 80, 30));
  window->contentView()->addSubview(button);
  BarScene scene =
      ElementScene(TopLevel({MakeElement(ElementKind::Button, {500, 0, 80, 30}, "A")}));
  scene.layers.push_back(WindowLayer(window, false));
  window->setOpaque(false);
  window->setBackgroundColor(CGColor::clear());
  // The moment is fixed in the scene before the job is queued, so the picture does not depend on
  // when the job runs.
  scene.mediaTime = CACurrentMediaTime();
  std::shared_ptr<NSBitmapImageRep> picture;
  // The job captures the scene and the result by reference. Both are locals of the test, so the
  // job has to finish before the test returns; the kernel is run right after for that purpose.
  DispatchGlobalAsync(DispatchQoS::UserInitiated, [&] { picture = DrawBarScene(scene); });
  kernel.runUntilIdle(sim::kNanosPerSecond);
  // Still null if the job did not run, which must end the test before the picture is read.
  ASSERT_TRUE(picture);
  EXPECT_EQ(At(*picture, 1, kHeight - 2), (Rgb{0, 26, 5}));
  EXPECT_TRUE(Lit(*picture, 2 * 140, 4));
  EXPECT_TRUE(Lit(*picture, 2 * 540, 4));
}

// ---- PNG

std::shared_ptr<NSBitmapImageRep> Gradient(int w, int h, int spp, bool alpha, bool first) {
  auto b = std::make_shared<NSBitmapImageRep>(w, h, spp, alpha, first);
  // Fills all bytes, alpha included, with a fixed pattern. The i / 7 term keeps the sequence from
  // repeating every 256 bytes; byte 7, for instance, gets (259 + 1) & 255 = 4. Equal arguments
  // give equal pixels, which other tests rely on to make two separate bitmaps with the same
  // content.
  for (std::size_t i = 0; i < b->byteCount(); ++i)
    b->bitmapData()[i] = static_cast<std::uint8_t>((i * 37 + i / 7) & 255);
  return b;
}

TEST(RenderPng, RoundTripPreservesPixels) {
  struct Case {
    const char* name;
    int spp;
    bool alpha, first;
  };
  const std::vector<Case> cases = {
      {"RGB", 3, false, false}, {"RGBA", 4, true, false}, {"ARGB", 4, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto original = Gradient(37, 11, c.spp, c.alpha, c.first);
    auto png = original->pngRepresentation();
    ASSERT_TRUE(png);
    auto back = NSBitmapImageRep::imageRepWithData(*png);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->pixelsWide(), 37);
    ASSERT_EQ(back->pixelsHigh(), 11);
    EXPECT_EQ(back->hasAlpha(), c.alpha);
    for (int y = 0; y < 11; ++y)
      for (int x = 0; x < 37; ++x)
        ASSERT_EQ(back->colorAt(x, y), original->colorAt(x, y));
  }
}

TEST(RenderPng, ABarPictureSurvivesAFileRoundTrip) {
  sim::Kernel kernel;
  auto picture = DrawBarScene(
      ElementScene(TopLevel({MakeElement(ElementKind::Button, {10, 0, 100, 30}, "Saved")})));
  auto dir = std::filesystem::temp_directory_path() / "mirelo-render-test";
  std::filesystem::create_directories(dir);
  auto path = dir / "bar@2x.png";
  auto png = picture->pngRepresentation();
  ASSERT_TRUE(png);
  // The stream is a temporary, destroyed at the end of the statement. That closes the file, so its
  // bytes are on hand when it is read back below.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
  auto back = NSBitmapImageRep::imageRepWithContentsOfFile(path.string());
  ASSERT_TRUE(back);
  EXPECT_EQ(0, std::memcmp(back->bitmapData(), picture->bitmapData(), picture->byteCount()));
  auto image = NSImage::imageWithContentsOfFile(path.string());
  ASSERT_TRUE(image);
  EXPECT_EQ(image->size(), (CGSize{1085, 30}));  // "@2x": two pixels per point
  EXPECT_EQ(NSImage::imageWithContentsOfFile((dir / "missing.png").string()), nullptr);
  std::filesystem::remove_all(dir);
}

// Images drawn into bitmaps are kept by what was drawn: the same pixels at the same
// size give the same bitmap again, each caller its own copy; other pixels, another
// size or a source changed in place give a new drawing.
TEST(RenderImages, ADrawingIsReusedOnlyForTheSamePixelsAndSize) {
  auto same = [](const NSBitmapImageRep& a, const NSBitmapImageRep& b) {
    return a.byteCount() == b.byteCount() &&
           std::memcmp(a.bitmapData(), b.bitmapData(), a.byteCount()) == 0;
  };
  auto source = Gradient(32, 32, 4, true, false);
  NSImage image(CGSize{16, 16}, source);
  auto first = image.renderedBitmap(20, 20);
  ASSERT_TRUE(first);
  // A copy taken before the returned bitmap is wiped. If the wiped bitmap were the stored one
  // itself, the next drawing of the same pixels would come back as zeros and differ from this
  // copy.
  const NSBitmapImageRep kept = *first;
  std::memset(first->bitmapData(), 0, first->byteCount());  // the caller's own copy
  // A different image object over a different bitmap with equal bytes, so a match shows that what
  // counts is the content and not which object is drawn.
  auto again = NSImage(CGSize{16, 16}, Gradient(32, 32, 4, true, false)).renderedBitmap(20, 20);
  ASSERT_TRUE(again);
  EXPECT_TRUE(same(*again, kept));
  EXPECT_EQ(image.renderedBitmap(24, 20)->pixelsWide(), 24);

  source->bitmapData()[0] ^= 0xff;  // the source changed in place
  // Byte 4 * 33 belongs to pixel 33, the second pixel of the second row in a bitmap 32 wide. The
  // image still refers to this same source, so its next drawing has to notice the flipped bytes.
  source->bitmapData()[4 * 33] ^= 0xff;
  auto changed = image.renderedBitmap(20, 20);
  EXPECT_FALSE(same(*changed, kept));
  NSImage other(CGSize{16, 16}, Gradient(32, 32, 3, false, false));
  EXPECT_FALSE(same(*other.renderedBitmap(20, 20), kept));
  // A symbol is drawn by its name.
  auto play = NSImage::imageWithSystemSymbolName("play.fill");
  auto pause = NSImage::imageWithSystemSymbolName("pause.fill");
  ASSERT_TRUE(play && pause);
  EXPECT_FALSE(same(*play->renderedBitmap(20, 20), *pause->renderedBitmap(20, 20)));
  EXPECT_TRUE(same(*play->renderedBitmap(20, 20), *play->renderedBitmap(20, 20)));
}

// A bitmap drawn again draws its pixels as they are now: changed in place, or another
// bitmap's in the same storage, never those of an earlier drawing.
TEST(RenderImages, ABitmapDrawnAgainDrawsItsPixelsAsTheyAreNow) {
  auto drawn = [](const NSBitmapImageRep& b) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2, 1);
    cairo_t* cr = cairo_create(s);
    // Moves the origin to the bottom and turns the y axis upwards before the bitmap is drawn, as
    // the rectangles used with the drawing functions have y up.
    cairo_translate(cr, 0, 1);
    cairo_scale(cr, 1, -1);
    sim::render::DrawBitmap(cr, b, CGRect(0, 0, 2, 1));
    cairo_destroy(cr);
    // Cairo may hold back drawing, so the surface is flushed before its memory is read directly.
    // One row of two 32-bit pixels is 8 bytes, so the stride plays no part.
    cairo_surface_flush(s);
    std::uint32_t words[2];
    std::memcpy(words, cairo_image_surface_get_data(s), sizeof words);
    cairo_surface_destroy(s);
    return std::vector<std::uint32_t>(words, words + 2);
  };
  NSBitmapImageRep bitmap(2, 1, 4, true);
  const std::uint8_t red[] = {255, 0, 0, 255, 0, 0, 255, 128};  // red, then half-clear blue
  std::memcpy(bitmap.bitmapData(), red, sizeof red);
  // Cairo's ARGB32 words hold alpha in the top byte and colours already multiplied by alpha.
  // Opaque red is 0xFFFF0000; blue at alpha 128 becomes 255 * 128 / 255 = 128, giving 0x80000080.
  EXPECT_EQ(drawn(bitmap), (std::vector<std::uint32_t>{0xFFFF0000u, 0x80000080u}));
  EXPECT_EQ(drawn(bitmap), (std::vector<std::uint32_t>{0xFFFF0000u, 0x80000080u}));
  bitmap.bitmapData()[1] = 255;  // changed in place: yellow
  EXPECT_EQ(drawn(bitmap), (std::vector<std::uint32_t>{0xFFFFFF00u, 0x80000080u}));
  bitmap = NSBitmapImageRep(2, 1, 4, true);  // all clear, maybe in the same storage
  EXPECT_EQ(drawn(bitmap), (std::vector<std::uint32_t>{0u, 0u}));
}

// A bitmap starts clear, even in storage an earlier one filled; a copy has the same
// pixels, and a change to either, through a pointer taken before or after the copy,
// never shows in the other. A picture the capture tool wrote and a reader changed is
// read back as it was written.
TEST(RenderImages, CopiesOfABitmapKeepTheirOwnPixels) {
  // Filled and released just before a bitmap of the same size is made, so the new one may well be
  // given the same memory. Any storage that was not cleared would then show 0xab.
  auto filled = std::make_unique<NSBitmapImageRep>(64, 64, 4, true);
  std::memset(filled->bitmapData(), 0xab, filled->byteCount());
  filled.reset();
  NSBitmapImageRep fresh(64, 64, 4, true);
  EXPECT_TRUE(std::all_of(fresh.bitmapData(), fresh.bitmapData() + fresh.byteCount(),
                          [](std::uint8_t b) { return b == 0; }));

  NSBitmapImageRep a(2, 1, 4, true);
  std::uint8_t* pointer = a.bitmapData();
  pointer[0] = 1;
  const NSBitmapImageRep b = a;  // taken after a pointer to change `a` was handed out
  // Writes through a pointer obtained before the copy was made. A copy that still shared storage
  // with a bitmap whose pointer is already out would change along with it, so b must keep the 1.
  pointer[0] = 2;
  EXPECT_EQ(b.bitmapData()[0], 1);
  NSBitmapImageRep c = b;
  NSBitmapImageRep d = c;
  // Two copies down the same chain are changed at different bytes. Each must hold its own change
  // and not the other's, and b, from which both come, must hold neither.
  c.bitmapData()[0] = 3;
  d.bitmapData()[1] = 4;
  EXPECT_EQ(b.bitmapData()[0], 1);
  EXPECT_EQ(b.bitmapData()[1], 0);
  EXPECT_EQ(c.bitmapData()[1], 0);
  EXPECT_EQ(d.bitmapData()[0], 1);
  // Starts with a different size and format, so the assignment has to replace the layout as well
  // as the pixels: 2 * 1 * 4 = 8 bytes afterwards in place of 3.
  NSBitmapImageRep e(1, 1, 3, false);
  e = d;
  d.bitmapData()[2] = 5;
  EXPECT_EQ(e.byteCount(), 8u);
  EXPECT_EQ(e.bitmapData()[2], 0);

  auto picture = Gradient(37, 11, 4, true, false);
  const NSBitmapImageRep written = *picture;
  auto png = sim::render::CapturePng(*picture);
  ASSERT_TRUE(png);
  // The first reader wipes the bitmap it was given. The second pass must still decode the original
  // pixels from the same PNG bytes, which fails if both readers share one bitmap.
  for (int read = 0; read < 2; ++read) {
    SCOPED_TRACE(read);
    auto back = NSBitmapImageRep::imageRepWithData(*png);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->byteCount(), written.byteCount());
    EXPECT_EQ(0, std::memcmp(back->bitmapData(), written.bitmapData(), written.byteCount()));
    std::memset(back->bitmapData(), 0, back->byteCount());  // the reader's own
  }
}

// The trash's two images are drawn once and handed out as copies: a caller changing
// its copy changes nobody else's.
TEST(RenderImages, TrashImagesAreTheirOwnAndEachCallerGetsACopy) {
  auto empty = NSImage::imageNamed("NSTrashEmpty"), full = NSImage::imageNamed("NSTrashFull");
  ASSERT_TRUE(empty && full && empty->bitmap() && full->bitmap());
  // The pixels are copied before the caller's bitmap is wiped below, since they are the reference
  // for the image requested afterwards.
  const NSBitmapImageRep kept = *empty->bitmap();
  EXPECT_EQ(kept.byteCount(), full->bitmap()->byteCount());
  EXPECT_NE(std::memcmp(kept.bitmapData(), full->bitmap()->bitmapData(), kept.byteCount()), 0);
  std::memset(empty->bitmap()->bitmapData(), 0, kept.byteCount());
  auto again = NSImage::imageNamed("NSTrashEmpty");
  ASSERT_TRUE(again && again->bitmap());
  EXPECT_NE(again->bitmap(), empty->bitmap());
  EXPECT_EQ(again->size().width, empty->size().width);
  EXPECT_EQ(std::memcmp(again->bitmap()->bitmapData(), kept.bitmapData(), kept.byteCount()), 0);
}

TEST(RenderPng, UnreadableBytesDecodeToNothing) {
  auto png = *Gradient(8, 8, 3, false, false)->pngRepresentation();
  // Each case stops at a later stage of decoding: nothing at all, a wrong signature, the eight
  // signature bytes with nothing behind them, and a file that starts properly but ends half-way.
  // All must give null and no partly filled bitmap.
  const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> cases = {
      {"empty", {}},
      {"garbage", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g', 0, 1, 2, 3}},
      {"signature only", std::vector<std::uint8_t>(png.begin(), png.begin() + 8)},
      {"truncated", std::vector<std::uint8_t>(png.begin(), png.begin() + png.size() / 2)},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(NSBitmapImageRep::imageRepWithData(bytes), nullptr);
  }
}

// ---- symbols and cursors

TEST(RenderSymbols, KnownNamesDrawAndOthersAreNone) {
  const std::vector<std::string> known = {"cursorarrow.rays",
                                          "dock.rectangle",
                                          "cup.and.saucer",
                                          "arrow.up.left.and.arrow.down.right",
                                          "trash",
                                          "trash.fill",
                                          "sun.max",
                                          "sun.min",
                                          "speaker.wave.2",
                                          "speaker.slash",
                                          "chevron.left",
                                          "chevron.right",
                                          "mic",
                                          "moon",
                                          "play.fill",
                                          "pause.fill",
                                          "forward.fill",
                                          "backward.fill",
                                          "magnifyingglass",
                                          "keyboard"};
  std::vector<std::vector<bool>> drawings;
  for (const auto& name : known) {
    SCOPED_TRACE(name);
    auto image = NSImage::imageWithSystemSymbolName(name);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->symbolName(), name);
    EXPECT_EQ(image->size(), (CGSize{18, 18}));
    // Static text has no button behind it, so the lit pixels are the symbol's own. The element
    // covers columns 20 to 80, within the 100 columns gathered below.
    auto element = MakeElement(ElementKind::StaticText, {10, 0, 30, 30});
    element->symbol = name;
    auto p = DrawBarScene(ElementScene(TopLevel({element})));
    std::vector<bool> lit;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < 100; ++x)
        lit.push_back(Lit(*p, x, y));
    EXPECT_GT(std::count(lit.begin(), lit.end(), true), 40);
    // Compared with each drawing gathered so far, so a name that fell back to another symbol's
    // shape, or to a shared placeholder, is caught.
    EXPECT_EQ(std::count(drawings.begin(), drawings.end(), lit), 0) << "same as another symbol";
    drawings.push_back(lit);
  }
  // Names must match exactly: not by letter case, as in "Trash", nor with a trailing dot, nor by
  // the beginning of a known name, as "play" is of "play.fill".
  for (const char* name : {"", "no.such.symbol", "Trash", "trash.", "play"}) {
    EXPECT_EQ(NSImage::imageWithSystemSymbolName(name), nullptr) << name;
  }
}

TEST(RenderCursors, ArrowAndClosedHandHaveImagesAndHotSpots) {
  struct Case {
    std::shared_ptr<NSCursor> cursor;
    CGPoint hotSpot;
  };
  const std::vector<Case> cases = {{NSCursor::arrowCursor(), {1, 1}},
                                   {NSCursor::closedHandCursor(), {8, 8}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cursor->name());
    EXPECT_EQ(c.cursor->hotSpot(), c.hotSpot);
    ASSERT_TRUE(c.cursor->image());
    EXPECT_EQ(c.cursor->image()->size(), (CGSize{16, 16}));
    const auto& bitmap = c.cursor->image()->bitmap();
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->pixelsWide(), 32);
    EXPECT_EQ(bitmap->pixelsHigh(), 32);
    // Something is drawn, and the hot spot is on the drawing.
    CGPoint h = c.hotSpot;
    // Two pixels a point, so the hot spot {1, 1} is looked up at pixel {3, 3} and {8, 8} at {17,
    // 17}. Rows are counted from the top here without flipping.
    EXPECT_GT(bitmap->colorAt(static_cast<int>(h.x * 2) + 1, static_cast<int>(h.y * 2) + 1).alpha,
              0.5);
    EXPECT_EQ(bitmap->colorAt(31, 31).alpha, 0);
  }
  // Repeated requests give the same cursor object, so callers may compare cursors by pointer.
  EXPECT_EQ(NSCursor::arrowCursor(), NSCursor::arrowCursor());
  EXPECT_NE(NSCursor::arrowCursor()->name(), NSCursor::closedHandCursor()->name());
}

// ---- the film strip

TEST(RenderFilmstrip, FramesStackIntoOneReadablePicture) {
  sim::Kernel kernel;
  auto dir = std::filesystem::temp_directory_path() / "mirelo-filmstrip-test";
  std::filesystem::create_directories(dir);
  std::vector<sim::FilmFrame> frames;
  const CGColor marks[] = {CGColor::rgb(1, 0, 0), CGColor::rgb(0, 1, 0), CGColor::rgb(0, 0, 1)};
  for (int i = 0; i < 3; ++i) {
    auto window = BarWindow();
    AddLayerView(*window, CGRect(0, 0, 2, 2), marks[i]);
    // The window lasts only for this turn of the loop, but the frame keeps the finished picture
    // and does not need it any more. The frames are stamped 0, 1.5 and 3.
    frames.push_back({1.5 * i, "frame " + std::to_string(i), DrawBarScene(WindowScene(window))});
  }
  auto path = dir / "filmstrip.png";
  ASSERT_TRUE(sim::WriteFilmstrip(frames, path));
  auto strip = NSBitmapImageRep::imageRepWithContentsOfFile(path.string());
  ASSERT_TRUE(strip);
  EXPECT_GE(strip->pixelsWide(), 2170);
  EXPECT_GE(strip->pixelsHigh(), 3 * kHeight);
  // Each frame's mark appears exactly, in order down the strip, with a label above it.
  int previous = -1;
  for (int i = 0; i < 3; ++i) {
    using sim::render::ToByte;
    Rgb want{ToByte(marks[i].red), ToByte(marks[i].green), ToByte(marks[i].blue)};
    // Searches column 1, which crosses the 4-pixel mark, downwards from just below the previous
    // mark. Starting there enforces the order: a mark that comes too early in the strip is not
    // found.
    int found = -1;
    for (int y = previous + 1; y < strip->pixelsHigh() && found < 0; ++y)
      if (At(*strip, 1, y) == want) found = y;
    ASSERT_GT(found, previous) << "frame " << i;
    // A mark begins on row 56 of its own frame. A first hit beyond row 58 therefore means that at
    // least three rows of something else stand above the first frame.
    EXPECT_GT(found, kHeight - 2);  // below a label strip at least
    previous = found;
  }
  // A missing folder must be reported as failure and must not be created on the way, which the
  // next check confirms.
  EXPECT_FALSE(sim::WriteFilmstrip(frames, dir / "no-such-folder" / "strip.png"));
  EXPECT_FALSE(std::filesystem::exists(dir / "no-such-folder"));
  std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// The sizes are compared first, so the byte comparison runs only when both bitmaps have the same
// number of bytes and stays within each of them.
bool SamePixels(const NSBitmapImageRep& a, const NSBitmapImageRep& b) {
  return a.pixelsWide() == b.pixelsWide() && a.pixelsHigh() == b.pixelsHigh() &&
         a.byteCount() == b.byteCount() &&
         std::memcmp(a.bitmapData(), b.bitmapData(), a.byteCount()) == 0;
}

}  // namespace

// A picture is reused while the scene draws the same, and a change in anything the
// painters read (elements and their values and offsets, layers and their animations,
// views, images changed in place, the bar's size and sleep) draws it anew: the picture
// after the change is the one a fresh drawing of the changed scene gives.
TEST(RenderScene, ARepeatedSceneReusesItsPictureAndEveryChangeRedraws) {
  sim::Kernel kernel;
  sim::SimBackend backend;  // labels measure their text through it
  auto button = MakeElement(ElementKind::Button, CGRect(10, 0, 80, 30), "Play");
  auto slider = MakeElement(ElementKind::Slider, CGRect(100, 0, 100, 30));
  slider->value = 0.25;
  auto list = MakeElement(ElementKind::Scrubber, CGRect(210, 0, 200, 30));
  list->itemCount = 50;
  list->itemWidth = 40;
  list->itemGap = 4;
  list->itemTitlePrefix = "Item ";
  BarScene scene = ElementScene(TopLevel({button, slider, list}), CGRect(0, 0, 500, 30));

  auto window = BarWindow(CGColor::clear(), false);
  auto field = NSTextField::labelWithString("Label");
  field->setFrame(CGRect(520, 0, 120, 30));
  field->setTextColor(CGColor::white(1));
  window->contentView()->addSubview(field);
  auto host = AddLayerView(*window, CGRect(660, 0, 200, 30), CGColor::white(0.2));
  // Kept in a variable because a later change writes into these pixels directly, behind the image
  // and layer that show them.
  auto picture = Gradient(40, 40, 4, true, false);
  auto image = std::make_shared<CALayer>();
  Quietly([&] {
    image->setBounds(CGRect(0, 0, 20, 20));
    image->setAnchorPoint({0, 0});
    image->setPosition({10, 5});
    image->setContents(std::make_shared<NSImage>(CGSize{20, 20}, picture));
    host->layer()->addSublayer(image);
  });
  scene.layers.push_back(WindowLayer(window, false));
  scene.mediaTime = 1000;

  auto first = sim::BarPicture(scene);
  // Compares pointers and not pixels: the very same picture has to come back.
  EXPECT_EQ(sim::BarPicture(scene), first) << "an unchanged scene is not drawn again";
  scene.mediaTime = 1001.3;  // nothing animates: the moment is not drawn
  EXPECT_EQ(sim::BarPicture(scene), first);

  struct Change {
    const char* what;
    std::function<void()> make;
  };
  // The changes build on one another and their order matters. An element must be animating before
  // the moment counts, and the layer's animation must be added before time moves on for it. That
  // ten-second move began at 1000, so at 1001.35 the image is at 106.75 and one second later at
  // 111.75, a visible step.
  const std::vector<Change> changes = {
      {"a button's title", [&] { button->title = "Stop"; }},
      {"a button's frame", [&] { button->frame = CGRect(14, 0, 80, 30); }},
      {"a slider's value", [&] { slider->value = 0.75; }},
      {"a list's offset", [&] { list->offset = 13; }},
      {"a list's items", [&] { list->itemTitlePrefix = "Row "; }},
      {"an element starts animating", [&] { button->animatingUntil = 2000; }},
      {"the moment while it animates", [&] { scene.mediaTime += 0.05; }},
      {"a label's text", [&] { field->setStringValue("Other"); }},
      {"a layer's position", [&] { Quietly([&] {
                                     image->setPosition({40, 5});
                                   }); }},
      {"a layer's opacity", [&] { Quietly([&] { image->setOpacity(0.5); }); }},
      {"a layer's colour",
       [&] { Quietly([&] { host->layer()->setBackgroundColor(CGColor::white(0.6)); }); }},
      {"an image's pixels, in place",
       [&] { std::memset(picture->bitmapData(), 255, 4 * 40 * 10); }},
      {"an animation added",
       [&] {
         CABasicAnimation move("position");
         move.fromValue = CGPoint{100, 5};
         move.toValue = CGPoint{150, 5};
         move.duration = 10;
         image->addAnimation(move, "move");
       }},
      {"the moment of that animation", [&] { scene.mediaTime += 1; }},
      {"a view hidden", [&] { field->setHidden(true); }},
      {"a layer's region", [&] { scene.layers[0].region = CGRect(0, 0, 300, 30); }},
      {"the bar's size",
       [&] {
         scene.size = CGSize{1004, 30};
       }},
      {"the bar asleep", [&] { scene.dark = true; }},
      {"the bar awake", [&] { scene.dark = false; }},
  };
  // Its only use is to be drawn between two requests for the real scene, so that the second
  // request cannot be met with the picture kept from the first.
  BarScene other;
  other.size = CGSize{10, 10};
  for (const auto& c : changes) {
    SCOPED_TRACE(c.what);
    auto before = sim::BarPicture(scene);
    c.make();
    auto after = sim::BarPicture(scene);
    // Makes sure the change can be seen at all. Without this, a stale picture would also equal a
    // fresh one and the comparison further down would prove nothing.
    EXPECT_FALSE(SamePixels(*after, *before));
    sim::BarPicture(other);  // the next picture is drawn afresh
    auto fresh = sim::BarPicture(scene);
    // The earlier picture is still held here, so its address cannot have been used again, and a
    // different pointer really means a new drawing.
    EXPECT_NE(fresh, after);
    EXPECT_TRUE(SamePixels(*after, *fresh));
    // A picture handed out on its own is a copy: writing into it changes no other.
    auto own = DrawBarScene(scene);
    // Flipping all bits of a byte is sure to change it, so a picture that shared its storage with
    // the kept one would no longer match the fresh drawing.
    own->bitmapData()[0] ^= 0xff;
    EXPECT_TRUE(SamePixels(*sim::BarPicture(scene), *fresh));
  }
}

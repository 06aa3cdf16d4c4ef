#include "scrolling/ListMeasures.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "barreading/AXRead.h"
#include "barreading/FrameCollection.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The item-centre read runs on the main thread at every landing: its requests may
// block the finger this long at most.
constexpr float kCentreTimeout = 0.03f;
// Lists with more children than this are searched by bisection.
constexpr long kScannedChildren = 40;
// The descent stops this many levels below the list.
constexpr int kDeepestDescent = 5;
// An item centred this close to an end of the bar, or this wide, is no place to land.
constexpr double kEndMargin = 6;
constexpr double kWidestItem = 200;

bool ScrollRole(const AXUIElementRef& element) {
  bool scrolls = false;
  HasRole(element, nullptr, scrolls);
  return scrolls;
}

bool HasChildren(const AXUIElementRef& element) {
  CFTypeRef children = CopyArrayAttribute(element, "AXChildren");
  return children && CFArrayGetCount(children) > 0;
}

// The child nearest to x among those on the bar, static texts left out; the first of
// equal distances.
AXUIElementRef NearestChild(const CFTypeRef& children, double x, double barWidth) {
  AXUIElementRef best;
  double bestDistance = 0;
  for (long i = 0; i < CFArrayGetCount(children); ++i) {
    AXUIElementRef child = ElementAt(children, i);
    if (!child) continue;
    const CGRect f = FrameOf(child);
    if (f.width() <= 0 || f.maxX() <= 0 || f.minX() >= barWidth) continue;
    if (CopyStringAttribute(child, "AXRole") == "AXStaticText") continue;
    const double distance = f.minX() > x ? f.minX() - x : x > f.maxX() ? x - f.maxX() : 0;
    if (!best || distance < bestDistance) {
      best = child;
      bestDistance = distance;
    }
  }
  return best;
}

// The first child whose right edge lies beyond x, the children taken as ordered left to
// right; none when all end at or before x.
AXUIElementRef FirstChildEndingAfter(const CFTypeRef& children, double x) {
  long lo = 0, hi = CFArrayGetCount(children);
  const long n = hi;
  while (lo < hi) {
    const long mid = lo + (hi - lo) / 2;
    if (FrameOf(ElementAt(children, mid)).maxX() > x)
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo < n ? ElementAt(children, lo) : nullptr;
}

}  // namespace

double ListPosition(ProcessID pid, float timeout) {
  AXUIElementRef app = AXUIElementCreateApplication(pid);
  AXUIElementSetMessagingTimeout(app, timeout);
  CFTypeRef tops = CopyArrayAttribute(app, "AXFunctionRowTopLevelElements");
  if (!tops) return kNaN;
  double position = kNaN;
  for (long t = 0; std::isnan(position) && t < CFArrayGetCount(tops); ++t) {
    CFTypeRef children = CopyArrayAttribute(ElementAt(tops, t), "AXChildren");
    for (long i = 0; std::isnan(position) && children && i < CFArrayGetCount(children); ++i) {
      AXUIElementRef child = ElementAt(children, i);
      if (!child || !ScrollRole(child)) continue;
      CFTypeRef items = CopyArrayAttribute(child, "AXChildren");
      if (!items || CFArrayGetCount(items) == 0) continue;
      if (auto p = CopyPointAttribute(ElementAt(items, 0), "AXPosition")) position = p->x;
    }
  }
  return position;
}

double ButtonCentreInList(ProcessID pid, double x, double barWidth) {
  AXUIElementRef app = AXUIElementCreateApplication(pid);
  AXUIElementSetMessagingTimeout(app, kCentreTimeout);
  CFTypeRef tops = CopyArrayAttribute(app, "AXFunctionRowTopLevelElements");
  if (!tops) return kNaN;

  // The list under x: the last scrollable child of a top-level element that covers x
  // on the bar.
  AXUIElementRef list;
  for (long t = 0; t < CFArrayGetCount(tops); ++t) {
    CFTypeRef children = CopyArrayAttribute(ElementAt(tops, t), "AXChildren");
    for (long i = 0; children && i < CFArrayGetCount(children); ++i) {
      AXUIElementRef child = ElementAt(children, i);
      if (!child || !ScrollRole(child)) continue;
      const CGRect f = FrameOf(child);
      if (std::max(f.minX(), 0.0) <= x && x < std::min(barWidth, f.maxX())) list = child;
    }
  }
  if (!list) return kNaN;

  AXUIElementRef current = list, target;
  for (int level = 0; level < kDeepestDescent && !target; ++level) {
    CFTypeRef children = CopyArrayAttribute(current, "AXChildren");
    const long n = children ? CFArrayGetCount(children) : 0;
    AXUIElementRef chosen;
    if (n > kScannedChildren)
      chosen = FirstChildEndingAfter(children, x);
    else if (n > 0)
      chosen = NearestChild(children, x, barWidth);
    if (!chosen) {
      // Nothing to choose: an element below the list is the item itself.
      if (current == list) return kNaN;
      target = current;
    } else if (!HasChildren(chosen)) {
      target = chosen;
    } else {
      current = chosen;
    }
  }
  if (!target) return kNaN;

  const CGRect f = FrameOf(target);
  if (!(kEndMargin < f.midX() && f.midX() < barWidth - kEndMargin)) return kNaN;
  if (!(0 < f.width() && f.width() < kWidestItem)) return kNaN;
  return f.midX();
}

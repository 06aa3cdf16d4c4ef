#include "barreading/FrameCollection.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "app/AppDelegate.h"
#include "barreading/AXRead.h"
#include "platform/Workspace.h"

namespace {
// Lists longer than this are searched by bisection instead of read item by item.
constexpr long kShortList = 40;
// A walk stops once it holds more buttons than this.
constexpr std::size_t kMaxButtons = 399;
// How far an element may reach past the bar's ends, or an item past its list's edges,
// and still be a button: items scrolled further across a list's edge lie under the
// list's neighbours.
constexpr double kEdgeTolerance = 4;
// How far an element may reach below the bar, or be taller than it, and still be a
// button.
constexpr double kHeightTolerance = 6;
// Children are walked into down to this depth below a top-level element.
constexpr unsigned kDeepestWalk = 4;

// Attribute names read for every element a walk or a description visits, made once.
const std::string kPositionAttribute = "AXPosition";
const std::string kSizeAttribute = "AXSize";
const std::string kRoleAttribute = "AXRole";
const std::string kTitleAttribute = "AXTitle";
const std::string kChildrenAttribute = "AXChildren";

// Appends the text of a string attribute, "(null)" when it has none.
void AppendStringAttribute(std::string& text, const AXUIElementRef& element,
                           const std::string& attribute) {
  CFTypeRef value = CopyAttribute(element, attribute);
  if (value && CFGetTypeID(value) == CFStringGetTypeID())
    text += value->text();
  else
    text += "(null)";
}
}  // namespace

const std::set<std::string>& RoleScrolls::roles() {
  static const std::set<std::string> roles = {
      "AXScrubber", "AXScrollArea", "AXList", "AXCollection", "AXTable", "AXOutline", "AXGrid"};
  return roles;
}

CGRect FrameOf(const AXUIElementRef& element) {
  CGRect r;
  if (auto p = CopyPointAttribute(element, kPositionAttribute)) r.origin = *p;
  if (auto s = CopySizeAttribute(element, kSizeAttribute)) r.size = *s;
  return r;
}

bool HasRole(const AXUIElementRef& element, std::string* role, bool& isScroll) {
  isScroll = false;
  auto r = CopyStringAttribute(element, kRoleAttribute);
  if (!r) return false;
  if (role) *role = *r;
  isScroll = RoleScrolls::roles().count(*r) > 0;
  return true;
}

namespace {

// The lowest index in [lo, n) whose child satisfies `past`, by bisection; a touch
// that begins stops the search at its current lower bound.
template <typename Past>
long FirstWhere(const CFTypeRef& children, long lo, long n, Past past) {
  long hi = n;
  while (lo < hi) {
    if (gTouchInProgress) break;
    long mid = lo + (hi - lo) / 2;
    if (past(FrameOf(ElementAt(children, mid))))
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo;
}

// Walks one element's children; `listFrame` is the element's frame when it has a
// scroll role, so that only its items inside it count as buttons.
bool Walk(const AXUIElementRef& element, bool isList, const std::optional<CGRect>& listFrame,
          unsigned depth, std::vector<CGRect>& buttons, std::vector<CGRect>& lists, double barWidth,
          double barHeight) {
  CFTypeRef children = CopyArrayAttribute(element, kChildrenAttribute);
  if (!children) return isList;
  const long n = CFArrayGetCount(children);
  long start = 0, end = n;
  if (n > kShortList) {
    CGRect first = FrameOf(ElementAt(children, 0));
    CGRect last = FrameOf(ElementAt(children, n - 1));
    // The content runs past the bar.
    if (first.minX() < -kEdgeTolerance || last.maxX() > barWidth + kEdgeTolerance) isList = true;
    start = FirstWhere(children, 0, n, [](const CGRect& f) { return f.maxX() > 0; });
    end = FirstWhere(children, start, n, [&](const CGRect& f) { return f.minX() >= barWidth; });
  }
  for (long i = start; i < end; ++i) {
    if (buttons.size() > kMaxButtons || gTouchInProgress) break;
    AXUIElementRef child = ElementAt(children, i);
    if (!child) continue;
    CGRect f = FrameOf(child);
    CGRect clip = f.intersection(CGRect(0, f.minY(), barWidth, f.height()));
    const bool onBar = f.width() > 0 && f.height() <= barHeight + kHeightTolerance &&
                       f.minX() >= -kEdgeTolerance && f.maxX() <= barWidth + kEdgeTolerance &&
                       -kHeightTolerance <= f.minY() && f.minY() <= barHeight;
    const bool inList = !listFrame || (f.minX() >= listFrame->minX() - kEdgeTolerance &&
                                       f.maxX() <= listFrame->maxX() + kEdgeTolerance);
    if (onBar && inList) {
      buttons.push_back(f);
    } else {
      // A child wider than the bar makes its parent a list.
      if (f.width() > 0 && (f.minX() < -kEdgeTolerance || f.maxX() > barWidth + kEdgeTolerance) &&
          f.height() <= barHeight + kHeightTolerance)
        isList = true;
      if (clip.isEmpty()) continue;
    }
    if (depth <= kDeepestWalk) {
      bool scrolls = false;
      HasRole(child, nullptr, scrolls);
      if (Walk(child, scrolls, scrolls ? std::optional<CGRect>(f) : std::nullopt, depth + 1,
               buttons, lists, barWidth, barHeight))
        lists.push_back(clip);
    }
  }
  return isList;
}

}  // namespace

bool CollectFrames(const AXUIElementRef& element, const std::optional<std::string>& role,
                   unsigned depth, std::vector<CGRect>& buttons, std::vector<CGRect>& lists,
                   double barWidth, double barHeight) {
  const bool scrolls = role && RoleScrolls::roles().count(*role) > 0;
  std::optional<CGRect> listFrame;
  if (scrolls) listFrame = FrameOf(element);
  return Walk(element, scrolls, listFrame, depth, buttons, lists, barWidth, barHeight);
}

std::vector<CGRect> BarButtonFrames(ProcessID pid, std::vector<CGRect>& lists, double barWidth,
                                    double barHeight, double minWidth, double maxWidth) {
  std::vector<CGRect> buttons;
  AXUIElementRef app = AXUIElementCreateApplication(pid);
  AXUIElementSetMessagingTimeout(app, 0.3f);
  CFTypeRef tops = CopyArrayAttribute(app, "AXFunctionRowTopLevelElements");
  if (!tops) return buttons;
  for (long i = 0; i < CFArrayGetCount(tops); ++i) {
    AXUIElementRef top = ElementAt(tops, i);
    if (!top || CopyStringAttribute(top, "AXRole") != "AXFunctionRowTopLevelElement") continue;
    CGRect frame = FrameOf(top);
    if (frame.width() < minWidth || frame.width() > maxWidth) continue;
    if (CollectFrames(top, std::nullopt, 0, buttons, lists, barWidth, barHeight))
      lists.push_back(frame);
  }
  return buttons;
}

AXUIElementRef FirstButton(const AXUIElementRef& element, unsigned depth) {
  if (!element) return nullptr;
  if (CopyStringAttribute(element, "AXRole") == "AXButton") return element;
  if (depth > 3) return nullptr;
  CFTypeRef children = CopyArrayAttribute(element, "AXChildren");
  for (long i = 0; children && i < CFArrayGetCount(children); ++i)
    if (auto found = FirstButton(ElementAt(children, i), depth + 1)) return found;
  return nullptr;
}

void AppendWhole(std::string& text, double v) {
  if (!std::isfinite(v) || std::fabs(v) >= 1e15) {
    char wide[400];  // the largest double has 309 digits
    std::snprintf(wide, sizeof wide, "%.0f", v);
    text += wide;
    return;
  }
  char digits[32];
  const double whole = std::nearbyint(v);
  if (whole == 0) {
    text += std::signbit(whole) ? "-0" : "0";
    return;
  }
  const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<long long>(whole)).ptr;
  text.append(digits, end);
}

void DescribeElement(const AXUIElementRef& element, int depth, std::string& text) {
  if (!element) return;
  CGRect f = FrameOf(element);
  AppendStringAttribute(text, element, kRoleAttribute);
  text += ' ';
  AppendStringAttribute(text, element, kTitleAttribute);
  text += ' ';
  AppendWhole(text, f.minX());
  text += ' ';
  AppendWhole(text, f.width());
  text += ';';
  if (depth > 3) return;
  CFTypeRef children = CopyArrayAttribute(element, kChildrenAttribute);
  for (long i = 0; children && i < CFArrayGetCount(children); ++i)
    DescribeElement(ElementAt(children, i), depth + 1, text);
}

void AppDelegate::scanLiveButtons() {
  // A touch under way changes the bar and would stop the walk at once: the frames of
  // the last good reading stay, and the bar is read once the touch is over.
  if (touchPending || gTouchInProgress) {
    rescanAfterTouch = true;
    return;
  }
  if (scanningButtons) return;
  scanningButtons = true;
  lastButtonScan = CFAbsoluteTimeGetCurrent();
  const double width = barRect.size.width, height = barRect.size.height;
  const double maxWidth = DFRPlacementIsVisible(kDFRPlacementControlStrip) ? width - 1 : width + 1;
  std::vector<ProcessID> pids;
  NSWorkspace& workspace = NSWorkspace::shared();
  if (auto front = workspace.frontmostApplication()) pids.push_back(front->processIdentifier());
  for (const auto& app : workspace.runningApplications())
    if (app->bundleIdentifier() == "com.apple.controlstrip")
      pids.push_back(app->processIdentifier());
  const std::uint32_t touches = gTouchCount;
  auto weak = weak_from_this();
  DispatchGlobalAsync(DispatchQoS::UserInitiated, [=] {
    std::vector<CGRect> buttons, lists;
    for (ProcessID pid : pids) {
      auto found = BarButtonFrames(pid, lists, width, height, 0, maxWidth);
      buttons.insert(buttons.end(), found.begin(), found.end());
    }
    DispatchMainAsync([weak, touches, buttons = std::move(buttons), lists = std::move(lists)] {
      auto self = weak.lock();
      if (!self) return;
      self->scanningButtons = false;
      // Frames for a surface no longer shown are dropped.
      if (self->surface != kSurfaceLive) return;
      // So are frames read across a touch (one begun while the scan ran, or still under
      // way): the walk stopped early, and the touch may have moved what it read.
      if (gTouchCount != touches || self->touchPending || gTouchInProgress) {
        self->rescanAfterTouch = true;
        self->scanAfterTouch();
        return;
      }
      self->buttonFrames = buttons;
      self->scrollAreas = lists;
      self->updateCursor();
    });
  });
}

void AppDelegate::scanAfterTouch() {
  if (!rescanAfterTouch || touchPending || gTouchInProgress || scanningButtons) return;
  rescanAfterTouch = false;
  if (inBar && surface == kSurfaceLive) scanLiveButtons();
}

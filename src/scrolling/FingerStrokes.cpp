// The distance the wheel collected becomes finger strokes on the list: a finger lands
// on the list, slides in small steps, rests and lifts near the end of its room, lands
// again for the rest, and gives up on a list that does not follow it. After the last
// stroke the scroll's log line says how far the list really moved.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "app/AppDelegate.h"
#include "app/Log.h"
#include "dock/host/DockHost.h"
#include "platform/TouchBar.h"
#include "scrolling/ListMeasures.h"

namespace {

// The finger stays this far from either end of the bar.
constexpr double kBarMargin = 6;
// Distance or room below this is none.
constexpr double kLeastStep = 0.5;
// The fastest the finger slides: points per tick, and the share of what is left.
constexpr double kMostStep = 40;
constexpr double kShareOfPending = 0.25;
// A list takes this long to notice a landed finger before it may slide.
constexpr double kLandedFor = 0.03;
// More wheel may come this long after the last one; the finger is held still meanwhile.
constexpr double kWheelPause = 0.2;
// A finger that stopped rests this long before it is lifted, so that the list does not
// glide on.
constexpr double kStillBeforeLift = 0.1;
// The shortest stroke: lists take shorter moves for taps. A stroke shorter than
// kShortStroke is stretched to it.
constexpr double kShortestStroke = 12;
constexpr double kShortStroke = 11.5;
// Strokes shorter than this are not judged; a judged stroke counts when the list moved
// at least this share of it.
constexpr double kJudgedStroke = 20;
constexpr double kShareThatCounts = 0.3;
// A list that ignored this many strokes in a row is given up.
constexpr std::uint64_t kIgnoredStrokesTolerated = 2;
constexpr double kMostPending = 2000;
// List positions read on the main thread block it at most this long.
constexpr float kStrokeMeasureTimeout = 0.05f;
// The after-scroll report reads the list with more patience, off the main thread.
constexpr float kReportMeasureTimeout = 0.3f;
// A stroke starts a quarter into the scroll area.
constexpr double kStrokeStartShare = 0.25;
// The band the scroll areas are cut to for the stroke start (y is irrelevant).
constexpr double kBandBottom = -100, kBandHeight = 300;
// A new landing waits for a shown surface to leave the bar, or less when none shows.
constexpr int kLandingAfterSurfaceMs = 60;
constexpr int kLandingAfterNothingMs = 50;
// The live view comes back this long after a landing.
constexpr double kCursorBackAfter = 0.15;
// The bar settles this long after a scroll; its report comes this long after the end.
constexpr double kScrollSettle = 0.25;
constexpr double kReportAfter = 0.45;
// The stroke tuning and its defaults.
constexpr const char* kStrokeRestVariable = "MRL_STROKE_REST";
constexpr double kDefaultStrokeRest = 0.08;
constexpr const char* kEdgeEaseVariable = "MRL_EDGE_EASE";
constexpr double kDefaultEdgeEase = 0.35;

double Now() {
  return CFAbsoluteTimeGetCurrent();
}

// An environment variable as a decimal number, read at every use: the default when it
// is unset, 0 when it does not begin with a decimal number.
double TuningValue(const char* name, double fallback) {
  const auto text = ProcessEnvironment(name);
  if (!text) return fallback;
  const char* begin = text->data();
  const char* end = begin + text->size();
  while (begin < end && (*begin == ' ' || *begin == '\t'))
    ++begin;
  if (begin < end && *begin == '+') ++begin;
  double value = 0;
  if (std::from_chars(begin, end, value, std::chars_format::general).ec != std::errc() ||
      !std::isfinite(value))
    return 0;
  return value;
}

// Where a stroke that landed at `downX` ends when it is stretched to the shortest
// stroke in `direction`: the other way when that would leave the bar's usable range.
double ShortestStrokeEnd(double downX, double direction, double barWidth) {
  const double end = downX + kShortestStroke * direction;
  if (end < kBarMargin || end > barWidth - kBarMargin) return downX - kShortestStroke * direction;
  return end;
}

}  // namespace

CGPoint AppDelegate::fingerPoint() {
  return CGPoint{fingerX, barRect.size.height * 0.5};
}

double AppDelegate::strokeStartForDirection(double direction) {
  const CGRect band(0, kBandBottom, barRect.size.width, kBandHeight);
  std::optional<CGRect> narrowest;
  if (strokeAreas)
    for (const CGRect& r : *strokeAreas) {
      const CGRect clip = r.intersection(band);
      if (clip.isEmpty() || !(clip.minX() <= barX && barX < clip.maxX())) continue;
      if (!narrowest || clip.width() < narrowest->width()) narrowest = clip;
    }
  if (!narrowest) return barX;
  return direction < 0 ? narrowest->maxX() - kStrokeStartShare * narrowest->width()
                       : narrowest->minX() + kStrokeStartShare * narrowest->width();
}

void AppDelegate::landFingerAtX(double x, int milliseconds) {
  landing += 1;
  const std::uint64_t mine = landing;
  const double width = barRect.size.width;
  x = std::max(kBarMargin, std::min(x, width - kBarMargin));
  auto weak = weakSelf();
  after(milliseconds / 1000.0, [weak, mine, x, width] {
    auto self = weak.lock();
    if (!self || !self->scrolling || self->fingerDown || self->landing != mine) return;
    // The Dock's bar is in front (the bar over it went away): a finger landing now would
    // stroke it, so the scroll ends here.
    if (self->dock && self->dock->isInFront()) {
      Log("the Dock came to the front: the scroll ends");
      self->endScroll();
      return;
    }
    const double centre = ButtonCentreInList(self->scrolledApp, x, width);
    const bool onItem = !std::isnan(centre);
    const double at = onItem ? centre : x;
    self->strokeLog += FormatLog(onItem ? " •%.0f" : " %.0f", {at});
    self->fingerDownX = self->fingerX = at;
    self->fingerDown = true;
    self->strokes += 1;
    self->fingerDownTime = self->lastFingerMove = Now();
    DFRFoundationPostEventWithMouseActivity(kDFRFingerDown, self->fingerPoint());
    if (!self->cursorWhileScrolling) return;
    if (self->showCursorWork) self->showCursorWork->cancel();
    self->showCursorWork = std::make_shared<DispatchWorkItem>([weak] {
      if (auto again = weak.lock()) again->showCursorWhileScrolling();
    });
    DispatchMainAfter(kCursorBackAfter, self->showCursorWork);
  });
}

void AppDelegate::showCursorWhileScrolling() {
  if (scrolling && fingerDown && surface == kSurfaceNone &&
      !DFRPlacementIsVisible(kDFRPlacementWholeBar))
    showLive();
}

void AppDelegate::landAgain(double direction) {
  const bool shown = surface != kSurfaceNone;
  hideSurface();
  landFingerAtX(strokeStartForDirection(direction),
                shown ? kLandingAfterSurfaceMs : kLandingAfterNothingMs);
}

void AppDelegate::moveFingerBy(double dx) {
  fingerX += dx;
  lastFingerMove = Now();
  DFRFoundationPostEventWithMouseActivity(kDFRFingerMoved, fingerPoint());
}

void AppDelegate::liftFinger() {
  if (!fingerDown) return;
  strokeLog += FormatLog("→%.0f", {fingerX});
  DFRFoundationPostEventWithMouseActivity(kDFRFingerUp, fingerPoint());
  fingerDown = false;
}

bool AppDelegate::liftFingerAndCheck() {
  const double dx = fingerX - fingerDownX;
  liftFinger();
  if (std::isnan(strokeListStart) || std::abs(dx) < kJudgedStroke) return true;
  const double position = ListPosition(scrolledApp, kStrokeMeasureTimeout);
  if (std::isnan(position)) return true;
  const double moved = position - strokeListStart;
  strokeListStart = position;
  if (std::abs(moved) >= kShareThatCounts * std::abs(dx)) {
    ignoredStrokes = 0;
    deadDirection = 0;
    return true;
  }
  // The list ignored the stroke: its distance is still to go.
  ignoredStrokes += 1;
  strokeLog += "✗";
  scrollPending = std::clamp(scrollPending + dx, -kMostPending, kMostPending);
  return false;
}

bool AppDelegate::giveUpIfListIsDeaf() {
  const double direction = scrollPending > 0 ? 1 : -1;
  if (ignoredStrokes <= kIgnoredStrokesTolerated && direction != deadDirection) return false;
  deadDirection = direction;
  strokeLog += " gave up";
  scrollPending = 0;
  endScroll();
  return true;
}

void AppDelegate::driveFinger() {
  if (!scrolling) return;
  const double width = barRect.size.width;
  const double now = Now();
  const double pending = std::abs(scrollPending);

  if (pending >= kLeastStep) {
    if (!fingerDown || now - fingerDownTime < kLandedFor) return;
    const double direction = scrollPending > 0 ? 1 : -1;
    const double room = direction > 0 ? (width - kBarMargin) - fingerX : fingerX - kBarMargin;
    if (room < kLeastStep) {
      // At the end of its room the finger rests, held still, before it is lifted.
      DFRFoundationPostEventWithMouseActivity(kDFRFingerMoved, fingerPoint());
      if (now - lastFingerMove < TuningValue(kStrokeRestVariable, kDefaultStrokeRest)) return;
      if (!liftFingerAndCheck() && giveUpIfListIsDeaf()) return;
      landAgain(scrollPending > 0 ? 1 : -1);
      return;
    }
    const double ease = TuningValue(kEdgeEaseVariable, kDefaultEdgeEase);
    double step =
        std::max(kLeastStep, std::min({kMostStep, kShareOfPending * pending, ease * room + 1}));
    step = std::min({step, pending, room});
    moveFingerBy(direction * step);
    scrollPending -= direction * step;
    return;
  }

  // Nothing left to stroke: the finger is held still while more wheel may come.
  if (fingerDown) DFRFoundationPostEventWithMouseActivity(kDFRFingerMoved, fingerPoint());
  if (now - lastWheel < kWheelPause) return;
  if (!fingerDown) {
    endScroll();
    return;
  }
  const double dx = fingerX - fingerDownX;
  if (std::abs(dx) < kShortStroke) {
    const double direction = dx > 0 ? 1 : dx < 0 ? -1 : scrollDirection;
    scrollPending = ShortestStrokeEnd(fingerDownX, direction, width) - fingerX;
    return;
  }
  if (now - lastFingerMove < kStillBeforeLift) return;
  if (liftFingerAndCheck()) {
    endScroll();
    return;
  }
  if (giveUpIfListIsDeaf()) return;
  landAgain(scrollPending > 0 ? 1 : -1);
}

void AppDelegate::endScroll() {
  if (!scrolling) return;
  if (fingerTimer) {
    fingerTimer->invalidate();
    fingerTimer.reset();
  }
  if (showCursorWork) {
    showCursorWork->cancel();
    showCursorWork.reset();
  }
  // The finger lifted last is at least the shortest stroke from where it landed.
  if (fingerDown && std::abs(fingerX - fingerDownX) < kShortStroke)
    moveFingerBy(ShortestStrokeEnd(fingerDownX, scrollDirection, barRect.size.width) - fingerX);
  liftFinger();
  scrolling = false;

  const std::uint64_t number = scrollNumber, strokeCount = strokes;
  const std::int64_t events = wheelEvents;
  const ProcessID app = scrolledApp;
  const double total = scrollTotal, before = listPositionBefore, x = barX, began = scrollBegan;
  const double ended = Now();
  const std::string trace = strokeLog;

  touchFinishedSettlingFor(kScrollSettle);

  auto weak = weakSelf();
  after(kReportAfter, [=] {
    auto self = weak.lock();
    if (!self) return;
    // Another scroll or a touch under way would be measured instead of this one.
    const bool busy = self->scrollNumber != number || self->touchPending;
    DispatchGlobalAsync(DispatchQoS::Utility, [=] {
      std::string list;
      if (busy) {
        list = FormatLog("the list was at %.0f before (next touch already under way)", {before});
      } else {
        const double now = ListPosition(app, kReportMeasureTimeout);
        list = std::isnan(now) || std::isnan(before)
                   ? "no list position to compare"
                   : FormatLog("the list moved %.0f pt (%.0f → %.0f)", {now - before, before, now});
      }
      Log("scrolled %.0f pt in %.2f s, cursor at x=%.0f (%ld wheel events, %lu strokes:%@): %@",
          total, ended - began, x, events, strokeCount, trace, list);
    });
  });
}

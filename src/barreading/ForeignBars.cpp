// Whose bar a cover shows: the full-width bars of the applications that may have put
// one over the Touch Bar are read through the Accessibility interface, and the one
// whose buttons fit the lit columns of the cover's picture best gives the cover its
// exact button frames. The applications seen with full-width bars are remembered for
// the verification of the cover.
#include "barreading/ForeignBars.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

#include "app/AppDelegate.h"
#include "app/Log.h"
#include "barreading/FrameCollection.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"

namespace {

// Frames wider than this share of the bar are not compared.
constexpr double kWidestCompared = 0.3;
// Frames narrower than this (in points, once clipped) are not compared.
constexpr double kNarrowestCompared = 8;
// A frame matches when the centre of its lit columns lies within this many points of
// its own centre (compared as twice the centres, in pixels).
constexpr double kCentreTolerance = 2;
// The best candidate must fit at least this well.
constexpr double kLeastFit = 0.5;
// A full-width bar is as wide as the bar, give or take this.
constexpr double kFullWidthSlack = 1;
// How many background applications with full-width bars are remembered.
constexpr std::size_t kBackgroundBarApps = 8;
// The profile's bit for a lit column.
constexpr unsigned char kLit = 1;

constexpr const char* kSystemPrefix = "com.apple.";

}  // namespace

double FrameFit(const std::string& profile, const std::vector<CGRect>& frames, double scale,
                double barWidth) {
  int counted = 0, matched = 0;
  const long length = static_cast<long>(profile.size());
  for (const CGRect& r : frames) {
    if (r.width() > barWidth * kWidestCompared) continue;
    // Rounded to the nearest column, halves away from zero.
    long a = std::lround(r.minX() * scale);
    if (a <= 0) a = 0;
    long b = std::min(std::lround(r.maxX() * scale), length);
    if (b - a < kNarrowestCompared * scale) continue;
    ++counted;
    long first = -1, last = -1;
    for (long c = a; c < b; ++c)
      if (static_cast<unsigned char>(profile[c]) & kLit) {
        if (first < 0) first = c;
        last = c;
      }
    if (first < 0) continue;
    if (std::abs(static_cast<double>((first + last + 1) - (a + b))) <= 2 * kCentreTolerance * scale)
      ++matched;
  }
  return counted == 0 ? 0 : static_cast<double>(matched) / counted;
}

void AppDelegate::scanForeignButtons() {
  if (scanningButtons) return;
  scanningButtons = true;
  const double width = barRect.size.width, height = barRect.size.height;
  const std::uint64_t generation = surfaceGeneration;
  const std::string profile = coverProfile;
  const double scale = coverScale;
  const std::uint32_t touches = gTouchCount;

  struct Candidate {
    ProcessID pid = 0;
    std::optional<std::string> bundleID;
    bool frontmost = false;
    std::shared_ptr<NSRunningApplication> app;
  };
  std::vector<Candidate> candidates;
  NSWorkspace& workspace = NSWorkspace::shared();
  auto front = workspace.frontmostApplication();
  const ProcessID frontPid = front ? front->processIdentifier() : 0;
  const ProcessID self = ProcessIdentifier();
  for (const auto& app : workspace.runningApplications()) {
    const ProcessID pid = app->processIdentifier();
    auto id = app->bundleIdentifier();
    const bool isFront = front && pid == frontPid;
    if (!isFront && (pid == self || (id && id->rfind(kSystemPrefix, 0) == 0))) continue;
    candidates.push_back(Candidate{pid, id, isFront, app});
  }

  auto weak = weakSelf();
  DispatchGlobalAsync(DispatchQoS::UserInitiated, [=] {
    std::set<ProcessID> fullWidth;
    std::vector<std::string> background;
    std::shared_ptr<NSRunningApplication> best;
    std::vector<CGRect> bestFrames, bestLists;
    double bestFit = kLeastFit;
    for (const Candidate& c : candidates) {
      std::vector<CGRect> lists;
      auto frames = BarButtonFrames(c.pid, lists, width, height, width - kFullWidthSlack,
                                    width + kFullWidthSlack);
      // A touch has begun: what was found so far is all there is.
      if (gTouchInProgress) break;
      if (frames.empty()) continue;
      fullWidth.insert(c.pid);
      if (!c.frontmost && c.bundleID) background.push_back(*c.bundleID);
      const double fit = FrameFit(profile, frames, scale, width);
      Log("full-width bar of %@: %lu frames, fit %.2f", c.bundleID.value_or("(null)"),
          frames.size(), fit);
      // On equal fits the later candidate wins.
      if (fit >= bestFit) {
        best = c.app;
        bestFit = fit;
        bestFrames = std::move(frames);
        bestLists = std::move(lists);
      }
    }
    DispatchMainAsync(
        [weak, generation, touches, fullWidth, background, best, bestFrames, bestLists] {
          auto self = weak.lock();
          if (!self) return;
          self->scanningButtons = false;
          // A live scan a touch put off may have waited for this one.
          self->scanAfterTouch();
          if (!background.empty()) {
            NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
            std::vector<std::string> ids = background;
            if (auto stored = defaults.arrayForKey("BackgroundBarApps"))
              for (const PlistValue& v : *stored)
                if (const std::string* s = v.string()) ids.push_back(*s);
            PlistArray kept;
            std::set<std::string> seen;
            for (const auto& id : ids) {
              if (kept.size() == kBackgroundBarApps) break;
              if (seen.insert(id).second) kept.push_back(PlistValue(id));
            }
            defaults.setObject(PlistValue(std::move(kept)), "BackgroundBarApps");
          }
          // The result belongs to the cover it was read for, read without a touch between.
          if (self->surface != kSurfaceCover || self->surfaceGeneration != generation ||
              gTouchCount != touches)
            return;
          self->coverBarApps = fullWidth;
          if (!best) return;
          self->buttonFrames = bestFrames;
          self->scrollAreas = bestLists;
          self->updateCursor();
          self->rememberOperateCoverOf(*best);
        });
  });
}

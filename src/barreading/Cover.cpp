// The cover: when another application's bar lies over the whole Touch Bar, a picture
// of the bar is shown instead of the live surface, with the pointer drawn on it, and
// rough button frames are read from the picture's lit columns.
#include <optional>

#include "app/AppDelegate.h"
#include "app/Log.h"
#include "barreading/BarPicture.h"

namespace {

// A touch this recent may still be animating the bar: wait for a stable picture.
constexpr double kRecentTouch = 2;
// The stable-picture wait: at most this many further captures, this far apart.
constexpr int kStableTries = 50;
constexpr double kStableInterval = 0.05;
// A failed capture is tried again after this long.
constexpr double kCaptureRetry = 1;

double Now() {
  return CFAbsoluteTimeGetCurrent();
}

// Captures again until two pictures in a row are the same; none when a capture fails
// (a touch began), the last picture after the tries run out.
std::shared_ptr<NSBitmapImageRep> StablePicture(std::shared_ptr<NSBitmapImageRep> previous) {
  for (int i = 0; i < kStableTries; ++i) {
    ThreadSleep(kStableInterval);
    auto next = CaptureBar();
    if (!next) return nullptr;
    if (SamePicture(*next, *previous)) return next;
    previous = std::move(next);
  }
  return previous;
}

// What a cover attempt read from its picture.
struct CoverPicture {
  std::shared_ptr<NSBitmapImageRep> picture;
  std::string profile;
  double scale = 0;
  std::vector<CGRect> frames;
};

}  // namespace

void AppDelegate::prepareCover() {
  if (preparingCover) return;
  preparingCover = true;
  const double width = barRect.size.width, height = barRect.size.height;
  const bool recent = Now() - lastTouch < kRecentTouch;
  const std::uint32_t touches = gTouchCount;
  auto weak = weakSelf();
  DispatchGlobalAsync(DispatchQoS::UserInitiated, [weak, width, height, recent, touches] {
    CoverPicture found;
    found.picture = CaptureBar();
    if (recent && found.picture) found.picture = StablePicture(found.picture);
    if (found.picture && width > 0) {
      found.profile = ColumnProfile(*found.picture);
      found.scale = found.picture->pixelsWide() / width;
      found.frames = FramesFromProfile(found.profile, found.scale, height);
    }
    DispatchMainAsync([weak, touches, found = std::move(found)] {
      auto self = weak.lock();
      if (!self) return;
      self->preparingCover = false;
      // The bar may have changed meanwhile: show the cover only where it is still wanted.
      if (!self->inBar || self->pressing || self->touchPending || self->surface != kSurfaceNone ||
          Now() < self->settleUntil || !DFRPlacementIsVisible(kDFRPlacementWholeBar))
        return;
      if (!found.picture) {
        // A touch explains a missing picture; anything else is a failing capture.
        if (gTouchCount != touches) return;
        if (!self->captureFailing) Log("could not capture the bar; retrying every second");
        self->captureFailing = true;
        self->coverRetryAfter = Now() + kCaptureRetry;
        return;
      }
      self->captureFailing = false;
      self->coverProfile = found.profile;
      self->coverScale = found.scale;
      if (self->infoHover)
        self->buttonFrames.reset();
      else
        self->buttonFrames = found.frames;
      self->scrollAreas.reset();
      self->showCoverWithSnapshot(found.picture);
      Log("cover shown, %lu frames from the picture",
          self->buttonFrames ? self->buttonFrames->size() : 0);
      if (!self->infoHover) self->scanForeignButtons();
    });
  });
}

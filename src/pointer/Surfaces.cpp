// The program's surfaces over the Touch Bar while the pointer is on it: the live bar
// (clear, with only the pointer drawn over whatever shows beneath), the cover (a
// picture of the bar with the pointer over it) and the Dock. At most one shows; every
// change is counted so that background work can tell whether what it looked at is
// still on the bar.
#include "app/AppDelegate.h"
#include "app/Log.h"
#include "arbitration/ShieldView.h"
#include "dock/host/DockHost.h"
#include "platform/Layer.h"
#include "pointer/CursorView.h"
#include "pointer/Pointer.h"

namespace {
// The Dock surface is verified this much sooner than the others.
constexpr double kDockVerifiesSooner = 0.85;
// Pictures of the bar have 2 pixels per point.
constexpr double kPicturePixelsPerPoint = 2;
// The placement of a system-modal presentation: over the whole bar, in front of the
// applications' bars.
constexpr std::int64_t kSystemModalPlacement = 1;
}  // namespace

void MakeTransparent(const std::shared_ptr<NSView>& view) {
  if (!view) return;
  for (NSView* ancestor = view->superview(); ancestor; ancestor = ancestor->superview()) {
    ancestor->setWantsLayer(true);
    ancestor->layer()->setBackgroundColor(CGColor::clear());
    ancestor->layer()->setOpaque(false);
    for (const auto& sub : ancestor->subviews())
      if (!view->isDescendantOf(sub.get())) sub->setHidden(true);
  }
  if (NSWindow* window = view->window()) {
    window->setOpaque(false);
    window->setBackgroundColor(CGColor::clear());
  }
}

std::shared_ptr<NSTouchBarItem> AppDelegate::touchBarMakeItemForIdentifier(
    NSTouchBar& bar, const std::string& identifier) {
  auto item = std::make_shared<NSCustomTouchBarItem>(identifier);
  if (&bar == shieldBar.get())
    item->setView(shieldView);
  else
    item->setView(liveView);
  return item;
}

void AppDelegate::surfaceChanged() {
  surfaceGeneration += 1;
  beaconSeen = false;
  lastVerify = surfaceShownTime = CFAbsoluteTimeGetCurrent();
}

void AppDelegate::hideSurface() {
  switch (surface) {
    case kSurfaceDock:
      if (dockCursorView) {
        dockCursorView->setHidden(true);
        dockCursorView->setGrabbing(false);
      }
      break;
    case kSurfaceCover:
      if (coverRow) coverRow->deactivate();
      break;
    case kSurfaceLive:
      NSTouchBar::dismissSystemModalTouchBar(touchBar);
      break;
    default:
      break;
  }
  surface = kSurfaceNone;
  surfaceChanged();
}

void AppDelegate::makeLiveViewTransparent() {
  MakeTransparent(liveView);
}

void AppDelegate::showLive() {
  hideSurface();
  surface = kSurfaceLive;
  surfaceChanged();
  // Shown again during a touch (the pointer drawn while a drag or a scroll goes on),
  // the live surface is over the bar it was over: its frames stay until the touch is
  // over and the bar is read again.
  if (!touchPending) {
    scrollAreas.reset();
    buttonFrames.reset();
  }
  updateCursor();
  NSTouchBar::presentSystemModalTouchBar(touchBar, kSystemModalPlacement, std::nullopt);
  makeLiveViewTransparent();
  // The bar may still rearrange its views once it is up: clear them again then.
  auto weak = weakSelf();
  DispatchMainAsync([weak] {
    if (auto self = weak.lock(); self && self->surface == kSurfaceLive)
      self->makeLiveViewTransparent();
  });
  scanLiveButtons();
}

void AppDelegate::showCoverWithSnapshot(const std::shared_ptr<NSBitmapImageRep>& picture) {
  hideSurface();
  coverSnapshot = picture;
  surface = kSurfaceCover;
  coverBarApps.reset();
  surfaceChanged();
  if (coverView)
    coverView->showBackdrop(picture ? NSImage::withBitmap(picture, kPicturePixelsPerPoint)
                                    : nullptr);
  updateCursor();
  // The picture is drawn before the row shows, so the bar never shows an empty cover.
  CATransaction::flush();
  if (coverRow) coverRow->activate();
}

void AppDelegate::showDock() {
  hideSurface();
  if (!dockCursorView && dock) {
    if (auto host = dock->cursorHost()) {
      dockCursorView = std::make_shared<CursorView>(host->bounds());
      dockCursorView->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
      host->addSubview(dockCursorView);
    }
  }
  surface = kSurfaceDock;
  surfaceChanged();
  lastVerify -= kDockVerifiesSooner;
  scrollAreas.reset();
  if (dockCursorView) dockCursorView->setHidden(false);
  updateCursor();
  Log("cursor on the Dock (its left edge at bar x=%.1f), %lu targets",
      0.0 - (dock ? dock->hostXForBarX(0) : 0), buttonFrames ? buttonFrames->size() : 0);
}

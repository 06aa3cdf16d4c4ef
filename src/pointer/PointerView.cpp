// Drawing the pointer at the current bar x in every pointer view, with a frame around
// the button under it.
#include "app/AppDelegate.h"
#include "dock/host/DockHost.h"
#include "pointer/CursorView.h"

namespace {
// Only buttons up to this share of the bar's width are framed.
constexpr double kHighlightShare = 0.6;
}  // namespace

void AppDelegate::updateCursor() {
  if (surface == kSurfaceDock && dock) buttonFrames = dock->targetFrames();

  CGRect h;
  if (buttonFrames) {
    const double widest = barRect.size.width * kHighlightShare;
    const CGRect* best = nullptr;
    for (const CGRect& r : *buttonFrames) {
      if (!(r.minX() <= barX && barX < r.maxX()) || r.width() > widest) continue;
      if (!best || r.width() < best->width()) best = &r;
    }
    if (best) h = *best;
  }

  for (const auto& view : {liveView, coverView}) {
    if (!view) continue;
    view->moveToX(barX);
    view->highlightRect(h);
  }
  if (dockCursorView) {
    const double d = dock ? dock->hostXForBarX(0) : 0;
    dockCursorView->moveToX(barX + d);
    dockCursorView->highlightRect(h.isEmpty() ? CGRect() : h.offsetBy(d, 0));
  }
}

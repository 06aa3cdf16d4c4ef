// Where the pointer is on the bar: the built-in screen, the physical sizes of screen
// and bar, the projection of a screen x straight down onto the bar, the point at
// which touches are posted and the Control Strip's range.
#include <algorithm>
#include <cmath>

#include "app/AppDelegate.h"
#include "platform/UserDefaults.h"

namespace {
// The bar's pixel density: 251 pixels over 29 millimetres.
constexpr double kBarPixelsPerMM = 8.655172413793103;
// Taken as the screen's width when the system does not know it.
constexpr double kFallbackScreenMM = 286;
}  // namespace

std::shared_ptr<NSScreen> AppDelegate::builtInScreen() {
  for (const auto& s : NSScreen::screens()) {
    auto description = s->deviceDescription();
    auto number = description.find("NSScreenNumber");
    if (number == description.end()) continue;
    auto display = number->second.integer();
    if (display && CGDisplayIsBuiltin(static_cast<CGDirectDisplayID>(*display))) return s;
  }
  return nullptr;
}

void AppDelegate::getScreenMM(double& screenMM, double& barLeftMM, double& barMM) {
  screenMM = screen ? CGDisplayScreenSize(screen->displayID()).width : 0;
  if (!(screenMM > 0)) screenMM = kFallbackScreenMM;
  NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
  barMM = defaults.doubleForKey("BarWidthMM");
  if (barMM == 0) barMM = barRect.size.width * 2 / kBarPixelsPerMM;
  barLeftMM = (screenMM - barMM) * 0.5 + defaults.doubleForKey("BarOffsetMM");
}

double AppDelegate::barXBelowScreenX(double x) {
  double screenMM, barLeftMM, barMM;
  getScreenMM(screenMM, barLeftMM, barMM);
  CGRect f = screen ? screen->frame() : CGRect();
  double mm = (x - f.minX()) / f.width() * screenMM;
  double width = barRect.size.width;
  double b = (mm - barLeftMM) / barMM * width;
  if (std::isnan(b)) return 0;
  return std::max(std::min(width - 1, b), 0.0);
}

CGPoint AppDelegate::touchPoint() {
  return {barX + touchOffsetX, barRect.size.height * 0.5};
}

bool AppDelegate::isOnControlStrip(double x) {
  if (!DFRPlacementIsVisible(kDFRPlacementControlStrip)) return false;
  CGRect strip = DFRGetScreenRectForPlacement(kDFRPlacementControlStrip);
  return strip.minX() <= x && x < strip.maxX();
}

/*
 * Builds and lays out the layers of one Dock tile and keeps their look in step with the icon and
 * with a hold on it. The constructor sets what stays fixed, and show() sets what depends on the
 * icon and the tile's size. The row's gestures set holding and vanished from outside; both flags
 * hide the dot, and endHold() clears them and undoes the hold's look.
 */
#include "dock/bar/TileLayer.h"

#include <algorithm>
#include <cmath>

#include "dock/model/DockIcons.h"

TileLayer::TileLayer()
    : picture(std::make_shared<CALayer>()),
      dot(std::make_shared<CALayer>()),
      badge(std::make_shared<CATextLayer>()),
      progress(std::make_shared<CALayer>()) {
  addSublayer(picture);
  addSublayer(dot);
  addSublayer(badge);
  addSublayer(progress);
  dot->setCornerRadius(kDotSide / 2);
  badge->setContentsScale(2);
  badge->setAlignmentMode(CATextAlignment::Center);
  badge->setBackgroundColor(kSystemRed);
  badge->setFontSize(kBadgeFontSize);
  badge->setBold(true);
  badge->setForegroundColor(CGColor::white(1));
  progress->setBackgroundColor(kSystemRed);
  // Anchored at its corner, the bar grows to the right when its width is animated; a centred
  // anchor would spread it both ways.
  progress->setAnchorPoint({0, 0});
  progress->setHidden(true);
}

bool TileLayer::dotHidden(const DockIcon& icon) const {
  return icon.running.empty() || icon.kind == DockIcon::Kind::trash || holding || vanished;
}

void TileLayer::show(const DockIcon& icon) {
  const double w = bounds().width(), h = bounds().height();
  const double left = (w - kIconSide) * 0.5;

  picture->setBounds(CGRect(0, 0, kIconSide, kIconSide));
  picture->setPosition({left + kIconSide / 2, kIconBottom + kIconSide / 2});
  auto image = DockIcons::image(icon, kIconSide);
  if (image != currentImage) {
    currentImage = image;
    picture->setContents(image);
  }
  shown = icon;
  // The icon is stored first because endHold() works out the dot from shown.
  if (vanished && icon.running.empty()) endHold();

  dot->setHidden(dotHidden(icon));
  dot->setFrame(CGRect(w / 2 - kDotSide / 2, kDotBottom, kDotSide, kDotSide));
  dot->setBackgroundColor(CGColor::white(1, icon.isFront ? kFrontDotAlpha : kDotAlpha));

  if (icon.badge) {
    badge->setString(*icon.badge);
    const double width =
        std::max(std::ceil(badge->preferredFrameSize().width) + kBadgePadding, kBadgeMinWidth);
    // Past the picture's right edge, but never past the tile's: a wide badge is pulled left.
    const double x = std::min(left + kIconSide - width + kBadgeOverhang, w - width);
    // In a tile 30 points wide left is 0.5, so a badge of 12 would start at 0.5 + 29 - 12 + 2 =
    // 19.5 and is held at 30 - 12 = 18.
    badge->setFrame(CGRect(x, h - kBadgeHeight, width, kBadgeHeight));
    badge->setCornerRadius(kBadgeHeight / 2);
    badge->setHidden(false);
  } else {
    badge->setHidden(true);
  }

  progress->setPosition({left + kProgressInset, 0});
  if (!holding) progress->setBounds(CGRect(0, 0, 0, kProgressHeight));
}

void TileLayer::endHold() {
  // Both flags fall before dotHidden() is asked below, or the dot would stay hidden.
  holding = false;
  vanished = false;
  progress->removeAllAnimations();
  picture->removeAllAnimations();
  progress->setHidden(true);
  picture->setTransform(CATransform3DIdentity);
  picture->setOpacity(1);
  if (shown) dot->setHidden(dotHidden(*shown));
}

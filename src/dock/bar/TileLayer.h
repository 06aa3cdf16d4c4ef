// One tile of the Dock row: the icon's picture, the running dot under it, the badge at
// its top right and the red bar that grows while a hold runs.
#pragma once

#include <memory>
#include <optional>

#include "dock/model/DockIcon.h"
#include "platform/Image.h"
#include "platform/Layer.h"

class TileLayer : public CALayer {
 public:
  // Side of the icon's picture, in points.
  static constexpr double kIconSide = 29;
  // The picture sits this far above the tile's bottom edge.
  static constexpr double kIconBottom = 1;
  // The running dot: a 3-point disc half a point above the bottom edge.
  static constexpr double kDotSide = 3;
  static constexpr double kDotBottom = 0.5;
  // The frontmost application's dot is white; the others' are dimmed.
  static constexpr double kFrontDotAlpha = 1.0;
  static constexpr double kDotAlpha = 0.55;
  // The badge: bold white text on a red capsule at the tile's top.
  static constexpr double kBadgeFontSize = 9;
  static constexpr double kBadgeHeight = 12;
  static constexpr double kBadgePadding = 6;  // added to the text's width
  static constexpr double kBadgeMinWidth = 12;
  static constexpr double kBadgeOverhang = 2;  // past the picture's right edge
  // The hold's progress bar, under the picture from this far into it.
  static constexpr double kProgressInset = 4;
  static constexpr double kProgressHeight = 2;
  static constexpr double kProgressWidth = 21;

  // The system's red (badges and the hold's progress).
  static constexpr CGColor kSystemRed = CGColor::rgb(1.0, 0.231, 0.188);

  TileLayer();

  // Draws an icon: its picture (set again only when the image object changes), its dot,
  // its badge; resets the progress bar unless a hold runs. A vanished tile whose
  // application is no longer running comes back to normal.
  void show(const DockIcon& icon);
  // Clears the hold's look: the picture whole again, the progress bar hidden, the dot as
  // the shown icon wants it.
  void endHold();

  const std::shared_ptr<CALayer> picture;
  const std::shared_ptr<CALayer> dot;
  const std::shared_ptr<CATextLayer> badge;
  const std::shared_ptr<CALayer> progress;

  // The icon last shown, and the image set as the picture's contents.
  std::optional<DockIcon> shown;
  std::shared_ptr<NSImage> currentImage;
  // A hold runs on this tile.
  bool holding = false;
  // A hold finished: the picture stays shrunk away until the application is gone.
  bool vanished = false;

 private:
  // The dot shows for a running application that no hold is about.
  bool dotHidden(const DockIcon& icon) const;
};

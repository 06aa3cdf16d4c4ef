// The pictures of Dock tiles: an application's icon as the system shows it for its
// bundle, or the system's empty or full trash. Rendered once per bundle and modification
// date, and kept for the life of the process.
#pragma once

#include <memory>

#include "dock/model/DockIcon.h"
#include "platform/Image.h"

struct DockIcons {
  DockIcons() = delete;

  // The system's trash pictures.
  static constexpr const char* kTrashEmptyImage = "NSTrashEmpty";
  static constexpr const char* kTrashFullImage = "NSTrashFull";
  // Drawn when the system has neither.
  static constexpr const char* kTrashSymbol = "trash";

  // A square picture of side points at 2 pixels per point (the Touch Bar's), rendered
  // again only when the application bundle's modification date changed; none for an
  // application without a location, or when there is no picture to draw.
  static std::shared_ptr<NSImage> image(const DockIcon& icon, double side);
};

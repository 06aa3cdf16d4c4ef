// Which of the program's surfaces shows over the Touch Bar, and since when.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>

#include "platform/Image.h"
#include "platform/Process.h"

class CursorView;

// The surface shown over the Touch Bar while the pointer is on it.
enum : int { kSurfaceNone = 0, kSurfaceLive = 1, kSurfaceCover = 2, kSurfaceDock = 3 };

struct SurfaceState {
  int surface = kSurfaceNone;
  // Bumped at every change of the surface, so that late results can tell.
  std::uint64_t surfaceGeneration = 0;
  double surfaceShownTime = 0;
  // The picture the cover shows, and the bar apps that were up when it was taken.
  std::shared_ptr<NSBitmapImageRep> coverSnapshot;
  std::optional<std::set<ProcessID>> coverBarApps;
  // The pointer view laid over the Dock's bar, made on the Dock's first showing.
  std::shared_ptr<CursorView> dockCursorView;

  void reset() { *this = SurfaceState(); }
};

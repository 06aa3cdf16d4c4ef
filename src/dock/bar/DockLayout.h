// The geometry of the Dock row: one slot per icon, the dividers between icon groups and
// the width of the content, from the icons' groups, the offered width and the three
// placement settings. Recomputed from scratch whenever the row lays itself out.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "dock/model/DockPlaces.h"
#include "platform/Geometry.h"

struct DockLayout {
  // The group an icon is laid out in: pinned in the system Dock, running but not pinned,
  // or the trash.
  enum class Group { kept, open, trash };

  struct Metrics {
    double pitch = 0;     // width of one slot; slots of one group touch
    double groupGap = 0;  // space between two groups, and between two packed sides
    double margin = 0;    // space kept free before the first and after the last slot
  };

  // One slot per input icon, index-aligned with the input; an icon that is not placed (the
  // trash when hidden) keeps the all-zero rectangle.
  std::vector<CGRect> frames;
  // Row x of each divider, the middle of a gap between two groups: first those between
  // sides, then those inside sides in filling order.
  std::vector<double> dividers;
  // Width of the content: barWidth when everything fits, larger exactly when it does not
  // (the row scrolls by the difference).
  double width = 0;
  // The width that was offered.
  double barWidth = 0;

  // Lays out icons of the given groups (in row order) on a bar of the given width. Every
  // slot has y = 0 and the given height. Never fails; no icons give no slots.
  DockLayout(const std::vector<Group>& groups, double width, double height, Metrics metrics,
             KeptPlace kept, OpenPlace open, TrashPlace trash);

  // The index of the first placed icon whose slot holds row x (left edge in, right edge
  // out), or nothing for gaps, margins and unplaced icons.
  std::optional<std::size_t> iconAt(double x) const;

  friend bool operator==(const DockLayout&, const DockLayout&) = default;
};

#include "dock/bar/DockLayout.h"

#include <algorithm>
#include <array>

namespace {

using Indexes = std::vector<std::size_t>;

// One side of the row: its groups in left-to-right order, empty groups left out.
struct Side {
  std::array<const Indexes*, 3> groups{};
  std::size_t count = 0;
  std::size_t icons = 0;

  void append(const Indexes& group) {
    if (group.empty()) return;
    groups[count++] = &group;
    icons += group.size();
  }
  bool holdsGroup() const { return count > 0; }
  double width(const DockLayout::Metrics& m) const {
    if (count == 0) return 0;
    return static_cast<double>(count - 1) * m.groupGap + static_cast<double>(icons) * m.pitch;
  }
};

}  // namespace

DockLayout::DockLayout(const std::vector<Group>& groups, double offered, double height,
                       Metrics metrics, KeptPlace kept, OpenPlace open, TrashPlace trash)
    : frames(groups.size()), width(offered), barWidth(offered) {
  Indexes keptIcons, openIcons, trashIcons;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    switch (groups[i]) {
      case Group::kept:
        keptIcons.push_back(i);
        break;
      case Group::open:
        openIcons.push_back(i);
        break;
      case Group::trash:
        if (trash != TrashPlace::hidden) trashIcons.push_back(i);
        break;
    }
  }

  // Each side is filled from its outer edge inwards: the trash outermost, then the pinned
  // apps, then the open apps. The right side is then turned to read left to right.
  Side left, middle, right;
  if (trash == TrashPlace::left) left.append(trashIcons);
  if (trash == TrashPlace::right) right.append(trashIcons);
  (kept == KeptPlace::left ? left : right).append(keptIcons);
  switch (open) {
    case OpenPlace::left:
      left.append(openIcons);
      break;
    case OpenPlace::middle:
      middle.append(openIcons);
      break;
    case OpenPlace::right:
      right.append(openIcons);
      break;
  }
  std::reverse(right.groups.begin(), right.groups.begin() + right.count);

  const double gap = metrics.groupGap;
  const double margin = metrics.margin;
  const double leftWidth = left.width(metrics);
  const double middleWidth = middle.width(metrics);
  const double rightWidth = right.width(metrics);
  const int sides = left.holdsGroup() + middle.holdsGroup() + right.holdsGroup();
  const double needed =
      2 * margin + leftWidth + middleWidth + rightWidth + std::max(sides - 1, 0) * gap;

  double leftStart = margin, middleStart = 0, rightStart = 0;
  if (needed > offered) {
    // Too wide for the bar: pack the sides from the left; the row scrolls over the rest.
    double x = margin;
    bool placed = false;
    auto place = [&](const Side& side, double& start, double sideWidth) {
      if (!side.holdsGroup()) return;
      if (placed) {
        dividers.push_back(x + gap / 2);
        x += gap;
      }
      start = x;
      x += sideWidth;
      placed = true;
    };
    place(left, leftStart, leftWidth);
    place(middle, middleStart, middleWidth);
    place(right, rightStart, rightWidth);
    width = x + margin;
  } else {
    rightStart = offered - margin - rightWidth;
    if (middle.holdsGroup()) {
      // Centred on the whole bar, but never closer than one group gap to either side.
      const double leftEnd = margin + leftWidth;
      const double lower = left.holdsGroup() ? leftEnd + gap : margin;
      const double upper = (right.holdsGroup() ? rightStart - gap : offered - margin) - middleWidth;
      const double centred = (offered - middleWidth) / 2;
      middleStart = std::min(upper, std::max(lower, centred));
      // Only a side pushed up against its neighbour gets a divider; the half point absorbs
      // rounding in the gap.
      if (left.holdsGroup() && middleStart - leftEnd < gap + 0.5)
        dividers.push_back(leftEnd + gap / 2);
      if (right.holdsGroup() && rightStart - (middleStart + middleWidth) < gap + 0.5)
        dividers.push_back(rightStart - gap / 2);
    }
  }

  auto fill = [&](const Side& side, double x) {
    for (std::size_t g = 0; g < side.count; ++g) {
      if (g > 0) {
        dividers.push_back(x + gap / 2);
        x += gap;
      }
      for (std::size_t index : *side.groups[g]) {
        frames[index] = CGRect(x, 0, metrics.pitch, height);
        x += metrics.pitch;
      }
    }
  };
  fill(left, leftStart);
  fill(right, rightStart);
  fill(middle, middleStart);
}

std::optional<std::size_t> DockLayout::iconAt(double x) const {
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const CGRect& slot = frames[i];
    if (slot.size.width > 0 && slot.minX() <= x && x < slot.maxX()) return i;
  }
  return std::nullopt;
}

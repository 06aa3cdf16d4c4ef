/*
 * Does the geometry of element trees: how wide a scrollable's content is, where its items and
 * children stand on the bar now, and which element lies under a given x. Frames are stored as if
 * nothing had scrolled, and the offset is subtracted when a position is asked for. HitTest checks
 * the root and then descends, adding up the offsets of the scrollables it passes. The walks at the
 * end go depth first through real children and do not see generated items.
 */
#include "world/Elements.h"

#include <algorithm>
#include <cmath>

namespace sim {

const char* AXRoleOf(ElementKind kind) {
  switch (kind) {
    case ElementKind::TopLevel:
      return "AXFunctionRowTopLevelElement";
    case ElementKind::Group:
      return "AXGroup";
    case ElementKind::Button:
      return "AXButton";
    case ElementKind::StaticText:
      return "AXStaticText";
    case ElementKind::Scrubber:
      return "AXScrubber";
    case ElementKind::ScrollArea:
      return "AXScrollArea";
    case ElementKind::List:
      return "AXList";
    case ElementKind::Collection:
      return "AXCollection";
    case ElementKind::Slider:
      return "AXSlider";
    case ElementKind::DisclosureTriangle:
      return "AXDisclosureTriangle";
    case ElementKind::DockItem:
      return "AXDockItem";
    case ElementKind::Menu:
      return "AXMenu";
    case ElementKind::Window:
      return "AXWindow";
  }
  // Reached only by a value that has no case above, such as a kind newly added to the enum.
  return "AXUnknown";
}

bool IsScrollable(ElementKind kind) {
  return kind == ElementKind::Scrubber || kind == ElementKind::ScrollArea ||
         kind == ElementKind::List || kind == ElementKind::Collection;
}

double Element::contentWidth() const {
  double w = 0;
  // There is one gap fewer than items, and itemStart is a margin at both ends: 3 items of 50 with
  // a gap of 5 and a start of 10 give 10 + 3 * 55 - 5 + 10 = 180.
  if (itemCount > 0) w = itemStart + itemCount * (itemWidth + itemGap) - itemGap + itemStart;
  for (const auto& c : children)
    w = std::max(w, c->frame.maxX() - frame.minX());
  return w;
}

double Element::maxOffset() const {
  return std::max(0.0, contentWidth() - frame.width());
}

// The index is not checked against itemCount, and only this element's own offset is applied, not
// that of a scrollable around it.
CGRect Element::itemFrame(long i) const {
  double x = frame.minX() + itemStart + static_cast<double>(i) * (itemWidth + itemGap) - offset;
  return CGRect(x, frame.minY(), itemWidth, frame.height());
}

void Element::fire(double now) {
  ++fired;
  // Firing again restarts the time from now; it does not add to what was left.
  if (animates > 0) animatingUntil = now + animates;
}

CGRect Element::childFrame(const Element& child) const {
  if (!IsScrollable(kind)) return child.frame;
  return child.frame.offsetBy(-offset, 0);
}

double Element::firstItemX() const {
  if (itemCount > 0) return itemFrame(0).minX();
  if (!children.empty()) return childFrame(*children.front()).minX();
  return frame.minX() - offset;
}

namespace {

// Walks down from `e` (whose bar frame is `f`) to the deepest element at x.
void Descend(const ElementPtr& e, const CGRect& f, double x, ElementHit& hit, double shift) {
  // Each level overwrites the hit, so the deepest element wins, while slider and scrollable keep
  // the innermost one passed.
  hit.element = e;
  hit.frame = f;
  hit.item = -1;
  if (e->kind == ElementKind::Slider) hit.slider = e;
  if (IsScrollable(e->kind)) {
    hit.scrollable = e;
    if (e->itemCount > 0 && e->itemWidth > 0) {
      double local = x - (e->frame.minX() + shift) + e->offset - e->itemStart;
      double pitch = e->itemWidth + e->itemGap;
      // Rounding down matters left of the first item: a local of -3 gives -1 and is refused, where
      // a plain cast would give item 0. With a pitch of 55 and a width of 50, a local of 120 is
      // item 2, and 52 falls in the gap after item 0.
      long i = static_cast<long>(std::floor(local / pitch));
      if (i >= 0 && i < e->itemCount && local - static_cast<double>(i) * pitch < e->itemWidth) {
        hit.item = i;
        hit.frame = e->itemFrame(i).offsetBy(shift, 0);
        return;
      }
    }
  }
  double childShift = shift - (IsScrollable(e->kind) ? e->offset : 0);
  // Goes backwards, so where siblings overlap the later one is hit.
  for (auto it = e->children.rbegin(); it != e->children.rend(); ++it) {
    CGRect cf = (*it)->frame.offsetBy(childShift, 0);
    if (x >= cf.minX() && x < cf.maxX()) {
      // Children of a scrollable are only hit inside its visible range.
      if (IsScrollable(e->kind) && !(x >= f.minX() && x < f.maxX())) continue;
      Descend(*it, cf, x, hit, childShift);
      return;
    }
  }
}

}  // namespace

ElementHit HitTest(const ElementPtr& root, double x) {
  ElementHit hit;
  if (!root) return hit;
  if (!(x >= root->frame.minX() && x < root->frame.maxX())) return hit;
  Descend(root, root->frame, x, hit, 0);
  return hit;
}

// The children are read after the visit, so a visit may change its own element's children, but not
// the list of a parent still being walked.
void ForEachElement(const ElementPtr& root, const std::function<void(Element&)>& visit) {
  if (!root) return;
  visit(*root);
  for (const auto& c : root->children)
    ForEachElement(c, visit);
}

// With duplicate names the first in depth-first order, parents before children, is returned.
ElementPtr FindElement(const ElementPtr& root, const std::string& name) {
  if (!root) return nullptr;
  if (root->name == name) return root;
  for (const auto& c : root->children)
    if (auto found = FindElement(c, name)) return found;
  return nullptr;
}

}  // namespace sim

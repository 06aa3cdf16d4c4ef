// The element trees of other applications' bars: what they draw on the Touch Bar,
// what the Accessibility interface reads from them, and how they react to fingers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Geometry.h"

namespace sim {

enum class ElementKind {
  TopLevel,            // "AXFunctionRowTopLevelElement": one bar, or one tray item
  Group,               // "AXGroup"
  Button,              // "AXButton"
  StaticText,          // "AXStaticText"
  Scrubber,            // "AXScrubber": a list that follows the finger
  ScrollArea,          // "AXScrollArea"
  List,                // "AXList"
  Collection,          // "AXCollection"
  Slider,              // "AXSlider": the knob follows the finger
  DisclosureTriangle,  // "AXDisclosureTriangle": a button with a boolean value
  // Elements of the screen, not of the bar (frames in screen points, y down):
  DockItem,  // "AXDockItem": a tile of the system Dock, told apart by its subrole
  Menu,      // "AXMenu": a context menu that opened
  Window,    // "AXWindow": an application's window
};

const char* AXRoleOf(ElementKind kind);
bool IsScrollable(ElementKind kind);

// One element. Frames are in bar points, x from the bar's left end, y up; children of
// a scrollable element are laid out in its content, which moves left as `offset`
// grows. A scrollable element may generate `itemCount` items (buttons) instead of
// holding children: item i sits at itemStart + i * (itemWidth + itemGap) in content
// coordinates, so lists of 100,000 items cost nothing until an item is read.
struct Element {
  ElementKind kind = ElementKind::Group;
  std::string name;  // the script's handle for it (unique within an app), may be empty
  std::string title;
  std::string description;
  std::string subrole;
  std::string symbol;  // a system symbol drawn instead of the title (Control Strip buttons)
  std::string url;     // "AXURL" (the system Dock's items), empty: none
  // "AXStatusLabel" (a Dock item's badge); none: the attribute has no value (an empty
  // label is a value).
  std::optional<std::string> statusLabel;
  CGRect frame;
  std::vector<std::shared_ptr<Element>> children;

  // Scrollable elements.
  long itemCount = 0;
  double itemWidth = 0;
  double itemGap = 0;
  double itemStart = 0;
  std::string itemTitlePrefix = "Item ";
  double offset = 0;            // how far the content has moved left, in points
  bool ignoresStrokes = false;  // a list that does not follow fingers
  // Accessibility lists only the children and items on screen (inside the element's
  // frame), as lists that make their cells as they scroll in do; otherwise every one.
  bool listsVisibleOnly = false;
  // A list that runs on after a finger lifts while still moving, slowing down until it
  // stops or reaches an end of its content; a finger that lands on it stops it.
  bool glides = false;
  // The glide under way: its speed (points a second, positive: the content moves
  // right), how far it has run, and its generation (a stopped glide's frames do nothing).
  bool gliding = false;
  double glideSpeed = 0;
  double glided = 0;
  std::uint64_t glideGeneration = 0;

  // Sliders: value in 0...1. Disclosure triangles: 0 or 1 (folded or open).
  double value = 0;
  bool hasValue = false;

  // Actions the element answers ("AXPress" for buttons and triangles).
  std::vector<std::string> actions;
  // Times the element fired (a button lifted inside, or pressed through Accessibility).
  int fired = 0;
  // After each firing the element animates for this long (seconds): a light band sweeps
  // across it, so that no two pictures of it are alike until it rests.
  double animates = 0;
  // The media-clock time until which it animates now.
  double animatingUntil = 0;

  // It fired at this media-clock time.
  void fire(double now);

  // The content's width: the items or children laid side by side.
  double contentWidth() const;
  // How far the content can move: 0 ... maxOffset.
  double maxOffset() const;
  // The frame of generated item i in bar coordinates.
  CGRect itemFrame(long i) const;
  // A child's frame in bar coordinates (children of scrollables move with the offset).
  CGRect childFrame(const Element& child) const;
  // Where a scrollable's content begins on the bar now: its first item's or first
  // child's x (the position the Accessibility interface reports for it).
  double firstItemX() const;
};

using ElementPtr = std::shared_ptr<Element>;

// The deepest element whose bar frame contains x, with the chain of scrollable
// ancestors; searches one top-level element.
struct ElementHit {
  ElementPtr element;     // the deepest element at x (none when the x is empty)
  long item = -1;         // a generated item of `element` (a scrollable) at x
  ElementPtr scrollable;  // the innermost scrollable element at x, if any
  ElementPtr slider;      // the slider at x, if any
  CGRect frame;           // bar frame of the hit (the item's, when an item)
};
ElementHit HitTest(const ElementPtr& root, double x);

// Walks every element of a tree (not generated items), parents first.
void ForEachElement(const ElementPtr& root, const std::function<void(Element&)>& visit);
ElementPtr FindElement(const ElementPtr& root, const std::string& name);

}  // namespace sim

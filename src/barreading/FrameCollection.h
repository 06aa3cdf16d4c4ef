// Where the buttons and the scrollable lists are on the bar, read through the
// Accessibility interface as rectangles in bar points.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/Accessibility.h"
#include "platform/Geometry.h"

// The roles of scrollable lists, built once per process.
struct RoleScrolls {
  static const std::set<std::string>& roles();
};

// Origin from "AXPosition", size from "AXSize"; a part that cannot be read stays 0.
CGRect FrameOf(const AXUIElementRef& element);

// Reads "AXRole" (into `role` when given); `isScroll` tells whether it is a scroll
// role (false without a role). Returns whether a role was read.
bool HasRole(const AXUIElementRef& element, std::string* role, bool& isScroll);

// Walks one element: appends the frames of elements of button size to `buttons` and
// the clipped frames of scrollable lists to `lists`; returns whether the element itself
// is a scrollable list. Long lists are bisected to the children on the bar; the items of
// an element with a scroll role count as buttons only inside that element's frame.
bool CollectFrames(const AXUIElementRef& element, const std::optional<std::string>& role,
                   unsigned depth, std::vector<CGRect>& buttons, std::vector<CGRect>& lists,
                   double barWidth, double barHeight);

// The button frames of one application's bar, walking only its top-level elements
// between minWidth and maxWidth wide; their lists are appended to `lists`.
std::vector<CGRect> BarButtonFrames(ProcessID pid, std::vector<CGRect>& lists, double barWidth,
                                    double barHeight, double minWidth, double maxWidth);

// The element itself when it is a button, else the first button among its children
// down to depth 3; none without one.
AXUIElementRef FirstButton(const AXUIElementRef& element, unsigned depth);

// Appends "role title minX width;" for the element and its children down to depth 3.
void DescribeElement(const AXUIElementRef& element, int depth, std::string& text);
// Appends a number as "%.0f" writes it (halves to even, "-0" for a small negative
// number), without the cost of a general formatter: descriptions hold thousands.
void AppendWhole(std::string& text, double v);

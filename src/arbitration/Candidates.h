// Reading and pressing other applications' bar elements for the typing candidates and
// the shield's touches, through the Accessibility interface. Any thread.
#pragma once

#include <string>

#include "platform/Accessibility.h"
#include "platform/Process.h"

// The application's top-level bar elements ("AXFunctionRowTopLevelElements"), each
// read waiting at most a quarter of a second; none when they cannot be read.
CFTypeRef TopLevelElementsOf(ProcessID pid);

// The disclosure triangle that folds and opens the input method's candidate strip: an
// "AXDisclosureTriangle" whose title followed by its description contains one of the
// marker words (case-sensitive); searched depth first down to depth 4. None without one.
AXUIElementRef CandidateBarToggle(const AXUIElementRef& element, int depth);

// The deepest element under bar x that can be pressed ("AXPress" among its actions, a
// frame of some width containing x); children are searched first, down to depth 5
// below `element`. None when nothing there can be pressed.
AXUIElementRef PressableAt(const AXUIElementRef& element, int depth, double x);

// A string attribute, "" when it is absent or not a string.
std::string StringAttribute(const AXUIElementRef& element, const std::string& attribute);

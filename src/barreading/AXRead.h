// Typed reads of the Accessibility interface: a read counts only with error 0, a
// value and the expected type; anything else is an absent value.
#pragma once

#include <optional>
#include <string>

#include "platform/Accessibility.h"
#include "platform/Geometry.h"

CFTypeRef CopyAttribute(const AXUIElementRef& element, const std::string& attribute);
// An array (none when the value is not an array).
CFTypeRef CopyArrayAttribute(const AXUIElementRef& element, const std::string& attribute);
std::optional<std::string> CopyStringAttribute(const AXUIElementRef& element,
                                               const std::string& attribute);
std::optional<CGPoint> CopyPointAttribute(const AXUIElementRef& element,
                                          const std::string& attribute);
std::optional<CGSize> CopySizeAttribute(const AXUIElementRef& element,
                                        const std::string& attribute);
// The element at an index of an array value, none when it is not an element.
AXUIElementRef ElementAt(const CFTypeRef& array, long index);
// The element's action names contain `action`.
bool HasAction(const AXUIElementRef& element, const std::string& action);

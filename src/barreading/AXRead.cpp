/*
 * Turns Accessibility replies into typed values. The typed attribute readers fetch through
 * CopyAttribute and then check the CF type, so a failed call and a value of the wrong type look
 * the same to callers. Arrays from CopyArrayAttribute are walked with ElementAt, which checks the
 * entry it returns.
 */
#include "barreading/AXRead.h"

CFTypeRef CopyAttribute(const AXUIElementRef& element, const std::string& attribute) {
  CFTypeRef value;
  if (AXUIElementCopyAttributeValue(element, attribute, &value) != kAXErrorSuccess) return nullptr;
  return value;
}

CFTypeRef CopyArrayAttribute(const AXUIElementRef& element, const std::string& attribute) {
  CFTypeRef value = CopyAttribute(element, attribute);
  // Null is tested first, since CFGetTypeID must not be given a null reference.
  return value && CFGetTypeID(value) == CFArrayGetTypeID() ? value : nullptr;
}

std::optional<std::string> CopyStringAttribute(const AXUIElementRef& element,
                                               const std::string& attribute) {
  CFTypeRef value = CopyAttribute(element, attribute);
  if (!value || CFGetTypeID(value) != CFStringGetTypeID()) return std::nullopt;
  return value->text();
}

std::optional<CGPoint> CopyPointAttribute(const AXUIElementRef& element,
                                          const std::string& attribute) {
  CFTypeRef value = CopyAttribute(element, attribute);
  CGPoint p;
  // An AXValue can wrap a point, size, rectangle or range, so the type ID alone is not enough:
  // AXValueGetValue fails if this one holds, say, a size.
  if (!value || CFGetTypeID(value) != AXValueGetTypeID() ||
      !AXValueGetValue(value, kAXValueCGPointType, &p))
    return std::nullopt;
  return p;
}

std::optional<CGSize> CopySizeAttribute(const AXUIElementRef& element,
                                        const std::string& attribute) {
  CFTypeRef value = CopyAttribute(element, attribute);
  CGSize s;
  if (!value || CFGetTypeID(value) != AXValueGetTypeID() ||
      !AXValueGetValue(value, kAXValueCGSizeType, &s))
    return std::nullopt;
  return s;
}

AXUIElementRef ElementAt(const CFTypeRef& array, long index) {
  // The index must lie between 0 and count - 1; CFArrayGetValueAtIndex is undefined outside that
  // range.
  CFTypeRef value = CFArrayGetValueAtIndex(array, index);
  if (!value || CFGetTypeID(value) != AXUIElementGetTypeID()) return nullptr;
  return value->elementValue();
}

bool HasAction(const AXUIElementRef& element, const std::string& action) {
  CFTypeRef names;
  if (AXUIElementCopyActionNames(element, &names) != kAXErrorSuccess || !names ||
      CFGetTypeID(names) != CFArrayGetTypeID())
    return false;
  for (long i = 0; i < CFArrayGetCount(names); ++i) {
    CFTypeRef n = CFArrayGetValueAtIndex(names, i);
    // Entries that are not strings are skipped; the match is exact and case-sensitive.
    if (n && CFGetTypeID(n) == CFStringGetTypeID() && n->text() == action) return true;
  }
  return false;
}

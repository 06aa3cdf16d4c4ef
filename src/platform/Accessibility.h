// The Accessibility interface: other processes' user-interface elements, their
// attributes and actions. Every read asks the element's process and takes time; a
// process that does not answer makes the read fail after the messaging timeout.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/Geometry.h"
#include "platform/Process.h"

// An element handle, made by the backend; handles are compared by what they name.
struct AXUIElement;
using AXUIElementRef = std::shared_ptr<AXUIElement>;

enum AXError : std::int32_t {
  kAXErrorSuccess = 0,
  kAXErrorFailure = -25200,
  kAXErrorIllegalArgument = -25201,
  kAXErrorInvalidUIElement = -25202,
  kAXErrorCannotComplete = -25204,
  kAXErrorAttributeUnsupported = -25205,
  kAXErrorActionUnsupported = -25206,
  kAXErrorNotImplemented = -25208,
  kAXErrorAPIDisabled = -25211,
  kAXErrorNoValue = -25212,
};

enum AXValueType : std::int32_t {
  kAXValueCGPointType = 1,
  kAXValueCGSizeType = 2,
  kAXValueCGRectType = 3,
};

// A value copied out of the interface: a string, number, boolean, point/size/rect
// value, element, URL or array. Arrays may be generated on demand, so a list of
// many thousands of children costs nothing until an entry is asked for.
class CFValue;
using CFTypeRef = std::shared_ptr<const CFValue>;
using CFTypeID = unsigned long;

class CFValue {
 public:
  enum class Kind { String, Number, Boolean, AXValue, Element, URL, Array };

  static CFTypeRef string(std::string s);
  static CFTypeRef number(double n);
  static CFTypeRef boolean(bool b);
  static CFTypeRef point(CGPoint p);
  static CFTypeRef size(CGSize s);
  static CFTypeRef rect(CGRect r);
  static CFTypeRef element(AXUIElementRef e);
  static CFTypeRef url(std::string path);
  static CFTypeRef array(std::vector<CFTypeRef> values);
  // An array whose entries are made when asked for.
  static CFTypeRef generatedArray(long count, std::function<CFTypeRef(long)> entry);

  Kind kind() const { return kind_; }
  const std::string& text() const { return text_; }
  double numberValue() const { return number_; }
  AXValueType axValueType() const { return axType_; }
  CGRect rectValue() const { return rect_; }
  const AXUIElementRef& elementValue() const { return element_; }
  long count() const { return count_; }
  CFTypeRef at(long index) const;

 private:
  Kind kind_ = Kind::String;
  std::string text_;
  double number_ = 0;
  AXValueType axType_ = kAXValueCGPointType;
  CGRect rect_;
  AXUIElementRef element_;
  long count_ = 0;
  std::vector<CFTypeRef> values_;
  std::function<CFTypeRef(long)> generator_;
};

CFTypeID CFGetTypeID(const CFTypeRef& value);
CFTypeID CFStringGetTypeID();
CFTypeID CFNumberGetTypeID();
CFTypeID CFBooleanGetTypeID();
CFTypeID CFArrayGetTypeID();
CFTypeID CFURLGetTypeID();
CFTypeID AXValueGetTypeID();
CFTypeID AXUIElementGetTypeID();

long CFArrayGetCount(const CFTypeRef& array);
CFTypeRef CFArrayGetValueAtIndex(const CFTypeRef& array, long index);
AXValueType AXValueGetType(const CFTypeRef& value);
// Copies a point, size or rectangle out of a value of that type; false otherwise.
bool AXValueGetValue(const CFTypeRef& value, AXValueType type, void* out);
CFTypeRef AXValueCreate(AXValueType type, const void* value);

bool AXIsProcessTrusted();
// Asks the system whether this process may use the interface; with `prompt` the
// system asks the user when it may not.
bool AXIsProcessTrustedWithOptions(bool prompt);

AXUIElementRef AXUIElementCreateApplication(ProcessID pid);
// The timeout, in seconds, of the element's requests (and of elements read from it).
AXError AXUIElementSetMessagingTimeout(const AXUIElementRef& element, float seconds);
AXError AXUIElementCopyAttributeValue(const AXUIElementRef& element, const std::string& attribute,
                                      CFTypeRef* value);
// The element's action names, as an array of strings.
AXError AXUIElementCopyActionNames(const AXUIElementRef& element, CFTypeRef* names);
AXError AXUIElementPerformAction(const AXUIElementRef& element, const std::string& action);
AXError AXUIElementSetAttributeValue(const AXUIElementRef& element, const std::string& attribute,
                                     const CFTypeRef& value);
AXError AXUIElementGetPid(const AXUIElementRef& element, ProcessID* pid);
// Two handles name the same element (CFEqual on elements); false when either is none.
bool CFEqual(const AXUIElementRef& a, const AXUIElementRef& b);

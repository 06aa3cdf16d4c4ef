// Accessibility on the null machine: the process is never trusted, so every request
// fails at once.
#include "platform/Accessibility.h"

// Holds no state: both trust questions answer false, an application element comes back null, and
// the calls that return an AXError give kAXErrorAPIDisabled whatever they are asked. Arguments are
// ignored except the out pointers, which are cleared first.
bool AXIsProcessTrusted() {
  return false;
}

bool AXIsProcessTrustedWithOptions(bool) {
  return false;
}

AXUIElementRef AXUIElementCreateApplication(ProcessID) {
  return nullptr;
}

AXError AXUIElementSetMessagingTimeout(const AXUIElementRef&, float) {
  return kAXErrorAPIDisabled;
}

AXError AXUIElementCopyAttributeValue(const AXUIElementRef&, const std::string&, CFTypeRef* value) {
  // A caller that skips the error check then reads null, not what the variable held before; a null
  // pointer is accepted.
  if (value) *value = nullptr;
  return kAXErrorAPIDisabled;
}

AXError AXUIElementCopyActionNames(const AXUIElementRef&, CFTypeRef* names) {
  if (names) *names = nullptr;
  return kAXErrorAPIDisabled;
}

AXError AXUIElementPerformAction(const AXUIElementRef&, const std::string&) {
  return kAXErrorAPIDisabled;
}

AXError AXUIElementSetAttributeValue(const AXUIElementRef&, const std::string&, const CFTypeRef&) {
  return kAXErrorAPIDisabled;
}

AXError AXUIElementGetPid(const AXUIElementRef&, ProcessID* pid) {
  if (pid) *pid = 0;
  return kAXErrorAPIDisabled;
}

// False even for an element compared with itself.
bool CFEqual(const AXUIElementRef&, const AXUIElementRef&) {
  return false;
}

// User defaults and preferences on the null machine: nothing is registered, stored or
// read.
#include "platform/UserDefaults.h"

namespace {

// A defaults store that forgets: writes and registered defaults are dropped, so a key reads as
// absent even just after setObject. Callers must bring their own fallback values. The preference
// functions below behave alike, and both synchronize calls return false.
class NullUserDefaults : public NSUserDefaults {
 public:
  void registerDefaults(const PlistDict&) override {}
  std::optional<PlistValue> objectForKey(const std::string&) const override { return std::nullopt; }
  void setObject(const PlistValue&, const std::string&) override {}
  void removeObjectForKey(const std::string&) override {}
  bool synchronize() override { return false; }
};

}  // namespace

NSUserDefaults& NSUserDefaults::standardUserDefaults() {
  static NullUserDefaults defaults;
  return defaults;
}

std::optional<PlistValue> CFPreferencesCopyAppValue(const std::string&, const std::string&) {
  return std::nullopt;
}

bool CFPreferencesAppSynchronize(const std::string&) {
  return false;
}

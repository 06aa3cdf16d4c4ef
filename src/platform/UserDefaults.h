// The program's user defaults and other applications' preferences.
#pragma once

#include <optional>
#include <string>

#include "platform/PropertyList.h"

// The standard user-defaults store of the program. Stored values win over registered
// ones; registered values are not stored. Reads convert as the platform does: a
// string "YES", "true" or a number other than 0 reads as true, numbers and numeric
// strings read as numbers, a number reads as its text by stringForKey. Every write
// posts NSUserDefaultsDidChangeNotification on the main queue.
class NSUserDefaults {
 public:
  static NSUserDefaults& standardUserDefaults();

  virtual void registerDefaults(const PlistDict& defaults) = 0;
  virtual std::optional<PlistValue> objectForKey(const std::string& key) const = 0;
  virtual void setObject(const PlistValue& value, const std::string& key) = 0;
  virtual void removeObjectForKey(const std::string& key) = 0;
  virtual bool synchronize() = 0;

  bool boolForKey(const std::string& key) const;
  std::int64_t integerForKey(const std::string& key) const;
  double doubleForKey(const std::string& key) const;
  std::optional<std::string> stringForKey(const std::string& key) const;
  std::optional<PlistArray> arrayForKey(const std::string& key) const;
  std::optional<PlistDict> dictionaryForKey(const std::string& key) const;
  void setBool(bool value, const std::string& key) { setObject(PlistValue(value), key); }
  void setDouble(double value, const std::string& key) { setObject(PlistValue(value), key); }
  void setInteger(std::int64_t value, const std::string& key) { setObject(PlistValue(value), key); }

  virtual ~NSUserDefaults() = default;
};

// Another application's preference value (CFPreferencesCopyAppValue), absent when unset.
std::optional<PlistValue> CFPreferencesCopyAppValue(const std::string& key,
                                                    const std::string& applicationID);
// Re-reads an application's preferences from storage; true on success.
bool CFPreferencesAppSynchronize(const std::string& applicationID);

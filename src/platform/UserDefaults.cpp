/*
 * Converts stored preference values to the type the caller wants. Each read starts from
 * objectForKey, which the concrete store supplies, and falls back to false, 0 or an absent result
 * when the key is missing or the value cannot be converted. Strings go through ParseNumber, and
 * numbers become text through NumberText.
 */
#include "platform/UserDefaults.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {
// Accepts a numeric beginning and ignores the rest: "12abc" gives 12, while "abc" gives nothing
// because strtod consumed no characters.
std::optional<double> ParseNumber(const std::string& s) {
  if (s.empty()) return std::nullopt;
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  if (end == s.c_str()) return std::nullopt;
  return v;
}

std::string NumberText(const PlistValue& v) {
  char buf[40];
  // Integers are printed without passing through a double, which would lose digits above 2^53.
  if (auto i = v.type() == PlistValue::Type::Integer ? v.integer() : std::nullopt) {
    std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(*i));
  } else {
    std::snprintf(buf, sizeof buf, "%.15g", *v.number());
  }
  return buf;
}
}  // namespace

bool NSUserDefaults::boolForKey(const std::string& key) const {
  auto v = objectForKey(key);
  if (!v) return false;
  if (auto n = v->number()) return *n != 0;
  if (auto* s = v->string()) {
    if (*s == "YES" || *s == "yes" || *s == "true" || *s == "TRUE" || *s == "Y" || *s == "y")
      return true;
    // Other strings count by their number: "0.5" is true, "0" and "no" are false.
    auto n = ParseNumber(*s);
    return n && *n != 0;
  }
  return false;
}

std::int64_t NSUserDefaults::integerForKey(const std::string& key) const {
  double d = doubleForKey(key);
  // Infinity and NaN have no integer value, and casting them would be undefined.
  if (!std::isfinite(d)) return 0;
  return static_cast<std::int64_t>(d);
}

double NSUserDefaults::doubleForKey(const std::string& key) const {
  auto v = objectForKey(key);
  if (!v) return 0;
  if (auto n = v->number()) return *n;
  if (auto* s = v->string()) return ParseNumber(*s).value_or(0);
  return 0;
}

std::optional<std::string> NSUserDefaults::stringForKey(const std::string& key) const {
  auto v = objectForKey(key);
  if (!v) return std::nullopt;
  if (auto* s = v->string()) return *s;
  if (v->isNumber() && !v->isBoolean()) return NumberText(*v);
  if (auto b = v->boolean()) return *b ? "1" : "0";
  return std::nullopt;
}

std::optional<PlistArray> NSUserDefaults::arrayForKey(const std::string& key) const {
  auto v = objectForKey(key);
  if (!v || !v->array()) return std::nullopt;
  return *v->array();
}

std::optional<PlistDict> NSUserDefaults::dictionaryForKey(const std::string& key) const {
  auto v = objectForKey(key);
  if (!v || !v->dictionary()) return std::nullopt;
  return *v->dictionary();
}

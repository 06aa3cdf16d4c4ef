// Property-list values: what user defaults, other applications' preferences and
// dictionaries of the system hold (booleans, numbers, strings, data, arrays and
// dictionaries).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// Holds one property-list value of any kind in a variant, so dictionaries and arrays can nest
// freely. The constructors pick the stored kind from the argument's C++ type, type() derives the
// kind from the variant's active index, and the typed reads answer with an empty result or null on
// a mismatch. There is no null kind.
class PlistValue;
using PlistArray = std::vector<PlistValue>;
using PlistDict = std::map<std::string, PlistValue>;
using PlistData = std::vector<std::uint8_t>;

class PlistValue {
 public:
  // The order must match the alternatives of value_, because type() casts the variant index
  // straight to this enum: index 3 is String. Reordering one without the other misreports every
  // affected kind.
  enum class Type { Boolean, Integer, Real, String, Data, Array, Dictionary };

  // A default value is an empty string, not an absent one; absence is expressed with std::optional
  // around the value.
  PlistValue() : value_(std::string()) {}
  PlistValue(bool b) : value_(b) {}
  PlistValue(int i) : value_(static_cast<std::int64_t>(i)) {}
  PlistValue(std::int64_t i) : value_(i) {}
  PlistValue(double d) : value_(d) {}
  // Without this overload a string literal would become a boolean, since C++ prefers
  // pointer-to-bool over building a std::string.
  PlistValue(const char* s) : value_(std::string(s)) {}
  PlistValue(std::string s) : value_(std::move(s)) {}
  PlistValue(PlistData d) : value_(std::move(d)) {}
  // Copies of the value share this one array; the reads expose it as const.
  PlistValue(PlistArray a) : value_(std::make_shared<PlistArray>(std::move(a))) {}
  PlistValue(PlistDict d) : value_(std::make_shared<PlistDict>(std::move(d))) {}

  Type type() const { return static_cast<Type>(value_.index()); }
  bool isBoolean() const { return type() == Type::Boolean; }
  bool isNumber() const { return type() == Type::Integer || type() == Type::Real; }
  bool isString() const { return type() == Type::String; }
  bool isArray() const { return type() == Type::Array; }
  bool isDictionary() const { return type() == Type::Dictionary; }
  bool isData() const { return type() == Type::Data; }

  // Typed reads; absent when the value is of another type (booleans count as numbers).
  std::optional<bool> boolean() const;
  std::optional<double> number() const;
  std::optional<std::int64_t> integer() const;
  const std::string* string() const { return std::get_if<std::string>(&value_); }
  const PlistData* data() const { return std::get_if<PlistData>(&value_); }
  const PlistArray* array() const;
  const PlistDict* dictionary() const;

  friend bool operator==(const PlistValue& a, const PlistValue& b);

 private:
  std::variant<bool, std::int64_t, double, std::string, PlistData, std::shared_ptr<PlistArray>,
               std::shared_ptr<PlistDict>>
      value_;
};

/*
 * Reads a PlistValue as the type a caller asks for and compares two values. The scalar reads
 * convert among booleans, integers and reals, while a container read returns a pointer into the
 * value, or null when it holds something else.
 */
#include "platform/PropertyList.h"

std::optional<bool> PlistValue::boolean() const {
  if (auto* b = std::get_if<bool>(&value_)) return *b;
  return std::nullopt;
}

std::optional<double> PlistValue::number() const {
  if (auto* b = std::get_if<bool>(&value_)) return *b ? 1.0 : 0.0;
  if (auto* i = std::get_if<std::int64_t>(&value_)) return static_cast<double>(*i);
  if (auto* d = std::get_if<double>(&value_)) return *d;
  return std::nullopt;
}

// A real loses its fraction toward zero: 2.9 gives 2 and -2.9 gives -2.
std::optional<std::int64_t> PlistValue::integer() const {
  if (auto* b = std::get_if<bool>(&value_)) return *b ? 1 : 0;
  if (auto* i = std::get_if<std::int64_t>(&value_)) return *i;
  if (auto* d = std::get_if<double>(&value_)) return static_cast<std::int64_t>(*d);
  return std::nullopt;
}

const PlistArray* PlistValue::array() const {
  if (auto* a = std::get_if<std::shared_ptr<PlistArray>>(&value_)) return a->get();
  return nullptr;
}

const PlistDict* PlistValue::dictionary() const {
  if (auto* d = std::get_if<std::shared_ptr<PlistDict>>(&value_)) return d->get();
  return nullptr;
}

bool operator==(const PlistValue& a, const PlistValue& b) {
  if (a.value_.index() != b.value_.index()) {
    // 8 and 8.0 are the same number, as in the platform's property lists.
    if (a.isNumber() && b.isNumber() && !a.isBoolean() && !b.isBoolean())
      return *a.number() == *b.number();
    return false;
  }
  // Containers sit behind shared pointers, so comparing the variants directly would test identity;
  // two separately built but equal arrays must match.
  if (a.isArray()) return *a.array() == *b.array();
  if (a.isDictionary()) return *a.dictionary() == *b.dictionary();
  return a.value_ == b.value_;
}

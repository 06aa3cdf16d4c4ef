/*
 * Implements the value type that element reads hand back, and the C-style functions that inspect
 * it. Each factory fills a fresh value and returns it as a pointer to const, so holders can read
 * but not alter it. The kind set there decides which fields carry meaning, and the functions below
 * check it before reading, answering null, zero or false on a mismatch. Points, sizes and
 * rectangles share one rectangle field and are told apart by their value type.
 */
#include "platform/Accessibility.h"

#include <cstring>

CFTypeRef CFValue::string(std::string s) {
  auto v = std::make_shared<CFValue>();
  v->kind_ = Kind::String;
  v->text_ = std::move(s);
  return v;
}
CFTypeRef CFValue::number(double n) {
  auto v = std::make_shared<CFValue>();
  v->kind_ = Kind::Number;
  v->number_ = n;
  return v;
}
CFTypeRef CFValue::boolean(bool b) {
  auto v = std::make_shared<CFValue>();
  v->kind_ = Kind::Boolean;
  // Booleans share the number field, so numberValue() gives 1 or 0 for them.
  v->number_ = b ? 1 : 0;
  return v;
}
CFTypeRef CFValue::point(CGPoint p) {
  auto v = std::make_shared<CFValue>();
  v->kind_ = Kind::AXValue;
  v->axType_ = kAXValueCGPointType;
  v->rect_ = CGRect(p, CGSize());
  return v;
}
CFTypeRef CFValue::size(CGSize s) {
  auto v = std::make_shared<CFValue>();
  v->kind_ = Kind::AXValue;
  v->axType_ = kAXValueCGSizeType;
  v->rect_ = CGRect(CGPoint(), s);
  return v;
}
CFTypeRef CFValue::rect(CGRect r) {
  auto v = std::make_shared<CFValue>();
  v->kind_ = Kind::AXValue;
  v->axType_ = kAXValueCGRectType;
  v->rect_ = r;
  return v;
}
CFTypeRef CFValue::element(AXUIElementRef e) {
  auto v = std::make_shared<CFValue>();
  v->kind_ = Kind::Element;
  v->element_ = std::move(e);
  return v;
}
CFTypeRef CFValue::url(std::string path) {
  auto v = std::make_shared<CFValue>();
  v->kind_ = Kind::URL;
  v->text_ = std::move(path);
  return v;
}
CFTypeRef CFValue::array(std::vector<CFTypeRef> values) {
  auto v = std::make_shared<CFValue>();
  v->kind_ = Kind::Array;
  // The count is taken before the move, which empties the source vector.
  v->count_ = static_cast<long>(values.size());
  v->values_ = std::move(values);
  return v;
}
CFTypeRef CFValue::generatedArray(long count, std::function<CFTypeRef(long)> entry) {
  auto v = std::make_shared<CFValue>();
  v->kind_ = Kind::Array;
  // A negative count becomes 0, so at() then refuses every index.
  v->count_ = count < 0 ? 0 : count;
  v->generator_ = std::move(entry);
  return v;
}

CFTypeRef CFValue::at(long index) const {
  if (kind_ != Kind::Array || index < 0 || index >= count_) return nullptr;
  // The generator runs again on each request and nothing is cached, so asking twice for an entry
  // may give two separate objects. Such an array leaves values_ empty, so this test must come
  // before the lookup below.
  if (generator_) return generator_(index);
  return values_[static_cast<std::size_t>(index)];
}

namespace {
// These ids must differ from one another and from 0, which CFGetTypeID gives for null; callers
// compare them with the GetTypeID functions.
enum : CFTypeID {
  kStringID = 7,
  kNumberID = 22,
  kBooleanID = 21,
  kArrayID = 19,
  kURLID = 29,
  kAXValueID = 501,
  kElementID = 502,
};
}  // namespace

CFTypeID CFGetTypeID(const CFTypeRef& v) {
  if (!v) return 0;
  switch (v->kind()) {
    case CFValue::Kind::String:
      return kStringID;
    case CFValue::Kind::Number:
      return kNumberID;
    case CFValue::Kind::Boolean:
      return kBooleanID;
    case CFValue::Kind::AXValue:
      return kAXValueID;
    case CFValue::Kind::Element:
      return kElementID;
    case CFValue::Kind::URL:
      return kURLID;
    case CFValue::Kind::Array:
      return kArrayID;
  }
  return 0;
}
CFTypeID CFStringGetTypeID() {
  return kStringID;
}
CFTypeID CFNumberGetTypeID() {
  return kNumberID;
}
CFTypeID CFBooleanGetTypeID() {
  return kBooleanID;
}
CFTypeID CFArrayGetTypeID() {
  return kArrayID;
}
CFTypeID CFURLGetTypeID() {
  return kURLID;
}
CFTypeID AXValueGetTypeID() {
  return kAXValueID;
}
CFTypeID AXUIElementGetTypeID() {
  return kElementID;
}

long CFArrayGetCount(const CFTypeRef& array) {
  return array && array->kind() == CFValue::Kind::Array ? array->count() : 0;
}
CFTypeRef CFArrayGetValueAtIndex(const CFTypeRef& array, long index) {
  return array ? array->at(index) : nullptr;
}

AXValueType AXValueGetType(const CFTypeRef& v) {
  // 0 is none of the three value types, so it marks a value without geometry.
  return v && v->kind() == CFValue::Kind::AXValue ? v->axValueType() : AXValueType(0);
}

bool AXValueGetValue(const CFTypeRef& v, AXValueType type, void* out) {
  // The type must match exactly: asking a rectangle value for its point fails and leaves out
  // unwritten.
  if (!v || v->kind() != CFValue::Kind::AXValue || v->axValueType() != type || !out) return false;
  CGRect r = v->rectValue();
  switch (type) {
    case kAXValueCGPointType:
      // out is untyped, so the caller must supply room for the struct that type names.
      std::memcpy(out, &r.origin, sizeof(CGPoint));
      return true;
    case kAXValueCGSizeType:
      std::memcpy(out, &r.size, sizeof(CGSize));
      return true;
    case kAXValueCGRectType:
      std::memcpy(out, &r, sizeof(CGRect));
      return true;
  }
  return false;
}

CFTypeRef AXValueCreate(AXValueType type, const void* value) {
  if (!value) return nullptr;
  switch (type) {
    case kAXValueCGPointType:
      // The cast trusts type to describe what value points to; the struct is copied, so the
      // caller's may go away afterwards.
      return CFValue::point(*static_cast<const CGPoint*>(value));
    case kAXValueCGSizeType:
      return CFValue::size(*static_cast<const CGSize*>(value));
    case kAXValueCGRectType:
      return CFValue::rect(*static_cast<const CGRect*>(value));
  }
  // Reached for a type outside the three, such as the 0 from AXValueGetType.
  return nullptr;
}

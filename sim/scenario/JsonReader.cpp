/*
 * Turns JSON text into values that know their file and JSON path, and throws a ScenarioError at
 * the first thing that does not fit. ReadJsonFile() hands a file's text to ParseJsonText(); a
 * caller wraps the result in a Node, and each step to a member or element gives a new Node with a
 * longer path. The checked readers build on one another, as seconds() on nonNegative() on
 * number(), and the forms with a fallback run the same checks when the key is there. A Node only
 * points into the parsed document, so the document must outlive it.
 */
#include "scenario/JsonReader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "kernel/Kernel.h"

namespace sim::scenario {

namespace {

// Escapes a key for a JSON pointer, where "/" separates the steps and "~" starts an escape:
// "a/b~c" becomes "a~1b~0c". Going through the key once keeps the "~" of an escape from being
// escaped again.
std::string PointerToken(const std::string& key) {
  std::string out;
  for (char c : key) {
    if (c == '~')
      out += "~0";
    else if (c == '/')
      out += "~1";
    else
      out += c;
  }
  return out;
}

std::string Lower(std::string s) {
  for (auto& c : s)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Levenshtein distance with a single row: after round i, row[j] is the distance between the first
// i characters of `a` and the first j of `b`. Swapped letters cost two edits, so "bra" is 2 away
// from "bar".
std::size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j)
    row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // Keeps the previous round's row[j - 1], which the inner loop has overwritten by the time it
    // is needed.
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

// The allowed key a typo most likely meant, if any is close.
std::optional<std::string> Suggestion(const std::string& key,
                                      const std::vector<std::string>& allowed) {
  std::optional<std::string> best;
  // With a strict comparison below, only distances up to 2 count, and the first of equally close
  // keys wins. A key that differs only in case counts as 0.
  std::size_t bestDistance = 3;
  for (const auto& a : allowed) {
    std::size_t d = Lower(a) == Lower(key) ? 0 : EditDistance(key, a);
    if (d < bestDistance) {
      bestDistance = d;
      best = a;
    }
  }
  return best;
}

std::string TypeName(const nlohmann::json& j) {
  if (j.is_null()) return "null";
  if (j.is_boolean()) return "a boolean";
  if (j.is_number()) return "a number";
  if (j.is_string()) return "a string";
  if (j.is_array()) return "an array";
  return "an object";
}

std::string Quote(const std::string& s) {
  return "\"" + s + "\"";
}

// Joins the counts for a message: {1, 3, 4} gives "1, 3 or 4".
std::string Count(std::initializer_list<std::size_t> counts) {
  std::string out;
  std::size_t i = 0;
  for (auto c : counts) {
    if (i > 0) out += i + 1 == counts.size() ? " or " : ", ";
    out += std::to_string(c);
    ++i;
  }
  return out;
}

}  // namespace

// The base class is built first, so the message is put together before the strings are moved into
// the members. An empty path is shown as "/", but path() still returns "".
ScenarioError::ScenarioError(std::string file, std::string path, std::string problem)
    : std::runtime_error(file + ": " + (path.empty() ? "/" : path) + ": " + problem),
      file_(std::move(file)),
      path_(std::move(path)),
      problem_(std::move(problem)) {}

std::string LatestSecondsText() {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.0f", kLatestSeconds);
  return buf;
}

std::string Describe(const ScenarioError& error) {
  return error.what();
}

nlohmann::json ParseJsonText(const std::string& text, const std::string& file) {
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    // Turn the byte offset into a line and column.
    std::size_t line = 1, column = 1;
    std::size_t end = std::min<std::size_t>(e.byte > 0 ? e.byte - 1 : 0, text.size());
    for (std::size_t i = 0; i < end; ++i) {
      if (text[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    std::string what = e.what();
    // nlohmann's text: "[json.exception.parse_error.101] parse error at line 1, column 2:
    // syntax error while parsing value - ..."; keep the part after the last ": ".
    auto cut = what.find("syntax error");
    if (cut != std::string::npos) what = what.substr(cut);
    throw ScenarioError(file, "",
                        "not valid JSON at line " + std::to_string(line) + ", column " +
                            std::to_string(column) + ": " + what);
  }
}

nlohmann::json ReadJsonFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ScenarioError(path, "", "cannot read the file");
  std::stringstream ss;
  ss << in.rdbuf();
  return ParseJsonText(ss.str(), path);
}

bool Node::isObject() const {
  return value_->is_object();
}
bool Node::isArray() const {
  return value_->is_array();
}
bool Node::isString() const {
  return value_->is_string();
}
bool Node::isNumber() const {
  return value_->is_number();
}
bool Node::isBool() const {
  return value_->is_boolean();
}
bool Node::isNull() const {
  return value_->is_null();
}

void Node::fail(const std::string& problem) const {
  throw ScenarioError(file_, path_, problem);
}

void Node::expectObject(std::initializer_list<const char*> allowed) const {
  expectObject(std::vector<std::string>(allowed.begin(), allowed.end()));
}

// Throws at the first key that is not allowed, with the path of that key rather than of the object
// around it.
void Node::expectObject(const std::vector<std::string>& allowed) const {
  if (!value_->is_object()) fail("expected an object, got " + TypeName(*value_));
  for (auto it = value_->begin(); it != value_->end(); ++it) {
    if (std::find(allowed.begin(), allowed.end(), it.key()) != allowed.end()) continue;
    Node at(it.value(), file_, path_ + "/" + PointerToken(it.key()));
    auto guess = Suggestion(it.key(), allowed);
    at.fail("unknown key" + (guess ? " (did you mean " + Quote(*guess) + "?)" : std::string()));
  }
}

// False for anything but an object, so the readers with a fallback return it there instead of
// failing; call expectObject() first to have a wrong type refused. A key set to null counts as
// present.
bool Node::has(const std::string& key) const {
  return value_->is_object() && value_->contains(key);
}

Node Node::operator[](const std::string& key) const {
  if (!value_->is_object()) fail("expected an object, got " + TypeName(*value_));
  auto it = value_->find(key);
  if (it == value_->end()) fail("missing key " + Quote(key));
  return Node(*it, file_, path_ + "/" + PointerToken(key));
}

std::vector<std::string> Node::keys() const {
  if (!value_->is_object()) fail("expected an object, got " + TypeName(*value_));
  std::vector<std::string> out;
  for (auto it = value_->begin(); it != value_->end(); ++it)
    out.push_back(it.key());
  return out;
}

std::size_t Node::size() const {
  if (!value_->is_array()) fail("expected an array, got " + TypeName(*value_));
  return value_->size();
}

// The index must be below size(), as the loops in numbers() and strings() keep it.
Node Node::operator[](std::size_t index) const {
  if (!value_->is_array()) fail("expected an array, got " + TypeName(*value_));
  return Node((*value_)[index], file_, path_ + "/" + std::to_string(index));
}

std::string Node::string() const {
  if (!value_->is_string()) fail("expected a string, got " + TypeName(*value_));
  return value_->get<std::string>();
}

std::string Node::nonEmptyString() const {
  std::string s = string();
  if (s.empty()) fail("must not be empty");
  return s;
}

double Node::number() const {
  if (!value_->is_number()) fail("expected a number, got " + TypeName(*value_));
  double v = value_->get<double>();
  // The range checks built on this need it: a NaN would pass the `v < 0` test in nonNegative().
  if (!std::isfinite(v)) fail("must be a finite number");
  return v;
}

double Node::nonNegative() const {
  double v = number();
  if (v < 0) fail("must not be negative");
  return v;
}

double Node::seconds() const {
  double v = nonNegative();
  if (v > kLatestSeconds)
    fail("beyond the virtual clock's range (at most " + LatestSecondsText() + " s)");
  return v;
}

double Node::positive() const {
  double v = number();
  if (!(v > 0)) fail("must be greater than 0");
  return v;
}

// A value stored as an integer is read without a detour through double. Others pass if they are
// whole, so 3.0 gives 3 and 3.5 is refused.
std::int64_t Node::integer() const {
  if (value_->is_number_integer()) return value_->get<std::int64_t>();
  double v = number();
  // 9e15 lies just below 2^53, up to which a double holds every whole number exactly.
  if (std::floor(v) != v || std::abs(v) > 9e15) fail("expected a whole number");
  return static_cast<std::int64_t>(v);
}

bool Node::boolean() const {
  if (!value_->is_boolean()) fail("expected true or false, got " + TypeName(*value_));
  return value_->get<bool>();
}

// The comparison is exact, including case. The list for the message grows along the way and is
// complete only when no word matched.
std::string Node::oneOf(std::initializer_list<const char*> words) const {
  std::string s = string();
  std::string list;
  for (const char* w : words) {
    if (s == w) return s;
    list += (list.empty() ? "" : ", ") + Quote(w);
  }
  fail("unknown value " + Quote(s) + "; expected one of " + list);
}

// The length is checked before the elements, and a bad element is reported under its own path,
// such as /frame/2.
std::vector<double> Node::numbers(std::initializer_list<std::size_t> counts) const {
  std::size_t n = size();
  if (std::find(counts.begin(), counts.end(), n) == counts.end())
    fail("expected " + Count(counts) + " numbers, got " + std::to_string(n));
  std::vector<double> out;
  for (std::size_t i = 0; i < n; ++i)
    out.push_back((*this)[i].number());
  return out;
}

std::vector<std::string> Node::strings() const {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < size(); ++i)
    out.push_back((*this)[i].string());
  return out;
}

// The fallback stands in for a missing key only; a member of the wrong type, or null, is still an
// error.
std::string Node::string(const std::string& key, const std::string& fallback) const {
  return has(key) ? (*this)[key].string() : fallback;
}

double Node::number(const std::string& key, double fallback) const {
  return has(key) ? (*this)[key].number() : fallback;
}

// The fallback itself is not checked, so a caller can pass a negative one to tell a missing key
// from a given value.
double Node::nonNegative(const std::string& key, double fallback) const {
  return has(key) ? (*this)[key].nonNegative() : fallback;
}

double Node::seconds(const std::string& key, double fallback) const {
  return has(key) ? (*this)[key].seconds() : fallback;
}

double Node::positive(const std::string& key, double fallback) const {
  return has(key) ? (*this)[key].positive() : fallback;
}

std::int64_t Node::integer(const std::string& key, std::int64_t fallback) const {
  return has(key) ? (*this)[key].integer() : fallback;
}

bool Node::boolean(const std::string& key, bool fallback) const {
  return has(key) ? (*this)[key].boolean() : fallback;
}

}  // namespace sim::scenario

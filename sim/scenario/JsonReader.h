// Reading world and script files: a JSON value with its place in the file, so that
// every complaint names the file, the JSON path (`/apps/1/bar/frame`) and what is wrong.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace sim::scenario {

// A malformed world or script: which file, where in it, and what is wrong.
class ScenarioError : public std::runtime_error {
 public:
  ScenarioError(std::string file, std::string path, std::string problem);
  const std::string& file() const { return file_; }
  const std::string& path() const { return path_; }  // a JSON pointer, "" for the whole file
  const std::string& problem() const { return problem_; }

 private:
  std::string file_, path_, problem_;
};

// Parses a document; syntax errors are reported with their line and column.
nlohmann::json ParseJsonText(const std::string& text, const std::string& file);
// Reads and parses a file.
nlohmann::json ReadJsonFile(const std::string& path);

// One value of a document and where it sits.
class Node {
 public:
  Node(const nlohmann::json& value, std::string file, std::string path = "")
      : value_(&value), file_(std::move(file)), path_(std::move(path)) {}

  const nlohmann::json& json() const { return *value_; }
  const std::string& file() const { return file_; }
  const std::string& path() const { return path_; }
  [[noreturn]] void fail(const std::string& problem) const;

  // Objects.
  bool isObject() const;
  // Requires an object whose keys are all among `allowed` (a typo is an error).
  void expectObject(std::initializer_list<const char*> allowed) const;
  void expectObject(const std::vector<std::string>& allowed) const;
  bool has(const std::string& key) const;
  Node operator[](const std::string& key) const;  // the key must be present
  std::vector<std::string> keys() const;

  // Arrays.
  bool isArray() const;
  std::size_t size() const;  // requires an array
  Node operator[](std::size_t index) const;

  // Scalars, each checked for its type.
  bool isString() const;
  bool isNumber() const;
  bool isBool() const;
  bool isNull() const;
  std::string string() const;
  std::string nonEmptyString() const;
  double number() const;
  double nonNegative() const;
  // A time or a duration in seconds: not negative, and within the virtual clock's
  // range (kLatestSeconds).
  double seconds() const;
  double positive() const;
  std::int64_t integer() const;
  bool boolean() const;
  // A string from a fixed set of words.
  std::string oneOf(std::initializer_list<const char*> words) const;
  // An array of exactly `count` numbers (any of `counts`).
  std::vector<double> numbers(std::initializer_list<std::size_t> counts) const;
  std::vector<std::string> strings() const;

  // Optional members with a default.
  std::string string(const std::string& key, const std::string& fallback) const;
  double number(const std::string& key, double fallback) const;
  double nonNegative(const std::string& key, double fallback) const;
  double seconds(const std::string& key, double fallback) const;
  double positive(const std::string& key, double fallback) const;
  std::int64_t integer(const std::string& key, std::int64_t fallback) const;
  bool boolean(const std::string& key, bool fallback) const;

 private:
  const nlohmann::json* value_;
  std::string file_;
  std::string path_;
};

// "FILE: /path: problem", the one line a refused file is reported with.
std::string Describe(const ScenarioError& error);

// The latest time a file or the command line may name, as the messages write it.
std::string LatestSecondsText();

}  // namespace sim::scenario

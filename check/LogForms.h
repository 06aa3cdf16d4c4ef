// The forms of the lines Mirelo writes to its log: the format of every Log call in the
// program's sources, read from them, so that a line in no such form (a number that is
// not one, a missing argument, a torn line) stands out.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace check {

class LogForms {
 public:
  // The formats of every Log call in the .cpp and .h files under a folder (the
  // program's src/). Empty when there are none.
  static LogForms FromSources(const std::filesystem::path& folder);
  // The program's own sources, from where this build was made.
  static const LogForms& Program();
  // From formats as the program writes them ("enter bar at x=%.0f").
  explicit LogForms(std::vector<std::string> formats = {});

  const std::vector<std::string>& formats() const { return formats_; }
  // A message (without its time stamp) is in one of the forms.
  bool matches(const std::string& message) const;
  // The format strings of the Log calls in one source text.
  static std::vector<std::string> FormatsIn(const std::string& source);

 private:
  std::vector<std::string> formats_;
};

// A message is in the form of one format: its conversions stand for numbers written
// as they print (%d, %u, %lld, %lu: whole numbers; %.Nf: N decimals; %g: a general
// number) and texts (%@, %s: anything), the rest stands for itself.
bool InForm(const std::string& message, const std::string& format);

}  // namespace check

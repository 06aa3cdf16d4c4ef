// The program's log: one English line per call, "%.3f %s\n" with the time in
// reference-date seconds, flushed at once. Safe from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

// One argument of a log line: printf conversions take numbers, "%@" takes text.
struct LogArg {
  enum class Kind { Signed, Unsigned, Real, Text } kind;
  long long i = 0;
  unsigned long long u = 0;
  double d = 0;
  std::string s;

  template <typename T>
  requires std::is_integral_v<T> && std::is_signed_v<T> LogArg(T v) : kind(Kind::Signed), i(v) {}
  template <typename T>
  requires std::is_integral_v<T> && std::is_unsigned_v<T> LogArg(T v)
      : kind(Kind::Unsigned), u(v) {}
  LogArg(bool v) : kind(Kind::Signed), i(v ? 1 : 0) {}
  LogArg(double v) : kind(Kind::Real), d(v) {}
  LogArg(float v) : kind(Kind::Real), d(v) {}
  LogArg(const char* v) : kind(Kind::Text), s(v ? v : "(null)") {}
  LogArg(std::string v) : kind(Kind::Text), s(std::move(v)) {}
};

// Formats a printf-style line with "%@" for text; other conversions as printf's.
std::string FormatLog(const char* format, const std::vector<LogArg>& args);

// Appends one line to the log file ("Library/Logs/Mirelo.log" in the home folder, or
// "Mirelo-debug.log" when the process has arguments). The file is opened on the
// first call and truncated; while it cannot be opened lines are dropped and each
// call tries again.
void LogLine(const std::string& message);

template <typename... Args>
void Log(const char* format, const Args&... args) {
  LogLine(FormatLog(format, std::vector<LogArg>{LogArg(args)...}));
}

/*
 * Turns a printf-style format and typed arguments into text and appends it, with a time stamp, to
 * a log file. The Log template wraps its arguments as LogArg values, FormatLog splits the format
 * into conversions that FormatOne fills in, and LogLine writes the finished line. The file handle
 * and its mutex live in the process object, so after ProcessState::reset closes the file the next
 * line opens and truncates it again.
 */
#include "app/Log.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "app/ProcessState.h"
#include "platform/Dispatch.h"
#include "platform/Process.h"

namespace {

std::string LogPath() {
  bool debug = ProcessArguments().size() >= 2;
  return NSHomeDirectory() +
         (debug ? "/Library/Logs/Mirelo-debug.log" : "/Library/Logs/Mirelo.log");
}

// The flags, width and precision of a conversion, without its length modifier and
// conversion character: the value is passed at its widest.
std::string WithoutLength(const std::string& conversion) {
  // Cuts the conversion character, then the length letters before it: "%5ld" becomes "%5", and the
  // caller appends "lld" to match its long long.
  std::string s = conversion.substr(0, conversion.size() - 1);
  while (!s.empty() && std::string("lhzjtq").find(s.back()) != std::string::npos)
    s.pop_back();
  return s;
}

// Formats one conversion with one argument, coercing the argument to what the
// conversion expects so a mismatch cannot misread memory.
std::string FormatOne(const std::string& conversion, const LogArg& a) {
  char conv = conversion.back();
  // Bounds the numeric results: snprintf cuts one longer than 511 characters.
  char buf[512];
  switch (conv) {
    case 'd':
    case 'i': {
      long long v = a.kind == LogArg::Kind::Signed     ? a.i
                    : a.kind == LogArg::Kind::Unsigned ? static_cast<long long>(a.u)
                    : a.kind == LogArg::Kind::Real     ? static_cast<long long>(a.d)
                                                       : 0;
      std::snprintf(buf, sizeof buf, (WithoutLength(conversion) + "lld").c_str(), v);
      return buf;
    }
    case 'u':
    case 'x':
    case 'X':
    case 'o': {
      unsigned long long v = a.kind == LogArg::Kind::Unsigned ? a.u
                             : a.kind == LogArg::Kind::Signed ? static_cast<unsigned long long>(a.i)
                             : a.kind == LogArg::Kind::Real   ? static_cast<unsigned long long>(a.d)
                                                              : 0;
      std::snprintf(buf, sizeof buf, (WithoutLength(conversion) + "ll" + conv).c_str(), v);
      return buf;
    }
    case 'f':
    case 'F':
    case 'g':
    case 'G':
    case 'e':
    case 'E': {
      double v = a.kind == LogArg::Kind::Real       ? a.d
                 : a.kind == LogArg::Kind::Signed   ? static_cast<double>(a.i)
                 : a.kind == LogArg::Kind::Unsigned ? static_cast<double>(a.u)
                                                    : 0;
      std::string s = conversion;
      s.erase(std::remove(s.begin(), s.end(), 'l'), s.end());
      std::snprintf(buf, sizeof buf, s.c_str(), v);
      return buf;
    }
    case 's':
    case '@':
      // A number under a text conversion is printed with "%g", so 3 gives "3". Width and precision
      // have no effect on text.
      return a.kind == LogArg::Kind::Text ? a.s : FormatOne("%g", a);
    case 'c':
      return std::string(1, static_cast<char>(a.kind == LogArg::Kind::Signed ? a.i : a.u));
  }
  // An unsupported conversion comes out as written, though FormatLog still counts its argument as
  // used.
  return conversion;
}

}  // namespace

std::string FormatLog(const char* format, const std::vector<LogArg>& args) {
  std::string out;
  std::size_t next = 0;
  for (const char* p = format; *p; ++p) {
    if (*p != '%') {
      out += *p;
      continue;
    }
    if (p[1] == '%') {
      out += '%';
      ++p;
      continue;
    }
    // A conversion: flags, width, precision, length, then the conversion character.
    std::string conversion = "%";
    const char* q = p + 1;
    while (*q && std::string("-+ #0123456789.lhzjtq").find(*q) != std::string::npos)
      conversion += *q++;
    // The format ended inside a conversion: the part read so far is put out and no argument is
    // used.
    if (!*q) {
      out += conversion;
      break;
    }
    conversion += *q;
    // Arguments are matched by position; surplus ones are ignored.
    out += next < args.size() ? FormatOne(conversion, args[next]) : std::string("(missing)");
    ++next;
    p = q;
  }
  return out;
}

void LogLine(const std::string& message) {
  ProcessState::LogFile& log = TheProcess().log;
  // Held across opening, writing and flushing, so lines of different threads do not mix and a
  // reset cannot close the file midway.
  std::lock_guard lock(log.mutex);
  if (!log.file) {
    log.file = std::fopen(LogPath().c_str(), "w");
    if (!log.file) return;
  }
  std::fprintf(log.file, "%.3f %s\n", CFAbsoluteTimeGetCurrent(), message.c_str());
  std::fflush(log.file);
}

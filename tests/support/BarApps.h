// Worlds for the arbitration's end-to-end tests: applications that put bars of their
// own over the whole Touch Bar, with tray items in the Control Strip that bring them up,
// and roles given to them in Mirelo's defaults.
#pragma once

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/Rig.h"

namespace bar_apps {

// The regular application in front: "Save" (8 ... 80) and "Find" (88 ... 160) on a bar
// otherwise dark, so that a picture of it never fits another application's buttons.
inline const std::string kEditor = R"(
  {"name": "Editor", "bundleID": "com.example.editor", "frontmost": true, "bar": {"children": [
    {"name": "save", "title": "Save", "frame": [8, 72]},
    {"name": "find", "title": "Find", "frame": [88, 72]}
  ]}})";

// An info bar: a weather app with the tray item "22°" (a button) and, over the whole bar, the text
// "Sunny" and the buttons "Today" (150 ... 250) and "Week" (260 ... 360); its bar is up.
inline const std::string kWeather = R"(
  {"name": "Weather", "bundleID": "com.example.weather", "policy": "accessory",
   "trayItems": [{"name": "weather tray", "title": "22°", "width": 44,
                  "children": [{"name": "weather button", "title": "22°", "width": 44}]}],
   "modalBar": {"children": [
     {"name": "now", "kind": "staticText", "title": "Sunny", "frame": [10, 120]},
     {"name": "today", "title": "Today", "frame": [150, 100]},
     {"name": "week", "title": "Week", "frame": [260, 100]}
   ]},
   "modalPresented": true})";

// An operate bar: a music controller with the tray item "♪" (a button) and, over the whole bar,
// "Previous" (460 ... 540), "Play" (550 ... 630), "Next" (640 ... 720) and a title;
// its bar is down until something brings it up.
inline const std::string kTunes = R"(
  {"name": "Tunes", "bundleID": "com.example.tunes", "policy": "accessory",
   "trayItems": [{"name": "tunes tray", "title": "♪", "width": 36,
                  "children": [{"name": "tunes button", "title": "♪", "width": 36}]}],
   "modalBar": {"children": [
     {"name": "previous", "title": "Previous", "frame": [460, 80]},
     {"name": "play", "title": "Play", "frame": [550, 80]},
     {"name": "next", "title": "Next", "frame": [640, 80]},
     {"name": "song", "kind": "staticText", "title": "Song 3", "frame": [730, 100]}
   ]}})";

// A world of Editor in front and the applications given (entries of "apps"), with the
// roles of "BarAppRoles" (an object of bundle identifiers and roles) and `more` laid
// over it (other defaults, costs...).
inline std::string World(const std::string& apps, const std::string& roles = "{}",
                         const std::string& more = "{}") {
  return testing_support::WorldWith(R"({"apps": [)" + kEditor + (apps.empty() ? "" : ",") + apps +
                                        R"(], "defaults": {"BarAppRoles": )" + roles + "}}",
                                    more);
}

// The usual pair: Weather as info, Tunes as operate.
inline const std::string kRoles =
    R"({"com.example.weather": "info", "com.example.tunes": "operate"})";

// The reference-date time at which every simulated run starts.
constexpr double kRunStart = 788950800.0;

// The times (seconds since the start) of the log lines with a piece, in order.
inline std::vector<double> LogTimes(testing_support::Rig& rig, const std::string& piece) {
  std::vector<double> times;
  std::istringstream in(rig.machine().log());
  std::string line;
  while (std::getline(in, line))
    if (line.find(piece) != std::string::npos)
      times.push_back(std::strtod(line.c_str(), nullptr) - kRunStart);
  return times;
}

// The times of the transcript lines with a piece, in order.
inline std::vector<double> TranscriptTimes(const testing_support::Rig& rig,
                                           const std::string& piece) {
  std::vector<double> times;
  for (const auto& line : rig.transcript().matching(piece))
    times.push_back(std::strtod(line.c_str(), nullptr));
  return times;
}

}  // namespace bar_apps

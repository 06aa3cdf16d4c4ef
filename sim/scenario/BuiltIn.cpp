#include "scenario/BuiltIn.h"

namespace sim::scenario {

// scenarios/macbook.json
const char* BuiltInWorldText() {
  return R"json({
  "description": "A 13-inch MacBook Pro with a Touch Bar: a music player in front, a few other apps running, two installed, and the system Dock with pinned apps.",
  "screens": [
    {"frame": [0, 0, 1440, 900], "display": 1, "builtin": true, "sizeMM": [286, 179]}
  ],
  "pointer": [720, 450],
  "bar": {"size": [1085, 30], "appearsAfter": 0, "mode": "appWithControlStrip", "controlStripWidth": 250},
  "preferences": {
    "com.apple.dock": {
      "orientation": "bottom",
      "autohide": false,
      "show-recents": false,
      "persistent-apps": [
        {"tile-type": "file-tile", "tile-data": {"file-data": {"_CFURLString": "file://${HOME}/Applications/Files.app/", "_CFURLStringType": 15}, "file-label": "Files", "bundle-identifier": "com.example.files"}},
        {"tile-type": "file-tile", "tile-data": {"file-data": {"_CFURLString": "file://${HOME}/Applications/Notes.app/", "_CFURLStringType": 15}, "file-label": "Notes", "bundle-identifier": "com.example.notes"}},
        {"tile-type": "file-tile", "tile-data": {"file-data": {"_CFURLString": "file://${HOME}/Applications/Music.app/", "_CFURLStringType": 15}, "file-label": "Music", "bundle-identifier": "com.example.music"}},
        {"tile-type": "file-tile", "tile-data": {"file-data": {"_CFURLString": "file://${HOME}/Applications/Planner.app/", "_CFURLStringType": 15}, "file-label": "Planner", "bundle-identifier": "com.example.planner"}}
      ]
    }
  },
  "apps": [
    {"name": "Dock", "bundleID": "com.apple.dock", "bundlePath": "/System/Library/CoreServices/Dock.app", "policy": "accessory"},
    {"name": "Files", "bundleID": "com.example.files",
     "bar": {"children": [
       {"name": "back", "title": "Back", "symbol": "chevron.left", "frame": [8, 48]},
       {"name": "forward", "title": "Forward", "symbol": "chevron.right", "width": 48},
       {"name": "new folder", "title": "New Folder", "width": 110}
     ]}},
    {"name": "Weather", "bundleID": "com.example.weather", "policy": "accessory",
     "trayItems": [{"name": "weather tray", "title": "22°", "frame": [0, 0, 44, 30]}],
     "modalBar": {"children": [
       {"name": "forecast", "kind": "staticText", "title": "Sunny, 22°", "frame": [40, 160]},
       {"name": "today", "title": "Today", "width": 90},
       {"name": "week", "title": "Week", "width": 90}
     ]}},
    {"name": "Notes", "bundleID": "com.example.notes",
     "bar": {"children": [
       {"name": "checklist", "title": "Checklist", "frame": [8, 90]},
       {"name": "bold", "title": "B", "width": 44},
       {"name": "italic", "title": "I", "width": 44},
       {"name": "styles", "kind": "scrollArea", "width": 400, "itemCount": 12, "itemWidth": 90, "itemGap": 6, "itemTitlePrefix": "Style "}
     ]}},
    {"name": "Music", "bundleID": "com.example.music", "frontmost": true,
     "bar": {"children": [
       {"name": "previous", "title": "Previous", "description": "previous track", "symbol": "backward.fill", "frame": [8, 64]},
       {"name": "play", "title": "Play", "description": "play or pause", "symbol": "play.fill", "frame": [80, 64]},
       {"name": "next", "title": "Next", "description": "next track", "symbol": "forward.fill", "frame": [152, 64]},
       {"name": "tracks", "kind": "scrubber", "frame": [224, 380], "itemCount": 480, "itemWidth": 72, "itemGap": 4, "itemTitlePrefix": "Track "},
       {"name": "volume", "kind": "slider", "title": "Volume", "frame": [612, 215], "value": 0.5}
     ]}}
  ],
  "installedApps": [
    {"name": "Planner", "bundleID": "com.example.planner",
     "bar": {"children": [{"name": "today", "title": "Today"}, {"name": "new event", "title": "New Event", "width": 110}]}},
    {"name": "Gallery", "bundleID": "com.example.gallery"}
  ]
}
)json";
}

// scenarios/demo.json
const char* BuiltInDemoText() {
  return R"json({
  "description": "The pointer goes onto the bar, clicks the music player's Next button, drags the volume slider and leaves the bar.",
  "until": 8,
  "steps": [
    {"at": 0.5, "note": "down to the bottom edge of the screen"},
    {"at": 0.5, "move": [0, 450], "steps": 15, "over": 0.25},
    {"at": 1.0, "note": "pushing on against the edge: onto the bar"},
    {"at": 1.0, "push": 60, "steps": 6, "over": 0.1},
    {"at": 1.3, "picture": "entered"},
    {"at": 1.5, "move": [-417, 0], "steps": 20, "over": 0.33},
    {"at": 2.2, "picture": "highlight"},
    {"at": 2.5, "click": "left", "hold": 0.1},
    {"at": 3.3, "move": [624, 0], "steps": 20, "over": 0.33},
    {"at": 4.0, "press": "left"},
    {"at": 4.2, "picture": "press"},
    {"at": 4.4, "move": [70, 0], "steps": 10, "over": 0.3},
    {"at": 4.8, "picture": "drag"},
    {"at": 5.0, "release": "left"},
    {"at": 5.5, "move": [0, -100], "steps": 10, "over": 0.2},
    {"at": 6.2, "picture": "left"}
  ]
}
)json";
}

}  // namespace sim::scenario

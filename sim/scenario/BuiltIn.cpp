/*
 * Holds two JSON texts as string literals: a world (screen, bar, applications and Dock) and a
 * timed script of pointer and menu actions with pictures taken between them. Each function returns
 * a pointer to static storage, so callers neither free nor change it. The script leans on the
 * world's layout: it starts from the pointer's place at the middle of the screen and expects Notes
 * and Music among the Dock's tiles and a Next button and volume slider on the music player's bar.
 * A change to one text therefore needs a check of the other.
 */
#include "scenario/BuiltIn.h"

namespace sim::scenario {

// scenarios/macbook.json
const char* BuiltInWorldText() {
  // Names tie the parts together: the 31 pinned entries and the badge's key each match the name of
  // an application listed under apps or installedApps, so a rename has to be made in both places.
  // Bar frames give a start and a width. Music's items are laid out with gaps of 8: 8 + 64 + 8 =
  // 80 for Play, then 152, 224 and 612. The slider ends at 612 + 215 = 827, which leaves 8 before
  // the 835 that remain of the bar's 1085 once controlStripWidth takes 250.
  return R"json({
  "description": "A 13-inch MacBook Pro with a Touch Bar: a music player in front, a few other apps running (Mail with a badge), more installed, and the system Dock pinning more applications than the Touch Bar holds.",
  "screens": [
    {"frame": [0, 0, 1440, 900], "display": 1, "builtin": true, "sizeMM": [286, 179]}
  ],
  "pointer": [720, 450],
  "bar": {"size": [1085, 30], "appearsAfter": 0, "mode": "appWithControlStrip", "controlStripWidth": 250},
  "defaults": {"DockEnabled": true, "DockShowMode": "operate", "BarAppRoles": {}, "ShowCandidatesWhileTyping": false},
  "apps": [
    {"name": "Finder", "bundleID": "com.apple.finder", "bundlePath": "/System/Library/CoreServices/Finder.app"},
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
    {"name": "Mail", "bundleID": "com.example.mail"},
    {"name": "Terminal", "bundleID": "com.example.terminal"},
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
    {"name": "Gallery", "bundleID": "com.example.gallery"},
    {"name": "Photos", "bundleID": "com.example.photos"},
    {"name": "Maps", "bundleID": "com.example.maps"},
    {"name": "Calendar", "bundleID": "com.example.calendar"},
    {"name": "Messages", "bundleID": "com.example.messages"},
    {"name": "Podcasts", "bundleID": "com.example.podcasts"},
    {"name": "Books", "bundleID": "com.example.books"},
    {"name": "Reminders", "bundleID": "com.example.reminders"},
    {"name": "Contacts", "bundleID": "com.example.contacts"},
    {"name": "Clock", "bundleID": "com.example.clock"},
    {"name": "Calculator", "bundleID": "com.example.calculator"},
    {"name": "Stocks", "bundleID": "com.example.stocks"},
    {"name": "News", "bundleID": "com.example.news"},
    {"name": "Preview", "bundleID": "com.example.preview"},
    {"name": "Recorder", "bundleID": "com.example.recorder"},
    {"name": "Chess", "bundleID": "com.example.chess"},
    {"name": "Garden", "bundleID": "com.example.garden"},
    {"name": "Atlas", "bundleID": "com.example.atlas"},
    {"name": "Ledger", "bundleID": "com.example.ledger"},
    {"name": "Canvas", "bundleID": "com.example.canvas"},
    {"name": "Studio", "bundleID": "com.example.studio"},
    {"name": "Journal", "bundleID": "com.example.journal"},
    {"name": "Scanner", "bundleID": "com.example.scanner"},
    {"name": "Compass", "bundleID": "com.example.compass"},
    {"name": "Tasks", "bundleID": "com.example.tasks"},
    {"name": "Mixer", "bundleID": "com.example.mixer"},
    {"name": "Fonts", "bundleID": "com.example.fonts"}
  ],
  "dock": {
    "pinned": ["Files", "Mail", "Notes", "Music", "Planner", "Photos", "Maps", "Calendar", "Messages", "Podcasts", "Books", "Reminders", "Contacts", "Clock", "Calculator", "Stocks", "News", "Preview", "Recorder", "Chess", "Garden", "Atlas", "Ledger", "Canvas", "Studio", "Journal", "Scanner", "Compass", "Tasks", "Mixer", "Fonts"],
    "badges": {"Mail": "3"}
  }
}
)json";
}

// scenarios/demo.json
const char* BuiltInDemoText() {
  // Moves are relative, so altering one shifts where later clicks land. The first goes 450 down
  // from y = 450 to the edge at 900, and the push then carries on past it. The moves of 1040 and
  // -1040 cancel, bringing the pointer back to the column where Music was clicked, now over Next;
  // the wheel's -8 and 8 pair up likewise. Steps stand in time order with room for each to finish:
  // the drag presses at 11.2, moves from 11.6 to 11.9 and releases at 12.2. The last step, at
  // 13.9, falls just before until.
  return R"json({
  "description": "The pointer goes onto the bar, where the Dock comes up: a click on Notes switches to it, the wheel scrolls the row, a right click opens the system Dock's menu and leaves the bar. Back on the bar, a click on Music switches back, the coffee cup gives the bar to the music player, whose Next button is clicked and volume slider dragged, and the pointer leaves the bar; then Mirelo's menu is opened in the menu bar, its roles submenu beside it, and dismissed.",
  "until": 14,
  "steps": [
    {"at": 0.5, "note": "down to the bottom edge of the screen"},
    {"at": 0.5, "move": [0, 450], "steps": 15, "over": 0.25},
    {"at": 1.0, "note": "pushing on against the edge: onto the bar, where the Dock comes up"},
    {"at": 1.0, "push": 60, "steps": 6, "over": 0.1},
    {"at": 1.8, "picture": "entered: the Dock, the pointer drawn over it"},
    {"at": 2.0, "move": [-476, 0], "steps": 20, "over": 0.33},
    {"at": 2.5, "picture": "over Notes"},
    {"at": 2.6, "click": "left", "hold": 0.1},
    {"at": 3.2, "picture": "clicked: Notes in front"},
    {"at": 3.4, "note": "the wheel scrolls the row on to the tiles further right"},
    {"at": 3.4, "wheel": [0, -8], "precise": false},
    {"at": 4.2, "picture": "wheel: the row scrolled"},
    {"at": 4.4, "note": "a right click on a tile: the system Dock's menu for it, and the pointer leaves the bar"},
    {"at": 4.4, "click": "right", "hold": 0.05},
    {"at": 5.0, "picture": "right click: the menu open, the pointer off the bar"},
    {"at": 5.4, "note": "back onto the bar; the wheel brings the row back"},
    {"at": 5.4, "push": 60, "steps": 6, "over": 0.1},
    {"at": 6.0, "wheel": [0, 8], "precise": false},
    {"at": 7.0, "picture": "back over Music"},
    {"at": 7.1, "click": "left", "hold": 0.1},
    {"at": 7.6, "picture": "clicked: Music in front again"},
    {"at": 7.8, "note": "the coffee cup: the Dock steps aside for a break"},
    {"at": 7.8, "move": [1040, 0], "steps": 20, "over": 0.33},
    {"at": 8.3, "click": "left", "hold": 0.1},
    {"at": 9.0, "picture": "a break: the music player's bar"},
    {"at": 9.2, "move": [-1040, 0], "steps": 20, "over": 0.33},
    {"at": 9.8, "picture": "highlight: Next"},
    {"at": 10.0, "click": "left", "hold": 0.1},
    {"at": 10.6, "move": [624, 0], "steps": 20, "over": 0.33},
    {"at": 11.2, "press": "left"},
    {"at": 11.4, "picture": "press: the volume"},
    {"at": 11.6, "move": [70, 0], "steps": 10, "over": 0.3},
    {"at": 12.0, "picture": "drag"},
    {"at": 12.2, "release": "left"},
    {"at": 12.6, "move": [0, -100], "steps": 10, "over": 0.2},
    {"at": 13.2, "picture": "left"},
    {"at": 13.3, "picture": "left: the cursor back on the screen, the bar beneath it", "of": "both"},
    {"at": 13.5, "note": "Mirelo's menu in the menu bar, with the submenu of the applications' roles open"},
    {"at": 13.5, "openMenu": ["Touch Bar 上的程序"]},
    {"at": 13.7, "picture": "the status menu open", "of": "screen"},
    {"at": 13.9, "dismissMenu": true}
  ]
}
)json";
}

}  // namespace sim::scenario

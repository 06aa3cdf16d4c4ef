// Calls from the platform's shared types into the backend that runs them: the
// window server, the display and the menu bar. The program never calls these.
#pragma once

#include <string>

class NSWindow;
class NSStatusItem;

// The layer trees changed in a way that must reach the display now.
void BackendLayersFlushed();
// A window was ordered to the front (regardless of the active application) or out.
void BackendWindowOrderedFront(NSWindow& window);
void BackendWindowOrderedOut(NSWindow& window);
// A window is going away; the backend forgets it.
void BackendWindowDestroyed(NSWindow& window);
// A status item was created in, or removed from, the menu bar.
void BackendStatusItemAdded(NSStatusItem& item);
void BackendStatusItemRemoved(NSStatusItem& item);

#include "platform/Geometry.h"
// The size of a line of text in the system font.
CGSize BackendMeasureText(const std::string& text, double fontSize, bool bold);

class NSMenu;
class NSView;
// The user quits the application from its menu ("terminate:" sent to the application).
void BackendApplicationTerminate();
// A menu pops up; the user's choice is made before this returns. True when an item
// was chosen.
bool BackendPopUpMenu(NSMenu& menu, CGPoint location, NSView* inView);

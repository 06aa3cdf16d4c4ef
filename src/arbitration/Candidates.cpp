// The input method's candidates while typing: the status-menu switch that turns the
// handling on and off.
#include "app/AppDelegate.h"
#include "platform/UserDefaults.h"

void AppDelegate::toggleCandidates(NSMenuItem*) {
  NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
  bool shows = !defaults.boolForKey("ShowCandidatesWhileTyping");
  defaults.setBool(shows, "ShowCandidatesWhileTyping");
  if (candidatesItem)
    candidatesItem->setState(shows ? NSControlStateValueOn : NSControlStateValueOff);
  if (!shows) lastTyping = 0;
}

// The diagnostic commands are not built yet: no argument is a diagnostic command, so
// every run is a regular one.
#include "app/AppDelegate.h"

void AppDelegate::runDebugCommand(const std::vector<std::string>&) {}

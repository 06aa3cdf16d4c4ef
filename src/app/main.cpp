// The process entry: an accessory application (no Dock icon, no main window) whose
// one delegate runs everything.
#include "app/AppDelegate.h"
#include "platform/Application.h"
#include "platform/Process.h"

int ProgramMain(int, char**) {
  NSApplication& app = NSApplication::shared();
  app.setActivationPolicy(NSApplicationActivationPolicy::Accessory);
  app.setDelegate(std::make_shared<AppDelegate>());
  app.run();
  return 0;
}

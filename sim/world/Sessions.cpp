// The machine's sleep, the screen lock and the user's session: what the Touch Bar loses
// over them and what the system tells the program when they end.
#include "platform/Notifications.h"
#include "world/World.h"

namespace sim {

namespace {
// Posted to every process when the user unlocks the screen.
constexpr const char* kScreenUnlocked = "com.apple.screenIsUnlocked";
constexpr const char* kScreenLocked = "com.apple.screenIsLocked";
}  // namespace

void World::sleepMachine() {
  transcript.add("the machine went to sleep");
  bar.forgetProgramBars(true, "over the sleep");
  bar.sleep();
}

void World::wakeMachine() {
  transcript.add("the machine woke up");
  bar.wake();
  workspaceNotification(NSWorkspaceDidWakeNotification, nullptr);
  workspaceNotification(NSWorkspaceScreensDidWakeNotification, nullptr);
}

void World::lockScreen() {
  postDistributed(kScreenLocked, "", "the system");
  bar.forgetProgramBars(false, "the screen locked");
}

void World::unlockScreen() {
  postDistributed(kScreenUnlocked, "", "the system");
}

void World::leaveSession() {
  transcript.add("another user's session came to the front");
  bar.forgetProgramBars(false, "the session left");
}

void World::returnToSession() {
  transcript.add("the session came back to the front");
  workspaceNotification(NSWorkspaceSessionDidBecomeActiveNotification, nullptr);
}

}  // namespace sim

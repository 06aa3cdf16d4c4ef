// The arbitration between other applications' bars: the bar apps and their roles, the
// shield, the handshake with cooperating applications, typing and finger operation,
// and the remembered picture of the operate bars.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "arbitration/BarApp.h"
#include "platform/Geometry.h"
#include "platform/Image.h"
#include "platform/Menu.h"
#include "platform/Process.h"
#include "platform/TouchBar.h"

class ShieldView;

// A remembered picture of the operate bars with what was read from it.
struct OperateCover {
  std::shared_ptr<NSBitmapImageRep> snapshot;
  std::string profile;
  double scale = 0;
  std::vector<CGRect> frames;
  std::vector<CGRect> lists;
  std::string signature;
};

struct ArbitrationState {
  std::shared_ptr<NSTouchBar> shieldBar;
  std::shared_ptr<ShieldView> shieldView;
  bool shieldUp = false;
  bool checkingRoles = false;
  bool scanningApps = false;
  // The operating state last posted to cooperating applications; none before the first.
  std::optional<bool> postedOperating;
  double fingerOperateUntil = 0;
  double fingerOperateBegan = 0;
  double lastAppScan = 0;
  double lastOperatingPost = 0;
  std::vector<BarApp> operateApps;
  std::vector<BarApp> infoApps;
  std::optional<std::set<std::string>> barsUp;
  std::shared_ptr<NSMenu> rolesMenu;
  bool awaitingHold = false;
  // The info bar's application asks to keep its bar (its last "local.mirelo.hold").
  bool infoHold = false;
  bool infoHover = false;
  bool pointerPosted = false;
  bool pointerPostPending = false;
  bool infoAnswered = false;
  bool infoYields = false;
  double lastTyping = 0;
  double lastCandidateCheck = 0;
  bool checkingCover = false;
  double lastCoverCheck = 0;
  std::optional<std::map<std::string, std::string>> operateContents;
  ProcessID lastFrontPid = 0;
  bool wasTyping = false;
  bool typingHover = false;
  std::shared_ptr<NSMenuItem> candidatesItem;
  std::uint64_t probeGeneration = 0;
  double lastPointerPost = 0;
  std::optional<OperateCover> operateCover;
  double dockWantedSince = 0;
  // The Dock is hidden under the shield or a remembered cover.
  bool dockCovered = false;

  void reset() { *this = ArbitrationState(); }
};

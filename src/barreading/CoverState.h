// The pictures of the bar and the cover made from them.
#pragma once

#include <string>

struct CoverState {
  bool preparingCover = false;
  bool captureFailing = false;
  double coverRetryAfter = 0;
  std::string coverProfile;
  double coverScale = 0;

  void reset() { *this = CoverState(); }
};

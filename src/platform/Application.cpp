/*
 * Answers an alert's titles, with an OK fallback that is never stored in buttons_.
 */
#include "platform/Application.h"

std::vector<std::string> NSAlert::buttonTitles() const {
  if (buttons_.empty()) return {"OK"};
  return buttons_;
}

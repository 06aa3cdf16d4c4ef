/*
 * Describes a screen by its display number, stored as an integer.
 */
#include "platform/Screens.h"

PlistDict NSScreen::deviceDescription() const {
  return PlistDict{{"NSScreenNumber", PlistValue(static_cast<std::int64_t>(display_))}};
}

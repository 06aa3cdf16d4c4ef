// Text on the null machine: no language is known, so texts compare by their bytes, and
// no text is read as a number (every one reads as 0).
#include "platform/Strings.h"

NSComparisonResult NSStringLocalizedCaseInsensitiveCompare(const std::string& a,
                                                           const std::string& b) {
  const int order = a.compare(b);
  return order < 0 ? NSOrderedAscending : order > 0 ? NSOrderedDescending : NSOrderedSame;
}

double NSStringDoubleValue(const std::string&) {
  return 0;
}

// Text as the user's language has it: two names compared the way a sorted list in that
// language orders them.
#pragma once

#include <string>

// The order of two values, as the platform's comparisons give it.
enum NSComparisonResult : int {
  NSOrderedAscending = -1,
  NSOrderedSame = 0,
  NSOrderedDescending = 1,
};

// Compares two UTF-8 texts as the user's language sorts them, without regard to case
// ([NSString localizedCaseInsensitiveCompare:]): accented letters beside their base
// letters, and Chinese by its reading in a Chinese list.
NSComparisonResult NSStringLocalizedCaseInsensitiveCompare(const std::string& a,
                                                           const std::string& b);

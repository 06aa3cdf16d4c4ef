// Text as the platform's strings read and compare it: numbers read leniently, and names
// compared the way a sorted list in the user's language orders them.
#pragma once

#include <string>

// The number at the beginning of a text, read leniently ([NSString doubleValue]):
// leading white space, an optional sign, digits with an optional fraction and an
// optional exponent; the longest such beginning is read and the rest ignored. Text that
// does not begin with a number reads as 0, and so do "inf", "nan" and hexadecimal
// forms; a number too large for a double reads as plus or minus infinity (HUGE_VAL).
double NSStringDoubleValue(const std::string& text);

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

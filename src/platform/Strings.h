// Reading text as the platform's strings do.
#pragma once

#include <string>

// The number at the beginning of a text, read leniently ([NSString doubleValue]):
// leading white space, an optional sign, digits with an optional fraction and an
// optional exponent; the longest such beginning is read and the rest ignored. Text that
// does not begin with a number reads as 0, and so do "inf", "nan" and hexadecimal
// forms; a number too large for a double reads as plus or minus infinity (HUGE_VAL).
double NSStringDoubleValue(const std::string& text);

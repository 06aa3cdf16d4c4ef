// Numbers read from text as the platform's strings read them: leniently, the longest
// number at the beginning of the text.
#include <locale.h>

#include <clocale>
#include <cstdlib>

#include "platform/Strings.h"

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The length of the run of digits at `i`.
std::size_t Digits(const std::string& text, std::size_t i) {
  std::size_t n = 0;
  while (i + n < text.size() && IsDigit(text[i + n]))
    ++n;
  return n;
}

}  // namespace

double NSStringDoubleValue(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && IsSpace(text[i]))
    ++i;
  const std::size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const std::size_t whole = Digits(text, i);
  i += whole;
  std::size_t fraction = 0;
  if (i < text.size() && text[i] == '.') {
    fraction = Digits(text, i + 1);
    if (whole > 0 || fraction > 0) i += 1 + fraction;
  }
  if (whole == 0 && fraction == 0) return 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    const std::size_t exponent = Digits(text, j);
    if (exponent > 0) i = j + exponent;
  }
  // Only the decimal form found above reaches strtod, read in the C locale whatever the
  // process's locale: overflow gives HUGE_VAL, underflow a tiny number or 0.
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  const std::string number = text.substr(start, i - start);
  return strtod_l(number.c_str(), nullptr, c);
}

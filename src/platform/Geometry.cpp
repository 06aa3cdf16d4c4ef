/*
 * Computes rectangle overlaps and insets from normalized edges, and prints geometry as text, with
 * Number choosing the digits.
 */
#include "platform/Geometry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

CGRect CGRect::intersection(const CGRect& o) const {
  double x0 = std::max(minX(), o.minX());
  double x1 = std::min(maxX(), o.maxX());
  double y0 = std::max(minY(), o.minY());
  double y1 = std::min(maxY(), o.maxY());
  // The strict tests let touching edges through: spans 0 to 10 and 10 to 20 give width 0 at x 10.
  if (x1 < x0 || y1 < y0 || std::isnan(x0) || std::isnan(y0)) return CGRect();
  return CGRect(x0, y0, x1 - x0, y1 - y0);
}

CGRect CGRect::insetBy(double dx, double dy) const {
  CGRect r(minX() + dx, minY() + dy, width() - 2 * dx, height() - 2 * dy);
  // A width of 10 inset by 5 stays, as width 0; inset by 6 it would be -2, so the zero rectangle
  // results.
  if (r.size.width < 0 || r.size.height < 0) return CGRect();
  return r;
}

namespace {
std::string Number(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  // Shortest form that reads back the same value.
  for (int precision = 1; precision <= 17; ++precision) {
    char candidate[40];
    std::snprintf(candidate, sizeof candidate, "%.*g", precision, v);
    // Whole numbers of ordinary size print without an exponent, as the platform's do.
    bool exponent = std::strchr(candidate, 'e') != nullptr;
    // 100 prints as 1e+02 at precisions 1 and 2, so the loop goes on to 3.
    if (exponent && std::fabs(v) < 1e15 && precision < 17) continue;
    if (std::strtod(candidate, nullptr) == v) return candidate;
  }
  // NaN ends up here, as it never equals itself.
  return buf;
}
}  // namespace

std::string NSStringFromPoint(CGPoint p) {
  return "{" + Number(p.x) + ", " + Number(p.y) + "}";
}
std::string NSStringFromSize(CGSize s) {
  return "{" + Number(s.width) + ", " + Number(s.height) + "}";
}
std::string NSStringFromRect(const CGRect& r) {
  return "{" + NSStringFromPoint(r.origin) + ", " + NSStringFromSize(r.size) + "}";
}

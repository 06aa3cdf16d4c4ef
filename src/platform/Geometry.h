// Points, sizes and rectangles in double precision, with the helpers the program
// uses on them. Screen and bar coordinates both have y pointing up.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>

struct CGPoint {
  double x = 0;
  double y = 0;
  friend bool operator==(const CGPoint&, const CGPoint&) = default;
};

struct CGSize {
  double width = 0;
  double height = 0;
  friend bool operator==(const CGSize&, const CGSize&) = default;
};

struct CGRect {
  CGPoint origin;
  CGSize size;

  constexpr CGRect() = default;
  constexpr CGRect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}
  constexpr CGRect(CGPoint o, CGSize s) : origin(o), size(s) {}

  double minX() const { return std::min(origin.x, origin.x + size.width); }
  double maxX() const { return std::max(origin.x, origin.x + size.width); }
  double minY() const { return std::min(origin.y, origin.y + size.height); }
  double maxY() const { return std::max(origin.y, origin.y + size.height); }
  double midX() const { return origin.x + size.width * 0.5; }
  double midY() const { return origin.y + size.height * 0.5; }
  double width() const { return std::abs(size.width); }
  double height() const { return std::abs(size.height); }

  // Empty: no area (zero or negative width or height), or a null rectangle.
  bool isEmpty() const { return !(size.width > 0 && size.height > 0); }
  bool isZero() const { return *this == CGRect(); }
  bool contains(CGPoint p) const {
    return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
  }

  // The overlap of two rectangles; the zero rectangle when they do not overlap.
  CGRect intersection(const CGRect& o) const;
  // Shrinks by dx on the left and right and by dy at the bottom and top.
  CGRect insetBy(double dx, double dy) const;
  // The smallest rectangle with whole-number edges that contains this one.
  CGRect integral() const {
    if (isZero()) return *this;
    double x0 = std::floor(minX()), y0 = std::floor(minY());
    return CGRect(x0, y0, std::ceil(maxX()) - x0, std::ceil(maxY()) - y0);
  }
  CGRect offsetBy(double dx, double dy) const {
    return CGRect(origin.x + dx, origin.y + dy, size.width, size.height);
  }

  friend bool operator==(const CGRect&, const CGRect&) = default;
};

// The platform's standard texts: "{x, y}", "{w, h}", "{{x, y}, {w, h}}", numbers
// printed with up to 17 significant digits and no trailing zeros.
std::string NSStringFromPoint(CGPoint p);
std::string NSStringFromSize(CGSize s);
std::string NSStringFromRect(const CGRect& r);

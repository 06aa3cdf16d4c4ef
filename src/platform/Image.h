// Colours, bitmaps and images.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Geometry.h"

// An sRGB colour with alpha, components in 0...1.
struct CGColor {
  double red = 0, green = 0, blue = 0, alpha = 1;
  static constexpr CGColor rgb(double r, double g, double b, double a = 1) { return {r, g, b, a}; }
  static constexpr CGColor white(double w, double a = 1) { return {w, w, w, a}; }
  static constexpr CGColor black() { return {0, 0, 0, 1}; }
  static constexpr CGColor clear() { return {0, 0, 0, 0}; }
  friend bool operator==(const CGColor&, const CGColor&) = default;
};

// Pixels of a picture, rows from the top. Samples are 8 bits; 3 samples (RGB) or 4
// (RGBA, or ARGB when `alphaFirst`).
class NSBitmapImageRep {
 public:
  NSBitmapImageRep(int pixelsWide, int pixelsHigh, int samplesPerPixel, bool hasAlpha,
                   bool alphaFirst = false);
  // A copy has the same pixels; changing either's pixels leaves the other's as they were.
  NSBitmapImageRep(const NSBitmapImageRep& other);
  NSBitmapImageRep& operator=(const NSBitmapImageRep& other);
  NSBitmapImageRep(NSBitmapImageRep&& other) noexcept;
  NSBitmapImageRep& operator=(NSBitmapImageRep&& other) noexcept;

  int pixelsWide() const { return pixelsWide_; }
  int pixelsHigh() const { return pixelsHigh_; }
  int bitsPerSample() const { return 8; }
  int samplesPerPixel() const { return samplesPerPixel_; }
  int bytesPerRow() const { return bytesPerRow_; }
  bool hasAlpha() const { return hasAlpha_; }
  bool alphaFirst() const { return alphaFirst_; }
  const std::uint8_t* bitmapData() const { return data_.get(); }
  // The pixels to change: from here on they are this bitmap's alone.
  std::uint8_t* bitmapData();
  std::size_t byteCount() const { return byteCount_; }

  // The colour at a pixel (x from the left, y from the top), samples divided by 255.
  CGColor colorAt(int x, int y) const;

  // Decodes PNG bytes; none when they are not a readable PNG.
  static std::shared_ptr<NSBitmapImageRep> imageRepWithData(const std::vector<std::uint8_t>& png);
  static std::shared_ptr<NSBitmapImageRep> imageRepWithContentsOfFile(const std::string& path);
  // Encodes as PNG; none when encoding fails.
  std::optional<std::vector<std::uint8_t>> pngRepresentation() const;

 private:
  // The backend makes bitmaps whose every byte it writes at once (a drawing read back,
  // a decoded picture): their storage is not cleared first.
  friend struct NSBitmapImageRepFilledWhole;
  struct Uncleared {};
  NSBitmapImageRep(Uncleared, int pixelsWide, int pixelsHigh, int samplesPerPixel, bool hasAlpha,
                   bool alphaFirst);

  int pixelsWide_, pixelsHigh_, samplesPerPixel_, bytesPerRow_;
  bool hasAlpha_, alphaFirst_;
  std::size_t byteCount_;
  // Copies share the pixels until one is to be changed (see bitmapData): a picture
  // copied only to be read is not copied byte by byte. Once a pointer to change them
  // has been handed out, this bitmap's pixels are its own for good, and copies of it
  // get pixels of their own.
  std::shared_ptr<std::uint8_t[]> data_;
  bool own_ = false;
};

// An image of a size in points, drawn from a bitmap (pixels = points x scale) or, for
// the system's symbols, from a drawing of the backend's.
class NSImage {
 public:
  NSImage(CGSize size, std::shared_ptr<NSBitmapImageRep> bitmap)
      : size_(size), bitmap_(std::move(bitmap)) {}

  CGSize size() const { return size_; }
  void setSize(CGSize s) { size_ = s; }
  const std::shared_ptr<NSBitmapImageRep>& bitmap() const { return bitmap_; }
  // For symbol images: the symbol's name (the backend draws it).
  const std::string& symbolName() const { return symbolName_; }
  bool isTemplate() const { return template_; }
  void setTemplate(bool t) { template_ = t; }

  // A system symbol by name, none when the system has no such symbol.
  static std::shared_ptr<NSImage> imageWithSystemSymbolName(const std::string& name);
  // A named system image (the trash's "NSTrashEmpty" and "NSTrashFull"), none when the
  // system has no such image.
  static std::shared_ptr<NSImage> imageNamed(const std::string& name);
  // The image drawn into a new bitmap of a pixel size, with high-quality
  // interpolation; none when it cannot be drawn.
  std::shared_ptr<NSBitmapImageRep> renderedBitmap(int pixelsWide, int pixelsHigh) const;
  // A PNG file at 1 pixel per point (or 2 for files named "@2x"); none when unreadable.
  static std::shared_ptr<NSImage> imageWithContentsOfFile(const std::string& path);
  // An image of a bitmap at a scale (pixels per point).
  static std::shared_ptr<NSImage> withBitmap(std::shared_ptr<NSBitmapImageRep> bitmap,
                                             double scale = 1);

  NSImage(CGSize size, std::string symbolName)
      : size_(size), symbolName_(std::move(symbolName)), template_(true) {}

 private:
  CGSize size_;
  std::shared_ptr<NSBitmapImageRep> bitmap_;
  std::string symbolName_;
  bool template_ = false;
};

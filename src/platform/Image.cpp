/*
 * Holds pixel buffers that bitmaps share until one may be written to, reads single pixels, and
 * wraps a bitmap as an image. Copying a bitmap shares data_ while own_ is false. bitmapData makes
 * the buffer unshared and sets own_, and from then on copies duplicate the bytes. Moving hands
 * over both the buffer and own_.
 */
#include "platform/Image.h"

#include <algorithm>
#include <utility>

namespace {

// Multiplying as size_t keeps large bitmaps from overflowing int; a negative side counts as 0,
// like the constructor's clamp.
std::size_t ByteCount(int wide, int high, int samples) {
  return static_cast<std::size_t>(wide < 0 ? 0 : wide) * static_cast<std::size_t>(samples) *
         static_cast<std::size_t>(high < 0 ? 0 : high);
}

std::shared_ptr<std::uint8_t[]> Copied(const std::uint8_t* bytes, std::size_t count) {
  auto copy = std::make_shared_for_overwrite<std::uint8_t[]>(count);
  if (count > 0) std::copy_n(bytes, count, copy.get());
  return copy;
}

}  // namespace

NSBitmapImageRep::NSBitmapImageRep(int w, int h, int spp, bool hasAlpha, bool alphaFirst)
    : NSBitmapImageRep(Uncleared{}, w, h, spp, hasAlpha, alphaFirst) {
  std::fill_n(data_.get(), byteCount_, std::uint8_t{0});  // all clear
}

// Leaves the bytes indeterminate, so whoever picks this constructor must fill them before reading;
// the one above clears them.
NSBitmapImageRep::NSBitmapImageRep(Uncleared, int w, int h, int spp, bool hasAlpha, bool alphaFirst)
    : pixelsWide_(w < 0 ? 0 : w),
      pixelsHigh_(h < 0 ? 0 : h),
      samplesPerPixel_(spp),
      bytesPerRow_(pixelsWide_ * spp),
      hasAlpha_(hasAlpha),
      alphaFirst_(alphaFirst),
      byteCount_(ByteCount(w, h, spp)),
      data_(std::make_shared_for_overwrite<std::uint8_t[]>(byteCount_)) {}

NSBitmapImageRep::NSBitmapImageRep(const NSBitmapImageRep& other)
    : pixelsWide_(other.pixelsWide_),
      pixelsHigh_(other.pixelsHigh_),
      samplesPerPixel_(other.samplesPerPixel_),
      bytesPerRow_(other.bytesPerRow_),
      hasAlpha_(other.hasAlpha_),
      alphaFirst_(other.alphaFirst_),
      byteCount_(other.byteCount_),
      data_(other.own_ ? Copied(other.data_.get(), other.byteCount_) : other.data_) {}

// The source's byteCount_ drops to 0 to match its null data_, so a later copy of it reads no
// bytes.
NSBitmapImageRep::NSBitmapImageRep(NSBitmapImageRep&& other) noexcept
    : pixelsWide_(other.pixelsWide_),
      pixelsHigh_(other.pixelsHigh_),
      samplesPerPixel_(other.samplesPerPixel_),
      bytesPerRow_(other.bytesPerRow_),
      hasAlpha_(other.hasAlpha_),
      alphaFirst_(other.alphaFirst_),
      byteCount_(std::exchange(other.byteCount_, 0)),
      data_(std::move(other.data_)),
      own_(std::exchange(other.own_, false)) {}

NSBitmapImageRep& NSBitmapImageRep::operator=(NSBitmapImageRep&& other) noexcept {
  pixelsWide_ = other.pixelsWide_;
  pixelsHigh_ = other.pixelsHigh_;
  samplesPerPixel_ = other.samplesPerPixel_;
  bytesPerRow_ = other.bytesPerRow_;
  hasAlpha_ = other.hasAlpha_;
  alphaFirst_ = other.alphaFirst_;
  byteCount_ = std::exchange(other.byteCount_, 0);
  data_ = std::move(other.data_);
  own_ = std::exchange(other.own_, false);
  return *this;
}

NSBitmapImageRep& NSBitmapImageRep::operator=(const NSBitmapImageRep& other) {
  // The temporary is complete before this bitmap changes, so a failed allocation leaves it intact.
  // The self test keeps pointers from bitmapData valid.
  if (this != &other) *this = NSBitmapImageRep(other);
  return *this;
}

std::uint8_t* NSBitmapImageRep::bitmapData() {
  // Shared pixels are copied before anyone may change them; a moved-from bitmap has none.
  if (!own_ && data_ && data_.use_count() > 1) data_ = Copied(data_.get(), byteCount_);
  // Set even when no copy was made, or a later copy would share pixels the caller can still
  // change.
  own_ = true;
  return data_.get();
}

CGColor NSBitmapImageRep::colorAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= pixelsWide_ || y >= pixelsHigh_) return CGColor::clear();
  // With 4 samples and 10 pixels a row, pixel (2, 1) starts at byte 1 * 40 + 2 * 4 = 48.
  const std::uint8_t* p = data_.get() + static_cast<std::size_t>(y) * bytesPerRow_ +
                          static_cast<std::size_t>(x) * samplesPerPixel_;
  if (samplesPerPixel_ < 3) return CGColor::white(p[0] / 255.0);
  // With alpha first, byte 0 is alpha and the colour starts at byte 1.
  int c = (hasAlpha_ && alphaFirst_) ? 1 : 0;
  double alpha = 1;
  if (hasAlpha_) alpha = (alphaFirst_ ? p[0] : p[3]) / 255.0;
  return CGColor{p[c] / 255.0, p[c + 1] / 255.0, p[c + 2] / 255.0, alpha};
}

std::shared_ptr<NSImage> NSImage::withBitmap(std::shared_ptr<NSBitmapImageRep> bitmap,
                                             double scale) {
  if (!bitmap || scale <= 0) return nullptr;
  // 64 pixels at scale 2 make a size of 32. This must be read before the move below empties the
  // pointer.
  CGSize size{bitmap->pixelsWide() / scale, bitmap->pixelsHigh() / scale};
  return std::make_shared<NSImage>(size, std::move(bitmap));
}

#include "platform/Image.h"

NSBitmapImageRep::NSBitmapImageRep(int w, int h, int spp, bool hasAlpha, bool alphaFirst)
    : pixelsWide_(w < 0 ? 0 : w),
      pixelsHigh_(h < 0 ? 0 : h),
      samplesPerPixel_(spp),
      bytesPerRow_(pixelsWide_ * spp),
      hasAlpha_(hasAlpha),
      alphaFirst_(alphaFirst),
      data_(static_cast<std::size_t>(bytesPerRow_) * static_cast<std::size_t>(pixelsHigh_), 0) {}

CGColor NSBitmapImageRep::colorAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= pixelsWide_ || y >= pixelsHigh_) return CGColor::clear();
  const std::uint8_t* p = data_.data() + static_cast<std::size_t>(y) * bytesPerRow_ +
                          static_cast<std::size_t>(x) * samplesPerPixel_;
  if (samplesPerPixel_ < 3) return CGColor::white(p[0] / 255.0);
  int c = (hasAlpha_ && alphaFirst_) ? 1 : 0;
  double alpha = 1;
  if (hasAlpha_) alpha = (alphaFirst_ ? p[0] : p[3]) / 255.0;
  return CGColor{p[c] / 255.0, p[c + 1] / 255.0, p[c + 2] / 255.0, alpha};
}

std::shared_ptr<NSImage> NSImage::withBitmap(std::shared_ptr<NSBitmapImageRep> bitmap,
                                             double scale) {
  if (!bitmap || scale <= 0) return nullptr;
  CGSize size{bitmap->pixelsWide() / scale, bitmap->pixelsHigh() / scale};
  return std::make_shared<NSImage>(size, std::move(bitmap));
}

// Bitmaps to and from PNG with libpng. Encoding favours speed (zlib level 1, rows
// unfiltered: the bar's pictures are mostly flat colour, so filters buy little): the
// simulated capture tool and the film strip write many pictures of the bar.
#include <png.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Image.h"
#include "render/Draw.h"

namespace {

// Pictures larger than this (bytes of pixels) are refused rather than allocated.
constexpr std::size_t kMaxPixelBytes = std::size_t{1} << 30;

void AppendData(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
void NoFlush(png_structp) {}
[[noreturn]] void Fail(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}
void Ignore(png_structp, png_const_charp) {}

int ColorType(const NSBitmapImageRep& b) {
  bool alpha = b.hasAlpha();
  switch (b.samplesPerPixel()) {
    case 1:
      return PNG_COLOR_TYPE_GRAY;
    case 2:
      return alpha ? PNG_COLOR_TYPE_GRAY_ALPHA : -1;
    case 3:
      return PNG_COLOR_TYPE_RGB;
    case 4:
      return alpha ? PNG_COLOR_TYPE_RGB_ALPHA : -1;
  }
  return -1;
}

}  // namespace

namespace sim::render {

// Only plain data lives in this frame across setjmp: the output and the rows come from
// the caller, and libpng only jumps out of its own calls made here.
bool WritePng(const PngOutput& output, int width, int height, int colorType, bool alphaFirst,
              const std::function<const unsigned char*(int y)>& row) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Ignore);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  if (output.file)
    png_init_io(png, output.file);
  else
    png_set_write_fn(png, output.bytes, AppendData, NoFlush);
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_write_info(png, info);
  if (alphaFirst) png_set_swap_alpha(png);  // ARGB in memory
  for (int y = 0; y < height; ++y)
    png_write_row(png, row(y));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace sim::render

std::optional<std::vector<std::uint8_t>> NSBitmapImageRep::pngRepresentation() const {
  int colorType = ColorType(*this);
  if (colorType < 0 || pixelsWide_ <= 0 || pixelsHigh_ <= 0) return std::nullopt;
  if (data_.size() < static_cast<std::size_t>(bytesPerRow_) * pixelsHigh_) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(data_.size() / 8 + 1024);
  const std::uint8_t* pixels = data_.data();
  bool ok = sim::render::WritePng({nullptr, &out}, pixelsWide_, pixelsHigh_, colorType,
                                  hasAlpha_ && alphaFirst_, [&](int y) -> const std::uint8_t* {
                                    return pixels + static_cast<std::size_t>(y) * bytesPerRow_;
                                  });
  if (!ok) return std::nullopt;
  return out;
}

std::shared_ptr<NSBitmapImageRep> NSBitmapImageRep::imageRepWithData(
    const std::vector<std::uint8_t>& png) {
  if (png.empty()) return nullptr;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return nullptr;
  bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  int spp = alpha ? 4 : 3;
  std::size_t bytes = std::size_t{image.width} * image.height * spp;
  if (image.width == 0 || image.height == 0 || image.width > 1 << 20 || bytes > kMaxPixelBytes) {
    png_image_free(&image);
    return nullptr;
  }
  image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  auto rep = std::make_shared<NSBitmapImageRep>(static_cast<int>(image.width),
                                                static_cast<int>(image.height), spp, alpha);
  if (!png_image_finish_read(&image, nullptr, rep->bitmapData(), rep->bytesPerRow(), nullptr)) {
    png_image_free(&image);
    return nullptr;
  }
  return rep;
}

std::shared_ptr<NSBitmapImageRep> NSBitmapImageRep::imageRepWithContentsOfFile(
    const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  return imageRepWithData(bytes);
}

std::shared_ptr<NSImage> NSImage::imageWithContentsOfFile(const std::string& path) {
  auto rep = NSBitmapImageRep::imageRepWithContentsOfFile(path);
  if (!rep) return nullptr;
  std::string stem = std::filesystem::path(path).stem().string();
  bool twice = stem.size() >= 3 && stem.compare(stem.size() - 3, 3, "@2x") == 0;
  return NSImage::withBitmap(std::move(rep), twice ? 2 : 1);
}

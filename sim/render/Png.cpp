// Bitmaps to and from PNG with libpng. Encoding favours speed (zlib level 1, rows
// unfiltered: the bar's pictures are mostly flat colour, so filters buy little): the
// simulated capture tool and the film strip write many pictures of the bar.
#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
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
  png_set_compression_level(png, output.level);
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

namespace sim::render {

std::optional<std::vector<std::uint8_t>> EncodePng(const NSBitmapImageRep& b, int level) {
  int colorType = ColorType(b);
  if (colorType < 0 || b.pixelsWide() <= 0 || b.pixelsHigh() <= 0) return std::nullopt;
  const std::size_t rowBytes = static_cast<std::size_t>(b.bytesPerRow());
  const std::size_t size = rowBytes * static_cast<std::size_t>(b.pixelsHigh());
  std::vector<std::uint8_t> out;
  out.reserve(level == 0 ? size + size / 64 + 1024 : size / 8 + 1024);
  const std::uint8_t* pixels = b.bitmapData();
  bool ok = WritePng({nullptr, &out, level}, b.pixelsWide(), b.pixelsHigh(), colorType,
                     b.hasAlpha() && b.alphaFirst(), [&](int y) -> const std::uint8_t* {
                       return pixels + static_cast<std::size_t>(y) * rowBytes;
                     });
  if (!ok) return std::nullopt;
  return out;
}

namespace {

// The last picture the capture tool wrote, as its PNG and as the pixels a reader gets
// back from it. A bar at rest gives the same picture capture after capture (its PNG is
// given again for the same pixels), and the program reads each picture right after it
// was written (its pixels are given again for the same bytes, without decoding them).
struct LastCapture {
  std::vector<std::uint8_t> png;
  std::shared_ptr<const NSBitmapImageRep> picture;
  // The stand-in file of a picture kept in memory (empty when the last was a PNG).
  std::vector<std::uint8_t> standIn;
  std::uint64_t kept = 0;  // pictures kept so far, so that each stand-in is new
};

LastCapture& TheLastCapture() {
  thread_local LastCapture last;
  return last;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> CapturePng(const NSBitmapImageRep& picture) {
  LastCapture& last = TheLastCapture();
  const std::size_t size = static_cast<std::size_t>(picture.bytesPerRow()) *
                           static_cast<std::size_t>(picture.pixelsHigh());
  const bool same = last.picture && last.standIn.empty() &&
                    last.picture->pixelsWide() == picture.pixelsWide() &&
                    last.picture->pixelsHigh() == picture.pixelsHigh() &&
                    last.picture->bytesPerRow() == picture.bytesPerRow() &&
                    std::memcmp(last.picture->bitmapData(), picture.bitmapData(), size) == 0;
  if (same) return last.png;
  auto png = EncodePng(picture, 1);
  last.png.clear();
  last.picture.reset();
  last.standIn.clear();
  if (!png) return png;
  // A reader gets back exactly these bytes from RGB or RGBA pixels.
  if (!picture.alphaFirst() && picture.samplesPerPixel() == (picture.hasAlpha() ? 4 : 3)) {
    last.png = *png;
    last.picture = std::make_shared<const NSBitmapImageRep>(picture);
  }
  return png;
}

std::vector<std::uint8_t> KeepCapture(std::shared_ptr<const NSBitmapImageRep> picture) {
  LastCapture& last = TheLastCapture();
  const std::string text = "mirelo-sim picture " + std::to_string(++last.kept) + " " +
                           std::to_string(picture->pixelsWide()) + "x" +
                           std::to_string(picture->pixelsHigh()) + "\n";
  last.png.clear();
  last.standIn.assign(text.begin(), text.end());
  last.picture = std::move(picture);
  return last.standIn;
}

}  // namespace sim::render

std::optional<std::vector<std::uint8_t>> NSBitmapImageRep::pngRepresentation() const {
  return sim::render::EncodePng(*this, 1);
}

namespace {

struct MemoryReader {
  const std::uint8_t* data;
  std::size_t size, at;
};

void ReadData(png_structp png, png_bytep out, png_size_t length) {
  auto* r = static_cast<MemoryReader*>(png_get_io_ptr(png));
  if (r->size - r->at < length) png_error(png, "truncated");
  std::memcpy(out, r->data + r->at, length);
  r->at += length;
}

// The pictures the simulated capture tool writes, many a minute (8-bit RGB or RGBA, not
// interlaced), read straight into the pixels `pixels` hands out, without checking
// their checksums. False for any other PNG, which the general reader takes. Only
// plain data lives in this frame across setjmp.
bool ReadPlainPng(
    const std::uint8_t* data, std::size_t size,
    const std::function<std::uint8_t*(int width, int height, bool alpha, int* rowBytes)>& pixels) {
  if (size < 8 || png_sig_cmp(data, 0, 8) != 0) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Ignore);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  MemoryReader reader{data, size, 0};
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &reader, ReadData);
  png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
#ifdef PNG_IGNORE_ADLER32
  png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
  png_read_info(png, info);
  png_uint_32 width = 0, height = 0;
  int depth = 0, type = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &type, &interlace, nullptr, nullptr);
  const bool plain = depth == 8 && interlace == PNG_INTERLACE_NONE &&
                     (type == PNG_COLOR_TYPE_RGB || type == PNG_COLOR_TYPE_RGB_ALPHA) &&
                     !png_get_valid(png, info, PNG_INFO_tRNS) && width > 0 && height > 0 &&
                     width <= (1u << 20) && std::size_t{width} * height * 4 <= kMaxPixelBytes;
  if (!plain) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  int rowBytes = 0;
  std::uint8_t* out = pixels(static_cast<int>(width), static_cast<int>(height),
                             type == PNG_COLOR_TYPE_RGB_ALPHA, &rowBytes);
  for (png_uint_32 y = 0; y < height; ++y)
    png_read_row(png, out + static_cast<std::size_t>(y) * static_cast<std::size_t>(rowBytes),
                 nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

std::shared_ptr<NSBitmapImageRep> NSBitmapImageRep::imageRepWithData(
    const std::vector<std::uint8_t>& png) {
  if (png.empty()) return nullptr;
  const auto& last = sim::render::TheLastCapture();
  if (last.picture && (last.standIn.empty() ? last.png == png : last.standIn == png))
    return std::make_shared<NSBitmapImageRep>(*last.picture);
  std::shared_ptr<NSBitmapImageRep> plain;
  if (ReadPlainPng(png.data(), png.size(), [&](int width, int height, bool alpha, int* rowBytes) {
        // Every row is read into it, or it is not used.
        plain = std::shared_ptr<NSBitmapImageRep>(
            new NSBitmapImageRep(Uncleared{}, width, height, alpha ? 4 : 3, alpha, false));
        *rowBytes = plain->bytesPerRow();
        return plain->bitmapData();
      }))
    return plain;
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
  // Every row is read into it, or it is not used.
  auto rep = std::shared_ptr<NSBitmapImageRep>(
      new NSBitmapImageRep(Uncleared{}, static_cast<int>(image.width),
                           static_cast<int>(image.height), spp, alpha, false));
  if (!png_image_finish_read(&image, nullptr, rep->bitmapData(), rep->bytesPerRow(), nullptr)) {
    png_image_free(&image);
    return nullptr;
  }
  return rep;
}

std::shared_ptr<NSBitmapImageRep> NSBitmapImageRep::imageRepWithContentsOfFile(
    const std::string& path) {
  // Read with the host's own calls: the capture tool's picture is read this way many
  // times a minute.
  const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return nullptr;
  struct stat st;
  std::vector<std::uint8_t> bytes;
  if (fstat(file, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
      static_cast<std::size_t>(st.st_size) <= kMaxPixelBytes) {
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = read(file, bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    if (done < bytes.size()) bytes.clear();
  }
  close(file);
  if (bytes.empty()) return nullptr;
  return imageRepWithData(bytes);
}

std::shared_ptr<NSImage> NSImage::imageWithContentsOfFile(const std::string& path) {
  auto rep = NSBitmapImageRep::imageRepWithContentsOfFile(path);
  if (!rep) return nullptr;
  std::string stem = std::filesystem::path(path).stem().string();
  bool twice = stem.size() >= 3 && stem.compare(stem.size() - 3, 3, "@2x") == 0;
  return NSImage::withBitmap(std::move(rep), twice ? 2 : 1);
}

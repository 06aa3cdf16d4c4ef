// Pictures on the null machine: no files are read or written, no symbol or named image
// exists and nothing is drawn.
#include "platform/Image.h"

std::shared_ptr<NSBitmapImageRep> NSBitmapImageRep::imageRepWithData(
    const std::vector<std::uint8_t>&) {
  return nullptr;
}

std::shared_ptr<NSBitmapImageRep> NSBitmapImageRep::imageRepWithContentsOfFile(const std::string&) {
  return nullptr;
}

std::optional<std::vector<std::uint8_t>> NSBitmapImageRep::pngRepresentation() const {
  return std::nullopt;
}

std::shared_ptr<NSImage> NSImage::imageWithSystemSymbolName(const std::string&) {
  return nullptr;
}

std::shared_ptr<NSImage> NSImage::imageNamed(const std::string&) {
  return nullptr;
}

std::shared_ptr<NSBitmapImageRep> NSImage::renderedBitmap(int, int) const {
  return nullptr;
}

std::shared_ptr<NSImage> NSImage::imageWithContentsOfFile(const std::string&) {
  return nullptr;
}

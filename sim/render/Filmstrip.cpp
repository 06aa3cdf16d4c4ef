// The film strip: the bar's pictures stacked top to bottom, each under a strip that
// gives its virtual time and label. Written row by row, so a long run's strip never
// sits whole in memory.
#include <cairo.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "render/Compositor.h"
#include "render/Draw.h"

namespace sim {

namespace {

// Writes a list of frames as one RGB PNG, making its pixels a row at a time. WriteFilmstrip picks
// the width and gives WritePng a callback to RowSource::next, which steps through the frames and
// fills one reused row buffer from the label, the picture or the gap's grey. The position only
// moves forward and the callback ignores the row number, so rows must be asked for once each, from
// the top.
constexpr int kLabelHeight = 30;  // pixels
constexpr int kGap = 10;
constexpr int kMinWidth = 480;
constexpr int kMargin = 8;
constexpr double kLabelSize = 17;  // pixels: the strip is drawn at 1 pixel per unit
constexpr std::uint8_t kGapGrey = 90;
constexpr CGColor kLabelBackground = CGColor::white(0.2);
constexpr CGColor kLabelText = CGColor::white(0.92);

// Produces the strip's rows (RGB) one at a time, in order.
class RowSource {
 public:
  RowSource(const std::vector<FilmFrame>& frames, int width) : frames_(frames), width_(width) {
    row_.resize(static_cast<std::size_t>(width) * 3);
  }
  ~RowSource() {
    if (label_) cairo_surface_destroy(label_);
  }

  // A frame with a 60 pixel high picture takes 30 + 60 + 10 = 100 rows. An empty list still gives
  // one row, since a PNG cannot have zero height.
  int height() const {
    int h = 0;
    for (const auto& f : frames_)
      h += kLabelHeight + PictureHeight(f) + kGap;
    return std::max(h, 1);
  }

  const std::uint8_t* next() {
    // Starting from grey covers the gap rows and the space right of a narrower picture.
    std::fill(row_.begin(), row_.end(), kGapGrey);
    // Find the frame and the part of it this row is in.
    while (frame_ < frames_.size()) {
      const FilmFrame& f = frames_[frame_];
      int total = kLabelHeight + PictureHeight(f) + kGap;
      if (line_ < total) break;
      ++frame_;
      line_ = 0;
    }
    if (frame_ < frames_.size()) {
      const FilmFrame& f = frames_[frame_];
      if (line_ < kLabelHeight) {
        labelRow(f, line_);
      } else if (line_ < kLabelHeight + PictureHeight(f)) {
        pictureRow(*f.picture, line_ - kLabelHeight);
      }
      ++line_;
    }
    // The same buffer is returned each time, so a row is valid only until the next call.
    return row_.data();
  }

  static int PictureHeight(const FilmFrame& f) { return f.picture ? f.picture->pixelsHigh() : 0; }

 private:
  void labelRow(const FilmFrame& f, int y) {
    // The label is drawn once, on its first row; the other 29 rows read the same surface.
    if (y == 0) renderLabel(f);
    if (!label_) return;
    const unsigned char* data = cairo_image_surface_get_data(label_);
    auto* in = reinterpret_cast<const std::uint32_t*>(
        data + static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(label_));
    for (int x = 0; x < width_; ++x) {
      // Each ARGB32 pixel is one native-endian word, so shifts pick out the colours whatever the
      // byte order.
      row_[3 * x] = static_cast<std::uint8_t>(in[x] >> 16);
      row_[3 * x + 1] = static_cast<std::uint8_t>(in[x] >> 8);
      row_[3 * x + 2] = static_cast<std::uint8_t>(in[x]);
    }
  }

  void renderLabel(const FilmFrame& f) {
    if (!label_) label_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, kLabelHeight);
    cairo_t* cr = cairo_create(label_);
    // User y = 0 lands on the bottom edge and y = 30 on the top, as the drawing helpers expect.
    cairo_translate(cr, 0, kLabelHeight);  // y up, one unit per pixel
    cairo_scale(cr, 1, -1);
    render::FillRect(cr, CGRect(0, 0, width_, kLabelHeight), kLabelBackground);
    char time[64];
    std::snprintf(time, sizeof time, "%.3f s", f.seconds);
    std::string text = time;
    if (!f.label.empty()) text += "  " + f.label;
    render::DrawText(cr, text, render::TextStyle{kLabelSize, 400, kLabelText},
                     CGRect(kMargin, 0, width_ - 2 * kMargin, kLabelHeight),
                     render::TextAlign::Left);
    cairo_destroy(cr);
    cairo_surface_flush(label_);
  }

  void pictureRow(const NSBitmapImageRep& p, int y) {
    int spp = p.samplesPerPixel();
    // Leaves the row grey.
    if (spp < 1 || spp > 4) return;
    const std::uint8_t* in = p.bitmapData() + static_cast<std::size_t>(y) * p.bytesPerRow();
    bool alpha = p.hasAlpha() && (spp == 2 || spp == 4);
    bool first = alpha && p.alphaFirst();
    int n = std::min(width_, p.pixelsWide());
    for (int x = 0; x < n; ++x, in += spp) {
      int c[3];
      int a = 255;
      if (spp <= 2) {
        c[0] = c[1] = c[2] = in[first ? 1 : 0];
        if (alpha) a = first ? in[0] : in[1];
      } else {
        int o = first ? 1 : 0;
        c[0] = in[o], c[1] = in[o + 1], c[2] = in[o + 2];
        if (alpha) a = first ? in[0] : in[3];
      }
      // A sample of 255 with alpha 128 gives (32640 + 11430 + 127) / 255 = 173; the 127 rounds to
      // nearest.
      for (int k = 0; k < 3; ++k)  // over the gap's grey
        row_[3 * x + k] = static_cast<std::uint8_t>((c[k] * a + kGapGrey * (255 - a) + 127) / 255);
    }
  }

  // Held by reference, so the frames must outlive this object.
  const std::vector<FilmFrame>& frames_;
  int width_;
  std::vector<std::uint8_t> row_;
  std::size_t frame_ = 0;
  int line_ = 0;
  cairo_surface_t* label_ = nullptr;
};

}  // namespace

bool WriteFilmstrip(const std::vector<FilmFrame>& frames, const std::filesystem::path& path) {
  int width = kMinWidth;
  for (const auto& f : frames)
    if (f.picture) width = std::max(width, f.picture->pixelsWide());
  RowSource rows(frames, width);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  bool ok = render::WritePng({file, nullptr}, width, rows.height(), PNG_COLOR_TYPE_RGB, false,
                             [&](int) { return rows.next(); });
  // The close comes first in the expression so that it runs even after a failed write; it can also
  // report buffered data that did not reach the disk.
  ok = std::fclose(file) == 0 && ok;
  if (!ok) {
    // Taking an error code keeps a failed removal from throwing; the caller still gets false.
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
  return ok;
}

}  // namespace sim

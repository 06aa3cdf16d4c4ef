// The film of a run as an animated GIF, written with giflib as its pictures come.
#include "render/GifFilm.h"

#include <cairo.h>
#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <system_error>
#include <unordered_map>

#include "render/Draw.h"

namespace sim {

namespace {

// The time label: a dark band at the top left, the time in the film strip's colours.
constexpr int kBandWidth = 84, kBandHeight = 17;  // pixels
constexpr double kLabelSize = 11;
constexpr CGColor kBand = CGColor::white(0.12);
constexpr CGColor kLabelText = CGColor::white(0.92);

struct Rect {
  int left = 0, top = 0, width = 0, height = 0;
};

// A region's colours as palette indices: its exact colours when there are at most 256,
// else a median cut of its colours (5 bits a channel) into 256 boxes, refined by a round
// of k-means, each colour the mean of the pixels given it.
void Quantise(const std::vector<std::uint8_t>& rgb, std::vector<std::uint8_t>& indices,
              std::vector<GifColorType>& palette) {
  const std::size_t n = rgb.size() / 3;
  indices.resize(n);
  palette.clear();
  {
    // Packed 24-bit colours to palette indices, numbered in the order they are first met.
    std::unordered_map<std::uint32_t, std::uint8_t> exact;
    bool fits = true;
    for (std::size_t i = 0; i < n && fits; ++i) {
      std::uint32_t c = rgb[3 * i] << 16 | rgb[3 * i + 1] << 8 | rgb[3 * i + 2];
      // The size is taken before the insertion, so the first colour gets 0. The 257th would wrap
      // round to 0, but it also clears `fits`, and the last loop of the function then writes the
      // indices afresh.
      auto [it, added] = exact.try_emplace(c, static_cast<std::uint8_t>(exact.size()));
      if (added && exact.size() > 256) fits = false;
      indices[i] = it->second;
    }
    if (fits) {
      palette.resize(exact.size());
      // The map yields its colours in no set order, so each is stored at its index rather than
      // appended.
      for (const auto& [c, index] : exact)
        palette[index] =
            GifColorType{static_cast<GifByteType>(c >> 16), static_cast<GifByteType>(c >> 8),
                         static_cast<GifByteType>(c)};
      return;
    }
  }
  // The histogram: per 15-bit colour, its pixels and their sums.
  constexpr int kBins = 1 << 15;
  std::vector<std::uint32_t> count(kBins, 0);
  std::vector<std::array<std::uint64_t, 3>> sum(kBins, {0, 0, 0});
  auto binOf = [&](std::size_t i) {
    // Red lands in bits 10 to 14, green in 5 to 9 and blue in 0 to 4: (200, 100, 50) becomes 25,
    // 12, 6 and so bin 25600 + 384 + 6 = 25990.
    return (rgb[3 * i] >> 3) << 10 | (rgb[3 * i + 1] >> 3) << 5 | (rgb[3 * i + 2] >> 3);
  };
  for (std::size_t i = 0; i < n; ++i) {
    int b = binOf(i);
    ++count[b];
    for (int k = 0; k < 3; ++k)
      sum[b][k] += rgb[3 * i + k];
  }
  // The bins in use. The boxes are adjoining ranges of this list, and a split reorders only its
  // own range, so the other boxes stay valid.
  std::vector<int> bins;
  for (int b = 0; b < kBins; ++b)
    if (count[b]) bins.push_back(b);
  auto channel = [](int bin, int k) { return (bin >> (10 - 5 * k)) & 31; };
  struct Box {
    std::size_t begin, end;  // into `bins`
    std::uint64_t pixels;
    int longest, range;
  };
  // Fills in a box's pixels, longest side and range from its begin and end. On a tie the earlier
  // channel wins. A range of 0 means one bin, as bins are distinct; a range above 0 means at least
  // two, which the split relies on.
  auto measure = [&](Box& box) {
    int lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0};
    box.pixels = 0;
    for (std::size_t i = box.begin; i < box.end; ++i) {
      box.pixels += count[bins[i]];
      for (int k = 0; k < 3; ++k) {
        lo[k] = std::min(lo[k], channel(bins[i], k));
        hi[k] = std::max(hi[k], channel(bins[i], k));
      }
    }
    box.longest = 0;
    for (int k = 1; k < 3; ++k)
      if (hi[k] - lo[k] > hi[box.longest] - lo[box.longest]) box.longest = k;
    box.range = hi[box.longest] - lo[box.longest];
  };
  std::vector<Box> boxes{{0, bins.size(), 0, 0, 0}};
  measure(boxes[0]);
  while (boxes.size() < 256) {
    // Split the box with the most pixels that still holds more than one colour, at the
    // median of its pixels along its longest side.
    Box* widest = nullptr;
    // The score is pixels times range: 100 pixels spread over 10 steps (1000) go before 300 pixels
    // spread over 3 (900).
    for (auto& b : boxes)
      if (b.range > 0 && (!widest || b.pixels * b.range > widest->pixels * widest->range))
        widest = &b;
    // Many exact colours can share few bins, so the boxes may run out of bins to split before
    // there are 256; the palette is then shorter.
    if (!widest) break;
    Box box = *widest;
    std::sort(bins.begin() + static_cast<std::ptrdiff_t>(box.begin),
              bins.begin() + static_cast<std::ptrdiff_t>(box.end),
              [&](int a, int b) { return channel(a, box.longest) < channel(b, box.longest); });
    std::uint64_t half = box.pixels / 2, seen = 0;
    std::size_t cut = box.begin;
    // Stops before the last bin so that the right part is not empty, and the step after the loop
    // does the same for the left. With counts 5, 1, 1 the half is 3: the first bin already exceeds
    // it, the cut stays at the start and is moved on by one, giving parts of 5 and 2 pixels.
    while (cut < box.end - 1 && seen + count[bins[cut]] <= half)
      seen += count[bins[cut++]];
    if (cut == box.begin) ++cut;
    Box a{box.begin, cut, 0, 0, 0}, b{cut, box.end, 0, 0, 0};
    measure(a);
    measure(b);
    *widest = a;
    // Comes after the write through `widest`, since growing the vector may move the boxes it
    // points into.
    boxes.push_back(b);
  }
  std::vector<std::uint8_t> indexOfBin(kBins, 0);
  for (std::size_t k = 0; k < boxes.size(); ++k)
    for (std::size_t i = boxes[k].begin; i < boxes[k].end; ++i)
      indexOfBin[bins[i]] = static_cast<std::uint8_t>(k);
  // Each colour the mean of the pixels given it; then each bin goes to the colour
  // nearest its own mean and the means are taken again (one round of k-means).
  auto means = [&] {
    // Per palette colour, the sums of red, green and blue, then the number of pixels.
    std::vector<std::array<std::uint64_t, 4>> total(boxes.size(), {0, 0, 0, 0});
    for (int b : bins) {
      auto& t = total[indexOfBin[b]];
      for (int c = 0; c < 3; ++c)
        t[c] += sum[b][c];
      t[3] += count[b];
    }
    palette.clear();
    for (const auto& t : total) {
      // A colour that lost its bins to nearer ones has no pixels; dividing by 1 makes it an unused
      // black. Its place is kept, as the indices of the others depend on it. Adding p / 2 rounds
      // to the nearest: a sum of 11 over 4 pixels gives 13 / 4 = 3.
      const std::uint64_t p = std::max<std::uint64_t>(t[3], 1);
      palette.push_back(GifColorType{static_cast<GifByteType>((t[0] + p / 2) / p),
                                     static_cast<GifByteType>((t[1] + p / 2) / p),
                                     static_cast<GifByteType>((t[2] + p / 2) / p)});
    }
  };
  means();
  // Distances are taken from a bin's true mean, not its 5-bit corner. The palette stays fixed
  // throughout the loop, so the order of the bins does not matter; on a tie the lower index wins.
  for (int b : bins) {
    const double m[3] = {static_cast<double>(sum[b][0]) / count[b],
                         static_cast<double>(sum[b][1]) / count[b],
                         static_cast<double>(sum[b][2]) / count[b]};
    double best = 1e30;
    for (std::size_t k = 0; k < palette.size(); ++k) {
      const double dr = m[0] - palette[k].Red, dg = m[1] - palette[k].Green,
                   db = m[2] - palette[k].Blue;
      const double d = dr * dr + dg * dg + db * db;
      if (d < best) best = d, indexOfBin[b] = static_cast<std::uint8_t>(k);
    }
  }
  means();
  for (std::size_t i = 0; i < n; ++i)
    indices[i] = indexOfBin[binOf(i)];
}

// The band with a time, as RGB pixels (kBandWidth x kBandHeight).
std::vector<std::uint8_t> TimeBand(double seconds) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kBandWidth, kBandHeight);
  cairo_t* cr = cairo_create(s);
  cairo_translate(cr, 0, kBandHeight);  // y up, one unit per pixel
  cairo_scale(cr, 1, -1);
  render::FillRect(cr, CGRect(0, 0, kBandWidth, kBandHeight), kBand);
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", seconds);
  render::DrawText(cr, text, render::TextStyle{kLabelSize, 400, kLabelText},
                   CGRect(5, 0, kBandWidth - 10, kBandHeight), render::TextAlign::Left);
  cairo_destroy(cr);
  // Cairo may hold drawing back, so it must be flushed before the pixels are read directly.
  cairo_surface_flush(s);
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(kBandWidth) * kBandHeight * 3);
  const unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < kBandHeight; ++y)
    for (int x = 0; x < kBandWidth; ++x) {
      std::uint32_t p;
      // An ARGB32 pixel is one 32-bit word in the machine's own byte order, alpha in the top byte;
      // reading it whole lets the shifts below work on either order.
      std::memcpy(&p, data + y * stride + 4 * x, 4);
      std::uint8_t* o = &rgb[3 * (static_cast<std::size_t>(y) * kBandWidth + x)];
      o[0] = static_cast<std::uint8_t>(p >> 16);
      o[1] = static_cast<std::uint8_t>(p >> 8);
      o[2] = static_cast<std::uint8_t>(p);
    }
  cairo_surface_destroy(s);
  return rgb;
}

}  // namespace

// A frame held back because a GIF states the delay before the image, and the delay is known only
// when the next differing picture or the end comes.
struct GifFilm::Pending {
  double seconds = 0;
  Rect rect;
  std::vector<std::uint8_t> indices;
  std::vector<GifColorType> palette;
};

GifFilm::GifFilm() = default;

// `finish` clears `gif_`, so the file is closed here only if that was not called. A frame still
// waiting is then not written.
GifFilm::~GifFilm() {
  if (gif_) {
    int error = 0;
    EGifCloseFile(static_cast<GifFileType*>(gif_), &error);
  }
}

bool GifFilm::open(const std::filesystem::path& path, std::string* error) {
  path_ = path;
  // Made readable to all, as other outputs are (the library's own open makes it private).
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) {
    if (error) *error = std::strerror(errno);
    return false;
  }
  int code = 0;
  gif_ = EGifOpenFileHandle(fd, &code);
  if (!gif_) {
    ::close(fd);
    // The library gives no text for codes it does not know, hence the fallback.
    if (error) *error = GifErrorString(code) ? GifErrorString(code) : "cannot be written";
    return false;
  }
  // Delays and looping are extensions of GIF89a. The version goes into the header, so it is set
  // before the screen description is written.
  EGifSetGifVersion(static_cast<GifFileType*>(gif_), true);
  return true;
}

// Failure is lasting: later calls of `add` and `writePending` do nothing, and `finish` removes the
// file and returns false.
void GifFilm::fail() {
  failed_ = true;
}

void GifFilm::add(double seconds, const NSBitmapImageRep& picture) {
  if (!gif_ || failed_) return;
  auto* gif = static_cast<GifFileType*>(gif_);
  // A width of 0 marks that no picture has come yet; the floor of 1 keeps the mark from being met
  // again.
  if (width_ == 0) {
    width_ = std::max(1, picture.pixelsWide());
    height_ = std::max(1, picture.pixelsHigh());
    last_.assign(static_cast<std::size_t>(width_) * height_ * 3, 0);
    // The sum starts at the first picture's time, so a film that begins at 12.5 s has no 12.5 s
    // wait in it.
    writtenHundredths_ = std::lround(seconds * 100);
    // No global colour table, as each frame brings its own.
    if (EGifPutScreenDesc(gif, width_, height_, 8, 0, nullptr) == GIF_ERROR) return fail();
    // Played over and over.
    const GifByteType loop[3] = {1, 0, 0};
    // In the last block, 1 is its id and the two bytes after it are the repeat count, where 0
    // means without end.
    if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_ERROR ||
        EGifPutExtensionBlock(gif, 3, loop) == GIF_ERROR ||
        EGifPutExtensionTrailer(gif) == GIF_ERROR)
      return fail();
  }
  // The picture's colours (RGB or RGBA, alpha last).
  std::vector<std::uint8_t> now(last_.size(), 0);
  const int spp = picture.samplesPerPixel();
  if (spp >= 3 && !picture.alphaFirst()) {
    // A smaller picture leaves black at the right and bottom, and a larger one is cut off.
    const int w = std::min(width_, picture.pixelsWide());
    const int h = std::min(height_, picture.pixelsHigh());
    for (int y = 0; y < h; ++y) {
      const std::uint8_t* a =
          picture.bitmapData() + static_cast<std::size_t>(y) * picture.bytesPerRow();
      std::uint8_t* o = &now[static_cast<std::size_t>(y) * width_ * 3];
      for (int x = 0; x < w; ++x, a += spp, o += 3)
        std::memcpy(o, a, 3);
    }
  }
  // What changed since the last frame; nothing: the last frame shows longer.
  Rect changed;
  // The first frame is taken whole: `last_` is still all black then, and a black picture would
  // otherwise count as unchanged.
  if (!pending_ && delays_.empty()) {
    changed = {0, 0, width_, height_};
  } else {
    const std::size_t row = static_cast<std::size_t>(width_) * 3;
    int top = -1, bottom = -1, left = width_, right = -1;
    for (int y = 0; y < height_; ++y) {
      const std::uint8_t* p = &now[y * row];
      const std::uint8_t* q = &last_[y * row];
      if (std::memcmp(p, q, row) == 0) continue;
      if (top < 0) top = y;
      bottom = y;
      int x0 = 0, x1 = width_ - 1;
      // Neither scan needs a bound, because the row is known to differ in at least one pixel.
      while (std::memcmp(p + 3 * x0, q + 3 * x0, 3) == 0)
        ++x0;
      while (std::memcmp(p + 3 * x1, q + 3 * x1, 3) == 0)
        --x1;
      left = std::min(left, x0);
      right = std::max(right, x1);
    }
    // The waiting frame stays as it is, and its delay will run to the next picture that differs.
    if (top < 0) return;
    // The time band changes with every frame.
    left = 0;
    top = 0;
    // The rectangle is stretched from the corner to cover both band and change. In a film 400
    // wide, a change in columns 200 to 220 and rows 50 to 60 gives 221 x 61 pixels; one within the
    // band gives 84 x 17.
    right = std::max(right, std::min(kBandWidth, width_) - 1);
    bottom = std::max(bottom, std::min(kBandHeight, height_) - 1);
    changed = {left, top, right - left + 1, bottom - top + 1};
  }
  // The picture is kept without the time band, so a new time alone never counts as a change. The
  // region below is cut from it, so the swap comes first.
  last_.swap(now);

  // The frame: the changed rectangle with the time band over it.
  auto frame = std::make_unique<Pending>();
  frame->seconds = seconds;
  frame->rect = changed;
  std::vector<std::uint8_t> region(static_cast<std::size_t>(changed.width) * changed.height * 3);
  for (int y = 0; y < changed.height; ++y)
    std::memcpy(&region[static_cast<std::size_t>(y) * changed.width * 3],
                &last_[(static_cast<std::size_t>(changed.top + y) * width_ + changed.left) * 3],
                static_cast<std::size_t>(changed.width) * 3);
  const auto band = TimeBand(seconds);
  // The band can be copied to the region's own corner because `changed` starts at 0, 0 on both
  // paths above.
  for (int y = 0; y < std::min(kBandHeight, changed.height); ++y)
    for (int x = 0; x < std::min(kBandWidth, changed.width); ++x)
      std::memcpy(&region[(static_cast<std::size_t>(y) * changed.width + x) * 3],
                  &band[(static_cast<std::size_t>(y) * kBandWidth + x) * 3], 3);
  Quantise(region, frame->indices, frame->palette);
  // Writes the previous frame, whose end is now known, so it must come before `pending_` is
  // replaced. On the first picture there is none and nothing is written.
  writePending(seconds);
  pending_ = std::move(frame);
}

void GifFilm::writePending(double untilSeconds) {
  if (!pending_ || failed_) return;
  auto* gif = static_cast<GifFileType*>(gif_);
  // The delay that brings the running sum to the next frame's time.
  const long until = std::lround(untilSeconds * 100);
  // Taking the difference from the running sum keeps rounding errors from adding up: frames at 0,
  // 0.0333, 0.0667 and 0.1 s get delays 3, 4 and 3. The field has 16 bits; what a longer wait
  // leaves over stays in the difference and goes to the next frame.
  const int delay = static_cast<int>(std::clamp(until - writtenHundredths_, 0L, 65535L));
  writtenHundredths_ += delay;
  times_.push_back(pending_->seconds);
  delays_.push_back(delay);
  GraphicsControlBlock control;
  // The frame stays on screen under the next one, which cropping to the changed rectangle depends
  // on.
  control.DisposalMode = DISPOSE_DO_NOT;
  control.UserInputFlag = false;
  control.DelayTime = delay;
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  EGifGCBToExtension(&control, extension);
  // A colour table's size is a power of two.
  int size = 2;
  // Five colours, for example, take a table of 8, the last three black and unused.
  while (size < static_cast<int>(pending_->palette.size()))
    size *= 2;
  std::vector<GifColorType> colours(static_cast<std::size_t>(size), GifColorType{0, 0, 0});
  std::copy(pending_->palette.begin(), pending_->palette.end(), colours.begin());
  ColorMapObject* map = GifMakeMapObject(size, colours.data());
  const Rect& r = pending_->rect;
  // The control extension applies to the image that follows it, so it goes first. After a failed
  // call nothing more of the frame is written.
  bool ok = map && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) != GIF_ERROR &&
            EGifPutImageDesc(gif, r.left, r.top, r.width, r.height, false, map) != GIF_ERROR;
  for (int y = 0; ok && y < r.height; ++y)
    ok = EGifPutLine(gif, &pending_->indices[static_cast<std::size_t>(y) * r.width], r.width) !=
         GIF_ERROR;
  // The image description took its own copy of the table, so this one is still ours to free.
  if (map) GifFreeMapObject(map);
  pending_.reset();
  if (!ok) fail();
}

bool GifFilm::finish(double endSeconds) {
  if (!gif_) return false;
  // An end at or before the last frame's time still gives that frame about a hundredth of a
  // second.
  if (pending_) writePending(std::max(endSeconds, pending_->seconds + 0.01));
  int error = 0;
  // The close comes first in the condition so that it runs even after an earlier failure.
  bool ok = EGifCloseFile(static_cast<GifFileType*>(gif_), &error) != GIF_ERROR && !failed_;
  gif_ = nullptr;
  // A film that was opened but got no frame is removed too, and counts as not written.
  if (!ok || delays_.empty()) {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
    return ok && !delays_.empty();
  }
  return true;
}

}  // namespace sim

// The film of a run: an animated GIF written as its pictures come, so a run of any
// length holds only the last picture and the frame waiting for its delay. Of each
// picture (drawn at 1 pixel per point), the rectangle that changed since the last frame is
// cropped and quantised to a palette of its own (its exact colours when there are 256
// or fewer, else a median cut), and written under the virtual time on a dark band; an
// unchanged picture lengthens the last frame. Delays are in hundredths of a second,
// rounded so that their running sum follows virtual time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/Image.h"

namespace sim {

class GifFilm {
 public:
  GifFilm();
  ~GifFilm();
  GifFilm(const GifFilm&) = delete;
  GifFilm& operator=(const GifFilm&) = delete;

  // Starts writing a film; false, with the reason in `error`, when the file cannot be
  // made.
  bool open(const std::filesystem::path& path, std::string* error);
  // A picture (RGB or RGBA) at a virtual time, later than the last. The
  // film takes the size of its first picture; a picture of another size is drawn into
  // that size from its top left.
  void add(double seconds, const NSBitmapImageRep& picture);
  // Writes the last frame, shown until `endSeconds`, and closes the file; false when
  // writing failed (the file is then removed).
  bool finish(double endSeconds);

  // What was written: the frames, their virtual times and their delays in hundredths
  // of a second.
  int frameCount() const { return static_cast<int>(delays_.size()); }
  const std::vector<double>& times() const { return times_; }
  const std::vector<int>& delays() const { return delays_; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  struct Pending;
  void writePending(double untilSeconds);
  void fail();

  std::filesystem::path path_;
  void* gif_ = nullptr;  // GifFileType
  bool failed_ = false;
  int width_ = 0, height_ = 0;
  std::vector<std::uint8_t> last_;  // the last picture, halved, RGB
  std::unique_ptr<Pending> pending_;
  std::vector<double> times_;
  std::vector<int> delays_;
  long writtenHundredths_ = 0;  // the running sum of the delays written
};

}  // namespace sim

// Drawing the Touch Bar: the compositor turns what shows on the bar (a scene, back to
// front) into a picture at 2 pixels per point, with Cairo, and text with Pango.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/Geometry.h"
#include "platform/Image.h"
#include "platform/Window.h"
#include "world/Elements.h"

namespace sim {

constexpr double kPixelsPerPoint = 2;

// One layer of what the bar shows, back to front. Coordinates are bar points, x from
// the bar's left end, y up from its bottom.
struct SceneLayer {
  enum class Kind {
    Elements,      // an application's (or the Control Strip's) element tree
    Window,        // one of the program's bars or rows: a window of views and layers
    FunctionKeys,  // F1 to F12 across the region
  };
  Kind kind = Kind::Elements;
  CGRect region;                     // the part of the bar this layer covers (clip)
  bool opaque = true;                // fill the region black before drawing
  ElementPtr root;                   // Elements
  std::shared_ptr<NSWindow> window;  // Window: window coordinates are bar points
};

struct BarScene {
  CGSize size{1085, 30};
  bool dark = false;     // a sleeping bar: all black
  double mediaTime = 0;  // the moment drawn (animations are drawn at their value then)
  std::vector<SceneLayer> layers;
};

// Draws a scene: an RGBA picture (alpha last, opaque) of size x 2 pixels.
std::shared_ptr<NSBitmapImageRep> DrawBarScene(const BarScene& scene);
// The same picture, shared: when the scene draws exactly as the last one drawn on this
// thread (the same size and the same drawing calls with the same arguments), the
// picture made then, without drawing again.
std::shared_ptr<const NSBitmapImageRep> BarPicture(const BarScene& scene);

// Writes the film strip: the pictures stacked top to bottom, each with its virtual
// time (seconds) and label. False when the file cannot be written.
struct FilmFrame {
  double seconds = 0;
  std::string label;
  std::shared_ptr<NSBitmapImageRep> picture;
};
bool WriteFilmstrip(const std::vector<FilmFrame>& frames, const std::filesystem::path& path);

}  // namespace sim

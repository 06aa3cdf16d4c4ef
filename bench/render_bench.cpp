// The compositor's speed: a picture of a whole bar, drawn and reused, PNG encoding and decoding
// of one (the simulated capture tool and the film strip do both), and a bitmap (an icon)
// made ready to draw into one.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "render/Compositor.h"
#include "render/Draw.h"
#include "world/Elements.h"

namespace {

// An application's bar: ten labelled buttons and a scrubber of 1,000 labelled items,
// with the Control Strip's buttons on the right.
sim::BarScene AppBarScene() {
  auto make = [](sim::ElementKind kind, CGRect frame, std::string title) {
    auto e = std::make_shared<sim::Element>();
    e->kind = kind;
    e->frame = frame;
    e->title = std::move(title);
    return e;
  };
  auto bar = make(sim::ElementKind::TopLevel, CGRect(0, 0, 835, 30), "");
  for (int i = 0; i < 10; ++i)
    bar->children.push_back(
        make(sim::ElementKind::Button, CGRect(8 + i * 44, 0, 40, 30), "B" + std::to_string(i + 1)));
  auto scrubber = make(sim::ElementKind::Scrubber, CGRect(452, 0, 375, 30), "");
  scrubber->itemCount = 1000;
  scrubber->itemWidth = 70;
  scrubber->itemGap = 4;
  scrubber->itemTitlePrefix = "Track ";
  scrubber->offset = 200 * 74.0 + 20;
  bar->children.push_back(scrubber);

  auto strip = make(sim::ElementKind::TopLevel, CGRect(835, 0, 250, 30), "");
  const char* symbols[] = {"chevron.left", "sun.max", "speaker.wave.2", "mic"};
  for (int i = 0; i < 4; ++i) {
    auto b = make(sim::ElementKind::Button, CGRect(845 + i * 60, 0, 56, 30), "");
    b->symbol = symbols[i];
    strip->children.push_back(b);
  }

  sim::BarScene scene;
  scene.mediaTime = 1000;
  sim::SceneLayer app;
  app.region = CGRect(0, 0, 835, 30);
  app.root = bar;
  sim::SceneLayer controlStrip;
  controlStrip.region = CGRect(835, 0, 250, 30);
  controlStrip.root = strip;
  scene.layers = {app, controlStrip};
  return scene;
}

// Every picture drawn: the scrubber moves by a point between pictures.
void BM_DrawWholeBar(benchmark::State& state) {
  sim::BarScene scene = AppBarScene();
  auto& scrubber = scene.layers[0].root->children.back();
  const double offset = scrubber->offset;
  long n = 0;
  for (auto _ : state) {
    scrubber->offset = offset + static_cast<double>(n++ % 2);
    benchmark::DoNotOptimize(sim::DrawBarScene(scene));
  }
}
BENCHMARK(BM_DrawWholeBar)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

// The same scene again, as the capture tool asks for it: the drawing calls are written
// and compared, and the last picture is handed out.
void BM_BarPictureOfAnUnchangedScene(benchmark::State& state) {
  sim::BarScene scene = AppBarScene();
  for (auto _ : state)
    benchmark::DoNotOptimize(sim::BarPicture(scene));
}
BENCHMARK(BM_BarPictureOfAnUnchangedScene)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

void BM_PngEncodeDecodeBarPicture(benchmark::State& state) {
  auto picture = sim::DrawBarScene(AppBarScene());
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto png = picture->pngRepresentation();
    bytes = png->size();
    benchmark::DoNotOptimize(NSBitmapImageRep::imageRepWithData(*png));
  }
  state.counters["png_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PngEncodeDecodeBarPicture)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

// A Dock icon's bitmap made ready to draw (as every picture with the Dock on the bar
// does for each icon): an RGBA square, clear in its corners, opaque inside, with a
// half-clear rim.
NSBitmapImageRep IconBitmap() {
  const int side = 128;
  NSBitmapImageRep icon(side, side, 4, true);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      std::uint8_t* p = icon.bitmapData() + y * icon.bytesPerRow() + x * 4;
      const int edge = std::min({x, y, side - 1 - x, side - 1 - y});
      p[0] = static_cast<std::uint8_t>(x * 2), p[1] = static_cast<std::uint8_t>(y * 2), p[2] = 90;
      p[3] = edge < 8 ? 0 : edge < 12 ? 128 : 255;
    }
  return icon;
}

void BM_IconBitmapToSurface(benchmark::State& state) {
  const NSBitmapImageRep icon = IconBitmap();
  for (auto _ : state) {
    cairo_surface_t* surface = sim::render::SurfaceFromBitmap(icon);
    benchmark::DoNotOptimize(surface);
    cairo_surface_destroy(surface);
  }
}
BENCHMARK(BM_IconBitmapToSurface)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

// The same icon drawn again at its own size, as picture after picture of the Dock does:
// its bitmap is checked against the one made ready before, not converted again.
void BM_IconDrawnAgain(benchmark::State& state) {
  const NSBitmapImageRep icon = IconBitmap();
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 128, 128);
  cairo_t* cr = cairo_create(target);
  for (auto _ : state) {
    sim::render::DrawBitmap(cr, icon, CGRect(0, 0, 128, 128));
    benchmark::ClobberMemory();
  }
  cairo_destroy(cr);
  cairo_surface_destroy(target);
}
BENCHMARK(BM_IconDrawnAgain)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();

}  // namespace

/*
 * Renders a tile's picture into a bitmap and hands out the stored image on later requests. Each
 * request settles a cache key, a modification stamp and a way to fetch the source picture, and
 * fetches only when no entry with that stamp is stored.
 */
#include "dock/model/DockIcons.h"

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "app/ProcessState.h"
#include "dock/model/DockPaths.h"
#include "platform/Files.h"
#include "platform/Workspace.h"

namespace {

// Pixels per point on the Touch Bar.
constexpr double kScale = 2;
// Far beyond any tile; keeps the pixel count a valid int.
constexpr double kLargestSide = 1 << 16;

std::map<std::string, RenderedIcon>& Cache() {
  auto& cache = TheProcess().renderedIcons;
  if (!cache) cache = std::make_unique<std::map<std::string, RenderedIcon>>();
  return *cache;
}

}  // namespace

std::shared_ptr<NSImage> DockIcons::image(const DockIcon& icon, double side) {
  std::string key;
  std::optional<double> stamp;
  // Only set up here and called after the cache lookup, so a hit fetches no icon.
  std::function<std::shared_ptr<NSImage>()> picture;
  if (icon.kind == DockIcon::Kind::trash) {
    key = icon.trashFull ? "trash full" : "trash empty";
    picture = [full = icon.trashFull] {
      auto named = NSImage::imageNamed(full ? kTrashFullImage : kTrashEmptyImage);
      return named ? named : NSImage::imageWithSystemSymbolName(kTrashSymbol);
    };
  } else {
    if (!icon.url) return nullptr;
    key = NormalizedPath(*icon.url);
    stamp = URLContentModificationDate(*icon.url);
    picture = [path = *icon.url] { return NSWorkspace::shared().iconForFile(path); };
  }

  auto& cache = Cache();
  // The trash has no stamp, and two empty optionals compare equal, so its stored pictures stay
  // valid.
  if (auto it = cache.find(key); it != cache.end() && it->second.stamp == stamp)
    return it->second.image;

  auto source = picture();
  if (!source) return nullptr;
  // A side that gives no whole pixel (or no number) has nothing to draw into.
  if (!(side * kScale >= 1 && side * kScale <= kLargestSide)) return nullptr;
  // The fraction is cut off: 30.3 points give 60.6, so 60 pixels, while the image keeps its size
  // of 30.3 points.
  const int pixels = static_cast<int>(side * kScale);
  auto bitmap = source->renderedBitmap(pixels, pixels);
  if (!bitmap) return nullptr;
  auto image = std::make_shared<NSImage>(CGSize{side, side}, std::move(bitmap));
  // Replaces an outdated entry under the same key. The failures above return before this, so they
  // are tried again next time.
  cache[key] = RenderedIcon{stamp, image};
  return image;
}

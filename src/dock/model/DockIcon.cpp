/*
 * Picks a tile's identity from the first suitable field it holds.
 */
#include "dock/model/DockIcon.h"

#include "dock/model/DockPaths.h"

std::string DockIcon::key() const {
  if (kind == Kind::trash) return "trash";
  if (url) return NormalizedPath(*url);
  if (bundleID) return *bundleID;
  return name;
}

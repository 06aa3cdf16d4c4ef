// Pictures of the simulated machine's icons: an application's (a rounded square in its
// colour with the first letter of its name) and the trash, empty or full.
#pragma once

#include <memory>
#include <string>

#include "platform/Image.h"

namespace sim::render {

// The side of an icon in points; drawn at 2 pixels per point.
constexpr double kIconPoints = 64;

std::shared_ptr<NSImage> AppIcon(const std::string& name, const CGColor& color);
std::shared_ptr<NSImage> TrashIcon(bool full);
// The colour an application's icon has when the world gives none: one of a few
// saturated colours, picked by its name (the same on every run).
CGColor IconColorForName(const std::string& name);

}  // namespace sim::render

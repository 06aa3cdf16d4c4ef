// The fitting of other applications' full-width bars to a picture of the bar.
#pragma once

#include <string>
#include <vector>

#include "platform/Geometry.h"

// How well button frames fit the lit columns of a column profile (one byte per pixel
// column, bit value 1 lit; `scale` pixels per bar point), from 0 to 1: the share of the
// frames counted whose lit columns are centred within 2 points of the frame's centre.
// Frames wider than 30 % of the bar, or narrower than 8 points once clipped to the
// picture, are not counted; nothing counted fits 0.
double FrameFit(const std::string& profile, const std::vector<CGRect>& frames, double scale,
                double barWidth);

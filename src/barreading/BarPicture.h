// Pictures of the Touch Bar: taking one with the screen-capture tool, and what is
// read from one (which pixel columns are lit, and the rough button frames they show).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Geometry.h"
#include "platform/Image.h"

// Where the capture tool writes its picture: "Mirelo-snapshot.png" in the temporary folder.
std::string CapturePath();

// One picture of the Touch Bar, none when a touch is (or becomes) under way, the tool
// fails or its file cannot be read. Never takes a picture with a synthetic finger on
// the bar: a touch that begins terminates the tool. Any thread.
std::shared_ptr<NSBitmapImageRep> CaptureBar();

// One byte per pixel column: bit value 1 when something is lit in the column, 2 when it
// is lit near both its top and its bottom (a full-height button).
std::string ColumnProfile(const NSBitmapImageRep& picture);

// Rough button frames from a column profile: every run of columns lit at top and bottom
// at least 16 points long, widened by 2 points on each side, full height. `scale` is
// pixels per bar point.
std::vector<CGRect> FramesFromProfile(const std::string& profile, double scale, double barHeight);

// Two pictures of the same size and layout with identical pixels.
bool SamePicture(const NSBitmapImageRep& a, const NSBitmapImageRep& b);

// Telling from a picture of the bar whether the program's surface is in front.
#pragma once

#include "platform/Image.h"

// The beacon of a pointer view (a dark green 2 x 2 point mark at its bottom-left) is
// in the picture: the pixel at x = 1 in the second row from the bottom has a green
// between 0.04 and 0.25 that is more than twice its red and its blue.
bool BeaconFound(const NSBitmapImageRep* picture);

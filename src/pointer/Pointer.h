// Free functions of the pointer on the bar: the wheel distance of an event, and the
// transparency treatment of a view on a presented bar.
#pragma once

#include <memory>

#include "platform/Events.h"
#include "platform/View.h"

// The distance a wheel event asks for, in bar points: precise deltas as they come, a
// notched wheel 24 points a line (at most 10 lines), a value that is not finite as 0,
// and anything beyond 200 points clamped to 200 (the first five such events of the
// process are logged).
double ScrollDistance(const NSEvent& event);

// Makes everything around a view on a presented bar clear and hides its ancestors'
// other subviews, so that only the view shows over whatever lies beneath the bar.
void MakeTransparent(const std::shared_ptr<NSView>& view);

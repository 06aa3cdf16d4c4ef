// Two measurements of a list on another application's bar, read through the
// Accessibility interface while a scroll is under way: where the list's content is, and
// the centre of the item a finger at a bar x would land on. Either is NaN when it cannot
// be read.
#pragma once

#include "platform/Process.h"

// The x of the first item of the first scrollable list on the process's bar, with that
// messaging timeout (seconds). As the list scrolls, it moves by the scrolled distance.
double ListPosition(ProcessID pid, float timeout);

// The bar x of the centre of the item under x in the list under x on the process's bar.
// NaN when there is no list there, no item is found within five levels below it, or
// the item is 200 points wide or more or centred within 6 points of either bar end.
double ButtonCentreInList(ProcessID pid, double x, double barWidth);

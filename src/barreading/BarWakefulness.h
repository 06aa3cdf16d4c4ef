// A one-line description of the Touch Bar's state for log lines.
#pragma once

#include <string>

std::string BarWakefulness();

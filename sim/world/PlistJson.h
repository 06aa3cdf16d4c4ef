// Property-list values to and from JSON (user-defaults files, world files).
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "platform/PropertyList.h"

namespace sim {

// Booleans, integers, reals, strings, arrays and objects map one to one; data is
// stored as {"data": [bytes...]}.
nlohmann::json PlistToJson(const PlistValue& value);
PlistValue PlistFromJson(const nlohmann::json& json);
// A short text for the transcript: true, 8, 2.5, "text", [..], {..}.
std::string PlistText(const PlistValue& value);

}  // namespace sim

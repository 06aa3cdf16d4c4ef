/*
 * Converts property-list values to JSON and back by walking arrays and dictionaries recursively,
 * and renders a value as one line of text. JSON has no type for raw bytes, so they travel in a
 * wrapper object that the way back recognises by its shape.
 */
#include "world/PlistJson.h"

#include <cstdio>
#include <nlohmann/json.hpp>

namespace sim {

nlohmann::json PlistToJson(const PlistValue& v) {
  switch (v.type()) {
    case PlistValue::Type::Boolean:
      return *v.boolean();
    case PlistValue::Type::Integer:
      return *v.integer();
    case PlistValue::Type::Real:
      return *v.number();
    case PlistValue::Type::String:
      return *v.string();
    case PlistValue::Type::Data:
      return nlohmann::json{{"data", *v.data()}};
    case PlistValue::Type::Array: {
      auto out = nlohmann::json::array();
      for (const auto& e : *v.array())
        out.push_back(PlistToJson(e));
      return out;
    }
    case PlistValue::Type::Dictionary: {
      auto out = nlohmann::json::object();
      for (const auto& [k, e] : *v.dictionary())
        out[k] = PlistToJson(e);
      return out;
    }
  }
  return nullptr;
}

PlistValue PlistFromJson(const nlohmann::json& j) {
  if (j.is_boolean()) return PlistValue(j.get<bool>());
  // Tested before is_number, which is true for integers too: 8 comes back as an Integer, 2.5 as a
  // Real.
  if (j.is_number_integer()) return PlistValue(j.get<std::int64_t>());
  if (j.is_number()) return PlistValue(j.get<double>());
  if (j.is_string()) return PlistValue(j.get<std::string>());
  if (j.is_array()) {
    PlistArray a;
    for (const auto& e : j)
      a.push_back(PlistFromJson(e));
    return PlistValue(std::move(a));
  }
  if (j.is_object()) {
    // Only a lone "data" key holding an array means bytes: {"data": [1, 2]} gives two bytes,
    // {"data": "x"} stays a dictionary.
    if (j.size() == 1 && j.contains("data") && j["data"].is_array()) {
      PlistData d;
      for (const auto& b : j["data"])
        d.push_back(static_cast<std::uint8_t>(b.get<int>()));
      return PlistValue(std::move(d));
    }
    PlistDict d;
    for (auto it = j.begin(); it != j.end(); ++it)
      d[it.key()] = PlistFromJson(it.value());
    return PlistValue(std::move(d));
  }
  return PlistValue(std::string());
}

std::string PlistText(const PlistValue& v) {
  // Quoted as it stands, without the escapes dump() would add.
  if (v.isString()) return "\"" + *v.string() + "\"";
  return PlistToJson(v).dump();
}

}  // namespace sim

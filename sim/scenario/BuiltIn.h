// The built-in MacBook Pro and its demo script, run by mirelo-sim without options.
// They are the same documents as scenarios/macbook.json and scenarios/demo.json (the
// tests check that the two copies agree), kept in the binary so it runs anywhere.
#pragma once

namespace sim::scenario {

const char* BuiltInWorldText();
const char* BuiltInDemoText();

// The names refusals and the transcript use for them.
inline constexpr const char* kBuiltInWorldName = "built-in world (scenarios/macbook.json)";
inline constexpr const char* kBuiltInDemoName = "built-in demo (scenarios/demo.json)";

}  // namespace sim::scenario

// Script actions of the keyboard: keys going down and the modifier keys held.
#include "Machine.h"
#include "platform/Events.h"
#include "scenario/ScriptActions.h"

namespace sim::scenario {

namespace {

// Joins the named modifiers by OR, so order and repeats do not matter: "cmd" and "command"
// together set the same bit once. An empty list gives 0, which means no modifiers at all and is a
// valid answer.
std::uint64_t ModifiersOf(const Node& n) {
  std::uint64_t flags = 0;
  for (std::size_t i = 0; i < n.size(); ++i) {
    std::string name = n[i].string();
    auto flag = ModifierFlag(name);
    if (!flag)
      n[i].fail("unknown modifier \"" + name +
                "\"; expected fn, shift, control, option, command or capsLock");
    // Reached only with a known name, because fail does not return; the dereference depends on
    // that.
    flags |= *flag;
  }
  return flags;
}

// A parsed key step. The modifiers are optional because 0 is a real value: "modifiers": [] presses
// the key with none held, while a step without that key takes what the world holds.
struct Key : Timed {
  std::uint16_t code = 0;
  std::optional<std::uint64_t> modifiers;  // none: those held at the time
};

struct Modifiers : Timed {
  std::uint64_t flags = 0;
};

}  // namespace

// Finds a flag by its exact, case-sensitive name, so "capslock" is unknown while "capsLock" is
// not. Several names share one flag, such as "alt" and "option". An unknown name gives nullopt and
// leaves the error to the caller, which knows the place in the script.
std::optional<std::uint64_t> ModifierFlag(const std::string& name) {
  static const std::map<std::string, std::uint64_t> flags = {
      {"fn", NSEventModifierFlagFunction},  {"function", NSEventModifierFlagFunction},
      {"shift", NSEventModifierFlagShift},  {"control", NSEventModifierFlagControl},
      {"ctrl", NSEventModifierFlagControl}, {"option", NSEventModifierFlagOption},
      {"alt", NSEventModifierFlagOption},   {"command", NSEventModifierFlagCommand},
      {"cmd", NSEventModifierFlagCommand},  {"capsLock", NSEventModifierFlagCapsLock},
  };
  auto it = flags.find(name);
  if (it == flags.end()) return std::nullopt;
  return it->second;
}

// Names are matched exactly and in lower case, so "A" is unknown. Codes the table leaves out, such
// as 10, can still be given to the key action as numbers.
std::optional<std::uint16_t> KeyCode(const std::string& name) {
  // The platform's virtual key codes of a US keyboard.
  static const std::map<std::string, std::uint16_t> codes = {
      {"a", 0},      {"s", 1},    {"d", 2},       {"f", 3},       {"h", 4},      {"g", 5},
      {"z", 6},      {"x", 7},    {"c", 8},       {"v", 9},       {"b", 11},     {"q", 12},
      {"w", 13},     {"e", 14},   {"r", 15},      {"y", 16},      {"t", 17},     {"1", 18},
      {"2", 19},     {"3", 20},   {"4", 21},      {"6", 22},      {"5", 23},     {"=", 24},
      {"9", 25},     {"7", 26},   {"-", 27},      {"8", 28},      {"0", 29},     {"]", 30},
      {"o", 31},     {"u", 32},   {"[", 33},      {"i", 34},      {"p", 35},     {"return", 36},
      {"l", 37},     {"j", 38},   {"'", 39},      {"k", 40},      {";", 41},     {"\\", 42},
      {",", 43},     {"/", 44},   {"n", 45},      {"m", 46},      {".", 47},     {"tab", 48},
      {"space", 49}, {"`", 50},   {"delete", 51}, {"escape", 53}, {"f5", 96},    {"f6", 97},
      {"f7", 98},    {"f3", 99},  {"f8", 100},    {"f9", 101},    {"f11", 103},  {"f10", 109},
      {"f12", 111},  {"f4", 118}, {"f2", 120},    {"f1", 122},    {"left", 123}, {"right", 124},
      {"down", 125}, {"up", 126},
  };
  auto it = codes.find(name);
  if (it == codes.end()) return std::nullopt;
  return it->second;
}

std::vector<ScriptAction> KeyActions() {
  return {
      MakeAction(
          "key", {"modifiers"},
          [](StepReader& r) {
            const Node& v = r.value();
            Key k;
            if (v.isString()) {
              auto code = KeyCode(v.string());
              if (!code)
                v.fail("unknown key \"" + v.string() + "\"; give a key name or a key code");
              k.code = *code;
            } else {
              // A number is a key code, not the digit's key: 1 presses "s", while the string "1"
              // presses code 18.
              std::int64_t c = v.integer();
              if (c < 0 || c > 127) v.fail("key codes go from 0 to 127");
              // The range check comes first, so narrowing to 16 bits loses nothing.
              k.code = static_cast<std::uint16_t>(c);
            }
            if (r.step().has("modifiers")) k.modifiers = ModifiersOf(r.step()["modifiers"]);
            return k;
          },
          [](ScriptRun& run, const Key& k, std::size_t) {
            // The held modifiers are read when the step runs, not when it is parsed, so changes
            // made by earlier steps count.
            run.world.keyDown(k.code, k.modifiers ? *k.modifiers : run.world.input.modifiers);
          }),
      MakeAction(
          "modifiers", {},
          [](StepReader& r) {
            Modifiers m;
            m.flags = ModifiersOf(r.value());
            return m;
          },
          [](ScriptRun& run, const Modifiers& m, std::size_t) { run.world.setModifiers(m.flags); }),
  };
}

}  // namespace sim::scenario

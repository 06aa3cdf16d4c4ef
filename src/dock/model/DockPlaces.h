// Where each group of Dock icons sits on the row, and when the Dock shows. Each enum is
// stored in the user defaults as its case name; the settings window and the Dock menu
// offer the cases in declaration order.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

// Which side of the row the pinned applications take.
enum class KeptPlace { left, right };
// Where the open, not pinned applications go.
enum class OpenPlace { left, middle, right };
// Which end of the row the trash takes, or hidden to leave it off the row.
enum class TrashPlace { left, right, hidden };
// operate: the Dock's bar shows only while the pointer is on the Touch Bar;
// always: it shows all the time.
enum class DockShowMode { operate, always };

// The cases of a stored enum in declaration order, with their raw values (the case names).
template <typename E>
struct RawCases;

template <>
struct RawCases<KeptPlace> {
  static constexpr std::array<KeptPlace, 2> cases = {KeptPlace::left, KeptPlace::right};
  static constexpr std::array<std::string_view, 2> raw = {"left", "right"};
};

template <>
struct RawCases<OpenPlace> {
  static constexpr std::array<OpenPlace, 3> cases = {OpenPlace::left, OpenPlace::middle,
                                                     OpenPlace::right};
  static constexpr std::array<std::string_view, 3> raw = {"left", "middle", "right"};
};

template <>
struct RawCases<TrashPlace> {
  static constexpr std::array<TrashPlace, 3> cases = {TrashPlace::left, TrashPlace::right,
                                                      TrashPlace::hidden};
  static constexpr std::array<std::string_view, 3> raw = {"left", "right", "hidden"};
};

template <>
struct RawCases<DockShowMode> {
  static constexpr std::array<DockShowMode, 2> cases = {DockShowMode::operate,
                                                        DockShowMode::always};
  static constexpr std::array<std::string_view, 2> raw = {"operate", "always"};
};

// All cases of E, in declaration order.
template <typename E>
constexpr std::span<const E> AllCases() {
  return RawCases<E>::cases;
}

// The stored form of a case: its name.
template <typename E>
constexpr std::string_view RawValue(E value) {
  for (std::size_t i = 0; i < RawCases<E>::cases.size(); ++i)
    if (RawCases<E>::cases[i] == value) return RawCases<E>::raw[i];
  return {};
}

// The case whose name is exactly raw (case-sensitive); absent for any other string.
template <typename E>
constexpr std::optional<E> FromRaw(std::string_view raw) {
  for (std::size_t i = 0; i < RawCases<E>::raw.size(); ++i)
    if (RawCases<E>::raw[i] == raw) return RawCases<E>::cases[i];
  return std::nullopt;
}

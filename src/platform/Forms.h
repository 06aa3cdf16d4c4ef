// A declarative form toolkit: a window shows a form of sections whose rows are
// bound to user-defaults keys or to observable values, and redraws when they change.
// (Used by the Dock's settings window.)
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Geometry.h"
#include "platform/Notifications.h"
#include "platform/PropertyList.h"
#include "platform/View.h"

// A value that tells its observers when it changes.
template <typename T>
class Observable {
 public:
  explicit Observable(T value = T()) : value_(std::move(value)) {}
  const T& get() const { return value_; }
  void set(T value) {
    value_ = std::move(value);
    auto observers = observers_;
    for (auto& o : observers)
      o(value_);
  }
  void observe(std::function<void(const T&)> observer) {
    observers_.push_back(std::move(observer));
  }

 private:
  T value_;
  std::vector<std::function<void(const T&)>> observers_;
};

struct FormOption {
  std::string label;
  PlistValue value;  // what choosing the option writes
};

enum class FormFont { Body, Callout, Caption };

struct FormRow {
  enum class Kind { Picker, Switch, Text, Custom, Status };
  Kind kind = Kind::Text;
  std::string title;
  // Pickers and switches: the user-defaults key they read and write, with the value
  // read while nothing is stored. A row follows changes of its key made elsewhere.
  std::string defaultsKey;
  PlistValue defaultValue;
  std::vector<FormOption> options;  // pickers
  bool segmented = false;           // pickers
  std::function<bool()> disabled;   // greyed out while true
  // Text rows.
  FormFont font = FormFont::Body;
  bool secondaryColor = false;
  // Custom rows: a view made for the row's width each time the form redraws.
  std::function<std::shared_ptr<NSView>(double width)> makeView;
  // Status rows: a text, a flexible space, and a button shown while `showsButton`.
  std::function<std::string()> statusText;
  std::string buttonTitle;
  std::function<bool()> showsButton;
  std::function<void()> buttonAction;
};

struct FormSection {
  std::string header;
  std::vector<FormRow> rows;
};

struct Form {
  CGSize size;
  bool grouped = true;
  std::vector<FormSection> sections;
};

// A titled, closable window hosting a form. Closing only hides it.
class FormWindow {
 public:
  FormWindow(std::string title, Form form);
  ~FormWindow();
  // Centres the window on the screen (the first time), activates the application and
  // brings the window to the front as the key window.
  void show();
  void close();
  bool isVisible() const;
  // Redraws the form with the current values.
  void invalidate();
  // The form's values as the user sees them, for the simulator and tests.
  const Form& form() const { return form_; }

 private:
  std::string title_;
  Form form_;
  bool visible_ = false;
};

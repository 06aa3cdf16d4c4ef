// The Dock settings window, made by the Dock host on first use and shown from the Dock
// menu. The window itself is not built yet: this one keeps what it will draw from (the
// Dock's model and the bar's width) and showing it only notes that it would show.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "dock/model/DockModel.h"

class DockSettingsWindow {
 public:
  DockSettingsWindow(std::shared_ptr<DockModel> model, std::function<double()> barWidth)
      : model(std::move(model)), barWidth(std::move(barWidth)) {}

  // The icons the picture of the Dock would show, and the width of the Dock's bar.
  const std::shared_ptr<DockModel> model;
  const std::function<double()> barWidth;

  // How often it was asked to show.
  int shownCount() const { return shown_; }
  void show() { ++shown_; }

 private:
  int shown_ = 0;
};

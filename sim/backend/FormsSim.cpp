// Windows that host a form: the transcript shows them coming and going.
#include "platform/Dispatch.h"
#include "platform/Forms.h"
#include "world/World.h"

using sim::World;

FormWindow::FormWindow(std::string title, Form form)
    : title_(std::move(title)), form_(std::move(form)) {}

FormWindow::~FormWindow() = default;

void FormWindow::show() {
  RequireMainThread("FormWindow.show");
  if (!visible_) World::current().transcript.add("Mirelo showed the window “" + title_ + "”");
  visible_ = true;
}

void FormWindow::close() {
  RequireMainThread("FormWindow.close");
  if (visible_) World::current().transcript.add("Mirelo closed the window “" + title_ + "”");
  visible_ = false;
}

bool FormWindow::isVisible() const {
  return visible_;
}

// The simulator shows no picture of forms yet: there is nothing to redraw.
void FormWindow::invalidate() {}

// Form windows on the null machine: made and kept, never shown.
#include "platform/Forms.h"

FormWindow::FormWindow(std::string title, Form form)
    : title_(std::move(title)), form_(std::move(form)) {}

FormWindow::~FormWindow() = default;

void FormWindow::show() {}

void FormWindow::close() {}

bool FormWindow::isVisible() const {
  return false;
}

void FormWindow::invalidate() {}

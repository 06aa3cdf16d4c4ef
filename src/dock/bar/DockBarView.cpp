/*
 * Stacks the overlay above the icon row and lays the bar out from its right end.
 */
#include "dock/bar/DockBarView.h"

DockBarView::DockBarView(CGRect frame)
    : NSView(frame),
      row(std::make_shared<DockRow>()),
      overlay(std::make_shared<PassThroughView>()) {
  addSubview(row);
  addSubview(overlay);
}

void DockBarView::layout() {
  NSView::layout();
  const double height = bounds().height();
  double x = bounds().width();
  // In a bar 1000 points wide, two buttons start at 956 and 910, and the row gets 908.
  for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
    x -= kButtonWidth;
    (*it)->setFrame(CGRect(x, 0, kButtonWidth, height));
    x -= kButtonGap;
  }
  row->setFrame(CGRect(0, 0, x, height));
  overlay->setFrame(bounds());
}

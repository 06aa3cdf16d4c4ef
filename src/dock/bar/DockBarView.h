// The Dock bar's content: the icon row on the left, the buttons (take a break, fit the
// window) at the right end, and on top a view that takes no touches or clicks, in which
// the pointer is drawn.
#pragma once

#include <memory>
#include <vector>

#include "dock/bar/DockRow.h"
#include "platform/View.h"

// A view that is never hit: touches and clicks go to what lies beneath it.
class PassThroughView : public NSView {
 public:
  using NSView::NSView;
  NSView* hitTest(CGPoint) override { return nullptr; }
};

class DockBarView : public NSView {
 public:
  // Each button is this wide, with this gap before it.
  static constexpr double kButtonWidth = 44;
  static constexpr double kButtonGap = 2;

  explicit DockBarView(CGRect frame = CGRect());

  // Buttons from the right end, the last one outermost; the row takes what is left, up
  // to 2 points before the first button; the overlay covers everything.
  void layout() override;

  const std::shared_ptr<DockRow> row;
  const std::shared_ptr<PassThroughView> overlay;
  std::vector<std::shared_ptr<NSButton>> buttons;
};

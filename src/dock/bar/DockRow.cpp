// The Dock row's drawing: layout with DockLayout, tiles reused by key, dividers reused by
// position, the scroll offset and the hint bubble. The gestures are in
// DockRowGestures.cpp.
#include "dock/bar/DockRow.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace {

// Runs a block in a transaction with implicit animations off.
template <class Block>
void WithoutAnimation(Block block) {
  // Transactions nest, so actions are off for the block alone; an animated transaction around the
  // call, such as the one in relayout, keeps its own setting for later changes.
  CATransaction::begin();
  CATransaction::setDisableActions(true);
  block();
  CATransaction::commit();
}

}  // namespace

// The row starts with an empty arrangement, and laidOutWidth_ at -1 matches no real width, so the
// first layout pass lays it out. The hint joins the content layer only when it is first shown.
DockRow::DockRow(CGRect frame)
    : NSView(frame),
      arrangement_({}, 0, kHeight, DockLayout::Metrics{1, 0, 0}, KeptPlace::left, OpenPlace::left,
                   TrashPlace::right),
      content_(std::make_shared<CALayer>()),
      hint_(std::make_shared<CALayer>()),
      hintText_(std::make_shared<CATextLayer>()) {
  setAcceptsDirectTouches(true);
  setWantsLayer(true);
  layer()->setMasksToBounds(true);
  layer()->addSublayer(content_);
  hint_->setCornerRadius(kHintCornerRadius);
  hint_->setBackgroundColor(CGColor::white(kHintBackground, 1));
  hint_->setHidden(true);
  hintText_->setContentsScale(2);
  hintText_->setAlignmentMode(CATextAlignment::Center);
  hintText_->setFontSize(kHintFontSize);
  hintText_->setFontWeight(NSFontWeight::Medium);
  hintText_->setForegroundColor(CGColor::white(1));
  hint_->addSublayer(hintText_);
}

// The glide and hint timers hold the row weakly and end themselves at their next fire.
DockRow::~DockRow() {
  if (holdWork_) holdWork_->cancel();
}

// Needs a row already owned by a shared_ptr, so it must not be called from the constructor.
std::weak_ptr<DockRow> DockRow::weakSelf() {
  return std::static_pointer_cast<DockRow>(shared_from_this());
}

void DockRow::setGap(double gap) {
  if (gap == gap_) return;
  gap_ = gap;
  relayout(true);
}

void DockRow::setPlaces(const Places& places) {
  if (places == places_) return;
  places_ = places;
  relayout(true);
}

void DockRow::layout() {
  NSView::layout();
  // Slots depend on the width but not on the view's height, so a pass at an unchanged width leaves
  // the tiles alone.
  if (bounds().width() != laidOutWidth_) relayout(false);
}

void DockRow::update(const std::vector<DockIcon>& icons) {
  if (icons == icons_) return;
  // icons_ and keys_ change together, before relayout, because both are read with the same index.
  icons_ = icons;
  keys_.clear();
  keys_.reserve(icons_.size());
  for (const auto& icon : icons_)
    keys_.push_back(icon.key());
  relayout(window() != nullptr);
}

// Computes the slots first, then matches tiles to icons by key: known tiles move, new ones are
// added and those without an icon are removed.
void DockRow::relayout(bool animated) {
  ++relayouts_;
  const double width = bounds().width();
  laidOutWidth_ = width;
  std::vector<DockLayout::Group> groups;
  groups.reserve(icons_.size());
  for (const auto& icon : icons_)
    groups.push_back(icon.group);
  arrangement_ = DockLayout(groups, width, kHeight,
                            DockLayout::Metrics{TileLayer::kIconSide + gap_, kGroupGap, kMargin},
                            places_.kept, places_.open, places_.trash);

  CATransaction::begin();
  CATransaction::setDisableActions(!animated);
  CATransaction::setAnimationDuration(kLayoutAnimation);
  std::set<std::string> keys;
  for (std::size_t i = 0; i < icons_.size(); ++i) {
    const DockIcon& icon = icons_[i];
    const CGRect slot = arrangement_.frames[i];
    const std::string& key = keys_[i];
    // Icons with equal keys share one tile, which ends up in the slot of the last of them.
    auto found = tiles_.find(key);
    std::shared_ptr<TileLayer> tile;
    if (found != tiles_.end()) {
      tile = found->second;
      tile->setFrame(slot);
      tile->show(icon);
    } else {
      tile = std::make_shared<TileLayer>();
      // A new tile takes its place at once and, on screen, fades in there.
      WithoutAnimation([&] {
        tile->setFrame(slot);
        tile->show(icon);
        tile->setOpacity(animated ? 0 : 1);
        content_->addSublayer(tile);
      });
      // Set outside the inner transaction, so the step from 0 to 1 follows the outer one's
      // animation; without animation the opacity is already 1.
      tile->setOpacity(1);
      tiles_[key] = tile;
    }
    // Hidden trash has an all-zero slot; its tile is kept but not drawn, ready for when the trash
    // is placed again.
    tile->setHidden(slot.width() == 0);
    keys.insert(key);
  }
  for (auto it = tiles_.begin(); it != tiles_.end();) {
    if (keys.count(it->first)) {
      ++it;
      continue;
    }
    it->second->removeFromSuperlayer();
    it = tiles_.erase(it);
  }
  // Divider layers are added but never removed: going from three dividers to one hides two layers,
  // which a later layout can use again.
  while (dividerLayers_.size() < arrangement_.dividers.size()) {
    auto divider = std::make_shared<CALayer>();
    divider->setBackgroundColor(CGColor::white(1.0, kDividerAlpha));
    content_->addSublayer(divider);
    dividerLayers_.push_back(divider);
  }
  for (std::size_t k = 0; k < dividerLayers_.size(); ++k) {
    const bool used = k < arrangement_.dividers.size();
    dividerLayers_[k]->setHidden(!used);
    if (used)
      dividerLayers_[k]->setFrame(CGRect(arrangement_.dividers[k] - kDividerWidth / 2,
                                         kDividerBottom, kDividerWidth, kDividerHeight));
  }
  CATransaction::commit();

  // The new content may be narrower than the old, so the current offset is clamped again, which
  // has to wait for the new arrangement_.
  setOffset(offset_);
  // A press on an icon that is gone ends here.
  if (press_ && press_->key && !keys.count(*press_->key)) cancel(std::nullopt);
}

void DockRow::setOffset(double x) {
  const double viewWidth = bounds().width();
  // Content 1200 wide in a view of 1004 allows offsets from 0 to 196; content that fits allows
  // only 0.
  offset_ = std::min(std::max(x, 0.0), std::max(arrangement_.width - viewWidth, 0.0));
  WithoutAnimation([&] {
    content_->setFrame(
        CGRect(-offset_, 0, std::max(arrangement_.width, viewWidth), bounds().height()));
  });
}

void DockRow::scroll(double dx) {
  // A glide still running would go on moving the row after this scroll. The offset falls as dx
  // grows: from 50, a dx of 20 leads to 30.
  stopGlide();
  setOffset(offset_ - dx);
}

std::optional<DockIcon> DockRow::icon(const std::string& key) const {
  for (std::size_t i = 0; i < icons_.size(); ++i)
    if (keys_[i] == key) return icons_[i];
  return std::nullopt;
}

std::optional<DockIcon> DockRow::iconAtX(double x) const {
  // Slots are in content coordinates, so the offset is added: x 30 in a row scrolled by 100 looks
  // up 130.
  auto index = arrangement_.iconAt(x + offset_);
  if (!index || *index >= icons_.size()) return std::nullopt;
  return icons_[*index];
}

std::shared_ptr<TileLayer> DockRow::tile(const std::optional<std::string>& key) const {
  if (!key) return nullptr;
  auto it = tiles_.find(*key);
  return it == tiles_.end() ? nullptr : it->second;
}

void DockRow::showHint(const std::string& text, const std::string& key) {
  // Without a tile for the key, a hint already on show stays as it is.
  auto near = tile(key);
  if (!near) return;
  const double viewWidth = bounds().width(), viewHeight = bounds().height();
  // The string is set before measuring because the bubble's width comes from the text's size.
  hintText_->setString(text);
  const CGSize size = hintText_->preferredFrameSize();
  const double textWidth = std::ceil(size.width), textHeight = std::ceil(size.height);
  const double width = textWidth + 2 * kHintPadding;
  const double height = viewHeight - 2;

  // Towards the middle of the row: right of a tile in the left half, else left of it.
  const CGRect tileFrame = near->frame();
  // Tile frames ignore scrolling, so the offset is subtracted to find the half: at offset 100 in a
  // 1004-point view, a tile from 150 to 190 has its middle at 70, and the bubble starts at 194.
  double x = tileFrame.midX() - offset_ < viewWidth / 2 ? tileFrame.maxX() + kHintSpacing
                                                        : tileFrame.minX() - kHintSpacing - width;
  x = std::max(x, offset_ + kHintEdge);
  // Applied last, so for a bubble too wide for the row the right edge's limit wins over the
  // left's.
  x = std::min(x, offset_ + viewWidth - width - kHintEdge);

  WithoutAnimation([&] {
    hintText_->setFrame(CGRect(0, std::round((height - textHeight) * 0.5), width, textHeight));
    hint_->setFrame(CGRect(x, (viewHeight - height) * 0.5, width, height));
    // Above every tile.
    content_->addSublayer(hint_);
    hint_->setHidden(false);
  });
}

// The bubble stays in the content layer; the next showHint adds it again, which lifts it above
// tiles created since.
void DockRow::hideHint() {
  hint_->setHidden(true);
}

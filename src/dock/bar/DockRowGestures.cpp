// The Dock row's gestures: a press by finger or mouse becomes a tap, a double tap, a
// hold that quits, a slide that scrolls, or a glide after a quick slide.
#include <algorithm>
#include <cmath>

#include "dock/bar/DockRow.h"
#include "platform/Events.h"

namespace {

constexpr const char* kFinderBundleID = "com.apple.finder";

// The returned pointer points into the event's own touches, so it is good only while the event
// lives. Null means that the finger is absent, indirect, or in a phase not asked for.
const NSTouch* TouchIn(const NSEvent& event, std::uint64_t identity,
                       std::initializer_list<NSTouchPhase> phases) {
  for (const auto& t : event.touches)
    if (t.identity == identity && t.type == NSTouchType::Direct &&
        std::find(phases.begin(), phases.end(), t.phase) != phases.end())
      return &t;
  return nullptr;
}

bool OptionHeld() {
  return (NSEvent::modifierFlagsNow() & NSEventModifierFlagOption) != 0;
}

void SetPictureScale(TileLayer& tile, double scale) {
  tile.picture->setTransform(CATransform3DMakeScale(scale, scale));
}

// The pressed look ends; a picture that shrank away at the end of a hold stays away
// until its application is gone or the quit fails.
void Unpress(TileLayer& tile) {
  if (!tile.vanished) SetPictureScale(tile, 1);
}

}  // namespace

// ---- the finger

void DockRow::touchesBeganWithEvent(const NSEvent& event) {
  if (touch_) {
    if (TouchIn(event, *touch_,
                {NSTouchPhase::Began, NSTouchPhase::Moved, NSTouchPhase::Stationary}))
      return;  // the followed finger is still down: other fingers are ignored
    // The remembered finger is not down in this event, so its end never came through here.
    // Forgetting it lets a new finger be followed; any press it left behind is cancelled by
    // began().
    touch_.reset();
  }
  // While the mouse holds a press, touch_ stays empty, so the later moves and the end of this
  // finger fall out at the first check of their handlers.
  if (press_ && press_->source == Source::mouse) return;
  for (const auto& t : event.touches) {
    if (t.phase != NSTouchPhase::Began || t.type != NSTouchType::Direct) continue;
    touch_ = t.identity;
    began(t.locationInView(this).x, Source::finger);
    return;
  }
}

void DockRow::touchesMovedWithEvent(const NSEvent& event) {
  if (!touch_) return;
  if (const NSTouch* t = TouchIn(event, *touch_, {NSTouchPhase::Moved}))
    moved(t->locationInView(this).x, Source::finger);
}

void DockRow::touchesEndedWithEvent(const NSEvent& event) {
  if (!touch_) return;
  if (const NSTouch* t = TouchIn(event, *touch_, {NSTouchPhase::Ended})) {
    // Forgotten before ended() runs, because ended() calls out to the tap handlers, and those
    // should find no followed finger.
    touch_.reset();
    ended(t->locationInView(this).x, Source::finger);
  }
}

void DockRow::touchesCancelledWithEvent(const NSEvent& event) {
  if (!touch_) return;
  if (TouchIn(event, *touch_, {NSTouchPhase::Cancelled})) {
    touch_.reset();
    cancel(Source::finger);
  }
}

// ---- presses

bool DockRow::canQuit(const DockIcon& icon) const {
  return icon.kind == DockIcon::Kind::app && !icon.running.empty() &&
         icon.bundleID != kFinderBundleID;
}

// Starts a press, unless the other source holds one. A leftover press of the same source is
// cancelled first, and a running glide is stopped before offset_ is read, so a press catches the
// moving row where it is.
void DockRow::began(double x, Source source) {
  if (press_ && press_->source != source) return;
  cancel(std::nullopt);
  stopGlide();
  std::optional<std::string> key;
  // x counts from the view's left edge and offset_ is how far the row is scrolled: with an offset
  // of 100, a press at 50 looks for the icon at 150. The index is checked against keys_ before
  // use.
  if (auto index = arrangement_.iconAt(offset_ + x); index && *index < keys_.size())
    key = keys_[*index];
  // The press is stored even when no icon was hit, since a slide may start on an empty spot. It
  // keeps the offset at its start, from which moved() computes the scroll.
  press_ = Press{source, x, offset_, key, false, false, false, {{CACurrentMediaTime(), x}}};
  if (!key) return;
  auto shown = icon(*key);
  if (!shown) return;
  if (auto t = tile(key)) SetPictureScale(*t, kPressedScale);
  // A hold has two stages: after kHoldDelay startHold() shows the feedback, and finishHold() quits
  // when the remaining time is over. Zero or negative holdSeconds turns holds off.
  if (holdSeconds > 0 && canQuit(*shown)) {
    auto weak = weakSelf();
    holdWork_ = std::make_shared<DispatchWorkItem>([weak] {
      if (auto self = weak.lock()) self->startHold();
    });
    DispatchMainAfter(kHoldDelay, holdWork_);
  }
}

void DockRow::moved(double x, Source source) {
  if (!press_ || press_->source != source || press_->finished) return;
  Press& p = *press_;
  p.track.push_back({CACurrentMediaTime(), x});
  // The oldest sample is dropped, so the track stays short during a long slide and keeps the
  // latest motion, which is what glide() measures.
  if (p.track.size() > kTrackLength) p.track.erase(p.track.begin());
  if (!p.sliding && std::abs(x - p.x) > kSlideThreshold) {
    // Once set, this stays set for the rest of the press: coming back to the starting point makes
    // it neither a tap nor a hold again. The pending hold step is cancelled and the tile gets its
    // normal look back.
    p.sliding = true;
    if (holdWork_) holdWork_->cancel();
    if (p.holding && p.key) endHold(*p.key);
    p.holding = false;
    if (auto t = tile(p.key)) Unpress(*t);
  }
  // Computed from the start of the press, not from the previous move, so no error adds up. With a
  // start offset of 100, a slide from 50 to 30 asks for 100 - (30 - 50) = 120.
  if (p.sliding) setOffset(p.offset - (x - p.x));
}

void DockRow::ended(double x, Source source) {
  if (!press_ || press_->source != source) return;
  // The press is taken out of press_ before any handler is called, so a handler that calls reset()
  // or begins a new press does not meet the old one.
  Press p = std::move(*press_);
  press_.reset();
  // Depending on how far the hold got, this stops either the step that would show the feedback or
  // the one that would quit.
  if (holdWork_) holdWork_->cancel();
  if (auto t = tile(p.key)) Unpress(*t);

  if (p.sliding) {
    p.track.push_back({CACurrentMediaTime(), x});
    glide(p.track);
    return;
  }
  if (p.finished) return;  // the quit is under way
  if (p.holding) {
    // Released before the hold time: the tile comes back, and it is no tap.
    if (p.key) endHold(*p.key);
    return;
  }
  if (!p.key) return;
  auto tapped = icon(*p.key);
  if (!tapped) return;
  const double now = CACurrentMediaTime();
  if (doubleTapHides && tapped->kind == DockIcon::Kind::app && lastTap_ &&
      lastTap_->key == *p.key && now - lastTap_->time < kDoubleTapWindow) {
    // Forgetting the tap makes a third quick tap the first of a new pair. The first tap of a pair
    // has already gone to onTap by now; the second goes to onDoubleTap instead.
    lastTap_.reset();
    if (onDoubleTap) onDoubleTap(*tapped);
    return;
  }
  lastTap_ = Tap{*p.key, now};
  if (onTap) onTap(*tapped);
}

// Drops the press without a tap or a glide. An empty source matches either one. After a finished
// hold the tile is left as it is, because the quit is under way.
void DockRow::cancel(std::optional<Source> source) {
  if (!press_ || (source && press_->source != *source)) return;
  Press p = std::move(*press_);
  press_.reset();
  if (holdWork_) holdWork_->cancel();
  if (auto t = tile(p.key)) Unpress(*t);
  if (p.holding && !p.finished && p.key) endHold(*p.key);
}

void DockRow::reset() {
  touch_.reset();
  cancel(std::nullopt);
  stopGlide();
}

// ---- holds

void DockRow::startHold() {
  if (!press_ || press_->sliding || !press_->key) return;
  auto held = icon(*press_->key);
  // Checked again because the application may have quit during the delay.
  if (!held || !canQuit(*held)) return;
  auto t = tile(press_->key);
  if (!t) return;
  press_->holding = true;
  // kHoldDelay has already passed, so the rest of holdSeconds remains. The lower bound keeps the
  // feedback visible, which makes a very short holdSeconds last longer than set.
  const double d = std::max(holdSeconds - kHoldDelay, kShortestHoldFeedback);

  t->holding = true;
  t->progress->setHidden(false);
  t->dot->setHidden(true);
  // The final look, set without implicit animations: the explicit ones below lead there.
  CATransaction::begin();
  CATransaction::setDisableActions(true);
  CGRect bar = t->progress->bounds();
  bar.size.width = TileLayer::kProgressWidth;
  t->progress->setBounds(bar);
  t->picture->setTransform(CATransform3DMakeScale(kHoldScale, kHoldScale));
  t->picture->setOpacity(kHoldOpacity);
  CATransaction::commit();

  CABasicAnimation grow("bounds.size.width");
  grow.fromValue = 0.0;
  grow.toValue = TileLayer::kProgressWidth;
  grow.duration = d;
  t->progress->addAnimation(grow, "hold");
  CABasicAnimation shrink("transform.scale");
  shrink.fromValue = kPressedScale;
  shrink.toValue = kHoldScale;
  shrink.duration = d;
  t->picture->addAnimation(shrink, "hold scale");
  CABasicAnimation fade("opacity");
  fade.fromValue = 1.0;
  fade.toValue = kHoldOpacity;
  fade.duration = d;
  t->picture->addAnimation(fade, "hold fade");

  refreshHoldHint();
  auto weak = weakSelf();
  if (hintTimer_) hintTimer_->invalidate();
  // The hint is refreshed repeatedly because its text depends on the Option key, which may be
  // pressed or released during the hold.
  hintTimer_ = NSTimer::scheduledTimer(kHintRefresh, true, [weak](NSTimer& timer) {
    auto self = weak.lock();
    if (!self) return timer.invalidate();
    self->refreshHoldHint();
  });
  // Takes the place of the delay step in holdWork_, so the cancelling in moved(), ended() and
  // cancel() now stops the quit. It runs after the same d as the animations, when the bar is full.
  holdWork_ = std::make_shared<DispatchWorkItem>([weak] {
    if (auto self = weak.lock()) self->finishHold();
  });
  DispatchMainAfter(d, holdWork_);
}

void DockRow::refreshHoldHint() {
  if (!press_ || !press_->holding || !press_->key) return;
  auto held = icon(*press_->key);
  if (!held) return;
  showHint(OptionHeld() ? "继续按住，强制退出「" + held->name + "」"
                        : "继续按住，退出「" + held->name + "」（按住 ⌥ 强制退出）",
           *press_->key);
}

void DockRow::finishHold() {
  if (!press_ || !press_->holding || !press_->key) return;
  auto held = icon(*press_->key);
  if (!held) return;
  // From here on moved() ignores the press, and ended() and cancel() leave the tile alone.
  press_->finished = true;
  if (hintTimer_) hintTimer_->invalidate();
  hintTimer_.reset();
  hideHint();
  if (auto t = tile(press_->key)) {
    t->holding = false;
    // Keeps Unpress() from restoring the picture at release. TileLayer::show() clears it once the
    // application is no longer running, quitFailed() if it stays.
    t->vanished = true;
    t->progress->removeAllAnimations();
    t->picture->removeAllAnimations();
    t->progress->setHidden(true);
    // The icon shrinks away until its application is gone.
    SetPictureScale(*t, kVanishedScale);
    t->picture->setOpacity(0);
  }
  // Option counts as it is at this moment, not as it was when the hold began.
  if (onHold) onHold(*held, OptionHeld());
}

void DockRow::endHold(const std::string& key) {
  if (hintTimer_) hintTimer_->invalidate();
  hintTimer_.reset();
  hideHint();
  if (auto t = tile(key)) t->endHold();
}

void DockRow::quitFailed(const DockIcon& failed) {
  const std::string key = failed.key();
  // Clears vanished as well, so the shrunken picture comes back.
  if (auto t = tile(key)) t->endHold();
  showHint("「" + failed.name + "」没有退出，可能在等你回答", key);
  auto weak = weakSelf();
  DispatchMainAfter(kQuitFailedHint, [weak] {
    auto self = weak.lock();
    if (!self) return;
    // A hold running by then keeps its own hint.
    if (self->press_ && self->press_->holding) return;
    self->hideHint();
  });
}

// ---- glides

void DockRow::stopGlide() {
  if (glideTimer_) glideTimer_->invalidate();
  glideTimer_.reset();
}

void DockRow::glide(const std::vector<Sample>& samples) {
  if (samples.empty() || !(arrangement_.width > arrangement_.barWidth + kGlideSlack)) return;
  const Sample& last = samples.back();
  // Finds the oldest sample still inside kGlideWindow, so a finger that rested before lifting does
  // not glide on its earlier speed. With a positive window the last sample itself qualifies, so
  // there is a match.
  auto first = std::find_if(samples.begin(), samples.end(),
                            [&](const Sample& s) { return last.time - s.time < kGlideWindow; });
  const double dt = last.time - first->time;
  // Guards the division below against a zero or tiny time span.
  if (!(dt > kShortestSpan)) return;
  // The offset moves against the finger.
  const double speed = -(last.x - first->x) / dt;
  if (!(std::abs(speed) > kGlideStartSpeed)) return;

  stopGlide();
  // Shared with the timer's block, so the speed and time that glideTick() writes carry over to the
  // next tick.
  auto state = std::make_shared<Glide>(Glide{speed, CACurrentMediaTime()});
  auto weak = weakSelf();
  glideTimer_ = NSTimer::scheduledTimer(kGlideTick, true, [weak, state](NSTimer& timer) {
    auto self = weak.lock();
    if (!self) return timer.invalidate();
    self->glideTick(*state);
  });
}

void DockRow::glideTick(Glide& state) {
  const double now = CACurrentMediaTime();
  const double dt = now - state.previous;
  state.previous = now;
  // The decay is raised to the elapsed time, so the speed falls at the same rate per second
  // whether ticks come on time or late.
  state.speed *= std::pow(kGlideDecay, dt);
  const double before = offset_;
  setOffset(before + state.speed * dt);
  // Slow enough, or an end of the row reached.
  if (std::abs(state.speed) < kGlideStopSpeed || offset_ == before) stopGlide();
}

// The Dock on the Touch Bar: one row of tiles, 30 points high, in a content layer that
// scrolls sideways when the icons do not fit, with thin dividers between the groups and
// a hint bubble that floats beside a tile.
//
// Presses on it come from a finger on the bar (the row's own touches) or from the
// pointer drawn on the bar (the controller forwards them); both go through began, moved
// and ended and become taps (open or switch), double taps (hide), holds (quit; force
// quit with ⌥), slides (scroll) and glides (the row coasts after a quick slide). One
// press exists at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dock/bar/DockLayout.h"
#include "dock/bar/TileLayer.h"
#include "dock/model/DockIcon.h"
#include "dock/model/DockPlaces.h"
#include "platform/Dispatch.h"
#include "platform/Layer.h"
#include "platform/View.h"

class DockRow : public NSView {
 public:
  // ---- drawing
  static constexpr double kHeight = 30;
  // Slot width is the picture's side plus the gap setting.
  static constexpr double kGroupGap = 12;
  static constexpr double kMargin = 4;
  // Tiles move and fade in over this long when the row lays out on screen.
  static constexpr double kLayoutAnimation = 0.22;
  // Dividers: 1 point wide, 18 high, 6 above the bottom, white at 30 %.
  static constexpr double kDividerWidth = 1;
  static constexpr double kDividerHeight = 18;
  static constexpr double kDividerBottom = 6;
  static constexpr double kDividerAlpha = 0.3;
  // The hint bubble: medium 12-point text, 10 points of room each side, 4 points from
  // its tile, 2 points from the row's visible edges, 1 point from top and bottom.
  static constexpr double kHintFontSize = 12;
  static constexpr double kHintPadding = 10;
  static constexpr double kHintSpacing = 4;
  static constexpr double kHintEdge = 2;
  static constexpr double kHintCornerRadius = 8;
  static constexpr double kHintBackground = 0.17;

  // ---- gestures
  // The picture of a pressed tile shrinks a little.
  static constexpr double kPressedScale = 0.86;
  // A press on an application that can quit starts its hold feedback after this long.
  static constexpr double kHoldDelay = 0.3;
  // The feedback lasts the rest of the hold time, but never less than this.
  static constexpr double kShortestHoldFeedback = 0.2;
  // During the feedback the picture shrinks to this scale and fades to this opacity,
  // then shrinks away when the hold completes.
  static constexpr double kHoldScale = 0.55;
  static constexpr double kHoldOpacity = 0.45;
  static constexpr double kVanishedScale = 0.01;
  // The hold's hint follows the ⌥ key, looked at this often.
  static constexpr double kHintRefresh = 0.1;
  // A quit that did not happen is told in the hint for this long.
  static constexpr double kQuitFailedHint = 2.5;
  // A press that moves more than this far from where it began is a slide.
  static constexpr double kSlideThreshold = 10;
  // A second tap on the same application within this long is a double tap.
  static constexpr double kDoubleTapWindow = 0.35;
  // The newest positions of a press kept for its release's speed.
  static constexpr std::size_t kTrackLength = 8;
  // A release's speed is measured over the samples of this last stretch, which must
  // last longer than kShortestSpan.
  static constexpr double kGlideWindow = 0.1;
  static constexpr double kShortestSpan = 0.008;
  // A slide released faster than this glides on (points a second) ...
  static constexpr double kGlideStartSpeed = 150;
  // ... ticking this often, its speed falling to kGlideDecay of itself each second,
  static constexpr double kGlideTick = 1.0 / 60;
  static constexpr double kGlideDecay = 0.05;
  // ... until it is slower than this, or an end of the row stops it.
  static constexpr double kGlideStopSpeed = 20;
  // Content must be wider than the bar by more than this to glide.
  static constexpr double kGlideSlack = 0.5;

  enum class Source { finger, mouse };

  // Where the groups go.
  struct Places {
    KeptPlace kept = KeptPlace::left;
    OpenPlace open = OpenPlace::left;
    TrashPlace trash = TrashPlace::right;
    friend bool operator==(const Places&, const Places&) = default;
  };

  // A glide between ticks: its speed (points a second) and the previous tick's time.
  struct Glide {
    double speed = 0;
    double previous = 0;
  };

  // A position of a press at a time of the media clock.
  struct Sample {
    double time = 0;
    double x = 0;
  };

  // The one press in progress.
  struct Press {
    Source source = Source::finger;
    double x = 0;       // where it began, in the row's coordinates
    double offset = 0;  // the row's offset then
    // The icon under its start, none when it began in a gap or margin.
    std::optional<std::string> key;
    bool sliding = false;
    bool holding = false;
    bool finished = false;      // the hold completed and the quit was asked for
    std::vector<Sample> track;  // the newest positions, oldest first
  };

  explicit DockRow(CGRect frame = CGRect());
  ~DockRow() override;

  // ---- settings
  double gap() const { return gap_; }
  void setGap(double gap);
  const Places& places() const { return places_; }
  void setPlaces(const Places& places);
  // How long a press must last to quit its application; 0: never.
  double holdSeconds = 2;
  bool doubleTapHides = true;

  // ---- what a gesture asks for
  std::function<void(const DockIcon&)> onTap;
  std::function<void(const DockIcon&)> onDoubleTap;
  std::function<void(const DockIcon&, bool force)> onHold;

  // ---- contents
  const std::vector<DockIcon>& icons() const { return icons_; }
  const DockLayout& arrangement() const { return arrangement_; }
  double offset() const { return offset_; }
  const std::shared_ptr<CALayer>& content() const { return content_; }
  const std::map<std::string, std::shared_ptr<TileLayer>>& tiles() const { return tiles_; }
  const std::vector<std::shared_ptr<CALayer>>& dividerLayers() const { return dividerLayers_; }
  const std::shared_ptr<CALayer>& hint() const { return hint_; }
  const std::shared_ptr<CATextLayer>& hintText() const { return hintText_; }
  const std::optional<Press>& press() const { return press_; }
  bool gliding() const { return static_cast<bool>(glideTimer_); }

  void layout() override;
  // Shows a list of icons; an equal list changes nothing.
  void update(const std::vector<DockIcon>& icons);
  // Lays the tiles and dividers out again for the view's width.
  void relayout(bool animated);
  // Scrolls to an offset, kept within the content.
  void setOffset(double x);
  // Stops a glide and scrolls by dx: a positive dx reveals icons further left.
  void scroll(double dx);
  // The first icon shown with a key.
  std::optional<DockIcon> icon(const std::string& key) const;
  // The icon under a view x, none in gaps and margins.
  std::optional<DockIcon> iconAtX(double x) const;
  // Shows the hint bubble beside the tile with that key.
  void showHint(const std::string& text, const std::string& key);

  // ---- presses, by finger or mouse, at x in the row's coordinates
  void began(double x, Source source);
  void moved(double x, Source source);
  void ended(double x, Source source);
  // Cancels the press of a source, or any press.
  void cancel(std::optional<Source> source);
  // Forgets the finger, cancels any press, stops a glide.
  void reset();
  // A quit asked for by a hold did not happen: the tile comes back and the hint says so.
  void quitFailed(const DockIcon& icon);

  void touchesBeganWithEvent(const NSEvent& event) override;
  void touchesMovedWithEvent(const NSEvent& event) override;
  void touchesEndedWithEvent(const NSEvent& event) override;
  void touchesCancelledWithEvent(const NSEvent& event) override;

  // How many times the row laid itself out, for tests.
  int relayoutCountForTest() const { return relayouts_; }

 private:
  std::weak_ptr<DockRow> weakSelf();
  std::shared_ptr<TileLayer> tile(const std::optional<std::string>& key) const;
  void stopGlide();
  bool canQuit(const DockIcon& icon) const;
  void startHold();
  void finishHold();
  void endHold(const std::string& key);
  void refreshHoldHint();
  void hideHint();
  void glide(const std::vector<Sample>& samples);
  void glideTick(Glide& state);

  double gap_ = 8;
  Places places_;
  std::vector<DockIcon> icons_;
  // Each icon's key, index-aligned with icons_ (a key resolves the icon's path).
  std::vector<std::string> keys_;
  DockLayout arrangement_;
  double offset_ = 0;
  std::shared_ptr<CALayer> content_;
  std::map<std::string, std::shared_ptr<TileLayer>> tiles_;
  std::vector<std::shared_ptr<CALayer>> dividerLayers_;
  std::shared_ptr<CALayer> hint_;
  std::shared_ptr<CATextLayer> hintText_;
  double laidOutWidth_ = -1;

  std::shared_ptr<NSTimer> glideTimer_;
  std::optional<Press> press_;
  std::shared_ptr<DispatchWorkItem> holdWork_;
  std::shared_ptr<NSTimer> hintTimer_;
  struct Tap {
    std::string key;
    double time = 0;
  };
  std::optional<Tap> lastTap_;
  std::optional<std::uint64_t> touch_;
  int relayouts_ = 0;
};

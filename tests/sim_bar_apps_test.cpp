// The simulated machine's other applications as the arbitration meets them: bars over
// the whole bar, of which only the front-most shows, applications that bring them up
// and down on their own timers or step aside while Mirelo says the bar is operated, the
// input method's candidate bar, and the transcript's owner of the bar.
#include <gtest/gtest.h>

#include "barreading/BarPicture.h"
#include "barreading/FrameCollection.h"
#include "platform/Accessibility.h"
#include "scenario/JsonReader.h"
#include "support/BarApps.h"

using bar_apps::TranscriptTimes;
using testing_support::QuietProgram;
using testing_support::Rig;
using testing_support::RigOptions;
using testing_support::WorldWith;

namespace {

// Two accessory applications with full-width bars: "Left" lit over 20 ... 120 and
// "Right" over 600 ... 700, each with more keys laid over it.
std::string TwoBars(const std::string& left = "{}", const std::string& right = "{}") {
  return bar_apps::World(WorldWith(R"({"name": "Left", "bundleID": "com.example.left",
      "policy": "accessory", "modalBar": {"children": [{"title": "L", "frame": [20, 100]}]}})",
                                   left) +
                         "," +
                         WorldWith(R"({"name": "Right", "bundleID": "com.example.right",
      "policy": "accessory", "modalBar": {"children": [{"title": "R", "frame": [600, 100]}]}})",
                                   right));
}

bool Lit(Rig& rig, double x) {
  return ColumnProfile(*rig.world().picture())[static_cast<std::size_t>(2 * x)] & 1;
}

// The machine alone, its program doing nothing.
RigOptions Machine(const std::string& world) {
  return RigOptions{.world = world, .settle = 0, .program = QuietProgram};
}

// What an application's top-level bar elements say through accessibility now.
std::string TopLevelText(Rig& rig, const std::string& app) {
  std::string text;
  rig.onMain([&] {
    CFTypeRef tops;
    AXUIElementCopyAttributeValue(AXUIElementCreateApplication(rig.world().appByName(app)->pid),
                                  "AXFunctionRowTopLevelElements", &tops);
    for (long i = 0; tops && i < CFArrayGetCount(tops); ++i)
      DescribeElement(CFArrayGetValueAtIndex(tops, i)->elementValue(), 0, text);
  });
  return text;
}

}  // namespace

TEST(SimBarApps, OnlyTheFrontMostBarOverTheWholeBarShows) {
  Rig rig(Machine(TwoBars()));
  rig.step(R"({"present": "Left"})");
  rig.step(R"({"present": "Right"})");
  EXPECT_FALSE(Lit(rig, 70)) << "Left waits behind Right";
  EXPECT_TRUE(Lit(rig, 650));
  rig.step(R"({"dismiss": "Right"})");
  EXPECT_TRUE(Lit(rig, 70));
  EXPECT_FALSE(Lit(rig, 650));
  // Still, both are up for whoever asks whether a bar covers the whole bar.
  rig.step(R"({"present": "Right"})");
  EXPECT_EQ(rig.world().bar.modalStack().size(), 2u);
}

TEST(SimBarApps, ApplicationsBringTheirBarsUpAndDownOnTheirOwnTimers) {
  Rig rig(Machine(TwoBars(R"({"presentAt": [1], "dismissAt": [2], "repeatEvery": 5})",
                          R"({"presentAt": [1.5]})")));
  rig.runUntil(11.5);
  EXPECT_EQ(TranscriptTimes(rig, "Left presented its bar over the whole bar"),
            (std::vector<double>{1, 6, 11}));
  EXPECT_EQ(TranscriptTimes(rig, "Left dismissed its bar"), (std::vector<double>{2, 7}));
  EXPECT_EQ(TranscriptTimes(rig, "Right presented its bar over the whole bar"),
            (std::vector<double>{1.5}));
  // A launched application counts from its launch; one that quit keeps no timers.
  rig.step(R"({"quit": "Right"})");
  rig.step(R"({"launch": "Right"})", 2);
  EXPECT_EQ(TranscriptTimes(rig, "Right presented its bar over the whole bar"),
            (std::vector<double>{1.5, 13.001}));
}

TEST(SimBarApps, TimersNeedABarToPresent) {
  const std::string world = R"({"apps": [{"name": "Clock", "presentAt": [1]}]})";
  try {
    sim::scenario::ParseWorldText(world, "w.json");
    FAIL() << "accepted";
  } catch (const sim::scenario::ScenarioError& e) {
    EXPECT_STREQ(e.what(),
                 "w.json: /apps/0/presentAt: the application has no modalBar to present "
                 "or dismiss");
  }
}

TEST(SimBarApps, TheTranscriptSaysWhoOwnsTheBarAtEachChange) {
  Rig rig(Machine(TwoBars()));
  rig.step(R"({"present": "Left"})");
  rig.step(R"({"modifiers": ["fn"]})");
  rig.step(R"({"dismiss": "Left"})");
  rig.step(R"({"modifiers": []})");
  rig.step(R"({"mode": "fullControlStrip"})");
  std::vector<std::string> owners;
  for (const auto& line : rig.transcript().matching("bar owner: "))
    owners.push_back(line.substr(line.find("bar owner: ") + 11));
  EXPECT_EQ(owners, (std::vector<std::string>{"Left, over the whole bar", "F1 to F12", "Editor",
                                              "the Control Strip"}));
}

TEST(SimBarApps, AnInputMethodShowsItsCandidateBarWhileTheFrontApplicationComposes) {
  Rig rig(Machine(WorldWith(bar_apps::World(""),
                            R"({"inputMethod": {"name": "拼音", "candidates": ["你", "尼"]}})")));
  const std::string own = TopLevelText(rig, "Editor");
  ASSERT_NE(own.find("AXButton Save"), std::string::npos) << own;
  rig.step(R"({"key": "n", "modifiers": ["command"]})");
  EXPECT_EQ(TopLevelText(rig, "Editor"), own) << "a shortcut composes nothing";
  rig.step(R"({"key": "n"})");
  rig.step(R"({"key": "i"})");
  EXPECT_TRUE(rig.transcriptHas("拼音: composing in Editor"));
  EXPECT_TRUE(rig.transcriptHas("bar owner: Editor (拼音 candidates)"));
  const sim::InputMethod& im = *rig.world().inputMethod;
  EXPECT_EQ(im.composedText->title, "ni");
  EXPECT_NE(TopLevelText(rig, "Editor").find("AXDisclosureTriangle (null) 0 30;AXStaticText ni"),
            std::string::npos);
  // Folded: the toggle and the letters; opened by a press, the candidates follow.
  const sim::Element& toggle = *im.toggle;
  EXPECT_EQ(toggle.description, "Candidates");
  EXPECT_FALSE(Lit(rig, 160));
  rig.step(R"({"tap": 15})");
  EXPECT_TRUE(rig.transcriptHas("拼音: the candidates are open"));
  EXPECT_TRUE(Lit(rig, 160));
  // A finger on a candidate commits it; Editor's own bar is back.
  rig.step(R"({"tap": 240})");
  EXPECT_TRUE(rig.transcriptHas("拼音: committed “尼” in Editor"));
  EXPECT_EQ(TopLevelText(rig, "Editor"), own);
  // Escape cancels; the strip stays open for the next composition.
  rig.step(R"({"key": "a"})");
  rig.step(R"({"key": "escape"})");
  EXPECT_TRUE(rig.transcriptHas("拼音: composition in Editor cancelled"));
  rig.step(R"({"key": "a"})");
  rig.step(R"({"key": "space"})");
  EXPECT_TRUE(rig.transcriptHas("拼音: committed “你” in Editor"));
  EXPECT_GT(toggle.value, 0.5);
}

TEST(SimBarApps, ACooperatingApplicationStepsAsideWhileMireloSaysTheBarIsOperated) {
  Rig rig(bar_apps::World(bar_apps::kWeather));
  rig.step(R"({"cooperate": "Weather", "yieldsWhileOperating": true})");
  rig.enterAt(600);
  rig.runFor(0.3);
  EXPECT_TRUE(rig.transcriptHas("Weather dismissed its bar"));
  rig.step(R"({"move": [0, -100]})", 0.3);
  EXPECT_EQ(rig.transcript().matching("Weather presented its bar over the whole bar").size(), 2u);
}

// op_results_xp in the real UI system on a fixed frame time, over a small reason and licence
// table and an award record written into the lead profile: the reason reveal and its total, the
// bars' trigger, the licence bar's pips, presents and ceremonies, the perk card, and taps.
#include "framework/analytics/analytics_tree.h"
#include "framework/input/game_pad_input_handler.h"
#include "framework/player.h"
#include "framework/players_system.h"
#include "overlay_test_world.h"
#include "overlays/op_perk_info.h"
#include "overlays/op_results_xp.h"
#include "ui/controls/ui_progress_bar.h"
#include "ui/controls/ui_star_effects.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
// Milliseconds as the results page reads them. run() adds 16 for each frame while frame() gets its
// own seconds, so the two times are independent and a test may set this one directly. It outlives
// a test, which is why SetUp puts it back to 1000.
uint32_t g_nowMs = 0;

// Trigger 37's record as the analytics tree receives it.
class BarsTriggerLog : public AnalyticsNode {
public:
  // Both vectors belong to the fixture; the node keeps references, so a test can clear them
  // between cases and go on reading new entries.
  explicit BarsTriggerLog(std::vector<OP_ResultsXP::BarsReached>& out, std::vector<int32_t>& all) : m_out(out), m_all(all) {}
  // Accepts each id, because the second list must show the order of all posted triggers, not just
  // the bars' one.
  bool wantsTrigger(int32_t, const void*) const override { return true; }
  State onTrigger(int32_t trigger, const void* data) override {
    m_all.push_back(trigger);
    // The id tells what data points to, so the cast is valid only behind this check. The record is
    // copied, so the test can read it after the call has returned.
    if (trigger == OP_ResultsXP::kBarsTrigger && data != nullptr) m_out.push_back(*static_cast<const OP_ResultsXP::BarsReached*>(data));
    return state;
  }
  State cancel() override { return state; }
  State close(bool) override { return state; }
  State start() override { return state; }
  void reset() override {}
  State restore() override { return state; }

private:
  std::vector<OP_ResultsXP::BarsReached>& m_out;
  std::vector<int32_t>& m_all;
};

// A licence bar that keeps every fill it was given.
class RecordingBar : public UiProgressBar {
public:
  using UiProgressBar::UiProgressBar;
  // Records the value first, then passes it on so that the real bar still moves. Values are stored
  // unrounded and repeats are kept.
  void setProgress(float value) override { fills.push_back(value), UiProgressBar::setProgress(value); }
  // Counts the request without calling the base class, so no pulse runs in the bar itself.
  void startPulse() override { ++pulses; }
  void setColourCode(int32_t code) override { colour = code; }
  std::vector<float> fills;
  // A colour of -1 means that no code has been set yet.
  int32_t pulses = 0, colour = -1;
};

class RecordingBurst : public UiControlVfxStarBurst {
public:
  using UiControlVfxStarBurst::UiControlVfxStarBurst;
  // Keeps the order of the calls and does not forward them; a colour set twice appears twice.
  void setColourIndex(int32_t index) override { presets.push_back(index); }
  std::vector<int32_t> presets;
};

// One award: the licence words and the present; the XP of reason 0 unless given.
struct Award {
  // A position on the way to the next licence: the licence held, the pips already passed in it,
  // and how far the current segment is filled from 0 to 1. {1, 3, 0.5} is licence 1 with three
  // pips passed and half of the next segment filled.
  uint32_t licenceBefore, pipsBefore;
  float fractionBefore;
  uint32_t licenceAfter, pipsAfter;
  float fractionAfter;
  // For kGems this is an amount; for kPerk the tests put the perk's id here, with 0 standing for
  // no perk.
  uint32_t rewardKind = OP_ResultsXP::kGems, rewardAmount = 5;
};

using Path = std::vector<uint32_t>;

// Fixture for the page tests. SetUp writes the settings and tables, begin() starts the pages and
// binds recording controls, award() stores the race result, and run() plays the page and returns
// the sub-states it entered. They are used in that order, and award() and run() can then be
// repeated for further cases.
class OpResultsXpTest : public OverlayTestWorld {
protected:
  void SetUp() override {
    OverlayTestWorld::SetUp();
    // Short times keep a full showing to a small number of frames: 0.1 s is six frames at 1/60 s.
    // Some tests count on exact values from here, such as the 0.25 s pause and the 0.3 alpha.
    const std::pair<const char*, const char*> tweaks[] = {
        {"iconTextSetTransitionTime", "0.1"}, {"delayAfterIconSetStartForTextSet", "0.05"},
        {"delayAfterFirstIconSetForSecondIconSet", "0.1"}, {"delayAfterSecondIconSetForXPTotal", "0.1"},
        {"xpAwardReasonNotValidAlpha", "0.3"}, {"xpAwardReasonXPAmountRevealTime", "0.1"},
        {"xpAwardReasonFlashDelayFromStart", "0.05"}, {"xpAwardReasonFlashRevealTime", "0.07"},
        {"xpAwardReasonBounceAfterRevealTime", "0.12"}, {"pauseAfterXPReasonsRevealTime", "0.25"},
        {"delayAfterXPTotalForProgressBars", "0.05"}, {"delayAfterLicenceBarForDriverBar", "0.05"},
        {"progressBarsTransitionTime", "0.1"}, {"progressBarProgressionTime", "0.2"}, {"pulseXPProgressionTime", "0.1"},
        {"revealNewInCeremonyTime", "0.1"}, {"newNameInCeremonyTime", "0.1"}, {"pauseAfterNewInCeremonyRevealed", "0.2"},
        {"holdAtEndOfScreen", "0.2"}, {"transitionLicenceDriverForCeremonyTime", "0.1"}, {"xpTotalToBarTime", "0.1"},
        {"xpTotalToBarAlphaOffProportion", "0.5"}, {"xpBarReactTime", "0.1"}, {"pauseAfterPulseLicenceXP", "0.1"}};
    for (const auto& t : tweaks) setNumber((std::string("ui.op_results_xp.") + t.first).c_str(), t.second);
    // The figure style tests depend on this limit: 99 is drawn small, 100 and 101 large.
    setInt("ui.op_results_xp.xpReasonText.thresholdXp", "100");
    setNumber("ui.op_results.tapToContinueAlpha", "0.8");
    setNumber("ui.base.ui_vfx.starBurstDuration", "0.1");
    collection("unlocks.eventxpaward.reasons", "ExperienceReason", 6);
    for (int r = 0; r < 6; ++r) {
      setText(row("unlocks.eventxpaward.reasons", "ExperienceReason", r) + ".loctag", "lng_reason_" + std::to_string(r));
      setText(row("unlocks.eventxpaward.reasons", "ExperienceReason", r) + ".icon", "reason" + std::to_string(r));
    }
    collection("unlocks.experience.licenses", "License", 7);
    for (int k = 0; k < 7; ++k) {
      setText(row("unlocks.experience.licenses", "License", k) + ".icon", "lic" + std::to_string(k));
      setText(row("unlocks.experience.licenses", "License", k) + ".loctag", "lng_licence_" + std::to_string(k));
    }
    // licence 1 has three presents on its way (four segments), licence 2 two, licence 3 none
    collection(row("unlocks.experience.licenses", "License", 2), "LicensePipAward", 3);
    // The presents met during a licence are stored on the row of the licence they lead to, so
    // licence 2's two presents sit on row 3.
    collection(row("unlocks.experience.licenses", "License", 3), "LicensePipAward", 2);
    // This text equals the _metadata_ of the single FacebookPost row below, and that match is what
    // makes reaching licence 2 lead to post 0. The other licence rows name no post.
    setText(row("unlocks.experience.licenses", "License", 2) + ".facebookPost", "Class D License");
    collection("tutorials.Facebook Posts", "FacebookPost", 1);
    // Has to follow the collection() call, which gives the row the default name FacebookPost0;
    // this overwrites it.
    setText(row("tutorials.Facebook Posts", "FacebookPost", 0) + "._metadata_", "Class D License");
    lead = players.createLeadPlayer();
    // The highest licence row set up above, as rows run from 0 to 6.
    players.tables().caps[kLicense] = 6;
    ASSERT_EQ(triggers.addRoot(ktPoolNew<BarsTriggerLog>(&KtMemorySystem::getDefault(), reached, posted)), 0);
    g_nowMs = 1000;
  }
  // The players go before the base world is torn down; lead must not be used after this.
  void TearDown() override {
    players.removeAllPlayers();
    OverlayTestWorld::TearDown();
  }
  void setText(const std::string& name, const std::string& text) { set(name.c_str(), GameValueCode::kString, text.c_str()); }
  // Builds the name of one table row: path "unlocks.experience.licenses", type "License" and slot
  // 2 give "unlocks.experience.licenses.License_2".
  static std::string row(const std::string& path, const std::string& type, int slot) {
    return path + "." + type + "_" + std::to_string(slot);
  }
  // Declares count rows in slots 0 to count - 1 by setting that many low bits of the instance
  // mask: 6 rows give 63, 3 rows give 7. Count must stay below 32, or the shift is undefined.
  void collection(const std::string& path, const std::string& type, int count) {
    set((path + "._" + type + "_instancebitmask0_").c_str(), GameValueCode::kUnsigned, std::to_string((1u << count) - 1).c_str());
    // Each row first gets its type and slot as its name, for example License2. A caller that needs
    // another name sets it afterwards.
    for (int i = 0; i < count; ++i) setText(row(path, type, i) + "._metadata_", type + std::to_string(i));
  }
  // Called once at the top of a page test. Settings that the page reads while starting must be
  // written before it, as the perk test does; later changes need loadTweakables() again.
  void begin() {
    start();
    xp()->setClock([] { return g_nowMs; });
    // Fills the name map with recording controls. A control must be bound here before a test looks
    // it up, because the map returns a null pointer for an unknown key.
    for (const char* name : {"tap_to_continue", "xp_total_value", "license_bar_icon", "new_license_icon", "new_license_name",
                             "new_license_text", "licence_present_handle", "licence_present_anim", "xp_reason_icon_xp_anim[1]",
                             "xp_reason_icon_xp_anim[4]", "old_to_new_license_icon"})
      named[name] = &bind(OverlayPageManager::kResultsXp, name);
    // Reason controls get short keys: "texture3" stands for xp_reason_icon_texture[3] and "xp3"
    // for xp_reason_icon_xp_text[3].
    for (int r = 0; r < 6; ++r) {
      named["texture" + std::to_string(r)] = &bind(OverlayPageManager::kResultsXp, ("xp_reason_icon_texture[" + std::to_string(r) + "]").c_str());
      named["xp" + std::to_string(r)] = &bind(OverlayPageManager::kResultsXp, ("xp_reason_icon_xp_text[" + std::to_string(r) + "]").c_str());
    }
    for (int k = 0; k < 5; ++k)
      named["star" + std::to_string(k)] = &bind(OverlayPageManager::kResultsXp, ("license_bar_star[" + std::to_string(k) + "]").c_str());
    licenceBar = &bindAs<RecordingBar>("CSPB", "license_bar_main");
    burst = &bindAs<RecordingBurst>("CVSB", "star_burst");
  }
  template <class T>
  T& bindAs(const char* type, const char* name) {
    // Creates a control of the recording class and attaches it to the results screen. This serves
    // the controls whose calls must be logged, where bind() gives a plain RecordingControl.
    auto control = std::make_unique<T>(&services);
    // The id grows with the list, so controls made here do not share one: 3000, 3001, then 3002
    // for the driver bar. The controlId is the hash of the name.
    EXPECT_EQ(control->loadProperties(records.make(type, {{"id", 3000u + uint32_t(owned.size())}, {"controlId", KtHash::djb2(name)}})), 0);
    control->setParentLink(&screenOf(OverlayPageManager::kResultsXp));
    (void)control->onLoaded();
    // The reference is taken before the pointer is moved into the list. It stays valid when the
    // list grows, since only the pointers move and not the control.
    T& out = *control;
    owned.push_back(std::move(control));
    return out;
  }
  OP_ResultsXP* xp() { return overlay<OP_ResultsXP>(OverlayPageManager::kResultsXp); }
  OverlayPage* perkCard() { return overlay(OverlayPageManager::kPerkInfo); }
  // Packs one race result into the lead profile's words. It has to run before the page is shown
  // for the result to count in that showing.
  void award(const uint32_t reasons[6], const Award& a) {
    ExperienceAwardRecord record;
    for (int r = 0; r < 6; ++r) record.xp[r] = reasons[r];
    record.licenceBefore = a.licenceBefore, record.pipsBefore = a.pipsBefore, record.pipFractionBefore = a.fractionBefore;
    record.licenceAfter = a.licenceAfter, record.pipsAfter = a.pipsAfter, record.pipFractionAfter = a.fractionAfter;
    // Only reasons 0 and 3 raise the licence XP in this helper. With 40 in reason 0 it goes from
    // 100 to 140; with XP in reasons 1, 2, 4 or 5 alone it stays at 100.
    record.licenceXpBefore = 100, record.licenceXpAfter = 100 + reasons[0] + reasons[3];
    record.pipRewardKind = a.rewardKind, record.pipRewardAmount = a.rewardAmount;
    record.toWords(lead->profile->experience.raceAwardSummary);
  }
  void award(const Award& a) {
    // 40 XP in reason 0 makes the licence XP move, which the licence tests need for that part of
    // the page to play.
    const uint32_t reasons[6] = {40, 0, 0, 0, 0, 0};
    award(reasons, a);
  }
  // The sub-states entered since the last call (taps included), until idle or until stop is entered.
  Path run(uint32_t stop = 99, int limit = 2000) {
    // Shows the page only when it is idle, so a second run() carries on with the same showing
    // instead of opening a new one.
    if (xp()->getState() == UiPage::kIdle) overlays().showOverlay(OverlayPageManager::kResultsXp);
    // The stop is tested before each frame, so a page already in that sub-state does not advance.
    // The default 99 is none of the expected sub-states. Hitting the limit reports no failure,
    // hence the state checks in the tests that follow a run().
    for (int i = 0; i < limit && xp()->getState() != UiPage::kIdle && xp()->getSubState() != stop; ++i) {
      frame(1.0f / 60.0f);
      g_nowMs += 16;
    }
    return entered();
  }
  Path entered() {
    Path seen;
    const std::vector<KtLogLine> lines = log.lines();
    // The position is kept between calls, so each log line is looked at once. Calling entered()
    // and dropping its result therefore discards the history up to now.
    for (; read < lines.size(); ++read) {
      unsigned s = 0;
      if (std::sscanf(lines[read].text.c_str(), "op_results_xp: sub-state %u", &s) == 1) seen.push_back(s);
    }
    return seen;
  }
  // The name must be one that begin() bound; any other gives a null pointer here.
  bool shown(const std::string& name) { return named[name]->getShown() != 0; }

  KtCaptureLog log;
  // Index of the first log line that entered() has not yet looked at.
  size_t read = 0;
  PlayersSystem players;
  Player* lead = nullptr;
  AnalyticsTriggerDispatcher triggers{&KtMemorySystem::getDefault()};
  std::vector<OP_ResultsXP::BarsReached> reached;
  std::vector<int32_t> posted;
  std::map<std::string, RecordingControl*> named;
  // Owns the controls made by bindAs(); licenceBar and burst point into it.
  std::vector<std::unique_ptr<UiControl>> owned;
  RecordingBar* licenceBar = nullptr;
  RecordingBurst* burst = nullptr;
};

constexpr float kFrame = 1.0f / 60.0f;
}  // namespace

// One reason of six gave XP. The total is sampled after each frame, so the test sees the way up to
// 120 and not just the end value.
TEST_F(OpResultsXpTest, OnlyTheReasonThatGaveXpIsRevealedAndTheTotalCountsUpToIt) {
  begin();
  const uint32_t reasons[6] = {0, 0, 0, 120, 0, 0};
  award(reasons, {1, 0, 0.5f, 1, 0, 0.5f});
  overlays().showOverlay(OverlayPageManager::kResultsXp);
  std::vector<uint32_t> totals;
  for (int i = 0; i < 600 && xp()->getSubState() != OP_ResultsXP::kReasonsPause; ++i) {
    frame(kFrame);
    // stoul throws on text without a leading number, so the total must hold a figure from the
    // first frame on.
    totals.push_back(static_cast<uint32_t>(std::stoul(named["xp_total_value"]->text)));
  }
  // The loop also ends after 600 frames, so reaching the pause has to be checked apart.
  ASSERT_EQ(xp()->getSubState(), OP_ResultsXP::kReasonsPause);
  EXPECT_EQ(totals.front(), 0u);
  EXPECT_EQ(totals.back(), 120u);
  for (size_t i = 1; i < totals.size(); ++i) EXPECT_GE(totals[i], totals[i - 1]) << "the total only counts up";
  EXPECT_GT(std::count_if(totals.begin(), totals.end(), [](uint32_t t) { return t > 0 && t < 120; }), 3) << "it counts, not jumps";
  for (int r = 0; r < 6; ++r) {
    RecordingControl& icon = *named["texture" + std::to_string(r)];
    const bool gave = r == 3;
    EXPECT_EQ(icon.image, "reason" + std::to_string(r) + (gave ? "_on.tga" : "_off.tga")) << r;
    // 0.3 is the xpAwardReasonNotValidAlpha value from SetUp.
    EXPECT_FLOAT_EQ(icon.alpha, gave ? 1.0f : 0.3f) << r;
    EXPECT_EQ(named["xp" + std::to_string(r)]->text.empty(), !gave) << r;
  }
  EXPECT_TRUE(shown("tap_to_continue"));
}

TEST_F(OpResultsXpTest, TheReasonFigureUsesTheLargeStyleFromTheThresholdUp) {
  begin();
  const struct {
    uint32_t xp;
    const char* text;
  } cases[] = {{99, "{s:post_xp_instance_small}99"}, {100, "{s:post_xp_instance_large}100"}, {101, "{s:post_xp_instance_large}101"}};
  for (const auto& c : cases) {
    const uint32_t reasons[6] = {0, 0, c.xp, 0, 0, 0};
    award(reasons, {1, 0, 0.5f, 1, 0, 0.5f});
    // Stops where the figures are complete, reads the text, and then plays the rest so that the
    // next case opens the page anew.
    run(OP_ResultsXP::kReasonsPause);
    EXPECT_EQ(named["xp2"]->text, c.text) << c.xp;
    run();
    ASSERT_EQ(xp()->getState(), UiPage::kIdle);
  }
}

TEST_F(OpResultsXpTest, WithNothingEarnedTheBarsArriveAndTheScreenHoldsAndEnds) {
  begin();
  // No XP at all also leaves the licence XP unchanged, so the path has neither the reveal (1) nor
  // any fill (5).
  const uint32_t none[6] = {};
  award(none, {2, 1, 0.4f, 2, 1, 0.4f});
  // Drops whatever was recorded before the showing; the comparison below allows exactly one value.
  licenceBar->fills.clear();
  EXPECT_EQ(run(), (Path{0, 2, 3, 38, 39, 40})) << "no reason to reveal: from the slide-in straight to the pause";
  EXPECT_EQ(licenceBar->fills, std::vector<float>{0.4f}) << "the bar shows the fraction before and does not fill";
  EXPECT_EQ(licenceBar->colour, 4) << "licence 2's colour";
  EXPECT_EQ(named["xp_total_value"]->text, "0");
}

TEST_F(OpResultsXpTest, ATapDuringTheSlideShowsEveryFigureThenThePauseRunsFromZero) {
  begin();
  const uint32_t reasons[6] = {0, 30, 0, 0, 250, 0};
  award(reasons, {1, 0, 0.5f, 1, 0, 0.5f});
  overlays().showOverlay(OverlayPageManager::kResultsXp);
  frame(kFrame);
  ASSERT_EQ(xp()->getSubState(), OP_ResultsXP::kSetsIn);
  padTap();
  EXPECT_EQ(xp()->getSubState(), OP_ResultsXP::kReasonsPause);
  // Both figures are added at once: 30 + 250 = 280.
  EXPECT_EQ(named["xp_total_value"]->text, "280");
  for (const char* name : {"xp_reason_icon_xp_anim[1]", "xp_reason_icon_xp_anim[4]"}) {
    EXPECT_FLOAT_EQ(named[name]->frame, 20.0f / 60.0f) << name;
    EXPECT_FLOAT_EQ(named[name]->alpha, 1.0f) << name;
  }
  EXPECT_EQ(named["xp1"]->text, "{s:post_xp_instance_small}30");
  EXPECT_EQ(named["xp4"]->text, "{s:post_xp_instance_large}250");
  EXPECT_EQ(named["texture4"]->image, "reason4_on.tga");
  int frames = 0;
  while (xp()->getSubState() == OP_ResultsXP::kReasonsPause && frames < 100) frame(kFrame), ++frames;
  // 0.25 s at 1/60 s a frame is 15 frames. A smaller count would mean that time spent before the
  // tap was taken off the pause.
  EXPECT_EQ(frames, 15) << "the whole 0.25 s pause";
}

TEST_F(OpResultsXpTest, TheBarsTriggerCarriesTheRoundedSecondsAndWhetherATapCutIt) {
  begin();
  const uint32_t reasons[6] = {10, 0, 0, 0, 0, 0};
  award(reasons, {1, 0, 0.5f, 1, 0, 0.5f});
  const struct {
    const char* name;
    uint32_t elapsedMs;  // clock at the bars' arrival, from the opening
    bool tapInPause;
    uint32_t seconds;
    uint8_t skipped;
  } cases[] = {{"watched, 2.499 s", 2499, false, 2, 0}, {"watched, 2.5 s", 2500, false, 3, 0}, {"tapped in the pause", 700, true, 1, 1}};
  for (const auto& c : cases) {
    reached.clear(), posted.clear();
    g_nowMs = 5000;
    overlays().showOverlay(OverlayPageManager::kResultsXp);
    // A frame of zero length lets the page open with the clock at 5000 without using up any
    // transition time.
    frame(0.0f);
    for (int i = 0; i < 600 && xp()->getSubState() != OP_ResultsXP::kReasonsPause; ++i) frame(kFrame);
    // The frames above leave the clock alone, so the elapsed time at the bars' arrival is just
    // this number. Halves round up: 2499 ms gives 2, 2500 ms gives 3, and 700 ms gives 1.
    g_nowMs = 5000 + c.elapsedMs;
    if (c.tapInPause) {
      padTap();
    } else {
      while (xp()->getSubState() == OP_ResultsXP::kReasonsPause) frame(kFrame);
    }
    // One record for each showing, whether the pause ran out or was tapped away.
    ASSERT_EQ(reached.size(), 1u) << c.name;
    EXPECT_EQ(reached[0].seconds, c.seconds) << c.name;
    EXPECT_EQ(reached[0].skipped, c.skipped) << c.name;
    EXPECT_EQ(posted.front(), OP_ResultsXP::kShownTrigger) << c.name;
    run();
  }
}

TEST_F(OpResultsXpTest, EachLicenceRecordRunsItsPathThroughTheBar) {
  begin();
  lead->profile->tutorials.posts[0].hasPosted = 1;  // made before: the flow answers at once
  // How to read the paths: 5 is the fill, 15 to 20 one pip with its present, 6 to 10 a licence
  // ceremony and 14 the way back from it. Two pips repeat 15 to 20 with a fill between. 13 appears
  // only where the licence reached names a post, which is licence 2. Licence 3 reached with
  // fraction 0 has nothing left to fill, so no 5 follows the 14.
  const struct {
    const char* name;
    Award award;
    Path path;
  } cases[] = {
      {"a fill inside one segment", {1, 1, 0.2f, 1, 1, 0.6f}, {0, 1, 2, 3, 4, 5, 38, 39, 40}},
      {"one pip inside the licence", {1, 0, 0.5f, 1, 1, 0.25f}, {0, 1, 2, 3, 4, 5, 15, 16, 17, 18, 19, 20, 5, 38, 39, 40}},
      {"two pips", {1, 0, 0.5f, 1, 2, 0.25f}, {0, 1, 2, 3, 4, 5, 15, 16, 17, 18, 19, 20, 5, 15, 16, 17, 18, 19, 20, 5, 38, 39, 40}},
      {"a perk present without a perk", {1, 0, 0.5f, 1, 1, 0.25f, OP_ResultsXP::kPerk, 0}, {0, 1, 2, 3, 4, 5, 15, 16, 5, 38, 39, 40}},
      {"a licence completed, then its post", {1, 3, 0.5f, 2, 0, 0.3f}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 14, 5, 38, 39, 40}},
      {"two licences in one race", {2, 2, 0.5f, 4, 0, 0.3f},
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 14, 5, 6, 7, 8, 9, 10, 14, 5, 38, 39, 40}},
      {"a licence reached exactly", {2, 2, 0.5f, 3, 0, 0.0f}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 14, 38, 39, 40}},
  };
  for (const auto& c : cases) {
    award(c.award);
    EXPECT_EQ(run(), c.path) << c.name;
    EXPECT_EQ(xp()->getState(), UiPage::kIdle) << c.name;
  }
}

TEST_F(OpResultsXpTest, APipFillsToTheEndLightsItsStarPresentsTheRewardAndFillsOn) {
  begin();
  award({1, 0, 0.5f, 1, 1, 0.25f, OP_ResultsXP::kGems, 5});
  licenceBar->fills.clear();
  run(OP_ResultsXP::kPipPulse);
  // licence 1 has three presents: the first segment ends at star 3
  EXPECT_FLOAT_EQ(named["star3"]->frame, UiCommon::getLicenceStarFrame(1));
  // The next star along is still unlit, as just one pip has been passed.
  EXPECT_FLOAT_EQ(named["star2"]->frame, UiCommon::getStarFrame(0));
  EXPECT_EQ(licenceBar->pulses, 1);
  run(OP_ResultsXP::kPresentRest);
  EXPECT_EQ(burst->presets, std::vector<int32_t>({3, 3})) << "the gems colour, at the pause and again with the reward";
  EXPECT_EQ(named["licence_present_handle"]->overrideName, "XpPresents.Gems");
  EXPECT_EQ(named["new_license_text"]->text, "lng_gems_awarded");
  EXPECT_TRUE(shown("tap_to_continue"));
  run(OP_ResultsXP::kHold);
  ASSERT_GE(licenceBar->fills.size(), 4u);
  EXPECT_FLOAT_EQ(licenceBar->fills.front(), 0.5f) << "from the fraction before";
  // Looks for exactly 1.0, so a fill that stops just short of the end fails.
  const auto one = std::find(licenceBar->fills.begin(), licenceBar->fills.end(), 1.0f);
  ASSERT_NE(one, licenceBar->fills.end()) << "the segment fills to its end";
  // The search starts at the full value, so a 0 recorded earlier would not satisfy it.
  EXPECT_EQ(std::find(one, licenceBar->fills.end(), 0.0f) != licenceBar->fills.end(), true) << "then restarts at 0";
  EXPECT_FLOAT_EQ(licenceBar->fills.back(), 0.25f) << "and fills to the fraction after";
  run();
}

TEST_F(OpResultsXpTest, ACompletedLicenceShowsTheNewLicenceAndPostsIt) {
  begin();
  // Licence 1 has three presents, so with three pips passed this is the last segment, and its end
  // completes the licence.
  award({1, 3, 0.5f, 2, 0, 0.3f});
  lead->profile->tutorials.posts[0].hasPosted = 1;  // made before: the flow answers at once
  run(OP_ResultsXP::kCeremonyRest);
  EXPECT_FLOAT_EQ(named["star0"]->frame, UiCommon::getLicenceStarFrame(1)) << "star 0 marks the licence itself";
  EXPECT_EQ(named["old_to_new_license_icon"]->image, "lic2");
  EXPECT_EQ(named["new_license_icon"]->image, "lic2");
  EXPECT_EQ(named["new_license_name"]->text, "lng_licence_2");
  EXPECT_EQ(named["new_license_text"]->text, "lng_new_licence");
  EXPECT_EQ(burst->presets, std::vector<int32_t>{6}) << "licence 2's ceremony colour";
  // The post lies between the ceremony's rest and the swap back, so its log line must be there by
  // now.
  run(OP_ResultsXP::kFromCeremony);
  EXPECT_TRUE(log.contains("op_results_xp: social post 0")) << "\"Class D License\" is post 0";
  run();
  EXPECT_EQ(named["license_bar_icon"]->image, "lic2");
}

TEST_F(OpResultsXpTest, EveryCeremonyOfSeveralLicencesShowsTheLicenceReached) {
  begin();
  award({2, 2, 0.5f, 4, 0, 0.3f});
  for (int ceremony = 0; ceremony < 2; ++ceremony) {
    // Emptied before each ceremony, so the second one has to write the name again and cannot pass
    // on text left by the first.
    named["new_license_name"]->text.clear();
    run(OP_ResultsXP::kCeremonyRest);
    EXPECT_EQ(named["new_license_name"]->text, "lng_licence_4") << ceremony;
    // After the first ceremony this is the fill of licence 3, after the second the fill of licence
    // 4 up to 0.3.
    run(OP_ResultsXP::kFill);
  }
  run();
  // Searches the whole log, so it covers both ceremonies.
  EXPECT_FALSE(log.contains("social post")) << "licence 4 names no post";
}

TEST_F(OpResultsXpTest, APerkWithSignpostingRestsOneSecondUntappableThenOpensThePerkCard) {
  set("ui.system.usePerkSignpostingPostRace", GameValueCode::kBool, "true");
  begin();
  // The last value is the perk's id, 42. With 0 the present would be passed over, as in the path
  // test.
  award({1, 0, 0.5f, 1, 1, 0.25f, OP_ResultsXP::kPerk, 42});
  run(OP_ResultsXP::kPresentRest);
  EXPECT_FALSE(shown("tap_to_continue")) << "no prompt while the card is due";
  padTap();
  EXPECT_EQ(xp()->getSubState(), OP_ResultsXP::kPresentRest) << "a tap cannot cut the rest";
  int count = 0;
  while (xp()->getSubState() == OP_ResultsXP::kPresentRest && count < 200) frame(kFrame), ++count;
  // 60 frames of 1/60 s. One frame either way allows for rounding in the summed time.
  EXPECT_NEAR(count, 60, 1) << "one second";
  run(OP_ResultsXP::kPerkCard);
  ASSERT_NE(perkCard()->getState(), UiPage::kIdle);
  EXPECT_EQ(static_cast<OP_PerkInfo*>(perkCard())->getDrawLayerBase(), 11);
  // Discards the sub-states seen so far, so the path compared below starts after the card.
  entered();
  frames(30, kFrame);
  EXPECT_EQ(xp()->getSubState(), OP_ResultsXP::kPerkCard) << "waits for the card";
  // Nothing in the test closes the card before this, and the page leaves kPerkCard only once it
  // has gone.
  perkCard()->transitionOff(-1, 1);
  EXPECT_EQ(run(), (Path{22, 5, 38, 39, 40})) << "the bars come back after the card";
}

TEST_F(OpResultsXpTest, TapsInTheLicencePart) {
  begin();
  lead->profile->tutorials.posts[0].hasPosted = 1;
  // after lists what is entered from the tap on, and finalFill is the licence bar's value once the
  // hold is reached. In the first case the tap comes after the first of two ceremonies; the second
  // is dropped and the bar goes straight to 0.3.
  const struct {
    const char* name;
    Award award;
    uint32_t tapIn;
    Path after;
    float finalFill;
  } cases[] = {
      {"in the swap back from a ceremony: later steps are not shown", {2, 2, 0.5f, 4, 0, 0.3f}, OP_ResultsXP::kFromCeremony,
       {38, 39, 40}, 0.3f},
      {"in the swap back from a present: later pips are not shown", {1, 0, 0.5f, 1, 2, 0.25f}, OP_ResultsXP::kFromPresent,
       {38, 39, 40}, 0.25f},
      {"in a pip pulse: the present jumps to its rest, the filling goes on", {1, 0, 0.5f, 1, 1, 0.25f}, OP_ResultsXP::kPipPulse,
       {19, 20, 5, 38, 39, 40}, 0.25f},
      {"in the present's rest: the swap back, the filling goes on", {1, 0, 0.5f, 1, 1, 0.25f}, OP_ResultsXP::kPresentRest,
       {20, 5, 38, 39, 40}, 0.25f},
      {"in the bars' arrival: to the ceremony's rest of the licence reached", {1, 3, 0.5f, 2, 0, 0.3f}, OP_ResultsXP::kBarsIn,
       {10, 13, 14, 5, 38, 39, 40}, 0.3f},
      {"in a fill within the segment: the final fraction", {1, 1, 0.2f, 1, 1, 0.6f}, OP_ResultsXP::kFill, {38, 39, 40}, 0.6f},
  };
  for (const auto& c : cases) {
    award(c.award);
    run(c.tapIn);
    ASSERT_EQ(xp()->getSubState(), c.tapIn) << c.name;
    // One frame inside the sub-state before the tap, so that the tap lands in a step already under
    // way. The history up to then is dropped.
    frame(kFrame);
    entered();
    padTap();
    // Pauses at the hold to read the bar, then plays to the end; both parts are joined before the
    // path is compared.
    Path seen = run(OP_ResultsXP::kHold);
    ASSERT_FALSE(licenceBar->fills.empty()) << c.name;
    EXPECT_FLOAT_EQ(licenceBar->fills.back(), c.finalFill) << c.name;
    const Path rest = run();
    seen.insert(seen.end(), rest.begin(), rest.end());
    EXPECT_EQ(seen, c.after) << c.name;
    EXPECT_TRUE(xp()->isSkipped()) << c.name;
  }
}

// The driver-level reveal: with the driver's experience moved, the driver bar fills from the
// fraction before; each level reached gets its ceremony and the bar starts again empty under the
// next number; a tap shows the bar as the race left it. Without a change, or at the last level,
// the screen holds straight after the bars.
TEST_F(OpResultsXpTest, TheDriverBarFillsLevelByLevelWithACeremonyForEachLevelReached) {
  begin();
  set("unlocks.experience.driverlevels.required_experience", GameValueCode::kIntList, "0,100,300,600");  // levels 0-3
  setNumber("ui.op_results_xp.pauseAfterLicenceProgressBeforeDriver", "0.1");
  setNumber("ui.op_results_xp.pulseDriverLevelInterim", "0.1");
  // The two settings above were written after begin() had started the page, so they have to be
  // loaded again.
  xp()->loadTweakables();
  RecordingBar& driverBar = bindAs<RecordingBar>("CSPB", "driver_bar_main");
  RecordingControl& level = bind(OverlayPageManager::kResultsXp, "driver_bar_level_value");
  RecordingControl& newLevel = bind(OverlayPageManager::kResultsXp, "old_to_new_driver_level_value");
  const Path ceremony = {27, 28, 29, 30, 31, 32, 33, 34, 35};
  // Levels count from 0 in the record and from 1 on screen, so level 1 is shown as "2". An empty
  // path means that the steps are not compared with this column.
  const struct {
    const char* name;
    uint32_t levelBefore;
    float before;
    uint32_t levelAfter;
    float after;
    uint32_t tapIn;  // 0: no tap
    Path path;
    std::string shownLevel;
    float finalFill;
  } cases[] = {
      {"within a level", 1, 0.2f, 1, 0.7f, 0, {0, 1, 2, 3, 23, 24, 25, 36, 37, 38, 39, 40}, "2", 0.7f},
      {"one level up", 1, 0.5f, 2, 0.25f, 0, {}, "3", 0.25f},
      {"a tap in the fill", 0, 0.5f, 2, 0.25f, OP_ResultsXP::kDriverFill, {}, "3", 0.25f},
      {"a tap in the ceremony", 0, 0.5f, 2, 0.25f, OP_ResultsXP::kDriverEquipment, {}, "3", 0.25f},
      {"unchanged", 1, 0.5f, 1, 0.5f, 0, {0, 1, 2, 3, 38, 39, 40}, "2", 0.5f},
      {"at the last level", 3, 1.0f, 3, 1.0f, 0, {0, 1, 2, 3, 38, 39, 40}, "4", 1.0f},
  };
  for (const auto& c : cases) {
    const uint32_t reasons[6] = {40, 0, 0, 0, 0, 0};
    award(reasons, {1, 0, 0.5f, 1, 0, 0.5f});
    ExperienceAwardRecord record = ExperienceAwardRecord::fromWords(lead->profile->experience.raceAwardSummary);
    // Overrides the 100 to 140 that award() wrote. Without it the licence steps would come before
    // the driver's.
    record.licenceXpAfter = record.licenceXpBefore;  // the licence part has nothing to show
    record.driverLevelBefore = c.levelBefore, record.driverFractionBefore = c.before;
    record.driverLevelAfter = c.levelAfter, record.driverFractionAfter = c.after;
    // The driver XP moves from 10 to 50 when the level or the fraction differs, and stays at 10
    // otherwise.
    record.driverXpBefore = 10, record.driverXpAfter = c.levelBefore == c.levelAfter && c.before == c.after ? 10 : 50;
    record.toWords(lead->profile->experience.raceAwardSummary);
    driverBar.fills.clear();
    Path seen;
    if (c.tapIn != 0) {
      seen = run(c.tapIn);
      ASSERT_EQ(xp()->getSubState(), c.tapIn) << c.name;
      padTap();
    }
    const Path rest = run();
    seen.insert(seen.end(), rest.begin(), rest.end());
    ASSERT_EQ(xp()->getState(), UiPage::kIdle) << c.name;
    if (!c.path.empty()) {
      EXPECT_EQ(seen, c.path) << c.name;
    }
    EXPECT_EQ(level.text, c.shownLevel) << c.name;
    ASSERT_FALSE(driverBar.fills.empty()) << c.name;
    EXPECT_FLOAT_EQ(driverBar.fills.back(), c.finalFill) << c.name;
    if (c.tapIn != 0) {
      EXPECT_TRUE(xp()->isSkipped()) << c.name;
      // The level shown is the final one, 2, although the tap came before both ceremonies had been
      // played in full.
      EXPECT_EQ(xp()->getShownDriverLevel(), c.levelAfter) << c.name;
      continue;
    }
    // Of the cases without a tap, this holds for "one level up" alone, which is why its path is
    // built here.
    if (c.levelAfter == c.levelBefore + 1) {
      // the fill to the end, the ceremony of level 3 (shown 1-based), the fill on from empty
      const Path expected = [&] {
        Path p = {0, 1, 2, 3, 23, 24, 25, 26};
        p.insert(p.end(), ceremony.begin(), ceremony.end());
        p.insert(p.end(), {25, 36, 37, 38, 39, 40});
        return p;
      }();
      EXPECT_EQ(seen, expected) << c.name;
      EXPECT_EQ(newLevel.text, "3") << c.name;
      EXPECT_NE(std::find(driverBar.fills.begin(), driverBar.fills.end(), 1.0f), driverBar.fills.end()) << "filled to the end";
      EXPECT_NE(std::find(driverBar.fills.begin(), driverBar.fills.end(), 0.0f), driverBar.fills.end()) << "then from empty";
      // The count is not cleared between cases, so 1 also shows that the earlier fill within a
      // level asked for no pulse.
      EXPECT_EQ(driverBar.pulses, 1) << c.name;
    }
  }
}

// Checks the two colour lookups directly, without a page. Licences outside 1 to 6, here 0 and 7,
// give preset 0, while a reward without a colour of its own gives -1.
TEST(OpResultsXpPresets, TheStarColoursOfCeremoniesAndPresents) {
  const struct {
    uint32_t licence;
    int32_t preset;
  } licences[] = {{1, 4}, {2, 6}, {3, 3}, {4, 2}, {5, 5}, {6, 1}, {0, 0}, {7, 0}};
  for (const auto& c : licences) EXPECT_EQ(OP_ResultsXP::licencePreset(c.licence), c.preset) << c.licence;
  const struct {
    // id is the amount for gems and coins, and the perk's id for a perk.
    uint32_t kind, id;
    int32_t preset;
  } rewards[] = {{OP_ResultsXP::kGems, 5, 3}, {OP_ResultsXP::kCoins, 50, 2}, {OP_ResultsXP::kNoReward, 0, -1},
                 {OP_ResultsXP::kPerk, 123456, -1}};  // an unknown perk leaves the colour
  for (const auto& c : rewards) EXPECT_EQ(OP_ResultsXP::rewardPreset(c.kind, c.id), c.preset) << c.kind;
}

// The loading page in the real UI system over scripted loading services: the first race's
// tutorial text then the loading texts, texts never twice in a row, the hint rotation, the
// progress curve, and the move out of the load with "loading_complete".
#include "frontend/loading_services.h"
#include "frontend/mp_loading.h"
#include "menu_test_world.h"

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {
// Plays the game's side of the load. Tests set the answers, while the hint marks, tutorial flags
// and next hint kind are written by the page and read back by it, so they carry over from one
// opening of the page to the next.
class ScriptedLoading : public LoadingServices {
public:
  int32_t loadTarget() const override { return target; }
  int32_t playMode() const override { return mode; }
  bool isChallengeRace() const override { return false; }
  bool countsForProgression() const override { return counts; }
  bool hasServerTime() const override { return true; }
  bool hasNetworkLink() const override { return false; }
  bool isStateWaiting() const override { return waiting; }
  bool isFadeComplete() const override { return fadeDone; }
  bool areMainMenuPicturesLoaded() const override { return picturesLoaded; }
  bool isFirstCareerRace() override { return firstRace; }
  bool isTutorialDone(int32_t flag) const override { return done.count(flag) != 0; }
  void markTutorialDone(int32_t flag) override { done.insert(flag); }
  const char* trackName() const override { return "Harbour Loop"; }
  // The track count is set by the test, since 0 makes the rotation skip tracks. The other kinds
  // have fixed sizes: 19 power-ups, 10 tips and 13 for the remaining kind.
  int32_t hintEntries(int32_t kind) const override { return kind == kTrack ? tracks : kind == kPowerup ? 19 : kind == kTip ? 10 : 13; }
  bool isHintEligible(int32_t, int32_t) const override { return true; }
  bool isHintShown(int32_t kind, int32_t entry) const override { return shown.count({kind, entry}) != 0; }
  void setHintShown(int32_t kind, int32_t entry, bool on) override {
    if (on) shown.insert({kind, entry});
    else shown.erase({kind, entry});
  }
  int32_t nextHintKind() const override { return nextKind; }
  void setNextHintKind(int32_t kind) override { nextKind = kind; }
  // A kind without scripted content gets an empty HintContent, so tests that look just at kinds
  // and entries need not fill any in.
  HintContent hintContent(int32_t kind, int32_t) const override {
    const auto found = contents.find(kind);
    return found != contents.end() ? found->second : HintContent();
  }
  // Draws come from the front of the queue, wrapped into range: a queued 12 with a count of 10
  // gives 2. An empty queue gives 0, so unscripted draws are repeatable. The count must not be 0
  // while draws are queued.
  int32_t randomBelow(int32_t count) override {
    if (draws.empty()) return 0;
    const int32_t value = draws.front() % count;
    draws.pop_front();
    return value;
  }
  // The midpoint stands for every random range, which keeps timings the same from run to run.
  float randomRange(float low, float high) override { return (low + high) / 2.0f; }
  // A key without a text comes back unchanged, which is why many checks compare against keys. The
  // pointer reaches into the texts map, so it holds only until that entry is changed or removed.
  const char* localised(const char* key) override {
    const auto found = texts.find(key);
    return found != texts.end() ? found->second.c_str() : key;
  }
  void stopNetworking() override {}
  void resetNetworkRace() override {}
  bool isNetworkLinkFinished() const override { return false; }
  void clearReturnMarkers() override { ++returnsCleared; }
  void reportLoadingShown() override {}

  int32_t target = 2, mode = 1, tracks = 0, nextKind = 0, returnsCleared = 0;
  bool counts = true, waiting = false, fadeDone = true, picturesLoaded = true, firstRace = false;
  // By default the player is neither new nor due the safety car hint. Tests empty the set for a
  // new player, or keep just 0 to make the safety car hint due.
  std::set<int32_t> done{0, 26};
  // Pairs of hint kind and entry already shown.
  std::set<std::pair<int32_t, int32_t>> shown;
  std::deque<int32_t> draws;
  std::map<std::string, std::string> texts;  // localised texts; other keys stay keys
  std::map<int32_t, HintContent> contents;   // by kind
};

class LoadingPage : public MenuTestWorld {
protected:
  void SetUp() override {
    MenuTestWorld::SetUp();
    LoadingServices::set(&loading);
    // Both delays are two seconds, set before the UI system starts. The frame counts in the tests
    // below rest on them: 32 frames of 0.0625 seconds make one delay.
    setNumber("ui.mp_loading.logo_delay", "2");
    setNumber("ui.mp_loading.text_delay", "2");
    UiEvents::addHandler("loading_complete", UiEvents::Handler::fromMember(this, &LoadingPage::onComplete));
  }
  void TearDown() override {
    UiEvents::removeHandler("loading_complete", UiEvents::Handler::fromMember(this, &LoadingPage::onComplete));
    LoadingServices::set(nullptr);
    MenuTestWorld::TearDown();
  }
  void onComplete() { ++completes; }
  // The page pushed over the history given, once its controls are bound.
  void open(std::vector<int32_t> under) {
    // The controls are bound on the first opening and the pointers kept for later ones, so text,
    // tutorial, logoAnim and title are null until open() has run once.
    if (!started) {
      start();
      text = &bindMenu(MenuPageHistory::kLoading, "loading_text");
      tutorial = &bindMenu(MenuPageHistory::kLoading, "tutorial_text");
      logoAnim = &bindMenu(MenuPageHistory::kLoading, "logo_kova_anim");
      title = &bindMenu(MenuPageHistory::kLoading, "unloading_text_title");
    }
    // The history is replaced before the push, so the last entry of under is the page beneath the
    // loading page. A failed ASSERT leaves just this helper; the test itself carries on.
    ASSERT_NE(pages().replaceStack(under.data(), int32_t(under.size())), -1);
    ASSERT_EQ(pages().pushPage(MenuPageHistory::kLoading), MenuPageHistory::kLoading);
  }
  MP_Loading* loadingPage() { return page<MP_Loading>(MenuPageHistory::kLoading); }
  std::vector<int32_t> history() {
    std::vector<int32_t> entries;
    // getTop() is an index and not a count, so the loop includes it.
    for (int32_t i = 0; i <= pages().getTop(); ++i) entries.push_back(pages().getHistoryEntry(i));
    return entries;
  }

  ScriptedLoading loading;
  int32_t completes = 0;
  RecordingControl* text = nullptr;
  RecordingControl* tutorial = nullptr;
  RecordingControl* logoAnim = nullptr;
  RecordingControl* title = nullptr;
};

TEST_F(LoadingPage, TheFirstCareerRaceShowsTheTutorialTextThenTheLoadingTextsAfterTheLogoDelay) {
  // The tutorial text needs both a first career race and a player with no tutorial flags set.
  loading.firstRace = true;
  loading.done = {};
  open({2});
  EXPECT_EQ(loadingPage()->getMode(), MP_Loading::kModeTutorial);
  EXPECT_TRUE(tutorial->getShown());
  EXPECT_NE(tutorial->text.find("lng_tutorial_start"), std::string::npos);
  EXPECT_FALSE(text->getShown());
  int elapsed = 0;
  // Counts the frames until the mode changes. 0.0625 is exact in binary, so 32 frames add up to
  // exactly two seconds with no rounding to shift the count. The limit of 80 ends the loop if the
  // mode never changes.
  for (; elapsed < 80 && loadingPage()->getMode() == MP_Loading::kModeTutorial; ++elapsed) frame(0.0625f);
  EXPECT_EQ(elapsed, 32) << "the tutorial text stays logo_delay";
  EXPECT_EQ(loadingPage()->getMode(), MP_Loading::kModeLogo);
  EXPECT_TRUE(text->getShown());
  // rfind with position 0 tests for a prefix: any of the loading texts will do here.
  EXPECT_EQ(text->text.rfind("lng_loading_string_", 0), 0u);
  // Four frames are a quarter of a second, half of the fade, hence 0.5 on the logo's animation.
  // Four more complete it and the mode moves on.
  frames(4, 0.0625f);
  EXPECT_NEAR(logoAnim->frame, 0.5f, 1e-5f) << "the logo fades over half a second";
  frames(4, 0.0625f);
  EXPECT_EQ(loadingPage()->getMode(), MP_Loading::kModeLoading);
  EXPECT_FALSE(logoAnim->getShown());
}

// The bold tags become the text styles the sample's tutorial texts are drawn in, and the
// pictures come from their image categories' folders through the override that carries them.
TEST_F(LoadingPage, TutorialAndTipTextsTakeTheirStylesAndPicturesTheirCategoryFolders) {
  loading.texts = {{"lng_tutorial_start", "Tap [b]boost[/b] to win"},
                   {"lng_loading_hint_12", "[b]Tilt[/b] or touch"}};
  loading.firstRace = true;
  loading.done = {};
  open({2});
  // These controls are bound after the first opening, so the page is reset and opened again to
  // fill them.
  RecordingControl& logo = bindMenu(MenuPageHistory::kLoading, "logo_kova");
  RecordingControl& image = bindMenu(MenuPageHistory::kLoading, "unloading_image");
  RecordingControl& body = bindMenu(MenuPageHistory::kLoading, "unloading_text_body");
  pages().reset();
  loadingPage()->reset();
  open({2});
  // The opening tag switches to the highlight style and the closing tag back to the plain tutorial
  // style, leaving the words around them as they were.
  EXPECT_EQ(tutorial->text, "Tap {s:tutorial_highlight_text}boost{s:tutorial_text} to win");
  EXPECT_FALSE(tutorial->localised) << "the marked text is not looked up again";
  EXPECT_EQ(logo.image, "logo_kova.tga");
  EXPECT_EQ(logo.overrideName, "DefaultDummy");

  pages().reset();
  loadingPage()->reset();
  // Target 1 turns the page to its hint panel, where the same tags and picture override are
  // checked on a tip. Entry 2 takes its body from lng_loading_hint_12.
  loading.target = 1;
  open({2, 7});
  ASSERT_EQ(loadingPage()->getHintEntry(), 2) << "a new player's controls tip";
  EXPECT_EQ(body.text, "{s:tutorial_highlight_text}Tilt{s:tutorial_text} or touch");
  EXPECT_TRUE(image.getShown());
  EXPECT_EQ(image.image, "controls.tga");
  EXPECT_EQ(image.overrideName, "DefaultDummy");
}

TEST_F(LoadingPage, NoLoadingTextShowsTwiceInARow) {
  loading.done = {};  // a new player: the race panel shows loading texts
  // A draw equal to the text on screen moves to the next one. The first 4 gives 05; the second
  // repeats it and gives 06; the third gives 05 again, as 06 is now showing. 19 gives 20, its
  // repeat wraps round to 01, and the last 0 repeats 01 and gives 02.
  loading.draws = {4, 4, 4, 19, 19, 0};
  open({2, 7});
  const std::vector<std::string> expected = {"lng_loading_string_05", "lng_loading_string_06", "lng_loading_string_05",
                                             "lng_loading_string_20", "lng_loading_string_01", "lng_loading_string_02"};
  std::vector<std::string> seen = {text->text};
  for (size_t i = 1; i < expected.size(); ++i) {
    frames(32, 0.0625f);  // one text_delay
    seen.push_back(text->text);
  }
  EXPECT_EQ(seen, expected);
}

TEST_F(LoadingPage, ProgressRisesInStepsAndNeverPassesOne) {
  const struct {
    float t, value;
  } curve[] = {{0.0f, 0.0f}, {0.05f, 0.1f}, {0.2f, 0.2f}, {0.275f, 0.4f}, {0.4f, 0.6f}, {0.65f, 0.85f}, {0.8f, 0.925f}, {0.95f, 1.0f}};
  // The last three arguments are levels on the curve: 0.2 is reached by 0.2 seconds, 0.6 by 0.4
  // and 0.85 by 0.65. Between them it climbs evenly at the points sampled: 0.275 gives 0.4,
  // halfway from 0.2 to 0.6, and 0.8 gives 0.925, halfway from 0.85 to 1.
  for (const auto& c : curve) EXPECT_NEAR(MP_Loading::progressAt(c.t, 0.2f, 0.6f, 0.85f), c.value, 1e-5f) << c.t;
  loading.done = {};
  open({2, 7});
  float highest = 0.0f;
  // 299 frames of 0.1 seconds and one of 0.5 make 30.4 seconds, which at two seconds a text is the
  // fifteen texts.
  for (int i = 0; i < 300; ++i) {  // a long load of fifteen texts, with a frame longer than the cap
    frame(i == 100 ? 0.5f : 0.1f);
    EXPECT_LE(loadingPage()->getProgress(), 1.0f);
    highest = std::max(highest, loadingPage()->getProgress());
  }
  // An exact comparison on purpose: the bar must come to rest at full, not just near it.
  EXPECT_EQ(highest, 1.0f);
}

TEST_F(LoadingPage, HintsStartWithTheSafetyCarThenRotateKindsSkippingTracksWhenNoneIsNew) {
  const struct {
    const char* what;
    int32_t tracks;
    std::vector<int32_t> kinds;
  } cases[] = {{"no new track", 0, {0, 2, 3, 0, 2}}, {"new tracks", 3, {0, 1, 2, 3, 0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row starts with fresh marks and rotation. Within a row the double is kept, because the
    // next kind is remembered there and not in the page.
    loading = ScriptedLoading();
    loading.done = {0};  // the safety car not shown yet
    loading.target = 1;
    loading.tracks = c.tracks;
    std::vector<int32_t> kinds;
    for (size_t i = 0; i < c.kinds.size(); ++i) {
      open({2, 7});
      kinds.push_back(loadingPage()->getHintKind());
      if (i == 0) {
        // The safety car is forced ahead of the draw, which with an empty queue would have given
        // entry 0. Showing it sets flag 26, so it is not forced again on the next opening.
        EXPECT_EQ(loadingPage()->getHintEntry(), 3) << "SafetyCar";
        EXPECT_EQ(loading.done.count(26), 1u);
      }
      // Both resets are needed between openings, so that the next open() takes the page through
      // choosing a hint anew.
      pages().reset();
      loadingPage()->reset();
    }
    EXPECT_EQ(kinds, c.kinds);
  }
}

TEST_F(LoadingPage, AKindWithEveryEntryShownStartsOverAndANewPlayerGetsTheControlsTip) {
  loading.target = 1;
  loading.nextKind = 2;
  // Marks all ten tips, leaving nothing new in the kind that is next in turn.
  for (int32_t tip = 0; tip < 10; ++tip) loading.shown.insert({2, tip});
  // Seven is below the ten tips, so it is drawn as it stands, and the second 7 gives the same
  // entry should the page draw twice.
  loading.draws = {7, 7};
  open({2, 7});
  EXPECT_EQ(loadingPage()->getHintKind(), 2);
  EXPECT_EQ(loadingPage()->getHintEntry(), 7);
  // Just the tip now on screen is marked: the other nine can come up again.
  EXPECT_EQ(loading.shown, (std::set<std::pair<int32_t, int32_t>>{{2, 7}})) << "the kind's marks were cleared";
  EXPECT_EQ(title->text, "lng_loading_upsell_stars_title");
  pages().reset();
  loadingPage()->reset();
  // The first opening moved the rotation on to 3. A new player's controls tip is kind 2 again,
  // chosen outside the rotation, so 3 must still be there afterwards.
  loading.done = {};
  open({2, 7});
  EXPECT_EQ(loadingPage()->getHintKind(), 2);
  EXPECT_EQ(loadingPage()->getHintEntry(), 2) << "the controls tip";
  EXPECT_EQ(loading.nextKind, 3) << "a new player's tip leaves the rotation where it was";
}

TEST_F(LoadingPage, LoadingCompleteFiresOnceTheLoadingStateWaitsAndTheNextPageIsOn) {
  const struct {
    const char* what;
    int32_t target, mode;
    std::vector<int32_t> under, after;
  } cases[] = {
      {"into a race", 2, 1, {2, 7, 9, 10}, {2, 7, 9, 10, 3, 4}},
      {"back to the main menu", 0, 1, {2, 7, 9, 10, 4}, {2, 7}},
      {"back to events from the main menu", 1, 1, {2, 7}, {2, 7, 9, 10}},
      {"back without a main menu in the history", 0, 1, {2}, {2, 7}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    completes = 0;
    loading.target = c.target, loading.mode = c.mode, loading.waiting = false;
    open(c.under);
    // Ten seconds, far longer than any delay set here, show that time alone does not end the load.
    frames(100, 0.1f);
    EXPECT_EQ(completes, 0) << "nothing before the loading state is ready";
    EXPECT_EQ(pages().getCurrentPageIndex(), MenuPageHistory::kLoading);
    loading.waiting = true;
    frames(2, 0.1f);  // the move, then the fade's end
    EXPECT_EQ(completes, 1);
    settlePages();
    EXPECT_EQ(history(), c.after);
    // The state still reports waiting during these frames, so a page that kept checking would fire
    // the event again.
    frames(5, 0.1f);
    EXPECT_EQ(completes, 1) << "once";
    pages().reset();
  }
}

TEST_F(LoadingPage, TheReturnToTheMainMenuWaitsForItsPicturesAndTheFade) {
  loading.target = 0;
  loading.waiting = true;
  // This stays false to the end, so the load has to finish on the page's own one-second limit for
  // the fade and not on a report that the fade is done.
  loading.fadeDone = false;
  loading.picturesLoaded = false;
  open({2, 7, 9});
  // Three seconds go by, more than the fade's limit, so the pictures are the one thing left to
  // wait for and a single frame completes the load once they are in.
  frames(30, 0.1f);
  EXPECT_EQ(completes, 0) << "pictures still loading";
  loading.picturesLoaded = true;
  frame(0.1f);
  EXPECT_EQ(completes, 1) << "the fade has run over its second";
  EXPECT_EQ(loading.returnsCleared, 1);
}

// Each kind fills its own panel: the picture from its category's folder, a power-up's second
// picture or a race mode's icon, the entry's name on its line, the title and the marked text.
TEST_F(LoadingPage, PowerupTrackAndRaceModeHintsShowTheirPicturesNamesAndTexts) {
  struct Expected {
    const char* imageFolder;
    const char* iconFolder;
    // Also says whether the icon shows at all: an empty override means it stays hidden.
    const char* iconOverride;
    const char* nameControl;
    const char* title;
    const char* body;
    // Which of the two panels is used; the other must be hidden.
    bool shortPanel;
  };
  const struct {
    const char* what;
    int32_t kind;
    LoadingServices::HintContent content;
    Expected expected;
  } cases[] = {
      {"power-up", LoadingServices::kPowerup, {"lng_pu_ricochet", "lng_pu_ricochet_upsell", "ricochet_big.tga", "ricochet.tga", nullptr},
       {"ui//tutorial//", "ui//power_ups//", "DefaultDummy", "unloading_text_powerups", "Power-ups!",
        "Bounces {s:tutorial_highlight_text}twice{s:tutorial_text}", false}},
      {"race mode", LoadingServices::kRaceMode, {"lng_mode_gates", "lng_mode_gates_desc", "gates_mode.tga", nullptr, "RaceMode.Gates"},
       {"ui//tutorial//", "", "RaceMode.Gates", "unloading_text_powerups", "Race modes!",
        "Drive {s:tutorial_highlight_text}through{s:tutorial_text}", false}},
      {"track", LoadingServices::kTrack, {"lng_track_harbour", nullptr, "harbour.tga", nullptr, nullptr},
       {"ui//track//", "", "", "unloading_text_tracks", "", "New {s:tutorial_highlight_text}tracks{s:tutorial_text}", true}},
  };
  loading.texts = {{"lng_pu_ricochet", "Ricochet"}, {"lng_pu_ricochet_upsell", "Bounces [b]twice[/b]"},
                   {"lng_track_harbour", "Harbour Loop"}, {"lng_loading_upsell_tracks_body", "New [b]tracks[/b]"},
                   {"lng_mode_gates", "Gates"}, {"lng_mode_gates_desc", "Drive [b]through[/b]"},
                   {"lng_loading_upsell_powerups", "Power-ups!"}, {"lng_loading_upsell_racemode", "Race modes!"}};
  const std::map<int32_t, std::string> names = {{LoadingServices::kPowerup, "Ricochet"}, {LoadingServices::kTrack, "Harbour Loop"},
                                                {LoadingServices::kRaceMode, "Gates"}};
  loading.target = 1;
  // Opened once before the rows so that the page's controls can be bound; each row then resets and
  // opens it again.
  open({2, 7});
  RecordingControl& image = bindMenu(MenuPageHistory::kLoading, "unloading_image");
  RecordingControl& icon = bindMenu(MenuPageHistory::kLoading, "unloading_icon");
  RecordingControl& body = bindMenu(MenuPageHistory::kLoading, "unloading_text_body");
  RecordingControl& powerupName = bindMenu(MenuPageHistory::kLoading, "unloading_text_powerups");
  RecordingControl& trackName = bindMenu(MenuPageHistory::kLoading, "unloading_text_tracks");
  RecordingControl& panel = bindMenu(MenuPageHistory::kLoading, "unloading_panel");
  RecordingControl& shortPanel = bindMenu(MenuPageHistory::kLoading, "unloading_panel_short");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    pages().reset();
    loadingPage()->reset();
    // pictures stay from the row before: a race mode after a power-up must not keep its picture
    for (RecordingControl* control : {&image, &icon, &body, &powerupName, &trackName, title}) {
      // Image and folder are left alone on purpose. After the power-up row the icon still holds
      // ricochet.tga, so the empty image expected for the race mode proves that the page cleared
      // it.
      control->text.clear(), control->overrideName.clear();
    }
    // The kind is put next in turn, one track keeps the track kind from being skipped, and
    // clearing the marks makes each entry new again.
    loading.nextKind = c.kind, loading.tracks = 1, loading.shown.clear();
    loading.contents = {{c.kind, c.content}};
    open({2, 7});
    ASSERT_EQ(loadingPage()->getHintKind(), c.kind);
    EXPECT_TRUE(image.getShown());
    EXPECT_EQ(image.image, c.content.image);
    EXPECT_EQ(image.folder, c.expected.imageFolder);
    EXPECT_EQ(icon.folder, c.expected.iconFolder);
    // A null second picture is compared as an empty string, since a std::string cannot be built
    // from null.
    EXPECT_EQ(icon.image, c.content.secondImage != nullptr ? c.content.secondImage : "");
    EXPECT_EQ(icon.overrideName, c.expected.iconOverride);
    EXPECT_EQ(icon.getShown() != 0, c.expected.iconOverride[0] != 0);
    RecordingControl& name = std::string(c.expected.nameControl) == "unloading_text_tracks" ? trackName : powerupName;
    EXPECT_TRUE(name.getShown());
    EXPECT_EQ(name.text, names.at(c.kind));
    EXPECT_EQ(title->text, c.expected.title);
    EXPECT_EQ(body.text, c.expected.body);
    EXPECT_FALSE(body.localised);
    EXPECT_EQ(shortPanel.getShown() != 0, c.expected.shortPanel);
    EXPECT_EQ(panel.getShown() != 0, !c.expected.shortPanel);
  }
}

// The hint fades in once its picture is there; a picture that cannot load lets it show too,
// where it used to keep the hint invisible for good.
TEST_F(LoadingPage, TheHintFadesInOnceItsPictureLoadsOrFails) {
  const struct {
    const char* what;
    RecordingControl::PictureState state;
    bool fades;
  } cases[] = {{"still loading", RecordingControl::kPictureLoading, false},
               {"loaded", RecordingControl::kPictureLoaded, true},
               {"failed", RecordingControl::kPictureFailed, true}};
  loading.target = 1;
  loading.done = {};  // a new player: the controls tip and its picture
  open({2, 7});
  RecordingControl& image = bindMenu(MenuPageHistory::kLoading, "unloading_image");
  RecordingControl& root = bindMenu(MenuPageHistory::kLoading, "unloading_root");
  image.loads = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    pages().reset();
    loadingPage()->reset();
    // The row before may have left the picture loaded or failed, which would let the hint fade in
    // before the check for zero.
    image.pictureState = RecordingControl::kPictureLoading;
    open({2, 7});
    ASSERT_EQ(image.image, "controls.tga");
    frames(3, 0.1f);
    EXPECT_FLOAT_EQ(root.alpha, 0.0f) << "nothing before the picture";
    image.pictureState = c.state;
    // 0.4 seconds is enough for the whole fade once the picture is settled. While it is still
    // loading the alpha has to stay at exactly 0.
    frames(4, 0.1f);
    if (c.fades) EXPECT_FLOAT_EQ(root.alpha, 1.0f);
    else EXPECT_FLOAT_EQ(root.alpha, 0.0f);
  }
}
} // namespace


// The event-select page's test fixtures: the page up in a front-end world with its globe
// positions, card and panel bound, and taps on its buttons.
#pragma once

#include "front_end_page_world.h"

#include "framework/analytics_events.h"
#include "framework/database/event_database_entries.h"
#include "framework/network/network_messaging.h"
#include "frontend/mp_event_select.h"
#include "network/network_race_setup.h"
#include "progression/tables/event_generation_table.h"
#include "race/flow/race_score_system.h"
#include "overlays/op_currency.h"
#include "overlays/op_globe.h"
#include "overlays/op_popup.h"
#include "overlays/op_help_buttons.h"
#include "ui/common/ui_common.h"
#include "ui/controls/ui_button_default.h"
#include "ui/controls/ui_event_select_buttons.h"
#include "ui/controls/ui_event_select_node.h"
#include "ui/framework/ui_requests.h"
#include "ui/system/ui_automation.h"
#include "ui/system/ui_flow_manager.h"
#include "ui/system/ui_tutorial_flags.h"
#include "support/kt_capture_log.h"

#include <algorithm>
#include <iterator>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

namespace {
constexpr float kStep = 1.0f / 30.0f;

// A location pin of the globe overlay at a position the test gives.
class alignas(16) PlacedGlobePin : public UiControlGlobeNode {
public:
  using UiControlGlobeNode::UiControlGlobeNode;
  const KtMatrix4* getNodeLayoutMatrix(int32_t) override { return &layout; }
  const KtMatrix4* getNodeWorldMatrix(int32_t) override { return &layout; }  // the globe at rest
  // a key with the top bit set, as the packages write it (a negative int32)
  int32_t getGlobeId() const override { return keyed ? int32_t(key) : UiControlGlobeNode::getGlobeId(); }
  KtMatrix4 layout;
  bool keyed = false;
  uint32_t key = 0;
};
using History = MenuPageHistory;

class EventSelectPage : public FrontEndPageWorld {
protected:
  void SetUp() override {
    FrontEndPageWorld::SetUp();
    setNumber("ui.mp_event_select.screenTransitionTime", "0.5");
    setNumber("ui.mp_event_select.starAwardTime", "0.2");
    setNumber("ui.mp_event_select.starAwardDelay", "0.1");
  }
  // One cup: two races, the boss race, a race; the UI up with the page's moving parts loaded.
  void startPage(std::vector<std::string> events = {"Race", "Race", "Boss", "Race"}) {
    cups({events});
    start();
    attachTouches();
    const int32_t p = History::kEventSelect;
    const char* positions[4] = {"globe_position_middle", "globe_position_eventcard", "globe_position_offscreen_left",
                                "globe_position_offscreen_right"};
    for (int32_t i = 0; i < 4; ++i) bindPageNode(p, positions[i], 100.0f * float(i + 1), 50.0f);
    card = &bindPageChild(p, "event_info");
    panel = &bindPageChild(p, "multiplayer_info");
    openMainMenu();
  }
  MP_EventSelect& eventSelect() { return *static_cast<MP_EventSelect*>(page(History::kEventSelect)); }
  // Comes to the page from `from` (pushed over it) and runs until the arrival has settled.
  void arriveFrom(int32_t from) {
    if (from != History::kFrontEndMainMenu) open(from);
    open(History::kEventSelect);
    EXPECT_EQ(eventSelect().cameFrom, from);
  }
  void leaveTo(int32_t to) {
    open(to);
    frames(30, kStep);
  }
  // The page left may animate off (the driver pages do): frames of time until event select is
  // the current page again, then until it has come on.
  void comeBack() {
    MenuPageHistory& pages = MenuPageHistory::instance();
    pages.popPage(History::kEventSelect);
    for (int i = 0; i < 120 && pages.getCurrentPageIndex() != History::kEventSelect; ++i) frame(kStep);
    settlePages();
  }
  // Frames until the sub-state is one of the resting ones (0, 20, 30) or the limit.
  std::vector<int32_t> runToRest(int limit = 200) {
    std::vector<int32_t> seen{eventSelect().getSubState()};
    for (int i = 0; i < limit; ++i) {
      const int32_t s = eventSelect().getSubState();
      if (eventSelect().getState() == UiPage::kActive && (s == 0 || s == 20 || s == 30)) break;
      frame(kStep);
      if (eventSelect().getSubState() != seen.back()) seen.push_back(eventSelect().getSubState());
    }
    return seen;
  }
  void stars(int32_t event, uint32_t n) { profile.unlocks.setEventStars(0, event, n, true); }

  ChildControl* card = nullptr;
  ChildControl* panel = nullptr;
};

// A button control a test aims its touches at: every touch lands on it while hit is set.
class TapButton : public UiControlButton {
public:
  using UiControlButton::UiControlButton;
  bool hitTest(float, float) const override { return hit; }
  bool hit = false;
};

class EventSelectTaps : public EventSelectPage {
protected:
  void SetUp() override {
    EventSelectPage::SetUp();
    setNumber("ui.op_globe.surfacePinsScale", "1");
    setNumber("ui.mp_event_select.pin_min_distance", "10");
    set("player.displayCc", GameValueCode::kIntList,
        "50,55,60,65,70,75,80,85,90,95,100,105,110,115,120,125,130,135,140,145,150,155,160,165,170,175,180,185,190,200");
    setInt("unlocks.eventgeneration.difficultyEasyTolerance", "2");
    setInt("unlocks.eventgeneration.difficultyHardTolerance", "3");
    setInt("unlocks.parameters.costSpecialEventCreate", "12");
    setNumber("ui.mp_event_select.eventCardOnTransitionGlobeOnTime", "1");  // the card holds in 19
    tables.now = [] { return int64_t(kNow); };
    // the perk, driver and championship hints are over: arrivals go straight to browsing
    for (ProfileTutorials::Flag done : {ProfileTutorials::kCompletedPerks, ProfileTutorials::kCompletedDriver,
                                        ProfileTutorials::kCompletedFantasyIntro})
      profile.tutorials.set(done, true);
    profile.stats.lastAward = kNow - 3 * 86400;
  }
  void TearDown() override {
    UiAutomation::s_running = false;
    icons.clear(), buttons.clear(), texts.clear();
    globePins.clear();
    EventSelectPage::TearDown();
  }
  // The page's screen with its pins (each with its icon), the globe's locations for the track's
  // country and the daily challenge (far out on the globe's front), and the race, veto and
  // upgrade buttons; then the page comes on from the main menu and settles.
  void openWithPins(std::vector<std::vector<std::string>> events = {{"Race", "Race", "Boss", "Race"}}) {
    cups(events);
    start();
    attachTouches();
    const int32_t p = History::kEventSelect;
    const char* positions[4] = {"globe_position_middle", "globe_position_eventcard", "globe_position_offscreen_left",
                                "globe_position_offscreen_right"};
    for (int32_t i = 0; i < 4; ++i) bindPageNode(p, positions[i], 100.0f * float(i + 1), 50.0f);
    card = &bindPageChild(p, "event_info");
    panel = &bindPageChild(p, "multiplayer_info");
    for (int32_t k = 0; k < 11; ++k) {
      auto& pin = bindPageAs<UiControlEventSelectNode>(p, ("event_tag[" + std::to_string(k) + "]").c_str());
      icons.push_back(&bindChild(pin, "icon"));
    }
    for (const char* name : {"select_button", "veto_button", "upgrade_button", "cup_arrow_left", "cup_arrow_right",
                             "race_mode_arrow_left", "race_mode_arrow_right"})
      buttons[name] = &bindPageAs<TapButton>(p, name);
    for (const char* name : {"special_panel_difficulty_easy_text", "special_panel_difficulty_med_text",
                             "special_panel_difficulty_hard_text", "special_panel_difficulty_text", "special_panel_boss_text",
                             "special_panel_star_text", "daily_panel", "daily_connection", "daily_title", "daily_time",
                             "world_locked", "world_locked_text"})
      texts[name] = &bindPageChild(p, name);
    for (int32_t d = 1; d <= 5; ++d)
      for (const char* part : {"daily_day%d_highlight", "daily_tick_day%d", "daily_day%d_header"}) {
        char name[32];
        std::snprintf(name, sizeof(name), part, d);
        texts[name] = &bindPageChild(p, name);
      }
    globePin("pos_des", KtHash::djb2("Chile"), 0.0f, 0.0f, 1000.0f);
    globePin("pos_out", EventLocation::kDailyPinKey, 0.0f, 300.0f, 950.0f);
    // the main menu's energy upsell (prompt 28) would hold the menus' input under its pop-up
    if (UiTutorialFlags* flags = UiTutorialFlags::instance()) flags->markDone(28);
    openMainMenu();
    arriveFrom(History::kFrontEndMainMenu);
    runToRest();
    frames(3, kStep);  // the licence bar comes in and lets input through
  }
  // A location of the globe overlay (name: one of its pin slots) keyed and placed as given.
  void globePin(const char* name, uint32_t key, float x, float y, float z) {
    globePins.emplace_back(&services);
    PlacedGlobePin& made = globePins.back();
    made.layout.col[3] = KtVector4{x, y, z, 1.0f};
    made.keyed = true, made.key = key;
    EXPECT_EQ(made.loadProperties(records.make("CGBN", {{"id", 9100u + uint32_t(globePins.size())},
                                                        {"controlId", KtHash::djb2(name)}})), 0);
    made.setParentLink(&screenOf(OverlayPageManager::kGlobe));
    (void)made.onLoaded();
  }
  // A tap on one control: its hit flag held over the tap's two frames.
  void tapOn(bool& hit) {
    hit = true;
    tap(kStep);
    hit = false;
  }
  void dailyOffered() {
    profile.tutorials.set(ProfileTutorials::kCompletedDaily, true);
    // the streak's tracks are drawn, every day on the world's one track
    profile.stats.requiresGenerate = 0;
    std::fill(std::begin(profile.stats.dailyTracks), std::end(profile.stats.dailyTracks), 0u);
    if (UiTutorialFlags* flags = UiTutorialFlags::instance()) flags->markDone(0);
  }
  void serverTime(bool known) {
    UiCommon::instance()->serverTimeValid = known;
    UiCommon::instance()->serverTime = kNow;
  }
  UiButton& button(int32_t id) { return *eventSelect().getButton(id); }
  std::string shown(const char* name) { return texts[name]->getShown() ? texts[name]->text : "(hidden)"; }

  static constexpr int32_t kNow = 1700000000;
  std::vector<ChildControl*> icons;
  std::map<std::string, TapButton*> buttons;
  std::map<std::string, ChildControl*> texts;
  std::deque<PlacedGlobePin> globePins;
};
} // namespace

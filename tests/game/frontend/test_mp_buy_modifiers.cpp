// The play-assist page and its daily spinner, driven through the menu history, the real overlays
// and touches: activation, the slot and list presses, the race press alone and in a session,
// the pills of each exit, and the spinner's landing, payment, labels and tutorial rules.
#include "front_end_page_world.h"
#include "../framework/recording_save_system.h"

#include "base/app/kt_application_module.h"
#include "base/app/kt_igfx_system.h"
#include "framework/network/network_messaging.h"
#include "frontend/mp_buy_modifiers.h"
#include "frontend/ui_play_assist_controls.h"
#include "network/network_race_setup.h"
#include "overlays/op_help_buttons.h"
#include "overlays/op_popup.h"
#include "framework/store_catalogue.h"
#include "progression/tables/game_store_services.h"
#include "progression/tables/play_assist_table.h"
#include "support/kt_capture_log.h"
#include "support/kt_stub_gfx_system.h"
#include "framework/database/race_mode_table.h"
#include "ui/kt_ui_resolution.h"
#include "ui/common/ui_common.h"
#include "ui/controls/ui_button_default.h"
#include "ui/system/ui_flow_manager.h"
#include "ui/system/ui_tutorial_flags.h"

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace {

// A save that notes what had happened when it was asked for.
class OrderedSaves : public RecordingSaveSystem {
public:
  // The profile is held by reference, not copied, so save() reads the values as they stand at that
  // moment. The profile must outlive this object.
  explicit OrderedSaves(const PlayerProfile& profile) : m_profile(profile) {}
  // The page's effects are noted before the base class counts the call, so a test can tell what
  // was already done when the save was requested. Each save overwrites the notes, which is why the
  // tests also check that exactly one save came. Without a flow manager the launch mark is 0.
  void save() override {
    starsAtSave = m_profile.experience.getResource(kStars);
    pushAtSave = MenuPageHistory::instance().getPendingPush();
    launchedAtSave = UiFlowManager::instance() != nullptr ? UiFlowManager::instance()->launched : 0;
    RecordingSaveSystem::save();
  }
  // The starting values match no successful launch, so a save that never came cannot pass for one
  // that came in the right order.
  uint32_t starsAtSave = 0;
  int32_t pushAtSave = -1;
  uint8_t launchedAtSave = 0;

private:
  const PlayerProfile& m_profile;
};

// The race set-up of a session: what the page reports.
class ReadyRecorder : public NetworkRaceSetup {
public:
  explicit ReadyRecorder(NetworkMessaging* messaging) : NetworkRaceSetup(nullptr, messaging) {}
  // The stage is only collected and the base class is not called, so a test can compare the whole
  // list: {1} means one report, with stage 1.
  void setReady(int32_t stage) override { readies.push_back(stage); }
  std::vector<int32_t> readies;
};

// A button control that every touch lands on while hit is set, and keeps its label.
class TouchButton : public UiControlButton {
public:
  using UiControlButton::UiControlButton;
  // The coordinates are ignored, so where a tap lands does not matter. While hit stays set, the
  // button answers for any point of the screen.
  bool hitTest(float, float) const override { return hit; }
  // The label stays as its localisation key, so the tests compare keys such as "lng_race" and not
  // translated text. A null key is kept as an empty string.
  void setText(const char* key, bool localise) override { text = key != nullptr ? key : "", localised = localise; }
  std::string text;
  bool localised = false;
  bool hit = false;
};

// Only the hit test is replaced. The slot's states, icons and animations remain those of the real
// control.
class TouchSlotControl : public UiControlButtonPlayAssist {
public:
  using UiControlButtonPlayAssist::UiControlButtonPlayAssist;
  bool hitTest(float, float) const override { return hit; }
  bool hit = false;
};

// A tutorial anchor with its two screen points.
class AnchorChild : public ChildControl {
public:
  using ChildControl::ChildControl;
  // Nodes 0 and 1 exist, and any other index gives null. The pointer leads into this object and is
  // good only as long as the control lives.
  const KtVector4* getNodeScreenPosition(int32_t node, bool) override { return node >= 0 && node < 2 ? &points[node] : nullptr; }
  KtVector4 points[2] = {{0.2f, 0.3f, 0, 0}, {0.4f, 0.5f, 0, 0}};
};

// A test first changes table values and the profile, then calls startPage(), which starts the UI,
// loads the assists and binds the controls, and then opens the page with openBuy() or a plain
// push. Assist rows must be written before startPage(), because PlayAssistTable is loaded there.
class BuyModifiersWorld : public FrontEndPageWorld {
protected:
  static constexpr int32_t kPage = MenuPageHistory::kBuyModifiers;
  static constexpr int32_t kNow = 1700000000;  // a Tuesday, mid-November 2023
  static constexpr int32_t kDay = 86400;
  // Waits are counted in these steps. To pass a duration of 0.1 s the tests run four steps (0.133
  // s), not three, so float rounding cannot leave them just short of the end.
  static constexpr float kStep = 1.0f / 30.0f;
  static constexpr int32_t kPurchaseCue = 280, kConfirmCue = 270;
  inline static const char* const kAssistIcons[6] = {"PlayAssistIcons.Turbo", "PlayAssistIcons.Shield", "PlayAssistIcons.Magnet",
                                                     "PlayAssistIcons.Coins", "PlayAssistIcons.Xp", "PlayAssistIcons.Start"};
  inline static const char* const kPrizeIcons[4] = {"SpinnerIcons.Stars50", "SpinnerIcons.Stars100", "SpinnerIcons.Gems5",
                                                    "SpinnerIcons.Jackpot"};

  // With these times a full spinner run takes 0.2 + 1 + 0.3 + 0.1 + 0.3 + 0.1 + 0.2 = 2.2 s once
  // the pills are in. That fits the limit of 120 steps, or 4 s, in the waiting helpers. Whoever
  // lengthens a duration here must keep the sum below that limit.
  void SetUp() override {
    FrontEndPageWorld::SetUp();
    // A fixed clock keeps "today" the same in all frames of a test. kNow is a static constant, so
    // the lambda needs no capture and can serve as a plain function pointer.
    UiCommon::setClock([] { return kNow; });
    // Six rows, of which row 0 is free. The totals expected below come from these costs: rows 1
    // and 3 make 100 + 1250 = 1350, rows 3 and 4 make 1250 + 500 = 1750.
    assists({"0", "100", "250", "1250", "500", "50"});
    prizes({"Small", "Medium", "Gems", "Jackpot"});
    setInt("unlocks.parameters.spinnerduration", "3");
    text("tutorials.firstEventSpinnerBonus", "Gems");
    // Three pills start 0.1 s apart and run 0.2 s each, so the last one starts at 0.2 s and ends
    // at 0.4 s. The exit test derives its frame numbers from these two values.
    setNumber("ui.mp_buy_modifiers.pill_transition_time", "0.2");
    setNumber("ui.mp_buy_modifiers.pill_stagger_time", "0.1");
    setNumber("ui.mp_buy_modifiers.expand_random_duration", "0.2");
    setNumber("ui.mp_buy_modifiers.random_spin_duration", "1");
    setInt("ui.mp_buy_modifiers.number_of_spins", "5");
    setNumber("ui.mp_buy_modifiers.random_hold_duration", "0.3");
    setNumber("ui.mp_buy_modifiers.show_random_value_time", "0.1");
    setNumber("ui.mp_buy_modifiers.random_to_bar_time", "0.3");
    setNumber("ui.mp_buy_modifiers.shrink_random_value_time", "0.1");
    setNumber("ui.mp_buy_modifiers.transition_to_normal_time", "0.2");
    setNumber("ui.mp_buy_modifiers.free_spin_bounce_speed", "3");
    setNumber("ui.mp_buy_modifiers.equip_duration", "0.1");
    setNumber("ui.mp_buy_modifiers.unequip_duration", "0.1");
    // The caps lie far above the balances used here, so no expected sum is cut by a cap.
    tables.caps[kStars] = tables.caps[kGems] = 1000000;
    profile.experience.resources[kStars] = 5000;
    profile.unlocks.lastFreeSpin = kNow;  // spun today: no spin unless a test says so
  }
  void TearDown() override {
    // The clock is set globally and would otherwise stay fixed for the tests that follow.
    UiCommon::setClock(nullptr);
    FrontEndPageWorld::TearDown();
    // the page asks the race-mode table, which would keep this test's values
    RaceModeTable::reset();
  }
  // The assists' rows: their costs in Stars, icons from kAssistIcons.
  void assists(const std::vector<std::string>& stars) {
    // The names come out as "Assist0", "Assist1" and so on. The store test refers to rows by these
    // names, so a change here must be made there too.
    std::vector<std::string> names;
    for (size_t i = 0; i < stars.size(); ++i) names.push_back("Assist" + std::to_string(i));
    collection("unlocks.playassists", "PlayAssist", names);
    for (size_t i = 0; i < stars.size(); ++i) {
      const std::string row = "unlocks.playassists.PlayAssist_" + std::to_string(i);
      text(row + ".icon", kAssistIcons[i % 6]);
      text(row + ".descriptionloctag", "lng_assist_desc_" + std::to_string(i));
      collection(row, "UnlockCondition", {"Condition"});
      setInt((row + ".UnlockCondition_0.star").c_str(), stars[i].c_str());
    }
  }
  // The spinner's rows by name: row i pays 50 * (i + 1) Stars and i gems, each of weight 1.
  void prizes(const std::vector<std::string>& names) {
    // Equal weights make each row equally likely, so the tests read the rolled row from the
    // profile and compute what to expect. Row 2, for example, shows SpinnerIcons.Gems5 and pays
    // 150 Stars and 2 gems; row 0 pays 50 Stars and no gems.
    collection("unlocks.dailyspinner", "DailySpinner", names);
    for (size_t i = 0; i < names.size(); ++i) {
      const std::string row = "unlocks.dailyspinner.DailySpinner_" + std::to_string(i);
      text(row + ".icon", kPrizeIcons[i % 4]);
      setInt((row + ".stars").c_str(), std::to_string(50 * (i + 1)).c_str());
      setInt((row + ".gems").c_str(), std::to_string(i).c_str());
      setNumber((row + ".weight").c_str(), "1");
    }
  }
  // The UI up with every control of the page; the first assist tutorial done unless asked.
  void startPage(bool firstAssistDone = true) {
    start();
    attachTouches();
    PlayAssistTable::get().load();
    // Left undone, this tutorial puts a hint before the spinner, fixes the prize row and makes the
    // race press ask for an assist. Tests of the ordinary flow need it out of the way.
    if (firstAssistDone) UiTutorials::markDone(2);
    for (int32_t s = 0; s < 3; ++s) {
      // The names carry the index in brackets, as in "play_assist_slot_button[0]", and must match
      // what the page looks up. The parts are kept by name so that a test can read their icon,
      // text and frame.
      slots[s] = &bindPageAs<TouchSlotControl>(kPage, indexed("play_assist_slot_button", s).c_str());
      for (const char* name : {"slot_anim", "icon_anim", "highlight", "icon", "icon_highlight"})
        slotParts[s][name] = &bindChild(*slots[s], name);
    }
    for (int32_t r = 0; r < 6; ++r) {
      entries[r] = &bindPageAs<UiControlButtonPlayAssistList>(kPage, indexed("play_assist_list_button", r).c_str());
      for (const char* name : {"highlight", "icon"}) entryParts[r][name] = &bindChild(*entries[r], name);
      costs[r] = &bindPageAs<UiControlPlayAssistCost>(kPage, indexed("play_assist_list_cost", r).c_str());
      for (const char* name : {"free_text", "cost_text", "star_icon"}) costParts[r][name] = &bindChild(*costs[r], name);
      // The hitbox is a control of its own: tests press a list entry through it, while the entry's
      // look is read from entryParts.
      hitboxes[r] = &bindPageChild(kPage, indexed("play_assist_list_button_hitbox", r).c_str());
    }
    race = &bindPageAs<TouchButton>(kPage, "race_button");
    slot2Anchor = &bindPageAs<AnchorChild>(kPage, "tutorial_point_slot2");
    listAnchor = &bindPageAs<AnchorChild>(kPage, "tutorial_point_list");
    for (const char* name : {"random_slot_text_pos_normal", "random_slot_text_pos_end_ipad", "random_slot_text_pos_end_iphone"})
      nodeOf[name] = &bindPageNode(kPage, name, 0.0f, 0.0f);
    // The two end nodes get different x values so that the flying amount shows which one it aims
    // for: an x above 500 can only be on the way to 600, not to 400.
    nodeOf["random_slot_text_pos_end_ipad"]->world.col[3].x = 400.0f;
    nodeOf["random_slot_text_pos_end_iphone"]->world.col[3].x = 600.0f;
    for (const char* name :
         {"timer_text", "transition_anim_slots", "transition_anim_info", "transition_anim_cost", "play_assist_slots_anim",
          "random_slot_container_anim", "random_slot_highlight", "random_slot_frame", "random_slot_shuffle_anim",
          "random_slot_icon[0]", "random_slot_icon[1]", "random_slot_flash_anim[0]", "random_slot_flash_anim[1]",
          "random_slot_text_container", "random_slot_text_anim", "random_slot_text", "random_slot_vip_free_top_matrix",
          "random_slot_vip_free_bottom_matrix", "random_slot_vip_free_top", "random_slot_vip_free_bottom",
          "random_slot_vip_free_middle", "random_slot_vip_locked", "select_bonuses", "description", "total_cost_text",
          "total_cost_value", "total_cost_value_over"})
      named[name] = &bindPageChild(kPage, name);
    // This comes last, when the controls are bound. The main menu is then the page at the bottom
    // that the tests pop back to.
    openMainMenu();
  }
  static std::string indexed(const char* name, int32_t i) { return std::string(name) + "[" + std::to_string(i) + "]"; }
  // at() throws for a name that startPage() did not bind. The [] used on slotParts, entryParts and
  // costParts adds a null pointer for an unknown name instead, so spell those names exactly.
  ChildControl& child(const char* name) { return *named.at(name); }
  bool shown(const char* name) { return child(name).getShown() != 0; }
  // The cast is unchecked and the pointer is dereferenced at once, so the page must already exist,
  // which means after startPage().
  MP_BuyModifiers& buy() { return *static_cast<MP_BuyModifiers*>(page(kPage)); }
  int32_t currentPage() { return MenuPageHistory::instance().getCurrentPageIndex(); }
  // Pushes the page and runs frames (at most two seconds) until its spinner intro is over.
  void openBuy() {
    MenuPageHistory::instance().pushPage(kPage);
    settlePages();
    runUntilChoosing();
  }
  void runUntilChoosing(int limit = 120) {
    // All three conditions are needed. The page can be active and in sub-state 0 while a hint is
    // still up and the spinner has not run yet. When the limit runs out the loop ends without a
    // failure, so a caller that depends on the result asserts the state itself.
    for (int i = 0; i < limit && !(buy().getState() == UiPage::kActive && buy().getSubState() == 0 && !buy().isHintShown()); ++i)
      frame(kStep);
  }
  // A tap on the control: hit for the tap's two frames only.
  template <class Control>
  void tapOn(Control& control) {
    control.hit = true;
    tap(kStep);
    // A hit left set would make this control catch later taps that are meant for another control
    // or for the screen in general.
    control.hit = false;
  }
  void equip(std::initializer_list<int32_t> rows) {
    // Slots are filled from slot 0 and the remaining ones keep what they had; the list must not be
    // longer than the number of slots. The page reads the stored slots when it is entered, so call
    // this before opening it.
    int32_t slot = 0;
    for (int32_t row : rows) profile.driver.equipedPlayAssists[slot++].id = uint32_t(row);
  }
  int32_t slotRow(int32_t slot) const { return int32_t(profile.driver.equipedPlayAssists[slot].id); }
  OP_Popup& popup() { return *overlay<OP_Popup>(OverlayPageManager::kPopup); }
  const UiPopupRequest* frontPopup() {
    // The pointer leads into the pop-up's own front slot. Fetch it again after closeFront() or
    // after frames that may bring another pop-up, and do not keep it.
    const OP_Popup::Slot& front = popup().getFrontSlot();
    return front.inUse != 0 ? &front.request : nullptr;
  }

  TouchSlotControl* slots[3] = {};
  std::map<std::string, ChildControl*> slotParts[3];
  UiControlButtonPlayAssistList* entries[6] = {};
  std::map<std::string, ChildControl*> entryParts[6];
  UiControlPlayAssistCost* costs[6] = {};
  std::map<std::string, ChildControl*> costParts[6];
  ChildControl* hitboxes[6] = {};
  TouchButton* race = nullptr;
  AnchorChild* slot2Anchor = nullptr;
  AnchorChild* listAnchor = nullptr;
  std::map<std::string, NodeChild*> nodeOf;
  std::map<std::string, ChildControl*> named;
};
} // namespace

// ----- activation -----

TEST_F(BuyModifiersWorld, ActivationShowsIconsPricesTotalAndStoredSlots) {
  startPage();
  equip({1, 7, 3});  // row 7 is past the table's six
  // openBuy() is not used here because it would run past the intro. After the push settles the
  // page is on but not yet active, and that is when the race button must be disabled.
  MenuPageHistory::instance().pushPage(kPage);
  settlePages();
  ASSERT_EQ(buy().getState(), UiPage::kOn);
  EXPECT_FALSE(buy().getRaceButton()->isEnabled()) << "the race waits for the spinner intro";
  runUntilChoosing();
  ASSERT_EQ(buy().getState(), UiPage::kActive);
  EXPECT_TRUE(buy().getRaceButton()->isEnabled());
  EXPECT_EQ(race->text, "lng_race");
  // An equipped row shows its table icon with "Press" added. Rows 1 and 3 are equipped, so only
  // those two differ from kAssistIcons.
  const char* const icons[6] = {"PlayAssistIcons.Turbo", "PlayAssistIcons.ShieldPress", "PlayAssistIcons.Magnet",
                                "PlayAssistIcons.CoinsPress", "PlayAssistIcons.Xp", "PlayAssistIcons.Start"};
  for (int32_t r = 0; r < 6; ++r) {
    EXPECT_EQ(entryParts[r]["icon"]->overrideName, icons[r]) << r;
    EXPECT_TRUE(entryParts[r]["icon"]->getShown()) << r;
  }
  EXPECT_EQ(costParts[0]["free_text"]->text, "lng_free_dash");
  EXPECT_FALSE(costParts[0]["star_icon"]->getShown());
  EXPECT_EQ(costParts[3]["cost_text"]->text, "1250");
  EXPECT_TRUE(costParts[3]["star_icon"]->getShown());
  // The slot holding row 7 must look empty although the profile stores an id for it, since the
  // table has no such row to take an icon from.
  const struct {
    int32_t state;
    const char* icon;
    bool iconShown;
  } expected[3] = {{UiButtonPlayAssist::kEquipped, "PlayAssistIcons.Shield", true},
                   {UiButtonPlayAssist::kEmpty, "", false},
                   {UiButtonPlayAssist::kEquipped, "PlayAssistIcons.Coins", true}};
  for (int32_t s = 0; s < 3; ++s) {
    EXPECT_EQ(buy().getSlotButton(s)->getSlotState(), expected[s].state) << s;
    EXPECT_EQ(slotParts[s]["icon"]->overrideName, expected[s].icon) << s;
    EXPECT_EQ(slotParts[s]["icon"]->getShown() != 0, expected[s].iconShown) << s;
    EXPECT_FALSE(slotParts[s]["highlight"]->getShown()) << s;
  }
  // Frame 10 of 60 is where the icon animation rests once a slot is equipped. A slot restored from
  // the profile starts there directly, without passing through the equipping state.
  EXPECT_FLOAT_EQ(slotParts[0]["icon_anim"]->frame, 10.0f / 60.0f);
  EXPECT_EQ(child("total_cost_value").text, "1350") << "a row past the table costs nothing";
  EXPECT_TRUE(shown("total_cost_value"));
  // The total has two controls and one of them shows at a time. Here 1350 is within the 5000
  // Stars, so the "over" one stays hidden.
  EXPECT_FALSE(shown("total_cost_value_over"));
  EXPECT_EQ(child("select_bonuses").text, "lng_fe_buy_modifiers_select_mods");
  EXPECT_FALSE(shown("description"));
  EXPECT_EQ(child("total_cost_text").text, "lng_total_cost");
}

TEST_F(BuyModifiersWorld, TheClearoutEmptiesTheSlotsOnlyOnAForwardEntry) {
  const struct {
    const char* name;
    bool clearout;
    bool backFromShop;
    bool kept;
  } cases[] = {{"from event select with the clearout", true, false, false},
               {"from event select without it", false, false, true},
               {"back from the shop with the clearout", true, true, true}};
  startPage();
  for (const auto& c : cases) {
    // The first opening runs with the clearout off so that rows 2 and 4 survive it. The case's own
    // value is set afterwards and takes effect only on the second entry, the one being tested.
    setInt("ui.system.activeBonusClearout", "0");
    equip({2, 4});
    openBuy();
    setInt("ui.system.activeBonusClearout", c.clearout ? "1" : "0");
    if (c.backFromShop) {
      // With the shop pushed on top, the page returns by a pop, a backward entry. The other branch
      // pops the page itself and pushes it again, a forward entry.
      open(MenuPageHistory::kShop);
      frames(20, kStep);
      MenuPageHistory::instance().popPage(-1);
      settlePages();
      runUntilChoosing();
    } else {
      MenuPageHistory::instance().popPage(-1);
      frames(20, kStep);
      settlePages();
      openBuy();
    }
    ASSERT_EQ(currentPage(), kPage) << c.name;
    EXPECT_EQ(slotRow(0) == 2 && slotRow(1) == 4, c.kept) << c.name;
    EXPECT_EQ(slotParts[0]["icon"]->getShown() != 0, c.kept) << c.name;
    // Popping to a named page drops whatever the case left above it, so the next case starts from
    // the main menu again.
    MenuPageHistory::instance().popPage(MenuPageHistory::kFrontEndMainMenu);
    frames(20, kStep);
    settlePages();
  }
}

// ----- slots and list -----

TEST_F(BuyModifiersWorld, AListPressEquipsIntoTheFirstFreeSlotAndASecondTakesItOff) {
  startPage();
  openBuy();
  // The cue counter keeps running through the test, so its value is taken before the press and
  // compared with one more afterwards.
  const uint32_t equipCues = cuesPlayed(226);
  tapOn(*hitboxes[1]);
  EXPECT_EQ(slotRow(0), 1);
  EXPECT_EQ(cuesPlayed(226), equipCues + 1);
  // The profile changes with the press itself, while the slot still plays its 0.1 s of equipping.
  // Code that needs the choice must read the profile and not wait for the slot's state.
  EXPECT_EQ(buy().getSlotButton(0)->getSlotState(), UiButtonPlayAssist::kEquipping);
  EXPECT_EQ(entryParts[1]["icon"]->overrideName, "PlayAssistIcons.ShieldPress");
  EXPECT_TRUE(entryParts[1]["highlight"]->getShown());
  EXPECT_TRUE(slotParts[0]["highlight"]->getShown());
  EXPECT_EQ(slotParts[0]["icon"]->overrideName, "PlayAssistIcons.Shield");
  EXPECT_EQ(child("description").text, "lng_assist_desc_1");
  EXPECT_TRUE(shown("description"));
  EXPECT_FALSE(shown("select_bonuses"));
  EXPECT_EQ(child("total_cost_value").text, "100");
  EXPECT_EQ(buy().getSelectedRow(), 1);
  frames(4, kStep);
  EXPECT_EQ(buy().getSlotButton(0)->getSlotState(), UiButtonPlayAssist::kEquipped) << "0.1 s of equipping";
  EXPECT_FLOAT_EQ(slotParts[0]["icon_anim"]->frame, 10.0f / 60.0f);

  const uint32_t unequipCues = cuesPlayed(227);
  tapOn(*hitboxes[1]);
  EXPECT_EQ(profile.driver.equipedPlayAssists[0].id, ProfileDriver::kNoId) << "the same entry again toggles it off";
  EXPECT_EQ(cuesPlayed(227), unequipCues + 1);
  // The mirror case: the id is already gone and the total is back to 0 while the slot is still
  // unequipping. The icon is hidden only when that ends.
  EXPECT_EQ(buy().getSlotButton(0)->getSlotState(), UiButtonPlayAssist::kUnequipping);
  EXPECT_EQ(entryParts[1]["icon"]->overrideName, "PlayAssistIcons.Shield");
  EXPECT_FALSE(entryParts[1]["highlight"]->getShown());
  EXPECT_TRUE(shown("select_bonuses"));
  EXPECT_FALSE(shown("description"));
  EXPECT_EQ(child("total_cost_value").text, "0");
  frames(4, kStep);
  EXPECT_EQ(buy().getSlotButton(0)->getSlotState(), UiButtonPlayAssist::kEmpty);
  EXPECT_FALSE(slotParts[0]["icon"]->getShown());
}

// The store tells the open page of a grant: the bought assist's gold look and free price show at
// once, an equipped one's total drops; with the page closed the grant asks nothing of it.
TEST_F(BuyModifiersWorld, AnAssistGrantedByTheStoreShowsOwnedAtOnce) {
  set("unlocks.playassists.PlayAssist_1.hasGoldVersion", GameValueCode::kBool, "true");
  text("unlocks.playassists.PlayAssist_1.iconGold", "PlayAssistIcons.ShieldGold");
  collection("store.__types", "Type",
             {"KartLivery", "DriverLivery", "Track", "RaceMode", "Driver", "PerkBooster", "License", "StarPack", "GemPack",
              "PlayAssist", "Feature"});
  collection("store.list", "Pack", {"ShieldPack", "StartPack"});
  // Pack 0 grants row 1, which is equipped, and pack 1 grants row 5, which is not. The names are
  // those written by assists().
  const char* const items[2] = {"Assist1", "Assist5"};
  for (int32_t p = 0; p < 2; ++p) {
    const std::string pack = "store.list.Pack_" + std::to_string(p);
    collection(pack, "Price", {"Price"});
    setInt((pack + ".Price_0.star").c_str(), "10");
    collection(pack, "Item", {"Item"});
    text(pack + ".Item_0.type", "PlayAssist");
    text(pack + ".Item_0.name", items[p]);
  }
  // The constructor installs the services and the destructor removes them, so they are removed
  // even when an ASSERT leaves the test early.
  struct Installed : GameStoreServices {
    Installed() { StoreServices::install(this); }
    ~Installed() override { StoreServices::install(nullptr); }
  } services;
  startPage();
  equip({1});
  openBuy();
  ASSERT_EQ(costParts[1]["cost_text"]->text, "100");
  ASSERT_EQ(child("total_cost_value").text, "100");
  StoreCatalogue store;
  // No frame runs between the grant and the checks, so the page must refresh itself within this
  // call. The total falls from 100 to 0 because an owned assist costs nothing.
  store.grantPack(&lead, 0, 10, StoreCatalogue::kStars, false);
  EXPECT_EQ(costParts[1]["free_text"]->text, "lng_free_dash");
  EXPECT_FALSE(costParts[1]["star_icon"]->getShown());
  EXPECT_EQ(entryParts[1]["icon"]->overrideName, "PlayAssistIcons.ShieldGoldPress");
  EXPECT_EQ(slotParts[0]["icon"]->overrideName, "PlayAssistIcons.ShieldGold");
  EXPECT_EQ(child("total_cost_value").text, "0");

  (void)MenuPageHistory::instance().popPage(-1, 1);
  frames(20, kStep);
  settlePages();
  ASSERT_EQ(buy().getState(), UiPage::kIdle);
  // A marker text that the page would never write. If the idle page refreshed its prices on the
  // second grant, the marker would be gone.
  costParts[5]["cost_text"]->text = "unchanged";
  store.grantPack(&lead, 1, 10, StoreCatalogue::kStars, false);
  EXPECT_EQ(costParts[5]["cost_text"]->text, "unchanged") << "an idle page is left alone";
}

TEST_F(BuyModifiersWorld, AFourthEntryWithFullSlotsAndAnEmptySlotDoNothing) {
  startPage();
  openBuy();
  // Three presses fill the slots in order: row 0 in slot 0, row 2 in slot 1, row 4 in slot 2. The
  // frames that follow let the last slot finish equipping, because a moving slot ignores presses.
  for (int32_t row : {0, 2, 4}) tapOn(*hitboxes[row]);
  frames(4, kStep);
  ASSERT_EQ(slotRow(0), 0);
  ASSERT_EQ(slotRow(1), 2);
  ASSERT_EQ(slotRow(2), 4);
  const uint32_t equipCues = cuesPlayed(226), unequipCues = cuesPlayed(227);
  tapOn(*hitboxes[5]);
  EXPECT_EQ(slotRow(0), 0);
  EXPECT_EQ(slotRow(1), 2);
  EXPECT_EQ(slotRow(2), 4);
  EXPECT_EQ(cuesPlayed(226), equipCues);
  EXPECT_EQ(entryParts[5]["icon"]->overrideName, "PlayAssistIcons.Start");

  // Slot 1 holds row 2, so pressing the slot must also return the list entry of row 2 to its
  // normal icon and clear the selection.
  tapOn(*slots[1]);
  EXPECT_EQ(profile.driver.equipedPlayAssists[1].id, ProfileDriver::kNoId) << "an equipped slot takes its assist off";
  EXPECT_EQ(cuesPlayed(227), unequipCues + 1);
  EXPECT_EQ(entryParts[2]["icon"]->overrideName, "PlayAssistIcons.Magnet");
  EXPECT_EQ(buy().getSelectedRow(), -1);
  // The wait takes the slot from unequipping to empty. Without it the next tap would test a moving
  // slot and not an empty one.
  frames(4, kStep);
  tapOn(*slots[1]);
  EXPECT_EQ(cuesPlayed(227), unequipCues + 1) << "an empty slot ignores the press";
  // The moving states are set by hand on slot 0, which still holds row 0, so a press that got
  // through would show as a changed id.
  for (int32_t state : {UiButtonPlayAssist::kEquipping, UiButtonPlayAssist::kUnequipping}) {
    buy().getSlotButton(0)->setSlotState(state);
    tapOn(*slots[0]);
    EXPECT_EQ(slotRow(0), 0) << "a slot on the move ignores it too: " << state;
  }
}

// ----- the race -----

TEST_F(BuyModifiersWorld, ARaceAloneIsPaidAndLaunchedThroughTheLoadingPage) {
  // Rows 1 and 3 cost 1350 and leave 3650 Stars. The purchase cue belongs to a race that costs
  // Stars and the confirm cue to one that costs nothing. Energy drops from 3 to 2 only where the
  // flow manager is told to consume it.
  const struct {
    const char* name;
    std::vector<int32_t> rows;
    uint8_t consumeEnergy;
    uint32_t starsAfter;
    int32_t cue;
    int32_t energyAfter;
  } cases[] = {{"two assists", {1, 3}, 0, 5000 - 1350, kPurchaseCue, 3},
               {"a free assist", {0}, 0, 5000, kConfirmCue, 3},
               {"no assist, energy taken", {}, 1, 5000, kConfirmCue, 2}};
  startPage();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one profile and one flow manager, so whatever the last launch changed is put
    // back by hand. A new case that touches another field must reset that field here too.
    profile.experience.resources[kStars] = 5000;
    profile.driver.assistsPaid = 0;
    profile.driver.energy[0] = 3;
    for (auto& assist : profile.driver.equipedPlayAssists) assist = ProfileDriver::Assist();
    for (size_t i = 0; i < c.rows.size(); ++i) profile.driver.equipedPlayAssists[i].id = uint32_t(c.rows[i]);
    UiFlowManager::instance()->consumeEnergy = c.consumeEnergy;
    UiFlowManager::instance()->launched = 0;
    openBuy();
    const uint32_t cues = cuesPlayed(c.cue);
    // The recorder is made after the page has opened, so it counts only the saves that the race
    // press causes.
    OrderedSaves saves(profile);
    tapOn(*race);
    EXPECT_EQ(saves.saves, 1u);
    EXPECT_EQ(saves.starsAtSave, c.starsAfter) << "paid before the save";
    EXPECT_EQ(saves.pushAtSave, MenuPageHistory::kLoading) << "the loading page asked for before the save";
    EXPECT_EQ(saves.launchedAtSave, 1) << "launched before the save";
    EXPECT_EQ(profile.experience.getResource(kStars), c.starsAfter);
    EXPECT_EQ(cuesPlayed(c.cue), cues + 1);
    // The mark is set in all three cases, also when nothing was equipped or the assist was free.
    // It says that the race's assists are settled, not that Stars were spent.
    EXPECT_EQ(profile.driver.assistsPaid, 1);
    EXPECT_EQ(profile.driver.energy[0], c.energyAfter);
    EXPECT_EQ(UiFlowManager::instance()->launched, 1);
    EXPECT_EQ(MenuPageHistory::instance().getPendingPush(), MenuPageHistory::kLoading);
    EXPECT_EQ(buy().getState(), UiPage::kOff) << "it waits under the white fade";
    // Ten steps are 0.33 s, still inside the half second of waiting; ten more make 0.67 s, which
    // is past it.
    frames(10, kStep);
    EXPECT_EQ(buy().getState(), UiPage::kOff);
    frames(10, kStep);
    EXPECT_EQ(buy().getState(), UiPage::kIdle) << "gone after half a second";
    MenuPageHistory::instance().popPage(MenuPageHistory::kFrontEndMainMenu);
    frames(20, kStep);
    settlePages();
  }
}

TEST_F(BuyModifiersWorld, StarsShortAskForCoinsStartNothingAndLaterHintTheShortfall) {
  startPage();
  equip({3, 4});  // 1750 Stars
  // With 1000 Stars against a total of 1750 the shortfall is 750, and the total moves to the
  // "over" control before anything is pressed.
  profile.experience.resources[kStars] = 1000;
  openBuy();
  EXPECT_EQ(child("total_cost_value_over").text, "1750");
  EXPECT_TRUE(shown("total_cost_value_over"));
  EXPECT_FALSE(shown("total_cost_value"));
  tapOn(*race);
  const UiPopupRequest* request = frontPopup();
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(request->contentKind, 2);
  EXPECT_EQ(request->payload[0], 750) << "the shortfall";
  // A refused race must leave no trace: the balance is untouched, the assists are not marked as
  // paid and no page is pending.
  EXPECT_EQ(profile.experience.getResource(kStars), 1000u);
  EXPECT_EQ(profile.driver.assistsPaid, 0);
  EXPECT_EQ(MenuPageHistory::instance().getPendingPush(), -1);
  EXPECT_EQ(UiTutorials::shouldShow(3), 1) << "the currency hint is pending";
  frames(10, kStep);
  EXPECT_EQ(buy().getSubState(), 0) << "no hint while the pop-up is up";
  // Closing the pop-up releases the hint that has been pending since the refused press. The loop
  // gives it up to 60 steps, or 2 s, to appear.
  popup().closeFront(0);
  for (int i = 0; i < 60 && buy().getSubState() != MP_BuyModifiers::kCurrencyHint; ++i) frame(kStep);
  ASSERT_EQ(buy().getSubState(), MP_BuyModifiers::kCurrencyHint);
  EXPECT_TRUE(overlays().isOverlayOnScreen(OverlayPageManager::kHelp));
  frames(5, kStep);
  // A plain tap with no control's hit set is enough to close the hint, and closing it also marks
  // it as seen, so it is no longer due.
  tap(kStep);
  EXPECT_EQ(buy().getSubState(), 0);
  EXPECT_EQ(UiTutorials::shouldShow(3), 0);
}

TEST_F(BuyModifiersWorld, NoAssistWhileTheFirstAssistTutorialIsDueAsksForOne) {
  startPage(false);
  openBuy();
  ASSERT_TRUE(buy().isHintShown()) << "the first-assist hint waits for a tap";
  tap(kStep);
  runUntilChoosing();
  ASSERT_EQ(buy().getSubState(), 0);
  // Pop-ups left over from the opening are closed first. Otherwise frontPopup() after the race
  // press could return one of them and not the request under test. The limit keeps the loop from
  // running forever.
  for (int i = 0; i < 60 && frontPopup() != nullptr; ++i) {
    popup().closeFront(0);
    frame(kStep);
  }
  tapOn(*race);
  const UiPopupRequest* request = frontPopup();
  ASSERT_NE(request, nullptr);
  EXPECT_STREQ(request->textKey, "lng_fe_tutorial_first_playassist_atleastoneneeded");
  EXPECT_EQ(profile.driver.assistsPaid, 0);
  EXPECT_EQ(MenuPageHistory::instance().getPendingPush(), -1);
}

TEST_F(BuyModifiersWorld, InASessionTheRaceButtonPaysAndReportsReadyAndBackAsksFirst) {
  startPage();
  // Installing a messaging object is what puts the game in a session. The hub with its single
  // device is enough for the page to take the session's branch.
  LoopbackNetworkHub hub(1);
  NetworkMessaging device(&hub, 1);
  NetworkMessaging::install(&device);
  {
    // The inner scope destroys the set-up and the save recorder while the device they were used
    // with is still installed. The messaging is taken down only after that.
    ReadyRecorder setup(&device);
    OrderedSaves saves(profile);
    equip({1});
    openBuy();
    tapOn(*race);
    EXPECT_EQ(saves.saves, 1u);
    EXPECT_EQ(saves.starsAtSave, 4900u);
    EXPECT_EQ(profile.experience.getResource(kStars), 4900u);
    EXPECT_EQ(profile.driver.assistsPaid, 1);
    EXPECT_EQ(setup.readies, std::vector<int32_t>{1});
    // After the payment the button turns into a disabled "waiting" label, so a second press cannot
    // pay again.
    EXPECT_EQ(race->text, "lng_waiting");
    EXPECT_FALSE(buy().getRaceButton()->isEnabled());
    frames(20, kStep);
    EXPECT_EQ(currentPage(), kPage) << "the session moves the pages, never this one";
    EXPECT_EQ(MenuPageHistory::instance().getPendingPush(), -1);
    EXPECT_EQ(UiFlowManager::instance()->launched, 0);

    // The help buttons' press stands for the way back. It must bring up the warning and leave the
    // page where it is, with no page change pending, until the player has answered.
    static_cast<OP_HelpButtons*>(overlays().getOverlay(OverlayPageManager::kHelpButtons))->press(1);
    frames(2, kStep);
    const UiPopupRequest* request = frontPopup();
    ASSERT_NE(request, nullptr);
    EXPECT_STREQ(request->textKey, "lng_mp_exit_warning");
    EXPECT_EQ(currentPage(), kPage);
    EXPECT_FALSE(MenuPageHistory::instance().isPageChangePending());
  }
  NetworkMessaging::install(nullptr);
}

TEST_F(BuyModifiersWorld, AChallengeThatCanNoLongerBePlayedSendsThePageBack) {
  collection("racemodes", "RaceMode", {"Race", "Challenge"});
  // The table keeps indices it has looked up, so it is cleared before loading the two modes.
  // Otherwise the challenge could still be missing from an earlier state.
  RaceModeTable::reset();
  RaceModeTable::load(values.get());
  startPage();
  const int32_t challenge = RaceModeTable::getCachedIndex(RaceModeTable::kChallengeSlot);
  ASSERT_NE(challenge, RaceModeTable::kNone);
  // Mode 0 is the control case: under the same conditions it stays on the page, so the return to
  // the main menu must come from the challenge.
  for (const int32_t mode : {0, challenge}) {
    UiFlowManager::instance()->eventRaceMode = mode;
    MenuPageHistory::instance().pushPage(kPage);
    settlePages();
    frames(30, kStep);
    settlePages();
    EXPECT_EQ(currentPage(), mode == challenge ? MenuPageHistory::kFrontEndMainMenu : kPage)
        << "without a server time only the challenge goes back: " << mode;
    // In the challenge case the page has already gone back. Popping once more would take the main
    // menu off as well.
    if (currentPage() == kPage) MenuPageHistory::instance().popPage(-1);
    frames(20, kStep);
    settlePages();
  }
}

// ----- exits -----

TEST_F(BuyModifiersWorld, EachExitPlaysItsPillsAndTheWayBackFromTheShopItsOwn) {
  startPage();
  // a page under this one that is neither the main menu nor the loading page, as event select is
  open(MenuPageHistory::kCupSelect);
  openBuy();
  // the slot pill over its first 0.2 s, at 0.1 s
  MenuPageHistory::instance().pushPage(MenuPageHistory::kShop);
  // A frame of zero length lets the page change take effect without using up animation time. The
  // next frame of 0.1 s then lands exactly halfway through the 0.2 s pill: 50 + (70 - 50) / 2 =
  // 60.
  frame(0.0f);
  ASSERT_EQ(buy().getState(), UiPage::kOff);
  frame(0.1f);
  EXPECT_NEAR(child("transition_anim_slots").frame, 60.0f / 60.0f, 1e-5f) << "toward the shop: 50/60 to 70/60";
  frames(20, kStep);
  settlePages();
  ASSERT_EQ(currentPage(), MenuPageHistory::kShop);
  frames(10, kStep);
  MenuPageHistory::instance().popPage(-1);
  settlePages();
  ASSERT_EQ(buy().getState(), UiPage::kOn);
  frame(0.1f);
  EXPECT_NEAR(child("transition_anim_slots").frame, 60.0f / 60.0f, 1e-5f) << "back from the shop: 70/60 to 50/60";
  // At 0.15 s three quarters of the way are done: 70 - 0.75 * 20 = 55.
  frame(0.05f);
  EXPECT_NEAR(child("transition_anim_slots").frame, 55.0f / 60.0f, 1e-5f);
  runUntilChoosing();
  MenuPageHistory::instance().popPage(-1);
  frame(0.0f);
  // A quarter of 0.2 s: the slot pill has gone from 20 to 15, while the cost pill starts only
  // after 2 * 0.1 s and still stands at 20.
  frame(0.05f);
  ASSERT_EQ(buy().getNextPage(), MenuPageHistory::kCupSelect);
  EXPECT_NEAR(child("transition_anim_slots").frame, 15.0f / 60.0f, 1e-5f) << "toward event select: 20/60 back to 0";
  EXPECT_NEAR(child("transition_anim_cost").frame, 20.0f / 60.0f, 1e-5f) << "the last pill waits its two staggers";
  frames(20, kStep);
  EXPECT_EQ(buy().getState(), UiPage::kIdle);
  EXPECT_FLOAT_EQ(child("transition_anim_slots").frame, 0.0f);
}

// ----- the daily spinner -----

namespace {
class BuySpinner : public BuyModifiersWorld {
protected:
  void TearDown() override {
    // The detected resolution is global. Resetting it here keeps the 4:3 test from changing where
    // the amount flies in later tests.
    KtUIResolution::reset();
    BuyModifiersWorld::TearDown();
  }
  // A spin is due: the last free one two days ago and no prize rolled yet.
  void dueSpin() {
    profile.unlocks.lastFreeSpin = kNow - 2 * kDay;
    // A lifetime of -1 means that no prize is rolled. A visit then rolls one and sets it to 3, the
    // configured spinner duration, and paying the prize lowers it to 2.
    profile.driver.spinnerLifetime = -1;
  }
  // Frames until the spinner reaches the sub-state (at most four seconds).
  void runUntil(int32_t subState) {
    for (int i = 0; i < 120 && buy().getSubState() != subState; ++i) frame(kStep);
    // An ASSERT in a helper ends only the helper. The test goes on, so the first failure reported
    // is the one to look at.
    ASSERT_EQ(buy().getSubState(), subState);
  }
  // Unlike openBuy() this does not wait for the choosing state, so a test can follow the spinner
  // from its start.
  void pushBuy() {
    MenuPageHistory::instance().pushPage(kPage);
    settlePages();
  }
  // Both are members because the resolution code is given pointers to them. They live until after
  // TearDown() has reset it.
  KtSizedDisplayGfxSystem display;
  KtApplicationModule application;
};
} // namespace

TEST_F(BuySpinner, ADueSpinLandsOnTheRolledRowShowsItFliesItAndPaysOnce) {
  startPage();
  dueSpin();
  const uint32_t stars = 5000, gems = profile.experience.getResource(kGems);
  pushBuy();
  runUntil(MP_BuyModifiers::kSpin);
  ASSERT_TRUE(buy().hasFreeSpin());
  // The roll happens as the visit begins, well before the wheel stops, so everything expected
  // below can be derived from this row. Row 2, for instance, ends with 5150 Stars and two more
  // gems.
  const int32_t row = int32_t(profile.driver.spinnerId);
  ASSERT_GE(row, 0);
  ASSERT_LT(row, 4);
  EXPECT_EQ(profile.driver.spinnerLifetime, 3) << "rolled as the visit began";
  EXPECT_TRUE(shown("random_slot_vip_free_top"));
  EXPECT_EQ(child("random_slot_vip_free_top").text, "lng_spinner_free");
  EXPECT_EQ(child("random_slot_vip_free_bottom").text, "lng_spinner_spin");
  EXPECT_FALSE(shown("random_slot_vip_free_middle"));
  EXPECT_FALSE(shown("random_slot_vip_locked"));
  runUntil(MP_BuyModifiers::kShowValue);
  EXPECT_EQ(child("random_slot_icon[0]").overrideName, kPrizeIcons[row]);
  EXPECT_FALSE(shown("random_slot_icon[1]"));
  EXPECT_EQ(child("random_slot_text").text, std::to_string(50 * (row + 1)));
  EXPECT_TRUE(shown("random_slot_text"));
  EXPECT_EQ(profile.experience.getResource(kStars), stars) << "nothing paid before the amount reaches the bar";
  runUntil(MP_BuyModifiers::kValueToBar);
  // Eight steps are 0.27 s of the 0.3 s flight, so the amount is close to its target but still in
  // the sub-state.
  frames(8, kStep);
  ASSERT_TRUE(child("random_slot_text_container").hasOverride);
  EXPECT_GT(child("random_slot_text_container").overrideMatrix.col[3].x, 500.0f) << "a wide display flies to its own node";
  runUntil(MP_BuyModifiers::kToNormal);
  EXPECT_EQ(profile.experience.getResource(kStars), stars + uint32_t(50 * (row + 1)));
  EXPECT_EQ(profile.experience.getResource(kGems), gems + uint32_t(row));
  EXPECT_EQ(profile.driver.spinnerLifetime, 2);
  EXPECT_EQ(profile.unlocks.lastFreeSpin, kNow);
  runUntil(MP_BuyModifiers::kChoosing);
  EXPECT_TRUE(buy().getRaceButton()->isEnabled());
  // Another second in the choosing state shows that later frames do not pay the prize again.
  frames(30, kStep);
  EXPECT_EQ(profile.experience.getResource(kStars), stars + uint32_t(50 * (row + 1))) << "paid once";
}

TEST_F(BuySpinner, TheLastShuffleCycleShowsThePrizeAndTheOneBeforeNever) {
  setInt("ui.mp_buy_modifiers.number_of_spins", "8");
  setNumber("ui.mp_buy_modifiers.random_spin_duration", "2");
  startPage();
  for (int visit = 0; visit < 6; ++visit) {
    dueSpin();
    pushBuy();
    runUntil(MP_BuyModifiers::kSpin);
    const std::string prize = kPrizeIcons[profile.driver.spinnerId];
    std::vector<std::string> shown;
    while (buy().getSubState() == MP_BuyModifiers::kSpin) {
      if (shown.empty() || shown.back() != buy().getSpinnerIconB()) shown.push_back(buy().getSpinnerIconB());
      // Eight cycles in 2 s need steps much shorter than a cycle. At 1/120 s no icon can come and
      // go between two looks, so the list holds each change.
      frame(1.0f / 120.0f);
    }
    // At least three icons must have been seen; this also keeps the index of the last but one
    // within the list.
    ASSERT_GE(shown.size(), 3u) << visit;
    EXPECT_EQ(shown.back(), prize) << "the last cycle, visit " << visit;
    EXPECT_NE(shown[shown.size() - 2], prize) << "the cycle before, visit " << visit;
    for (size_t i = 1; i < shown.size(); ++i) EXPECT_NE(shown[i], shown[i - 1]) << "each change shows another row";
    MenuPageHistory::instance().popPage(-1);
    frames(20, kStep);
    settlePages();
  }
}

TEST_F(BuySpinner, WhoSeesWhichLabelAndIcon) {
  // For a VIP the roll decides: with none made there is a spin even on a day already used, and
  // with one used there is none. For others the day of the last free spin decides. The free labels
  // show only for a non-VIP with a spin.
  const struct {
    const char* name;
    bool vip;
    bool spunToday;
    bool spin;
    bool freeLabels;
    const char* lockLabel;  // null: both lock labels hidden
  } cases[] = {{"a VIP with a due roll spins without the free labels", true, true, true, false, nullptr},
               {"anyone else due spins with them", false, false, true, true, nullptr},
               {"a player who spun today sees the VIP lock", false, true, false, false, "random_slot_vip_free_middle"},
               {"a VIP whose roll is used sees after-race", true, true, false, false, "random_slot_vip_locked"}};
  startPage();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    profile.unlocks.isVip = c.vip ? 1 : 0;
    profile.unlocks.lastFreeSpin = c.spunToday ? kNow : kNow - kDay;
    profile.driver.spinnerLifetime = c.spin ? -1 : 2;
    pushBuy();
    // The labels are checked while the slot expands, before the wheel turns and its icons begin to
    // change.
    runUntil(MP_BuyModifiers::kExpand);
    EXPECT_EQ(buy().hasFreeSpin(), c.spin);
    EXPECT_EQ(shown("random_slot_vip_free_top"), c.freeLabels);
    EXPECT_EQ(shown("random_slot_vip_free_bottom_matrix"), c.freeLabels);
    // The null test comes first, so no string is compared with a null label when both locks are
    // expected to be hidden.
    for (const char* lock : {"random_slot_vip_free_middle", "random_slot_vip_locked"})
      EXPECT_EQ(shown(lock), c.lockLabel != nullptr && std::string(lock) == c.lockLabel) << lock;
    if (!c.spin) {
      EXPECT_EQ(child("random_slot_icon[0]").overrideName, "SpinnerIcons.Pack0");
      EXPECT_EQ(child("random_slot_icon[1]").overrideName, "SpinnerIcons.Pack0");
    }
    // Both lock texts are set on each visit, whether or not the label is visible.
    EXPECT_EQ(child("random_slot_vip_free_middle").text, "lng_spinner_vip_lock");
    EXPECT_EQ(child("random_slot_vip_locked").text, "lng_spinner_after_race");
    runUntilChoosing();
    MenuPageHistory::instance().popPage(-1);
    frames(20, kStep);
    settlePages();
  }
}

TEST_F(BuySpinner, ATapSkipsTheSpinToTheRolledRow) {
  startPage();
  dueSpin();
  pushBuy();
  runUntil(MP_BuyModifiers::kSpin);
  // No control has its hit set, so this tap counts as a touch on the screen. The jump must happen
  // within the tap's own frames, and it must lead to the row already rolled, not to whatever icon
  // was passing.
  tap(kStep);
  EXPECT_EQ(buy().getSubState(), MP_BuyModifiers::kShowValue);
  EXPECT_EQ(child("random_slot_icon[0]").overrideName, kPrizeIcons[profile.driver.spinnerId]);
  EXPECT_EQ(child("random_slot_text").text, std::to_string(50 * (profile.driver.spinnerId + 1)));
}

TEST_F(BuySpinner, WhileTheFirstAssistIsDueTheSpinCannotBeSkippedAndLandsOnTheTutorialRow) {
  startPage(false);
  dueSpin();
  pushBuy();
  for (int i = 0; i < 60 && !buy().isHintShown(); ++i) frame(kStep);
  ASSERT_TRUE(buy().isHintShown());
  EXPECT_EQ(buy().getSubState(), MP_BuyModifiers::kChoosing) << "the hint holds the spinner";
  // The first tap closes the hint and lets the spinner start. The second one, during the spin,
  // must change nothing while the tutorial is due.
  tap(kStep);
  runUntil(MP_BuyModifiers::kSpin);
  tap(kStep);
  EXPECT_EQ(buy().getSubState(), MP_BuyModifiers::kSpin);
  runUntil(MP_BuyModifiers::kShowValue);
  // The row is found by the name set in SetUp(), not rolled. "Gems" is row 2, hence 50 * 3 = 150
  // Stars.
  EXPECT_EQ(child("random_slot_icon[0]").overrideName, "SpinnerIcons.Gems5") << "the row \"Gems\"";
  EXPECT_EQ(child("random_slot_text").text, "150");
  // The tutorial's prize stands at a lifetime of 1, where an ordinary roll stands at 3 at this
  // point.
  EXPECT_EQ(profile.driver.spinnerLifetime, 1);
}

TEST_F(BuySpinner, AFourThirdsDisplayFliesTheAmountToItsOwnNode) {
  startPage();
  // 1024 / 768 gives 1.3333. The size must be detected before the page opens so that the flight
  // uses it.
  display.width = 1024, display.height = 768;
  application.setGfxDevice(&display);
  KtUIResolution::setApplication(&application);
  KtUIResolution::detect();
  ASSERT_FLOAT_EQ(KtUIResolution::getAspectRatio(), 1.3333334f);
  dueSpin();
  pushBuy();
  runUntil(MP_BuyModifiers::kValueToBar);
  // After 0.27 s of the 0.3 s flight x lies between 300 and 400. On the way to the wide node at
  // 600 it would have passed 500 by now.
  frames(8, kStep);
  const float x = child("random_slot_text_container").overrideMatrix.col[3].x;
  EXPECT_GT(x, 300.0f);
  EXPECT_LT(x, 400.0f) << "on its way to the 4:3 node at 400";
  KtUIResolution::setApplication(nullptr);
}

TEST_F(BuySpinner, ASpinOfNoDurationEndsInItsFirstFrame) {
  setNumber("ui.mp_buy_modifiers.random_spin_duration", "0");
  startPage();
  dueSpin();
  pushBuy();
  runUntil(MP_BuyModifiers::kSpin);
  // One frame in the spin sub-state is enough. With no duration to run through, the wheel goes
  // straight to the rolled row.
  frame(kStep);
  EXPECT_EQ(buy().getSubState(), MP_BuyModifiers::kShowValue);
  EXPECT_EQ(child("random_slot_icon[0]").overrideName, kPrizeIcons[profile.driver.spinnerId]);
}

TEST_F(BuySpinner, OneRowShowsWithoutShuffling) {
  prizes({"Only"});
  startPage();
  dueSpin();
  pushBuy();
  runUntil(MP_BuyModifiers::kSpin);
  // With a single row there is no other icon to alternate with, so both faces show the same one.
  // The prize is still paid: 5000 + 50 = 5050.
  EXPECT_EQ(buy().getSpinnerIconA(), std::string("SpinnerIcons.Stars50"));
  EXPECT_EQ(buy().getSpinnerIconB(), std::string("SpinnerIcons.Stars50"));
  runUntilChoosing();
  EXPECT_EQ(child("random_slot_icon[0]").overrideName, "SpinnerIcons.Stars50");
  EXPECT_EQ(profile.experience.getResource(kStars), 5050u);
}

TEST_F(BuySpinner, NoRowShowsTheLockedPlaceholderAndSaysWhy) {
  prizes({});
  // The log is captured from before the page starts, so the message is caught whichever step of
  // the opening writes it.
  KtCaptureLog log;
  startPage();
  // A spin is due by date and by roll, yet the empty table wins: there is no free spin, and the
  // page still becomes active so the player can go on to the race.
  dueSpin();
  pushBuy();
  runUntilChoosing();
  EXPECT_EQ(buy().getState(), UiPage::kActive);
  EXPECT_FALSE(buy().hasFreeSpin());
  EXPECT_EQ(child("random_slot_icon[0]").overrideName, "SpinnerIcons.Pack0");
  EXPECT_TRUE(log.contains("\"unlocks.dailyspinner\" has no rows"));
}

TEST_F(BuySpinner, TwoRowsStillEndTheSpinOnThePrize) {
  // Two rows are the smallest set that can shuffle: apart from the prize there is just one row to
  // show. Several visits are made, since each one rolls anew and either row may be the prize.
  prizes({"Small", "Medium"});
  startPage();
  for (int visit = 0; visit < 4; ++visit) {
    dueSpin();
    pushBuy();
    runUntil(MP_BuyModifiers::kShowValue);
    EXPECT_EQ(child("random_slot_icon[0]").overrideName, kPrizeIcons[profile.driver.spinnerId]) << visit;
    runUntilChoosing();
    MenuPageHistory::instance().popPage(-1);
    frames(20, kStep);
    settlePages();
  }
}

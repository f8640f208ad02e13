// The play-assist controls: the three types registered when the UI starts, a slot that reports
// presses only while equipped, the equip and unequip animation on one timeline split between
// the icon and the slot, the price label's three looks and the list entry's icon kept shown;
// and the page drawn, read back as its spinner lands and a touch fills a slot.
#include "frontend/menu_page_manager.h"
#include "frontend/mp_buy_modifiers.h"
#include "frontend/ui_play_assist_controls.h"
#include "../ui/ui_gl_screen.h"
#include "../ui/ui_test_parts.h"
#include "../ui/ui_test_screen.h"

#include "framework/player.h"
#include "framework/players_system.h"
#include "framework/profile/profile_tables.h"
#include "progression/tables/play_assist_table.h"
#include "ui/controls/ui_control_matrix.h"

#include "support/kt_failing_pool.h"
#include "ui/kt_ui_system.h"
#include "world/kt_property_store.h"
#include "world/ui/kt_ui_module.h"

#include <string>
#include <vector>

namespace {
const std::vector<std::string> kSlotParts = {"slot_anim", "icon_anim", "highlight", "icon", "icon_highlight"};
const std::vector<std::string> kCostParts = {"free_text", "cost_text", "star_icon"};

// A slot every touch lands on.
class TouchedSlot : public UiControlButtonPlayAssist {
public:
  TouchedSlot() : UiControlButtonPlayAssist(nullptr) {}
  // Ignores the point, so the tap tests need no laid-out touch area. What a tap reports then
  // depends on the slot's state alone.
  bool hitTest(float, float) const override { return true; }
};

// Each factory is found by its four-letter type code. The class name of a created node then
// confirms that the code leads to the right type.
TEST(UiPlayAssistControlsRegistry, TheThreeControlTypesRegisterWhenTheUiStarts) {
  KtFailingPool pool{KtMemorySystem::getDefault()};
  KtPropertyStore store{&pool};
  KtUIModule module;
  KtUIModule::Pools pools{&pool, &pool, nullptr, nullptr};
  KtUIModule::Partners partners;
  partners.properties = &store;
  ASSERT_EQ(module.initialiseWith(pools, partners), 0);
  {
    MenuPageManager manager(nullptr, &module, &pool);
    ASSERT_EQ(manager.createPages(), 0);
    manager.onUiInit();
    const struct {
      uint32_t code;
      const char* name;
    } types[] = {{ktUITypeCode("CBPA"), "UiControlButtonPlayAssist"},
                 {ktUITypeCode("CPAC"), "UiControlPlayAssistCost"},
                 {ktUITypeCode("CPAL"), "UiControlButtonPlayAssistList"}};
    for (const auto& t : types) {
      KtUINodeFactory* factory = module.getUISystem()->getNodeFactories()->findFactory(t.code);
      ASSERT_NE(factory, nullptr) << t.name;
      auto* node = static_cast<KtUINodeBase*>(factory->create());
      ASSERT_NE(node, nullptr);
      EXPECT_STREQ(node->getClassName(), t.name);
      // Returned through the same factory while the module is still running; the shutdown follows
      // once the manager is gone.
      factory->destroy(node);
    }
    manager.destroyPages();
  }
  (void)module.shutdown();
}

class UiPlayAssistSlot : public ::testing::Test {
protected:
  void SetUp() override {
    // The parts are bound before the button gets its control, so whatever the button sets on the
    // control reaches them.
    parts = bindTestParts(control, kSlotParts);
    button.setControl(&control);
  }
  // The members are destroyed in reverse order, parts first. Letting go of the control here keeps
  // the button from being tied to a control whose parts are already gone.
  void TearDown() override { button.setControl(nullptr); }
  // The equip and unequip times, read again by the slot.
  void durations(const char* equip, const char* unequip) {
    screen.setNumber("ui.mp_buy_modifiers.equip_duration", equip);
    screen.setNumber("ui.mp_buy_modifiers.unequip_duration", unequip);
    // The button keeps the times it has loaded, so new numbers count after this call and not
    // before.
    button.loadTweakables();
  }
  // A tap on the slot: what the slot's poll answered on the release.
  int32_t tapAnswer() {
    // A tap needs two frames: one in which the finger is down and polled, and one in which it is
    // up. The first answer is dropped because the press is reported on the release.
    screen.down(0.5f, 0.5f);
    screen.frame();
    (void)button.update();
    screen.up();
    screen.frame();
    // Called without a time step, update() polls for a press. The overload that takes a time step
    // is the one that moves the animation on.
    return button.update();
  }

  UiTestScreen screen;
  TouchedSlot control;
  UiButtonPlayAssist button{nullptr, 0, 1};
  UiTestParts parts;
};
} // namespace

// The answer -1 means no press, so 0 is a real press and not an empty result. The touch hits in
// all four cases; the state alone makes the difference.
TEST_F(UiPlayAssistSlot, OnlyAnEquippedSlotReportsAPressEvenWhenTouched) {
  const struct {
    int32_t state;
    int32_t answer;
  } cases[] = {{UiButtonPlayAssist::kEmpty, -1},
               {UiButtonPlayAssist::kEquipping, -1},
               {UiButtonPlayAssist::kEquipped, 0},
               {UiButtonPlayAssist::kUnequipping, -1}};
  for (const auto& c : cases) {
    button.setSlotState(c.state);
    EXPECT_EQ(tapAnswer(), c.answer) << "state " << c.state;
    // Matters most for the two moving states: a poll must not finish an animation that has been
    // given no time.
    EXPECT_EQ(button.getSlotState(), c.state) << "polling never moves the state";
  }
}

// The icon's frame stops at 10 and the slot gets what lies beyond it: at frame 30 the icon stays
// at 10 and the slot is at 30 - 10 = 20. At frame 50 the slot's forty frames are used up and it
// reads 0 again, its resting look.
TEST_F(UiPlayAssistSlot, TheTimelineGivesTheIconItsFirstTenFramesAndTheSlotTheNextForty) {
  const struct {
    float frame, icon, slot;
  } cases[] = {{0.05f, 0.05f, 0.0f},
               {10.0f / 60.0f, 10.0f / 60.0f, 0.0f},
               {30.0f / 60.0f, 10.0f / 60.0f, 20.0f / 60.0f},
               {50.0f / 60.0f, 10.0f / 60.0f, 0.0f}};
  for (const auto& c : cases) {
    // The argument is in seconds at 60 frames a second, so 0.05 is frame 3, still inside the
    // icon's part.
    control.setAnimationFrame(c.frame);
    EXPECT_FLOAT_EQ(parts["icon_anim"].frame, c.icon) << c.frame * 60.0f;
    EXPECT_FLOAT_EQ(parts["slot_anim"].frame, c.slot) << c.frame * 60.0f;
  }
}

// Equipping runs the whole timeline from 0 to 50: half way is frame 25, which leaves the icon at
// its limit of 10 and the slot at 15. Unequipping runs the icon's part backwards from 10 to 0, so
// half way is frame 5 and the slot stays at 0. The icon itself appears when equipping completes
// and goes when unequipping completes.
TEST_F(UiPlayAssistSlot, EquippingAndUnequippingPlayTheirPartsAndSettle) {
  const struct {
    const char* name;
    const char* equip;
    const char* unequip;
    int32_t from;
    float dt;
    int32_t state;
    float icon, slot;
    bool iconShown;
  } cases[] = {
      {"equip time 0 completes on the first update", "0", "0", UiButtonPlayAssist::kEquipping, 0.016f,
       UiButtonPlayAssist::kEquipped, 10.0f / 60.0f, 0.0f, true},
      {"half way through 0.5 s of equipping", "0.5", "0", UiButtonPlayAssist::kEquipping, 0.25f,
       UiButtonPlayAssist::kEquipping, 10.0f / 60.0f, 15.0f / 60.0f, false},
      {"half way through 0.2 s of unequipping", "0", "0.2", UiButtonPlayAssist::kUnequipping, 0.1f,
       UiButtonPlayAssist::kUnequipping, 5.0f / 60.0f, 0.0f, true},
      {"unequipping done", "0", "0.2", UiButtonPlayAssist::kUnequipping, 0.2f, UiButtonPlayAssist::kEmpty, 0.0f, 0.0f,
       false},
  };
  for (const auto& c : cases) {
    durations(c.equip, c.unequip);
    // The icon starts in the state that fits the move, hidden before equipping and shown before
    // unequipping, so a change seen afterwards was made by the update.
    parts["icon"].setShown(c.from == UiButtonPlayAssist::kUnequipping ? 1 : 0);
    button.setSlotState(c.from);
    // One step of the given length. A step equal to the whole duration, such as 0.2 of 0.2 s,
    // already settles the state.
    button.update(c.dt);
    EXPECT_EQ(button.getSlotState(), c.state) << c.name;
    EXPECT_FLOAT_EQ(parts["icon_anim"].frame, c.icon) << c.name;
    EXPECT_FLOAT_EQ(parts["slot_anim"].frame, c.slot) << c.name;
    EXPECT_EQ(parts["icon"].shown(), c.iconShown) << c.name;
  }
}

// Showing the slot brings up its highlight along with the other parts, so it is the update in the
// empty state that has to hide it again.
TEST_F(UiPlayAssistSlot, AnEmptySlotKeepsItsHighlightHiddenAndShowingHidesTheIconHighlight) {
  control.setShown(1);
  // The comparison is the expected value: true for the four other parts and false for
  // icon_highlight.
  for (const std::string& name : kSlotParts) EXPECT_EQ(parts[name].shown(), name != "icon_highlight") << name;
  button.setSlotState(UiButtonPlayAssist::kEmpty);
  button.update(0.016f);
  EXPECT_FALSE(parts["highlight"].shown());
}

// Anything above -1 and not positive counts as free and shows the localised dash, so -0.5 looks
// like 0. From -1 down a plain "-" is shown, not looked up as a text key. In a price the digits
// are grouped by a space at 12500 but not at 1250.
TEST(UiPlayAssistCost, APriceShowsTheDashFreeOrTheGroupedNumberWithTheStar) {
  const struct {
    float value;
    const char* freeText;  // null: hidden
    bool freeLocalised;
    const char* costText;  // null: hidden
  } cases[] = {{0.0f, "lng_free_dash", true, nullptr},
               {-0.5f, "lng_free_dash", true, nullptr},
               {-1.0f, "-", false, nullptr},
               {-40.0f, "-", false, nullptr},
               {1250.0f, nullptr, false, "1250"},
               {12500.0f, nullptr, false, "12 500"}};
  // One control goes through the whole list, so each look must also clear the one before it:
  // moving from -40 to 1250 has to hide the free text as well as show the price and the star.
  UiControlPlayAssistCost cost(nullptr);
  UiTestParts parts = bindTestParts(cost, kCostParts);
  for (const auto& c : cases) {
    cost.setCost(c.value, 0);
    EXPECT_EQ(parts["free_text"].shown(), c.freeText != nullptr) << c.value;
    EXPECT_EQ(parts["cost_text"].shown(), c.costText != nullptr) << c.value;
    EXPECT_EQ(parts["star_icon"].shown(), c.costText != nullptr) << "the star goes with a price only: " << c.value;
    // A label's text is compared when it is shown; what a hidden label still holds does not
    // matter.
    if (c.freeText != nullptr) {
      EXPECT_EQ(parts["free_text"].text, c.freeText) << c.value;
      EXPECT_EQ(parts["free_text"].localised, c.freeLocalised) << c.value;
    }
    if (c.costText != nullptr) {
      EXPECT_EQ(parts["cost_text"].text, c.costText) << c.value;
    }
  }
}

TEST(UiPlayAssistList, AListEntryKeepsItsIconShownAndItsHighlightHiddenEitherWay) {
  UiControlButtonPlayAssistList entry(nullptr);
  UiTestParts parts = bindTestParts(entry, {"highlight", "icon", "button_anim"});
  for (uint8_t shown : {uint8_t(0), uint8_t(1)}) {
    // Both parts are put in the opposite of the expected state before each call, so setShown has
    // to correct them whether it is given 0 or 1.
    parts["highlight"].setShown(1);
    parts["icon"].setShown(0);
    entry.setShown(shown);
    EXPECT_TRUE(parts["icon"].shown()) << int(shown);
    EXPECT_FALSE(parts["highlight"].shown()) << int(shown);
    EXPECT_EQ(parts["button_anim"].shown(), shown != 0) << "the override button's own children follow the flag";
  }
  UiButtonOverride logic(nullptr, 3, nullptr, "PlayAssistIcons.None", false);
  logic.setControl(&entry);
  EXPECT_EQ(parts["icon"].overrideName, "PlayAssistIcons.None") << "the logic's override name is the icon";
  // The logic is already bound here, so a new name has to reach the icon without binding again.
  logic.setOverrideName("PlayAssistIcons.TurboPress");
  EXPECT_EQ(parts["icon"].overrideName, "PlayAssistIcons.TurboPress");
  logic.setControl(nullptr);
}

// ----- drawn -----

namespace {
// The page drawn on the real device, four quads a quarter of the screen each: the first list
// entry's touch area top left, the first slot's icon top right, the spinner's icon bottom left.
class PlayAssistDrawn : public UiGlScreen {
protected:
  void SetUp() override {
    UiGlScreen::SetUp();
    // A fatal failure in the base SetUp leaves that function only. Without this check the setup
    // would go on without a working screen.
    if (HasFatalFailure()) return;
    // The mask has one bit for each row present: 1 is the single assist in row 0, and the
    // spinner's 3 is binary 11, rows 0 and 1.
    value("unlocks.playassists._PlayAssist_instancebitmask0_", GameValueCode::kUnsigned, "1");
    value("unlocks.playassists.PlayAssist_0._metadata_", GameValueCode::kString, "Turbo");
    value("unlocks.playassists.PlayAssist_0.icon", GameValueCode::kString, "PlayAssistIcons.Turbo");
    value("unlocks.dailyspinner._DailySpinner_instancebitmask0_", GameValueCode::kUnsigned, "3");
    const char* const prizes[2][3] = {{"Small", "SpinnerIcons.Red", "50"}, {"Large", "SpinnerIcons.Blue", "100"}};
    // Both prizes have weight 1, so either can come up. The test reads the winning row from the
    // profile instead of expecting one.
    for (int row = 0; row < 2; ++row) {
      const std::string at = "unlocks.dailyspinner.DailySpinner_" + std::to_string(row);
      value((at + "._metadata_").c_str(), GameValueCode::kString, prizes[row][0]);
      value((at + ".icon").c_str(), GameValueCode::kString, prizes[row][1]);
      value((at + ".stars").c_str(), GameValueCode::kInt, prizes[row][2]);
      value((at + ".weight").c_str(), GameValueCode::kFloat, "1");
    }
    value("unlocks.parameters.spinnerduration", GameValueCode::kInt, "3");
    value("ui.mp_buy_modifiers.number_of_spins", GameValueCode::kInt, "3");
    // Short times keep the test bounded: the five spinner times add up to 1.4 s, or 28 steps of
    // 0.05 s, and each waiting loop below allows 40.
    input.setNumber("ui.mp_buy_modifiers.expand_random_duration", "0.2");
    input.setNumber("ui.mp_buy_modifiers.random_spin_duration", "0.6");
    input.setNumber("ui.mp_buy_modifiers.random_hold_duration", "0.2");
    input.setNumber("ui.mp_buy_modifiers.random_to_bar_time", "0.2");
    input.setNumber("ui.mp_buy_modifiers.transition_to_normal_time", "0.2");
    input.setNumber("ui.mp_buy_modifiers.equip_duration", "0.2");
    // Loaded after the values above are in the database, so that the table sees the assist and its
    // icon.
    PlayAssistTable::get().load();
    // Leaves ample room for the Stars the spinner can give, 50 or 100.
    tables.caps[kStars] = 100000;
    // The profile becomes the lead player's, so the test can read the spin's result and the
    // equipped assist from it.
    lead.profile = &profile;
    players.setLeadPlayer(&lead);
  }
  void TearDown() override {
    players.setLeadPlayer(nullptr);
    // The history is a single shared instance, so it is reset here; otherwise this page's visit
    // would carry over into the next test.
    MenuPageHistory::instance().reset();
    UiGlScreen::TearDown();
  }
  void value(const char* name, uint8_t code, const char* text) {
    // The key is the hash of the full dotted name, and the value is passed as text with its type
    // code. The assertion names the entry that could not be set.
    ASSERT_EQ(input.values->setValue(GameValueDatabase::hashName(name), code, text, GameValueDatabase::kDynamic), 0) << name;
  }
  // One frame: the input, the page's input and update, then the drawing.
  void step(MP_BuyModifiers& page, float dt = 0.05f) {
    // Input comes first so that the page reads this frame's touch. The second frame passes no
    // time: it draws what the update changed without counting dt twice.
    frame(dt);
    page.preUpdate();
    page.update(dt);
    frame(0.0f);
  }
  // Compares each channel as on or off with 200 as the limit, so slight shifts from drawing do not
  // matter. For example, (230, 10, 5) matches pure red, while a red of 190 counts as off.
  static bool isTint(const KtGfxTestColour& c, int r, int g, int b) {
    return (c.r > 200) == (r > 200) && (c.g > 200) == (g > 200) && (c.b > 200) == (b > 200);
  }

  // Declared before the profile, which takes its address as it is constructed.
  ProfileTables tables;
  PlayerProfile profile{&tables};
  Player lead;
  PlayersSystem players;
};
} // namespace

// Runs the page through one whole visit: the spin lands, the page reaches the choice of assists, a
// tap on the list entry equips it, and the slot's icon is drawn. The profile and the pixels are
// both checked.
TEST_P(PlayAssistDrawn, TheSpinnerIconLandsOnThePrizeAndATouchOnAnEntryFillsASlot) {
  // The quads' y grows upwards and the screen fractions used below grow downwards: the quad at
  // (-320, 180) is the one touched at (0.25, 0.25). The three tints differ by channel, so a colour
  // identifies the icon drawn.
  loadElements(w.elementPackage(kUiGlGeneric, {quad(1, -320, 180), quad(2, 320, 180), quad(3, -320, -180)},
                                {tintedOverride("PlayAssistIcons.Turbo", 0, 255, 0), tintedOverride("SpinnerIcons.Red", 255, 0, 0),
                                 tintedOverride("SpinnerIcons.Blue", 0, 0, 255)}));
  MP_BuyModifiers page(nullptr, nullptr, &input.pool, &MenuPageManager::kMenuPageNames[MenuPageHistory::kBuyModifiers]);
  page.init();
  page.loadTweakables();
  UiControlButtonPlayAssistList entry(nullptr);
  UiControlButtonPlayAssist slot(nullptr);
  UiControl& hitbox = control<UiControlMatrix>(1);
  UiControl& slotIcon = control<UiControlMatrix>(2);
  UiControl& spinnerIcon = control<UiControlMatrix>(3);
  // The slot draws its icon through a child found by the hash of its name, so the drawn quad is
  // registered under "icon".
  slot.registerChild(KtHash::djb2("icon"), &slotIcon);
  const std::pair<const char*, UiControl*> bound[] = {{"play_assist_list_button[0]", &entry},
                                                      {"play_assist_list_button_hitbox[0]", &hitbox},
                                                      {"play_assist_slot_button[0]", &slot},
                                                      {"random_slot_icon[0]", &spinnerIcon}};
  // The page finds its controls by hashed name. They are registered before the page is activated,
  // so it starts with them in place.
  for (const auto& [name, control] : bound) page.registerControl(KtHash::djb2(name), control);
  page.activate(MenuPageHistory::kEventSelect, 1);
  // Steps until the state is reached, with a limit, so a spin that gets stuck fails the assertion
  // below instead of hanging the test.
  for (int i = 0; i < 40 && page.getSubState() != MP_BuyModifiers::kShowValue; ++i) step(page);
  ASSERT_EQ(page.getSubState(), MP_BuyModifiers::kShowValue) << "a due spin has landed";
  // Row 1 is the blue prize and row 0 the red one, so the expected colour follows from the row the
  // spin chose.
  const bool blue = profile.driver.spinnerId == 1;
  EXPECT_TRUE(isTint(colourAt(0.25f, 0.75f), blue ? 0 : 255, 0, blue ? 255 : 0)) << "the prize's icon, row " << profile.driver.spinnerId;
  // Read before anything is equipped, so the green found there at the end must come from the tap.
  const KtGfxTestColour empty = colourAt(0.75f, 0.25f);
  EXPECT_FALSE(isTint(empty, 0, 255, 0)) << "no assist in the slot yet";
  // The touch waits for this state, in which the page has finished the spin and takes a choice.
  for (int i = 0; i < 40 && page.getSubState() != MP_BuyModifiers::kChoosing; ++i) step(page);
  ASSERT_EQ(page.getSubState(), MP_BuyModifiers::kChoosing);

  // Pressed for one step and released for the next, because the entry acts on a completed tap.
  input.down(0.25f, 0.25f);
  step(page);
  input.up();
  step(page);
  // Id 0 is a real assist, the table's first row; an empty slot holds ProfileDriver::kNoId
  // instead.
  EXPECT_EQ(profile.driver.equipedPlayAssists[0].id, 0u) << "the touch on the entry equipped it";
  // Six steps make 0.3 s, enough for the equip time of 0.2 s to run out and the icon to be shown.
  for (int i = 0; i < 6; ++i) step(page);
  EXPECT_EQ(page.getSlotButton(0)->getSlotState(), UiButtonPlayAssist::kEquipped);
  EXPECT_TRUE(isTint(colourAt(0.75f, 0.25f), 0, 255, 0)) << "the slot shows the assist's icon";
  // The page is closed while its controls still exist: entry and slot are declared after it and so
  // are destroyed before it.
  page.deactivate(MenuPageHistory::kEventSelect, 0);
  page.shutdown();
}

// The fixture is parameterised by the graphics level to create; 3 is the one value run here, and
// ktGfxEsName turns it into the test's suffix.
INSTANTIATE_TEST_SUITE_P(Es3, PlayAssistDrawn, ::testing::Values(3), ktGfxEsName);

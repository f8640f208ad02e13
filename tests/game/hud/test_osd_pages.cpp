// The HUD bases and pages: the pill's flashes, the visibility cycle, op_hud's 24 elements and
// forwarding, op_hud_main's single and split pairs, and the component types the HUD registers.
#include "hud/op_hud.h"
#include "hud/op_hud_main.h"
#include "hud/osd_page.h"
#include "hud/osd_page_manager.h"

#include "base/core/memory/kt_memory_system.h"
#include "base/text/kt_hash.h"
#include "framework/database/race_mode_table.h"
#include "framework/player.h"
#include "framework/players_system.h"
#include "framework/race_flow_requests.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"
#include "ui/kt_test_ui_services.h"
#include "ui/kt_ui_node_factory.h"
#include "ui/kt_ui_system.h"
#include "world/kt_property_store.h"
#include "world/ui/kt_ui_module.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Records every hook it is called through, with its element name, into one shared journal.
class JournalControl : public OsdControl {
public:
  // The name is kept as a pointer and not copied, so it must outlive the control. The tests pass
  // literals or texts from the pages' static name tables.
  JournalControl(KtIUIServices* services, std::vector<std::string>* journal, const char* name)
      : OsdControl(services), m_journal(journal), m_name(name) {}
  void onPageReset() override { note("reset"); }
  void onPagePreUpdate() override { note("preUpdate"); }
  void onPageUpdate(float) override { note("update"); }
  void onRaceFlowInitialise() override { note("initialise"); }
  void onRaceFlowEnter() override { note("enter"); }
  void onRacePause() override { note("pause"); }
  void onRaceUnpause() override { note("unpause"); }
  // The base runs first so that the control really changes. Only a hide is written down; a show
  // would add entries between the updates that the tests compare exactly.
  void setShown(uint8_t shown) override {
    OsdControl::setShown(shown);
    if (shown == 0) note("hide");
  }

private:
  // An entry is the element's name, a space and the hook, as in "boost pause".
  void note(const char* what) { m_journal->push_back(std::string(m_name) + " " + what); }
  std::vector<std::string>* m_journal;
  const char* m_name;
};

// All the controls of a test write to the one journal, so its order is the order of the calls
// across elements and not just within one.
class OsdPagesTest : public ::testing::Test {
protected:
  KtFailingPool pool{KtMemorySystem::getDefault()};
  KtTestUIServices services{&pool, &pool};
  std::vector<std::string> journal;
};

}  // namespace

TEST_F(OsdPagesTest, PillStylesShowTheirFlashes) {
  OsdControlPill pill(&services);
  // The order matters: a name's place here is the child index the pill uses, so getChild(3) is the
  // slot of "flash_green".
  const char* const names[5] = {"flash", "animation", "flash_red", "flash_green", "flash_yellow"};
  std::vector<std::unique_ptr<UiControl>> owned;
  for (int i = 0; i < 5; ++i) owned.push_back(std::make_unique<UiControl>(&services));
  UiControl* children[5] = {owned[0].get(), owned[1].get(), owned[2].get(), owned[3].get(), owned[4].get()};
  // The package of this pill lacks "flash_green".
  for (int i = 0; i < 5; ++i)
    if (i != 3) pill.registerChild(KtHash::djb2(names[i]), children[i]);
  // Offers the spare child under a name the pill does not know. Slot 3 must stay empty and not
  // take it.
  pill.registerChild(KtHash::djb2("flash_blue"), children[3]);
  EXPECT_EQ(pill.getChild(3), nullptr) << "an unknown name binds nothing";
  struct Case {
    int32_t style;
    uint8_t shown[5];
  };
  const Case cases[] = {{0, {0, 0, 0, 0, 0}}, {1, {1, 1, 1, 0, 0}}, {2, {1, 1, 0, 0, 0}},
                        {3, {1, 1, 0, 0, 1}}, {4, {1, 1, 0, 0, 0}}, {-1, {1, 1, 0, 0, 0}}};
  // Style 0 hides everything. The others show the flash and its animation, with red added for
  // style 1 and yellow for style 3. Style 2 shows no colour while "flash_green" is absent, and 4
  // and -1 fall back to the uncoloured pair.
  for (const Case& c : cases) {
    // 9 is neither of the values the pill writes, so a child that was set can be told from one
    // that was left alone.
    for (UiControl* child : children) child->setShown(9);
    pill.setPillStyle(c.style);
    for (int i = 0; i < 5; ++i) {
      if (i == 3) continue;
      EXPECT_EQ(children[i]->getShown(), c.shown[i]) << "style " << c.style << ", " << names[i];
    }
    EXPECT_EQ(children[3]->getShown(), 9) << "the unbound child is never touched";
  }
  pill.setPillAnimationFrame(12.0f);  // no animation on a plain control: nothing to see, nothing breaks
  // A pill with no children at all must accept both calls as well.
  OsdControlPill bare(&services);
  bare.setPillAnimationFrame(3.0f);
  bare.setPillStyle(2);
}

// The states run 0 hidden, 1 appearing, 2 shown and 3 leaving, and the cycle is visible in all but
// the first. An enter given on the frame after leaving is lost: that step goes from 3 to 0, and it
// takes a fresh enter to reach 1 again.
TEST(OsdVisibilityCycle, AppearsShowsAndStaysUpOneFrameAfterLeaving) {
  OsdVisibilityCycle cycle;
  struct Step {
    bool enter, leave;
    int32_t state;
    bool visible;
  };
  // Enter holds for one frame only; leave is not looked at until shown; leave once is enough.
  const Step steps[] = {{false, true, 0, false}, {true, true, 1, true},   {false, true, 2, true},
                        {false, false, 2, true}, {false, true, 3, true},  {true, false, 0, false},
                        {false, false, 0, false}, {true, false, 1, true}};
  int frame = 0;
  for (const Step& s : steps) {
    // The steps share one cycle, so each row depends on all the rows before it and cannot be moved
    // or dropped alone.
    EXPECT_EQ(cycle.step(s.enter, s.leave), s.state) << "frame " << frame;
    EXPECT_EQ(cycle.visible(), s.visible) << "frame " << frame;
    ++frame;
  }
}

TEST_F(OsdPagesTest, OpHudBindsItsTwentyFourElementsAndForwardsInElementOrder) {
  OP_Hud hud(nullptr, nullptr, &pool);
  std::vector<std::unique_ptr<JournalControl>> controls;
  // Registers the elements in table order, so controls[i] is the control expected at index i of
  // the page.
  for (const UiPageName& name : OP_Hud::kElementNames) {
    controls.push_back(std::make_unique<JournalControl>(&services, &journal, name.text));
    hud.registerControl(name.hash, controls.back().get());
  }
  ASSERT_NE(hud.getControl(19), nullptr);
  EXPECT_EQ(hud.getControl(19), controls[19].get());
  EXPECT_STREQ(OP_Hud::kElementNames[19].text, "boost");
  // An index one past the end or below zero gives null and does not read outside the table.
  EXPECT_EQ(hud.getControl(24), nullptr);
  EXPECT_EQ(hud.getControl(-1), nullptr);
  // Registering a control also makes the page its owner, which is how an element gets from itself
  // to the page's race state and entrant.
  EXPECT_EQ(controls[19]->getOwnerPage(), &hud);
  EXPECT_EQ(controls[19]->getOsdPage(), &hud);

  hud.notify(OsdNotification::kPause);
  ASSERT_EQ(journal.size(), 24u);
  EXPECT_EQ(journal.front(), "screen_fade pause");
  EXPECT_EQ(journal.back(), "daily_timer pause");
  // The place in the journal matches the element index: boost is entry 19 in both.
  EXPECT_EQ(journal[19], "boost pause");

  // Reset reaches the elements and leaves an active page active.
  hud.transitionOn(-1, 1);
  // The zero step carries out the transition, so the reset below meets an active page.
  hud.update(0.0f);
  ASSERT_EQ(hud.getState(), UiPage::kActive);
  journal.clear();
  hud.reset();
  EXPECT_EQ(hud.getState(), UiPage::kActive);
  EXPECT_EQ(journal.size(), 24u);
  journal.clear();
  hud.preUpdate();
  hud.update(0.1f);
  EXPECT_EQ(journal[0], "screen_fade preUpdate");
  // The first 24 entries are the preUpdate calls and the next 24 the updates, so index 24 is the
  // first element's update. Each element has had its preUpdate before any is updated.
  EXPECT_EQ(journal[24], "screen_fade update");
  EXPECT_EQ(journal.size(), 48u);
}

TEST_F(OsdPagesTest, MissingOrForeignElementsAreSkipped) {
  KtCaptureLog log;
  OP_Hud hud(nullptr, nullptr, &pool);
  JournalControl fade(&services, &journal, "screen_fade");
  UiControl plain(&services);
  hud.registerControl(KtHash::djb2("screen_fade"), &fade);
  // A plain UiControl lacks the hooks the page calls, so it is refused and logged even though the
  // name is a known one.
  hud.registerControl(KtHash::djb2("boost"), &plain);
  // The fade control is offered again under an unknown name. Had that bound it a second time, the
  // journal below would hold its entries twice.
  hud.registerControl(KtHash::djb2("no_such_element"), &fade);
  EXPECT_EQ(hud.getControl(19), nullptr) << "only HUD controls bind";
  EXPECT_TRUE(log.contains("op_hud: element boost is not a HUD control"));
  hud.notify(OsdNotification::kEnter);
  hud.update(0.1f);
  EXPECT_EQ(journal, (std::vector<std::string>{"screen_fade enter", "screen_fade update"}));
}

// The number of local players is looked up on each update, so the page changes pair without its
// elements being registered again.
TEST_F(OsdPagesTest, OpHudMainUpdatesThePairOfTheLocalPlayerCount) {
  PlayersSystem players;
  OP_HudMain main(nullptr, nullptr, &pool);
  std::vector<std::unique_ptr<JournalControl>> controls;
  // "progress_split" is missing from this package.
  for (uint32_t i = 0; i < 3; ++i) {
    controls.push_back(std::make_unique<JournalControl>(&services, &journal, OP_HudMain::kElementNames[i].text));
    main.registerControl(OP_HudMain::kElementNames[i].hash, controls.back().get());
  }
  main.update(0.1f);
  // The elements are visited in table order. Those of the unused pair are hidden and not updated,
  // and the missing "progress_split" is passed over.
  EXPECT_EQ(journal, (std::vector<std::string>{"lights_single update", "lights_split hide", "progress_single update"}));
  ASSERT_NE(players.createPlayer(Player::kLocal, 1), nullptr);
  ASSERT_NE(players.createPlayer(Player::kLocal, 2), nullptr);
  journal.clear();
  main.update(0.1f);
  EXPECT_EQ(journal, (std::vector<std::string>{"lights_single hide", "lights_split update", "progress_single hide"}));
  // the single-view race mode keeps one view for any number of players
  const int32_t mode = RaceFlowRequests::get().raceModeIndex;
  // The index is shared by the whole process, so it is saved above and put back once this check is
  // done.
  RaceFlowRequests::get().raceModeIndex = RaceModeTable::kNone;
  journal.clear();
  main.update(0.1f);
  EXPECT_EQ(journal, (std::vector<std::string>{"lights_single update", "lights_split hide", "progress_single update"}));
  RaceFlowRequests::get().raceModeIndex = mode;
  journal.clear();
  // The journal is compared after both calls, so an entry caused by enter would make the
  // comparison fail.
  main.notify(OsdNotification::kEnter);  // no element of this page reacts to enter
  main.notify(OsdNotification::kInitialise);
  EXPECT_EQ(journal, (std::vector<std::string>{"lights_single initialise", "lights_split initialise",
                                               "progress_single initialise"}));
  players.removeAllPlayers();
}

// Counts the factories before and after, then creates one node for a sample of the codes to prove
// that each code leads to the right class.
TEST_F(OsdPagesTest, TheHudRegistersEveryControlTypeWithAnEmptyPool) {
  KtPropertyStore store{&pool};
  KtUIModule module;
  KtUIModule::Pools pools{&pool, &pool, nullptr, nullptr};
  KtUIModule::Partners partners;
  partners.properties = &store;
  ASSERT_EQ(module.initialiseWith(pools, partners), 0);
  {
    // The inner block ends the manager's life before the module it was given is shut down.
    OsdPageManager manager(&module, &pool);
    manager.init(nullptr);
    const uint32_t before = module.getUISystem()->getNodeFactories()->count();
    manager.registerComponentTypes();
    // OCBS and OPLS, op_hud_main's two start-light types and op_hud's 29.
    EXPECT_EQ(module.getUISystem()->getNodeFactories()->count(), before + 33u);
    struct Row {
      const char* code;
      const char* name;
    };
    const Row rows[] = {{"OCBS", "OsdControl"},           {"OPLS", "OsdControlPill"},
                        {"OSLB", "OsdControlStartLightBase"}, {"OSFC", "OsdControlFadeBase"},
                        {"OBOC", "OsdControlBoostBase"},  {"ODTC", "OsdControlDailyTimerBase"},
                        {"OPWN", "OsdControlPowerupWarningNode"}};
    for (const Row& r : rows) {
      // The four letters are packed with the first in the lowest byte, so "OCBS" becomes
      // 0x5342434F. The cast to uint8_t stops a negative char from spreading its sign into the
      // higher bytes.
      const uint32_t code = uint32_t(uint8_t(r.code[0])) | uint32_t(uint8_t(r.code[1])) << 8 |
                            uint32_t(uint8_t(r.code[2])) << 16 | uint32_t(uint8_t(r.code[3])) << 24;
      KtUINodeFactory* factory = module.getUISystem()->getNodeFactories()->findFactory(code);
      ASSERT_NE(factory, nullptr) << r.code;
      auto* node = static_cast<KtUINodeBase*>(factory->create());
      ASSERT_NE(node, nullptr) << r.code;
      EXPECT_EQ(node->getTypeCode(), code);
      EXPECT_STREQ(node->getClassName(), r.name);
      EXPECT_NE(dynamic_cast<OsdControl*>(node), nullptr) << r.code;
      // The node goes back through the factory that created it, not through delete.
      factory->destroy(node);
    }
    // A second registration finds every code taken: each refusal is logged, none stops the rest.
    KtCaptureLog log;
    KtErrorCode results[kOsdHudControlTypes];
    // The result array has one place for each type, so a refusal can be seen for each and not just
    // for the first.
    manager.getHud()->registerComponentTypes(results);
    for (KtErrorCode code : results) EXPECT_NE(code, 0);
    EXPECT_TRUE(log.contains("op_hud: component type ODTC not registered"));
    manager.shutdown();
  }
  (void)module.shutdown();
}

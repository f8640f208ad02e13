// op_results_reels in the real UI system, with real reels over recording parts, taps that reach
// the reels through the UI input, and a small perk table: the first spins, the draws (no repeat,
// class weights, strips of different perks), the win, the currency checks, the network time-out
// and the spins the player keeps however the screen is left.
#include "../framework/recording_save_system.h"
#include "framework/analytics/analytics_tree.h"
#include "framework/network/network_messaging.h"
#include "framework/player.h"
#include "framework/players_system.h"
#include "logic/input/kt_input_system.h"
#include "overlay_test_world.h"
#include "overlays/op_popup.h"
#include "overlays/op_results_reels.h"
#include "platform/ios/kt_touch_event_buffer.h"
#include "progression/perks/perk_catalogues.h"
#include "progression/perks/perk_nodes_database.h"
#include "progression/unlocks/unlock_monitor_records.h"
#include "progression/unlocks/unlock_system.h"
#include "ui/common/ui_common.h"
#include "ui/controls/ui_texture_loader.h"
#include "ui/system/ui_automation.h"
#include "ui/system/ui_flow_manager.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {
// Analytics triggers and saves, in the order they come, into one list.
class ReelsTriggerLog : public AnalyticsNode {
public:
  // The log keeps a reference, not a copy, so the list passed in must outlive this node.
  explicit ReelsTriggerLog(std::vector<std::string>& out) : m_out(out) {}
  bool wantsTrigger(int32_t, const void*) const override { return true; }
  // The comma operator records the trigger first and then returns the node's current state
  // unchanged.
  State onTrigger(int32_t trigger, const void*) override { return m_out.push_back("trigger " + std::to_string(trigger)), state; }
  State cancel() override { return state; }
  State close(bool) override { return state; }
  State start() override { return state; }
  void reset() override {}
  State restore() override { return state; }

private:
  std::vector<std::string>& m_out;
};

// Writes "save" into the same list as the triggers, so a test can check the order of a save
// against them. The base class still counts the save.
class ReelsSaveSystem : public RecordingSaveSystem {
public:
  void save() override {
    if (events != nullptr) events->push_back("save");
    RecordingSaveSystem::save();
  }
  // Null until SetUp points it at the fixture's list; with null a save is only counted.
  std::vector<std::string>* events = nullptr;
};

// A reel part that takes the hits inside its rectangle (screen points 0..1).
class ReelHitPart : public RecordingControl {
public:
  using RecordingControl::RecordingControl;
  // The rectangle is 0.2 wide from x0 and covers the middle fifth of the height, edges included.
  bool hitTest(float x, float y) const override { return x >= x0 && x <= x0 + 0.2f && y >= 0.4f && y <= 0.6f; }
  void setPerkById(uint32_t id, bool) override { perk = id; }
  // The default puts the rectangle at -1.0 to -0.8, off the screen, so a part takes no touch until
  // bindReel moves it.
  float x0 = -1.0f;
  uint32_t perk = 0;
};

// The order matters: bindReel uses the index here as the part number and compares it with
// UiControlResultsReel::kButton and kPanelFrame. A name moved to another place would get the wrong
// kind of child.
const char* const kReelParts[16] = {"panel_frame", "panel_shade", "panel_highlight", "panel_overlay", "button",
                                    "node_top_off", "node_top", "node_mid", "node_bottom", "node_bottom_off",
                                    "reel_top", "reel_mid", "reel_bottom", "perk_top", "perk_mid", "perk_bottom"};
// The index is the reel number, in the same order as kFree, kCoins and kGems in OP_ResultsReels.
const char* const kReelNames[3] = {"reel_free", "reel_coins", "reel_gems"};
const char* const kReelDurations[] = {"subStateTransitionOn", "subStateSpinIncrement", "subStateSpinning", "subStateDelay",
                                  "subStateSpinAgainOn", "subStateSpinAgainDelay", "subStateSpinAgainOff",
                                  "subStateTransitionOff", "subStateSpinDecrement"};

// A test adds its perks, calls begin to start the UI and bind the reels, then either drives the
// page through open, tapReel and runTo or calls its drawing methods directly. Grants, saves and
// triggers all end in one list, events.
class OpResultsReelsTest : public OverlayTestWorld {
protected:
  void SetUp() override {
    OverlayTestWorld::SetUp();
    // A tenth of a second is about six frames of tick, so whole spins fit well inside the frame
    // limit of runTo.
    for (const char* name : kReelDurations) setNumber(("ui.op_results_reels." + std::string(name)).c_str(), "0.1");
    setNumber("ui.op_results_reels.frameRootStart", "0");
    setNumber("ui.op_results_reels.frameRootEnd", "30");
    // Half a second, or 30 frames; the network test counts its frames against this.
    setNumber("ui.op_results_reels.multiplayerTimeOut", "0.5");
    const std::pair<const char*, const char*> motion[] = {{"speedSpin", "8"}, {"speedDampening", "4"}, {"delayDampening", "0.5"},
                                                          {"speedMin", "1"},  {"snapTolerance", "0.2"}, {"bounceTime", "0.1"},
                                                          {"bounceScale", "0.25"}};
    for (const auto& m : motion) setNumber(("ui.op_results_reels." + std::string(m.first)).c_str(), m.second);
    set("unlocks.perks.resultsReelsFreeWeighting", GameValueCode::kFloatList, "1,0,0,0");
    set("unlocks.perks.resultsReelsCoinsWeighting", GameValueCode::kFloatList, "0,1,1,0");
    set("unlocks.perks.resultsReelsGemsWeighting", GameValueCode::kFloatList, "0,0,1,1");
    set("tutorials.firstReelsFree", GameValueCode::kString, "105");
    set("tutorials.firstReelsCoins", GameValueCode::kString, "0xcb");
    set("tutorials.firstReelsGems", GameValueCode::kString, "301");
    // The free gems offer test sets numPerkFreeSpins to this same 3 to make the offer due.
    setInt("tutorials.numFreeSpinsBeforeGemsOffer", "3");
    // tapReel lifts the finger after 0.02 s, well under both this time and the 0.1 s for a pan, so
    // its touch stays a tap.
    setNumber("ui.input.trans_to_held", "0.45");
    setNumber("ui.input.trans_to_pan", "0.1");
    setNumber("ui.input.wait_to_double_tap", "0.25");
    nodes = std::make_unique<PerkNodesDatabase>(&KtMemorySystem::getDefault(), &KtMemorySystem::getDefault(), 1);
    lead.profile = &profile;
    players.setLeadPlayer(&lead);
    saves.events = &events;
    ASSERT_EQ(triggers.addRoot(ktPoolNew<ReelsTriggerLog>(&KtMemorySystem::getDefault(), events)), 0);
    // The touch buffer is one instance shared by the whole process. It is emptied here and again
    // in TearDown so that no touch passes from one test to the next.
    KtTouchEventBuffer::instance().reset();
    KtTouchEventBuffer::instance().setEnabled(true);
  }
  void TearDown() override {
    // The hash is 0 unless begin has subscribed the delegate, so a test that stops before that
    // point has nothing to take off the bus.
    if (perkDelegate.hash != 0) bus.unsubscribe(perkDelegate.hash, &perkDelegate);
    players.setLeadPlayer(nullptr);
    OverlayTestWorld::TearDown();
    KtTouchEventBuffer::instance().reset();
    // Released after the base TearDown, so the node database is still there while the world shuts
    // down.
    nodes.reset();
  }
  // count perks of the class, ids first, first + 1, ...
  void addPerks(int32_t perkClass, uint32_t first, uint32_t count) {
    // Ids run without a gap: addPerks(1, 200, 6) gives class 1 the perks 200 to 205.
    for (uint32_t i = 0; i < count; ++i) {
      auto perk = std::make_unique<PerkDescription>();
      perk->AddrId = first + i;
      perk->Rarity = perkClass;
      // The database is given a raw pointer, and perks keeps the ownership. Moving the unique_ptr
      // into the vector does not move the perk itself, so the pointer stays good.
      PerkDatabase::get()->add(perk.get(), *nodes);
      perks.push_back(std::move(perk));
    }
  }
  // The hundreds of an id tell the class: 1xx is class 0, 4xx is class 3. The counts suffice for
  // strips without repeats, which take eight perks of class 0 and four of each class in the mixed
  // strips.
  void standardPerks() {
    addPerks(0, 100, 12);
    addPerks(1, 200, 6);
    addPerks(2, 300, 6);
    addPerks(3, 400, 6);
  }
  // The prices (the coins one unless left out), the UI started, the reels and a few children
  // bound; tutorials on or all done.
  void begin(bool tutorials = false, bool coinsPriced = true) {
    // Left out, the coins reel has no price value at all, which is not the same as a price of 0:
    // the page then does not offer the reel.
    if (coinsPriced) setInt("unlocks.perks.resultsReelsCoinsPrice", "100");
    // This key has "Reel" where the coins key has "Reels". The tests that pay 5 gems depend on
    // this exact spelling.
    setInt("unlocks.perks.resultsReelGemsPrice", "5");
    start();
    ui.getInput().attach(nullptr, &inputSystem);
    ui.getInput().loadTweakables();
    // The tutorial switch sits in the field fantasyCups: 0 leaves tutorials on, kTutorialsOff
    // counts them all as done. With them off, the first spin is a weighted draw and not the fixed
    // perk.
    flow().fantasyCups = tutorials ? 0 : UiFlowManager::kTutorialsOff;
    for (const char* name : {"spins_value", "spins_value_duplicate", "text_title", "screen_fade"})
      named[name] = &bind(OverlayPageManager::kResultsReels, name);
    for (int32_t k = 0; k < 3; ++k) bindReel(k);
    // From here each perk granted adds a "grant" line to events through onPerk.
    ASSERT_EQ(bus.subscribe("PERKACQUIRED", &perkDelegate), 0);
  }
  // Builds one real reel with its sixteen children. Only the button is a real control; the others
  // are recording parts whose text, perk and hits a test can set or read.
  void bindReel(int32_t k) {
    auto reel = std::make_unique<UiControlResultsReel>(&services);
    // The control id is the hash of the reel's name, the same hashing that is used below for the
    // children.
    EXPECT_EQ(reel->loadProperties(records.make("CRRR", {{"id", 3000u + uint32_t(k)}, {"controlId", KtHash::djb2(kReelNames[k])}})), 0);
    reel->setParentLink(&screenOf(OverlayPageManager::kResultsReels));
    (void)reel->onLoaded();
    for (int32_t c = 0; c < 16; ++c) {
      if (c == UiControlResultsReel::kButton) {
        buttons.push_back(std::make_unique<UiControlButton>(&services));
        // The reel is given a raw pointer. The vector may grow later, but it holds unique_ptrs, so
        // the button stays where it is.
        reel->registerChild(KtHash::djb2(kReelParts[c]), buttons.back().get());
        continue;
      }
      parts.push_back(std::make_unique<ReelHitPart>(&services));
      // Only the panel frame can be hit. The three lie side by side with gaps between them: 0.1 to
      // 0.3, 0.4 to 0.6 and 0.7 to 0.9.
      if (c == UiControlResultsReel::kPanelFrame) parts.back()->x0 = 0.1f + 0.3f * float(k);
      reel->registerChild(KtHash::djb2(kReelParts[c]), parts.back().get());
    }
    // Taken before the move below, which leaves the local pointer empty.
    reels[k] = reel.get();
    ownedReels.push_back(std::move(reel));
  }
  UiFlowManager& flow() { return *UiFlowManager::instance(); }
  OP_ResultsReels* reelsPage() { return overlay<OP_ResultsReels>(OverlayPageManager::kResultsReels); }
  // The race result is filled in before the overlay is shown, because the page takes its spins
  // from there. total includes fresh: open(4, 1) means three spins kept and one just earned.
  void open(int32_t total, int32_t fresh) {
    flow().raceResult.spinsTotal = total, flow().raceResult.spinsNew = fresh;
    overlays().showOverlay(OverlayPageManager::kResultsReels);
  }
  // One frame, with the touches since the last one.
  void tick(float dt = 1.0f / 60.0f) {
    // The swap comes first, so that the touches added since the last tick are the ones this frame
    // sees.
    KtTouchEventBuffer::instance().swapFrame();
    frame(dt);
  }
  // Frames until the sub-state or idle; false when neither came.
  bool runTo(int32_t subState, int limit = 3000) {
    // The state is tested before each tick, so a sub-state already reached costs no frame. The
    // default limit of 3000 frames is 50 seconds of game time.
    for (int i = 0; i < limit; ++i) {
      // Idle is tested before the sub-state. Once the page has closed, only a wait for kDone
      // counts as met, and a wait for anything else fails at once.
      if (reelsPage()->getState() == UiPage::kIdle) return subState == OP_ResultsReels::kDone;
      if (reelsPage()->getSubState() == subState) return true;
      tick();
    }
    return false;
  }
  void touch(uint32_t phase, float x, float y) {
    KtTouchEvent event;
    // Both ends of a tap carry the same identity, so they are read as one finger.
    event.x = x, event.y = y, event.phase = phase, event.identity = 1;
    // A failed ASSERT in a helper leaves only the helper; the test itself goes on with the failure
    // noted.
    ASSERT_TRUE(KtTouchEventBuffer::instance().append(event));
  }
  // A finger down and up on the reel's panel.
  void tapReel(int32_t k) {
    // The middle of the panel frame set in bindReel: 0.2, 0.5 and 0.8 for the reels 0, 1 and 2.
    const float x = 0.2f + 0.3f * float(k);
    touch(KtTouchEvent::kBegan, x, 0.5f);
    // The finger goes down and up in separate frames, so the input sees the press before the
    // release.
    tick(0.02f);
    touch(KtTouchEvent::kEnded, x, 0.5f);
    tick(0.02f);
    tick(0.02f);
  }
  // The cast holds because the delegate is subscribed to PERKACQUIRED only.
  void onPerk(MessageRecord* record) { events.push_back("grant " + std::to_string(reinterpret_cast<unlock_records::PerkAcquired*>(record)->perk)); }

  std::unique_ptr<PerkNodesDatabase> nodes;
  std::vector<std::unique_ptr<PerkDescription>> perks;
  PlayersSystem players;
  PlayerProfile profile;
  Player lead;
  UnlockSystem unlocks;
  ReelsSaveSystem saves;
  // Declared before triggers, whose log node refers to it, and therefore destroyed after it.
  std::vector<std::string> events;
  AnalyticsTriggerDispatcher triggers{&KtMemorySystem::getDefault()};
  MessageDelegate perkDelegate{MessageDelegate::Callback::fromMember(this, &OpResultsReelsTest::onPerk)};
  // Must stay above inputSystem, which takes its address when it is built.
  KtFailingPool inputPool{KtMemorySystem::getDefault()};
  KtInputSystem inputSystem{&inputPool};
  std::map<std::string, RecordingControl*> named;
  std::vector<std::unique_ptr<UiControlResultsReel>> ownedReels;
  std::vector<std::unique_ptr<ReelHitPart>> parts;
  std::vector<std::unique_ptr<UiControlButton>> buttons;
  // Plain views into ownedReels, indexed by the reel number.
  UiControlResultsReel* reels[3] = {};
};

TEST_F(OpResultsReelsTest, TheFirstSpinEverLandsOnTheReelsOwnPerk) {
  standardPerks();
  // Resource 3 is the coins and resource 4 the gems. Both carry over from case to case: the coins
  // reel takes 100 of 500, the gems reel then 5 of 50, so the last case still expects 400 coins.
  profile.experience.resources[3] = 500, profile.experience.resources[4] = 50;
  profile.tutorials.set(ProfileTutorials::kCompletedReels, true);  // no spins hint
  begin(true);
  struct Case {
    int32_t reel;
    // The tutorial values are text, read as decimal or as hex: "0xcb" is 12 * 16 + 11 = 203, a
    // perk of class 1.
    uint32_t perk;  // "105", "0xcb", "301"
    uint32_t coins, gems;
  } const cases[] = {{OP_ResultsReels::kFree, 105, 500, 50}, {OP_ResultsReels::kCoins, 203, 400, 50}, {OP_ResultsReels::kGems, 301, 400, 45}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reel);
    // The spin of the case before has set this flag, so it is cleared to make the next reel's spin
    // count as the first again.
    profile.tutorials.set(ProfileTutorials::kCompletedPerkOne, false);  // no spin ever made
    open(1, 0);
    ASSERT_TRUE(runTo(OP_ResultsReels::kWaiting));
    tapReel(c.reel);
    EXPECT_EQ(reelsPage()->getChosenReel(), c.reel);
    ASSERT_TRUE(runTo(OP_ResultsReels::kShowingCard));
    tick();
    overlays().hideOverlay(OverlayPageManager::kPerkInfo);  // the card acknowledged
    ASSERT_TRUE(runTo(OP_ResultsReels::kDone));
    EXPECT_EQ(reels[c.reel]->getMiddlePerk(), c.perk);
    EXPECT_EQ(profile.unlocks.getTotalCount(kUnlockPerks), 1u) << "the fixed perk granted";
    EXPECT_TRUE(profile.tutorials.get(ProfileTutorials::kCompletedPerkOne));
    EXPECT_EQ(profile.experience.getResource(3), c.coins);
    EXPECT_EQ(profile.experience.getResource(4), c.gems);
    // Half a second for the overlay to finish closing before the next case opens it.
    for (int i = 0; i < 30; ++i) tick();
    // Taking the perk back keeps the count of 1 above true for every case.
    profile.unlocks.removeItem(kUnlockPerks, int32_t(c.perk));
  }
  // the fixed perk is given even when it was the last prize: no draw avoids it
  profile.tutorials.set(ProfileTutorials::kCompletedPerkOne, false);
  // Called on the page directly, without a spin, and twice with the same reel, so the prize before
  // the second call is already 301.
  reelsPage()->choosePrize(OP_ResultsReels::kGems);
  ASSERT_NE(reelsPage()->getPrize(), nullptr);
  EXPECT_EQ(reelsPage()->getPrize()->AddrId, 301u);
  profile.tutorials.set(ProfileTutorials::kCompletedPerkOne, false);
  reelsPage()->choosePrize(OP_ResultsReels::kGems);
  EXPECT_EQ(reelsPage()->getPrize()->AddrId, 301u);
}

TEST_F(OpResultsReelsTest, TwoSpinsInARowNeverWinTheSameDrawnPerk) {
  struct Case {
    // Two perks are the tightest case: with the last prize barred, the draws can only alternate
    // between them.
    uint32_t seed;
    uint32_t perks;  // in class 0
  } const cases[] = {{1, 2}, {7, 3}, {12345, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seed);
    perks.clear();
    // A new node database, so that class 0 holds just the perks of this case; the ids start at 100
    // again each time.
    nodes = std::make_unique<PerkNodesDatabase>(&KtMemorySystem::getDefault(), &KtMemorySystem::getDefault(), 1);
    addPerks(0, 100, c.perks);
    // The UI is started and the reels are bound once for all the cases.
    if (!started) begin();
    // Seeded after begin, so the 60 draws start from the same point whatever the start-up has
    // drawn.
    UiCommon::instance()->random.seed(c.seed);
    std::set<uint32_t> seen;
    // No perk has the id 0, so the first draw of a case is compared with nothing real.
    uint32_t last = 0;
    for (int i = 0; i < 60; ++i) {
      reelsPage()->choosePrize(OP_ResultsReels::kFree);
      ASSERT_NE(reelsPage()->getPrize(), nullptr);
      const uint32_t id = reelsPage()->getPrize()->AddrId;
      EXPECT_NE(id, last) << "spin " << i;
      last = id;
      seen.insert(id);
    }
    EXPECT_EQ(seen.size(), c.perks) << "every perk of the class comes up";
  }
}

TEST_F(OpResultsReelsTest, AClassOfOnlyTheLastPrizeOrNoPerkEndsTheDraws) {
  addPerks(0, 100, 1);
  begin();
  KtCaptureLog log;
  reelsPage()->choosePrize(OP_ResultsReels::kFree);
  // The first call makes 100 the last prize, so this one draws only the perk it should avoid. It
  // must still end, and with a prize.
  reelsPage()->choosePrize(OP_ResultsReels::kFree);
  ASSERT_NE(reelsPage()->getPrize(), nullptr);
  EXPECT_EQ(reelsPage()->getPrize()->AddrId, 100u) << "the only perk comes again after the bounded redraws";
  // the gems weighting picks classes 2 and 3, which hold nothing
  reelsPage()->choosePrize(OP_ResultsReels::kGems);
  // An empty class clears the prize: the perk from the call before does not stay behind.
  EXPECT_EQ(reelsPage()->getPrize(), nullptr);
  EXPECT_TRUE(log.contains("holds no perk")) << log.text();
}

TEST_F(OpResultsReelsTest, TheWeightsPickTheClassTheDrawFallsIn) {
  standardPerks();
  begin();
  // Negative weights count as 0 and entries after the fourth are ignored. "-4,1,1,2" therefore has
  // a total of 4, not 0.
  struct Case {
    const char* weights;
    std::vector<float> w;  // as the list is read
  } const cases[] = {{"1,0,0,0", {1, 0, 0, 0}}, {"0,0,0,2", {0, 0, 0, 2}}, {"0,3,0,1", {0, 3, 0, 1}},
                     {"-4,1,1,2", {0, 1, 1, 2}}, {"0.5,0.5,0.5,0.5,9", {0.5f, 0.5f, 0.5f, 0.5f}}};
  KtRandom& random = UiCommon::instance()->random;
  random.seed(99);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.weights);
    set("test.weights", GameValueCode::kFloatList, c.weights);
    const GameValueEntry* entry = GameValueDatabase::findValue("test.weights");
    float total = 0.0f;
    for (float w : c.w) total += w;
    for (int draw = 0; draw < 40; ++draw) {
      // The copy makes the same draw the page is about to make, without moving the real generator
      // on. Each call of pickPerkClass uses one draw, so the two stay in step for all 40.
      KtRandom copy = random;
      const float r = copy.rangeFloat(0.0f, total);
      int32_t expected = 0;
      // Walks the running sum and skips weights of 0. With 0,3,0,1 (total 4) a draw of 2 gives
      // class 1, while 3.5 passes class 1, skips class 2 and gives class 3. Class 3 is also where
      // the walk ends if nothing matched before.
      for (float s = 0.0f; expected < 3 && !(c.w[expected] > 0.0f && r <= s + c.w[expected]); ++expected) s += c.w[expected];
      EXPECT_EQ(reelsPage()->pickPerkClass(entry), expected) << "draw " << r;
    }
  }
  // nothing positive, or no list: class 0 without a draw
  for (const char* weights : {"0,0,0,0", "-1,-2,0,0"}) {
    set("test.weights", GameValueCode::kFloatList, weights);
    const KtRandom before = random;
    EXPECT_EQ(reelsPage()->pickPerkClass(GameValueDatabase::findValue("test.weights")), 0) << weights;
    // The state is compared through its next number: if pickPerkClass had drawn, the live
    // generator would be one step ahead of the copy. Copies are used so that the check does not
    // move the real one either.
    KtRandom after = random, unchanged = before;
    EXPECT_EQ(after.rangeInt(0, 1000000), unchanged.rangeInt(0, 1000000)) << "no draw made";
  }
  EXPECT_EQ(reelsPage()->pickPerkClass(GameValueDatabase::findValue("test.missing")), 0);
}

TEST_F(OpResultsReelsTest, EachStripHoldsEightDifferentPerksOfItsClasses) {
  standardPerks();
  begin();
  // The order of the classes along each strip is fixed; only the perks are drawn. The gems strip
  // has the pattern of the coins strip, one class higher.
  const int32_t classes[3][8] = {{0, 0, 0, 0, 0, 0, 0, 0}, {2, 2, 1, 2, 1, 1, 2, 1}, {3, 3, 2, 3, 2, 2, 3, 2}};
  for (uint32_t seed : {3u, 17u, 4242u}) {
    UiCommon::instance()->random.seed(seed);
    reelsPage()->fillStrips();
    for (int32_t k = 0; k < 3; ++k) {
      std::set<uint32_t> ids;
      for (int32_t i = 0; i < 8; ++i) {
        const PerkDescription* p = reelsPage()->getStripEntry(k, i);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Rarity, classes[k][i]) << "strip " << k << " entry " << i;
        ids.insert(p->AddrId);
      }
      EXPECT_EQ(ids.size(), 8u) << "strip " << k << ", seed " << seed;
    }
  }
}

TEST_F(OpResultsReelsTest, ClassesTooSmallForAStripStillFillItAndAnEmptyClassIsLogged) {
  addPerks(0, 100, 3);  // the free strip takes eight
  addPerks(1, 200, 2);  // the coins strip takes four of class 1
  // The gems strip takes four of class 2 and four of class 3, and class 3 is left empty here.
  addPerks(2, 300, 4);
  begin();
  KtCaptureLog log;
  reelsPage()->fillStrips();
  std::set<uint32_t> free;
  for (int32_t i = 0; i < 8; ++i) free.insert(reelsPage()->getStripEntry(OP_ResultsReels::kFree, i)->AddrId);
  EXPECT_EQ(free.size(), 3u) << "every perk of the class, then repeats";
  // These are the places of class 3 in the gems strip. An empty class leaves them null, with no
  // perk of another class put in, so code that reads a strip entry must expect null.
  for (int32_t i : {0, 1, 3, 6}) EXPECT_EQ(reelsPage()->getStripEntry(OP_ResultsReels::kGems, i), nullptr) << i;
  EXPECT_TRUE(log.contains("perk class 3 holds no perk")) << log.text();
}

TEST_F(OpResultsReelsTest, AWinGrantsSavesAndPostsTrigger49InThatOrder) {
  standardPerks();
  begin();
  open(3, 1);
  // Opening the page posts trigger 48 and nothing else: the spins are not saved at this point.
  EXPECT_EQ(events, std::vector<std::string>{"trigger 48"});
  ASSERT_TRUE(runTo(OP_ResultsReels::kWaiting));
  EXPECT_EQ(named["spins_value"]->text, "3");
  // Cleared so that the list compared below holds the events of the win alone.
  events.clear();
  tapReel(OP_ResultsReels::kFree);
  ASSERT_TRUE(runTo(OP_ResultsReels::kShowingCard));
  const uint32_t won = reels[OP_ResultsReels::kFree]->getMiddlePerk();
  EXPECT_EQ(won, reelsPage()->getPrize()->AddrId) << "the perk in the middle row is the one chosen";
  // The three lines come from the message bus, the save system and the analytics. The order
  // matters: the save must already contain the perk, and the trigger comes after both.
  EXPECT_EQ(events, (std::vector<std::string>{"grant " + std::to_string(won), "save", "trigger 49"}));
  // Three spins less the one used; the win also writes the remaining spins to the profile.
  EXPECT_EQ(profile.unlocks.numSpins, 2u);
  EXPECT_EQ(profile.tutorials.numPerkFreeSpins, 1u);
  EXPECT_EQ(overlay(OverlayPageManager::kPerkInfo)->getState(), UiPage::kOn);
  // the card closes, then the player may spin again
  overlays().hideOverlay(OverlayPageManager::kPerkInfo);
  ASSERT_TRUE(runTo(OP_ResultsReels::kWaiting));
  EXPECT_EQ(named["spins_value"]->text, "2");
}

TEST_F(OpResultsReelsTest, WithTheDebugSwitchAWinShowsItsPerkButGrantsAndSavesNothing) {
  standardPerks();
  begin();
  ui.getDebugOptions().reelWinsOff = 1;
  open(3, 1);
  ASSERT_TRUE(runTo(OP_ResultsReels::kWaiting));
  events.clear();
  // Compared as a difference, so saves made before the tap do not count.
  const uint32_t savesBefore = saves.saves;
  tapReel(OP_ResultsReels::kFree);
  ASSERT_TRUE(runTo(OP_ResultsReels::kShowingCard));
  EXPECT_EQ(events, std::vector<std::string>{}) << "no grant, save or trigger 49";
  EXPECT_EQ(saves.saves, savesBefore);
  EXPECT_EQ(profile.unlocks.getTotalCount(kUnlockPerks), 0u);
  EXPECT_EQ(overlay(OverlayPageManager::kPerkInfo)->getState(), UiPage::kOn) << "the perk is still shown";
}

TEST_F(OpResultsReelsTest, TheReelsAskForTheIconsOfThePrizeAndEveryStripPerk) {
  standardPerks();
  PerkClass fast, tough;
  fast.IconTga = "perk_fast.tga", tough.IconTga = "perk_tough.tga";
  // Odd ids get one icon and even ids the other, so the many perks on the strips should lead to
  // just two files.
  for (const auto& perk : perks) perk->parent = perk->AddrId % 2 != 0 ? &fast : &tough;
  begin();
  open(1, 1);
  ASSERT_TRUE(runTo(OP_ResultsReels::kWaiting));
  std::set<std::string> asked;
  // Looks through every slot and skips the free ones. The set folds repeated requests for one icon
  // together.
  for (int32_t i = 0; i < UiTextureLoader::kSlots; ++i) {
    const UiTextureLoader::Slot& slot = ui.getTextureLoader().getSlot(i);
    if (slot.state.load() != UiTextureLoader::kFree) asked.insert(slot.path);
  }
  const std::string folder = UiCommon::getImageFolder(7);
  // The perk names a .tga file, but what the loader is asked for is the .vyr file of the same name
  // in the image folder.
  EXPECT_EQ(asked, (std::set<std::string>{folder + "perk_fast.vyr", folder + "perk_tough.vyr"}));
  // fast and tough are locals and end with this function, while the perks live on in the fixture,
  // so the links are cut here.
  for (const auto& perk : perks) perk->parent = nullptr;
}

TEST_F(OpResultsReelsTest, TooFewGemsOpensThePopupWithTheShortfallAndStays) {
  standardPerks();
  profile.experience.resources[4] = 2;
  begin();
  open(1, 0);
  ASSERT_TRUE(runTo(OP_ResultsReels::kWaiting));
  tapReel(OP_ResultsReels::kGems);
  EXPECT_EQ(reelsPage()->getSubState(), OP_ResultsReels::kWaiting);
  // The popup may still be waiting in the queue or be on the screen already; both count.
  ASSERT_TRUE(overlays().isPopupQueued(3) || overlays().isPopupShown());
  EXPECT_EQ(overlay<OP_Popup>(OverlayPageManager::kPopup)->getFrontSlot().request.payload[0], 3) << "5 gems asked, 2 held";
  EXPECT_EQ(profile.analytics.lastShortfallKind, 2);
  EXPECT_STREQ(profile.analytics.lastShortfallItem, "Reel");
  EXPECT_EQ(profile.experience.getResource(4), 2u);
  // A refused spin costs neither gems nor a spin.
  EXPECT_EQ(reelsPage()->getSpins(), 1);
}

TEST_F(OpResultsReelsTest, AReelWithoutAPriceIsNotOffered) {
  standardPerks();
  // Ten times the usual price, so a lack of coins cannot be why the reel stays still.
  profile.experience.resources[3] = 1000;
  // The capture starts before begin so that no message about the missing price is lost.
  KtCaptureLog log;
  begin(false, false);
  open(1, 0);
  ASSERT_TRUE(runTo(OP_ResultsReels::kWaiting));
  EXPECT_TRUE(log.contains("reel 1 has no price value, not offered")) << log.text();
  EXPECT_FALSE(reelsPage()->getButton(OP_ResultsReels::kCoins).getShown());
  // The panel still takes the hit although the button is hidden, so the page itself has to refuse
  // the spin.
  tapReel(OP_ResultsReels::kCoins);
  EXPECT_EQ(reelsPage()->getSubState(), OP_ResultsReels::kWaiting);
  EXPECT_EQ(profile.experience.getResource(3), 1000u);
  EXPECT_TRUE(reelsPage()->getButton(OP_ResultsReels::kFree).getShown());
}

TEST_F(OpResultsReelsTest, InANetworkGameTheTimeOutLeavesAndKeepsTheSpins) {
  standardPerks();
  profile.unlocks.numSpins = 1;
  begin();
  // outside a session the choice never times out
  open(2, 1);
  ASSERT_TRUE(runTo(OP_ResultsReels::kWaiting));
  // Two seconds, four times the time-out.
  for (int i = 0; i < 120; ++i) tick();
  EXPECT_EQ(reelsPage()->getSubState(), OP_ResultsReels::kWaiting);
  overlays().hideOverlay(OverlayPageManager::kResultsReels);
  for (int i = 0; i < 3; ++i) tick();

  LoopbackNetworkHub hub(1);
  NetworkMessaging local(&hub, 1), other(&hub, 2);
  // From here the game counts as being in a session. local is a variable of this test, so it has
  // to be uninstalled again before the test returns.
  NetworkMessaging::install(&local);
  ASSERT_TRUE(NetworkMessaging::get().isSessionActive());
  profile.unlocks.numSpins = 1;  // as if the spin earned had not been kept yet
  const uint32_t savesBefore = saves.saves;
  open(2, 1);
  // The time-out is full right after opening and runs from there, not from the moment the choice
  // begins.
  EXPECT_FLOAT_EQ(reelsPage()->getTimeOutFraction(), 1.0f);
  ASSERT_TRUE(runTo(OP_ResultsReels::kWaiting));
  float last = reelsPage()->getTimeOutLeft();
  int frames = 0;
  // The frame limit ends the loop if the time-out never comes, so a failure does not hang the
  // test.
  while (reelsPage()->getSubState() == OP_ResultsReels::kWaiting && frames < 600) {
    tick();
    ++frames;
    EXPECT_LE(reelsPage()->getTimeOutLeft(), last);
    last = reelsPage()->getTimeOutLeft();
  }
  EXPECT_EQ(reelsPage()->getSubState(), OP_ResultsReels::kTransitionOff) << "the time-out leaves by itself";
  EXPECT_FLOAT_EQ(reelsPage()->getTimeOutLeft(), 0.0f);
  // 0.5 s is 30 frames, and part of it has already gone by when kWaiting is reached.
  EXPECT_LT(frames, 31) << "half a second, less the two sub-states before";
  ASSERT_TRUE(runTo(OP_ResultsReels::kDone));
  EXPECT_EQ(profile.unlocks.numSpins, 2u) << "the spin earned but not used is kept";
  // Leaving saves once, however many frames the closing takes.
  EXPECT_EQ(saves.saves, savesBefore + 1);
  NetworkMessaging::install(nullptr);
}

TEST_F(OpResultsReelsTest, TheCounterCountsTheNewSpinsUpFromThoseKept) {
  standardPerks();
  begin();
  struct Case {
    // The counter starts at total less fresh: 4 and 1 show "3" and then "4", while 2 and 0 show
    // "2" from the start.
    int32_t total, fresh;
    std::vector<std::string> shown;
  } const cases[] = {{3, 3, {"0", "1", "2", "3"}}, {4, 1, {"3", "4"}}, {2, 0, {"2"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.total);
    std::vector<std::string> shown;
    open(c.total, c.fresh);
    // Stepped by hand and not with runTo, because the text has to be read in every frame to catch
    // each number on its way.
    for (int i = 0; i < 300 && reelsPage()->getSubState() != OP_ResultsReels::kWaiting; ++i) {
      if (shown.empty() || shown.back() != named["spins_value"]->text) shown.push_back(named["spins_value"]->text);
      tick();
    }
    // The last tick may have changed the text just as the loop ended.
    if (shown.back() != named["spins_value"]->text) shown.push_back(named["spins_value"]->text);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(reelsPage()->getSpins(), c.total);
    overlays().hideOverlay(OverlayPageManager::kResultsReels);
    for (int i = 0; i < 3; ++i) tick();
  }
}
} // namespace

namespace {
TEST_F(OpResultsReelsTest, LeavingWithoutSpinningKeepsTheSpinsHoweverTheScreenIsLeft) {
  standardPerks();
  // 200 perks, one more than the 199 allowed, made by adding the twelve ids 100 to 111 over and
  // over.
  for (uint32_t perk = 0; perk < 200; ++perk) (void)profile.unlocks.addItem(kUnlockPerks, int32_t(100 + perk % 12), 1);
  begin();
  struct Case {
    const char* name;
    bool automation;
  } const cases[] = {{"the perk-limit pop-up answered", false}, {"a game that plays itself", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    profile.unlocks.numSpins = 0;  // as if the spins earned had not been kept yet
    const uint32_t savesBefore = saves.saves;
    // A static flag, so it is set back at the end of each case; left on, it would reach into later
    // tests.
    UiAutomation::s_running = c.automation;
    KtCaptureLog log;
    open(2, 2);
    ASSERT_TRUE(runTo(OP_ResultsReels::kWaiting));
    EXPECT_TRUE(overlays().isPopupShown() || overlays().isPopupQueued(23) || c.automation) << "more than 199 perks";
    // The self-playing case gets no such call: there the page has to leave by itself.
    if (!c.automation) reelsPage()->leaveReels(nullptr);  // the pop-up's close
    ASSERT_TRUE(runTo(OP_ResultsReels::kDone, 600));
    EXPECT_EQ(profile.unlocks.numSpins, 2u);
    EXPECT_EQ(saves.saves, savesBefore + 1);
    // Checked both ways: the message must be there for the self-playing game and must be absent
    // when the player closes the pop-up.
    EXPECT_EQ(c.automation, log.contains("nobody to choose (the game plays itself), 2 spins kept")) << log.text();
    UiAutomation::s_running = false;
    // Drops what is left of the pop-up so that the next case starts with an empty queue.
    overlays().cancelAllPopups();
    for (int i = 0; i < 10; ++i) tick();
  }
}

TEST_F(OpResultsReelsTest, WhileTheFreeGemsOfferIsDueTheGemsReelCostsNothingUntilTaken) {
  standardPerks();
  // This hint and the first spin are marked as done, so the free gems offer is the one whose turn
  // it is.
  profile.tutorials.set(ProfileTutorials::kCompletedReels, true);
  profile.tutorials.set(ProfileTutorials::kCompletedPerkOne, true);
  profile.tutorials.numPerkFreeSpins = 3;  // the offer comes after three free spins
  // One gem against a price of 5: a spin that had to be paid would be refused, so the spin below
  // can only be a free one.
  profile.experience.resources[4] = 1;
  begin(true);
  open(2, 0);
  ASSERT_TRUE(runTo(OP_ResultsReels::kWaiting));
  EXPECT_STREQ(reelsPage()->getButton(OP_ResultsReels::kGems).getPriceText(), "0");
  EXPECT_TRUE(overlays().isOverlayOnScreen(OverlayPageManager::kHelp)) << "the offer's hint";
  tapReel(OP_ResultsReels::kGems);
  EXPECT_EQ(reelsPage()->getSubState(), OP_ResultsReels::kSpinning);
  EXPECT_EQ(profile.experience.getResource(4), 1u) << "nothing spent";
  // The price returns as soon as the spin starts, so the offer can be used only once.
  EXPECT_STREQ(reelsPage()->getButton(OP_ResultsReels::kGems).getPriceText(), "5");
  EXPECT_TRUE(profile.tutorials.get(ProfileTutorials::kCompletedPerkFreeGem));
  ASSERT_NE(reelsPage()->getPrize(), nullptr);
  // The gems weights 0,0,1,1 would allow class 2 as well, so class 3 does not follow from them.
  EXPECT_EQ(reelsPage()->getPrize()->Rarity, 3) << "the first gems spin draws from class 3";
}
} // namespace

namespace {
TEST_F(OpResultsReelsTest, ALegendaryWinWaitsForItsSocialPostBeforeTheNextSpin) {
  standardPerks();
  set("unlocks.perks.resultsReelsGemsWeighting", GameValueCode::kFloatList, "0,0,0,1");
  profile.experience.resources[4] = 50;
  begin();
  // a game that plays itself has its post refused at once, so the wait ends by itself
  UiAutomation::s_running = true;
  open(2, 0);
  ASSERT_TRUE(runTo(OP_ResultsReels::kWaiting));
  // The capture starts after the first wait, so it holds only the sub-states that follow the spin.
  KtCaptureLog log;
  // Tapped as soon as the choice opens, because a self-playing game left alone there would close
  // the page and keep the spins.
  tapReel(OP_ResultsReels::kGems);
  ASSERT_TRUE(runTo(OP_ResultsReels::kShowingCard));
  EXPECT_EQ(reelsPage()->getPrize()->Rarity, 3);
  tick();
  overlays().hideOverlay(OverlayPageManager::kPerkInfo);
  ASSERT_TRUE(runTo(OP_ResultsReels::kWaiting));
  // The line break in the text searched for makes the number match whole, not as the start of a
  // longer one.
  EXPECT_TRUE(log.contains("op_results_reels: sub-state 6\n")) << log.text();
  EXPECT_FALSE(log.contains("op_results_reels: sub-state 7\n")) << "no spin-again banner after a post";
  EXPECT_EQ(reelsPage()->getSpins(), 1);
  EXPECT_EQ(profile.experience.getResource(4), 45u);
  UiAutomation::s_running = false;
}
} // namespace

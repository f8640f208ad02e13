// The multiplayer lobby page in the real UI system: the searching text and the slots by member
// count, the hold-to-ready gauge handed to the session every frame, the globe karts' loop, the
// Bluetooth seats, the members' pictures and the two ways of leaving.
#include "menu_page_world.h"

#include "framework/game_clock.h"
#include "framework/network/network_messaging.h"
#include "frontend/mp_lobby.h"
#include "network/network_lobby.h"
#include "overlays/op_globe.h"
#include "overlays/op_help_buttons.h"
#include "ui/controls/ui_button_default.h"
#include "ui/system/ui_automation.h"
#include "ui/system/ui_flow_manager.h"

#include <cstring>
#include <vector>

namespace {
// The session's lobby as the page reads it: rows the test sets, and every readiness handed over.
class LobbyRows : public NetworkLobby {
public:
  // The first base argument is null. The entry count, the rows and the readiness calls are
  // overridden below, so the page's reads of these come from this object's own fields.
  explicit LobbyRows(NetworkMessaging* messaging) : NetworkLobby(nullptr, messaging) {}
  uint32_t getEntryCount() const override { return count; }
  const NetworkLobbyEntry& getEntry(uint32_t i) const override { return rows[i]; }
  // Only records the value. It is not written back into the local player's row, so a row's
  // readiness stays what the test set, however long ready is held.
  void setLocalReadiness(float value) override { sent.push_back(value); }
  // A member of colour index, local or not, with a picture name or none.
  void add(bool local, float readiness = 0.0f, const char* picture = "") {
    // There is no bounds check, so count must be below kMaxEntries before the call. The row is
    // reset first because a test may lower count and leave old data behind.
    NetworkLobbyEntry& row = rows[count];
    row = NetworkLobbyEntry();
    row.peer.isLocal = local;
    // The colour index is the seat in order of adding: the first member gets 0, the second 1.
    row.peer.index = count;
    row.readiness = readiness;
    // strncpy adds no terminator when the name fills the limit, so one byte is kept back and stays
    // as the reset above left it.
    std::strncpy(row.peer.info.pictureUrl, picture, sizeof(row.peer.info.pictureUrl) - 1);
    ++count;
  }

  uint32_t count = 0;
  NetworkLobbyEntry rows[kMaxEntries];
  // One element per call in call order, so an index here is a frame number once the test has
  // cleared it.
  std::vector<float> sent;
};

// A slot that keeps its opacity.
class LobbySlot : public UiControlLobbyPlayer {
public:
  using UiControlLobbyPlayer::UiControlLobbyPlayer;
  // Stores the opacity instead of passing it to the base, which lets the tests read back exactly
  // what the page asked for.
  void setAlpha(float value) override { alpha = value; }
  float getAlpha() const { return alpha; }
  // Starts at -1, outside the range of an opacity, so a slot that was never given one can be told
  // from a slot faded to 0.
  float alpha = -1.0f;
};

// Starts the UI once per test with the lobby's controls already bound. A test then fills members,
// opens the page and steps frames, changing the rows between frames to play the other players.
class MpLobby : public MenuPageWorld {
protected:
  void SetUp() override {
    MenuPageWorld::SetUp();
    // Frames 60 and 180 are seconds 1 and 3 at 60 a second, so the kart loop is 2 s long.
    setInt("ui.mp_lobby.start_frame", "60");
    setInt("ui.mp_lobby.end_frame", "180");
    setNumber("ui.mp_lobby.anim_speed", "2");
    // With a transition of 1 s the elapsed seconds are also the fraction done: 0.5 s is half way.
    setNumber("ui.mp_lobby.screenTransitionTime", "1");
    setNumber("ui.root_transitions.screenWipeFlagTime", "1");
    // The numbers above are set before the UI starts. A test that changes one afterwards has to
    // call reloadTweakables() for it to count.
    start();
    attachTouches();
    waiting = &bindPage(kPage, "waiting_text");
    offscreen = &bindPage(kPage, "globe_offscreen_pos");
    // The translation sits in the fourth column. From x = 0 to 800, half the leaving time puts the
    // globe at 400.
    offscreen->layout.col[3].x = 800.0f, offscreen->hasLayout = true;
    for (int i = 0; i < 4; ++i) {
      const std::string name = "player" + std::to_string(i + 1) + "_info";
      // Control names count from 1 and the arrays from 0, so slots[0] is player1_info.
      slots[i] = &bindPage<LobbySlot>(kPage, name.c_str());
      backgrounds[i] = &bindUnder(*slots[i], "icon_background");
      icons[i] = &bindUnder(*slots[i], "icon");
      glows[i] = &bindUnder(*slots[i], "icon_glow");
    }
  }
  void TearDown() override {
    // The flag is static and outlives the fixture. Clearing it here keeps the ready button from
    // being held in the next test if this one stops early.
    UiAutomation::s_running = false;
    MenuPageWorld::TearDown();
  }
  MP_Lobby& lobbyPage() { return *pageAs<MP_Lobby>(kPage); }
  const OP_Globe::KartState& kart(int i) { return overlay<OP_Globe>(OverlayPageManager::kGlobe)->getKartState(i); }

  static constexpr int32_t kPage = MenuPageHistory::kLobby;
  NetworkMessaging messaging;
  // Declared after messaging because it takes that object's address when it is built, and so is
  // destroyed before it.
  LobbyRows members{&messaging};
  PageChild* waiting = nullptr;
  PageChild* offscreen = nullptr;
  LobbySlot* slots[4] = {};
  PageChild* backgrounds[4] = {};
  PageChild* icons[4] = {};
  PageChild* glows[4] = {};
};

TEST_F(MpLobby, AloneTheSearchingTextFadesBackInHalfASecondAndNothingIsSeated) {
  members.add(true), members.add(false);
  openPage(kPage);
  EXPECT_EQ(page(kPage)->getType(), &MP_Lobby::s_typeInfo);
  // Two quarter seconds cover the whole half-second fade.
  frames(2, 0.25f);
  EXPECT_EQ(waiting->getShown(), 0) << "two members: the text has faded out";
  // Only the count drops; the second row keeps its data. The page therefore has to go by the
  // count, not by what the rows hold.
  members.count = 1;  // the other player left
  frame(0.25f);
  // 0.25 s of the 0.5 s fade, starting from 0.
  EXPECT_FLOAT_EQ(waiting->alpha, 0.5f);
  frame(0.25f);
  EXPECT_EQ(waiting->getShown(), 1);
  EXPECT_FLOAT_EQ(waiting->alpha, 1.0f);
  EXPECT_EQ(waiting->text, "lng_fe_searching");
  EXPECT_FALSE(lobbyPage().getReadyButton()->isEnabled());
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(slots[i]->getShown(), 0) << i;
    EXPECT_EQ(kart(i).shown, 0) << "every globe marker cleared";
  }
}

TEST_F(MpLobby, ASecondMemberFadesTheTextOutAndTheSlotsInAndEnablesReady) {
  members.add(true);
  openPage(kPage);
  // A frame alone comes first, so that the button is seen disabled before the second member
  // arrives.
  frame(0.25f);
  EXPECT_FALSE(lobbyPage().getReadyButton()->isEnabled());
  members.add(false);
  frame(0.25f);
  // The text has gone from 1 to 0.5 while the slots rose from 0 to 0.5; the two opacities add up
  // to 1 during the fade.
  EXPECT_FLOAT_EQ(waiting->alpha, 0.5f);
  EXPECT_EQ(slots[0]->getShown(), 1);
  EXPECT_FLOAT_EQ(slots[0]->getAlpha(), 0.5f) << "the complementary opacity";
  EXPECT_TRUE(lobbyPage().getReadyButton()->isEnabled());
  frame(0.25f);
  EXPECT_EQ(waiting->getShown(), 0);
  EXPECT_FLOAT_EQ(slots[1]->getAlpha(), 1.0f);
  EXPECT_TRUE(slots[0]->isGlowActive()) << "the local player's slot glows";
  EXPECT_FALSE(slots[1]->isGlowActive());
  EXPECT_EQ(slots[2]->getShown(), 1) << "an empty seat";
  // A seat without a member keeps its frame on screen but hides the icon, and its globe marker
  // stays off.
  EXPECT_EQ(icons[2]->getShown(), 0);
  EXPECT_EQ(kart(0).shown, 1);
  EXPECT_EQ(kart(2).shown, 0);
}

TEST_F(MpLobby, HoldingReadyOneSecondReachesOneAndLettingGoOneSecondReturnsToZero) {
  GameClock clock;
  // An eighth of a second is exact in binary, so eight steps add up to exactly 1 and the readiness
  // can be compared without a tolerance.
  clock.dt = 0.125f;
  members.add(true), members.add(false);
  openPage(kPage);
  // Drops what was handed over while the page opened, so sent[0] is the first frame with the
  // button held.
  members.sent.clear();
  UiAutomation::s_running = true;  // automation holds the button while others are in
  frames(8, 0.125f);
  EXPECT_EQ(lobbyPage().getReadiness(), 1.0f);
  EXPECT_TRUE(lobbyPage().isReadyHeld());
  frames(2, 0.125f);
  EXPECT_EQ(lobbyPage().getReadiness(), 1.0f) << "capped";
  UiAutomation::s_running = false;
  frames(8, 0.125f);
  EXPECT_EQ(lobbyPage().getReadiness(), 0.0f);
  EXPECT_FALSE(lobbyPage().isReadyHeld());
  // 8 frames rising, 2 at the cap and 8 falling make 18.
  ASSERT_EQ(members.sent.size(), 18u) << "handed over every frame";
  EXPECT_FLOAT_EQ(members.sent[0], 0.125f);
  EXPECT_EQ(members.sent[7], 1.0f);
  // Elements 0 to 7 rise to 1 and elements 8 and 9 stay there, so element 10 is the first released
  // frame: 1 - 0.125.
  EXPECT_FLOAT_EQ(members.sent[10], 0.875f);
}

TEST_F(MpLobby, ARisingMemberIsFlaggedAndItsKartLoopsAtAnimSpeedTimesReadiness) {
  members.add(true, 0.0f), members.add(false, 0.0f);
  openPage(kPage);
  // Raised after the page has opened with 0, because the rising flag comes from a change of
  // readiness between frames.
  members.rows[1].readiness = 0.5f;
  frame(0.5f);
  // the loop starts at 60 / 60 s and runs 2 x 0.5 x dt
  EXPECT_FLOAT_EQ(lobbyPage().getSlot(1).frame, 1.5f);
  EXPECT_EQ(lobbyPage().getSlot(1).rising, 1);
  EXPECT_FLOAT_EQ(lobbyPage().getSlot(0).frame, 1.0f) << "readiness 0 does not animate";
  EXPECT_EQ(kart(1).running, 1);
  EXPECT_FLOAT_EQ(kart(1).time, 1.5f);
  EXPECT_EQ(kart(0).variant, 1) << "the local player's kart";
  members.rows[1].readiness = 1.0f;
  frame(0.75f);  // 1.5 + 1.5 reaches the end (3 s) and goes back by 2 s
  EXPECT_FLOAT_EQ(lobbyPage().getSlot(1).frame, 1.0f);
  // Readiness falls from 1 to 0.25 and the frame has no length, so only the fall can clear the
  // flag, not passing time.
  members.rows[1].readiness = 0.25f;
  frame(0.0f);
  EXPECT_EQ(lobbyPage().getSlot(1).rising, 0) << "a fall clears the flag";
  EXPECT_EQ(kart(1).running, 0);
}

TEST_F(MpLobby, TheLocalPlayersGlowPulsesAndRestartsWhenItComesBack) {
  // At about pi radians a second the angle after t seconds is pi x t. The steps add up to 0.5,
  // 0.75, 1 and 2 s, where |cos| is 0, 0.7071, 1 and 1.
  setNumber("ui.mp_lobby.player_pulse_speed", "3.14159265");
  reloadTweakables();
  LobbySlot& slot = *slots[0];
  // The slot is driven directly and the page is never opened, so nothing else steps the pulse.
  slot.setGlowActive(true);
  const struct {
    float dt;
    float alpha;
  } pulse[] = {{0.5f, 0.0f}, {0.25f, 0.7071068f}, {0.25f, 1.0f}, {1.0f, 1.0f}};
  for (const auto& step : pulse) {
    slot.stepGlow(step.dt);
    EXPECT_EQ(glows[0]->getShown(), 1);
    EXPECT_NEAR(glows[0]->alpha, step.alpha, 1e-4f) << "|cos| of the pulse after " << slot.getPulseAngle();
  }
  slot.setGlowActive(false);
  // The glow control is hidden by the step after the switch-off.
  slot.stepGlow(0.1f);
  EXPECT_EQ(glows[0]->getShown(), 0);
  slot.setGlowActive(true);
  EXPECT_EQ(slot.getPulseAngle(), 0.0f) << "a glow coming back starts its pulse again";
}

TEST_F(MpLobby, ABluetoothSessionSeatsItsTwoPlayersInTheMiddleSlots) {
  // Set before the page opens. With this connection the two members move one seat to the right:
  // member 0 to slots[1], member 1 to slots[2].
  ui.getFlowManager()->connection = 0;
  members.add(true), members.add(false, 0.0f, "https://pictures/p2.png");
  openPage(kPage);
  frames(2, 0.25f);
  EXPECT_EQ(slots[0]->getShown(), 0);
  EXPECT_EQ(slots[3]->getShown(), 0);
  EXPECT_EQ(slots[1]->getShown(), 1);
  EXPECT_EQ(slots[2]->getShown(), 1);
  EXPECT_TRUE(slots[1]->isGlowActive()) << "the first member sits in player2_info";
  // A remote picture is requested with the silhouette in front, the address in the middle and the
  // size at the end.
  EXPECT_EQ(icons[2]->picture, std::string(UiCommon::getSilhouetteName(3)) + "|https://pictures/p2.png|128x128");
  EXPECT_STREQ(slots[2]->getPictureName(), "https://pictures/p2.png");
  // rfind with position 0 can only match at the very start, so this checks the prefix and leaves
  // the rest of the image name open.
  EXPECT_EQ(icons[1]->image.rfind(std::string(UiCommon::getSilhouetteName(3)) + "|" + UiCommon::getImageFolder(3) + "|", 0), 0u)
      << "no picture: the driver's image from the helmet folder";
  EXPECT_EQ(icons[1]->overrideName, "DefaultDummy");
}

TEST_F(MpLobby, LeavingForTheMainMenuWaitsForTheWipeAndElsewhereTheGlobeSlidesOut) {
  members.add(true), members.add(false);
  openPage(kPage);
  (void)MenuPageHistory::instance().popPage();
  EXPECT_EQ(stateOf(kPage), UiPage::kOff);
  // Off at 0.4 s and idle at 0.6 s: the moment the wipe covers the screen lies between these two
  // checks.
  frames(2, 0.2f);
  EXPECT_EQ(stateOf(kPage), UiPage::kOff) << "the wipe has not covered the screen yet";
  frame(0.2f);
  EXPECT_EQ(stateOf(kPage), UiPage::kIdle);
  EXPECT_EQ(kart(0).shown, 0);

  // The second half reopens the page and leaves for another one. No wipe is waited for there; the
  // 1 s screen transition decides when the page is done.
  openPage(kPage);
  (void)MenuPageHistory::instance().pushPage(MenuPageHistory::kEventSelect);
  frame(0.5f);
  const KtMatrix4* position = overlays().getGlobeMatrix1();
  ASSERT_NE(position, nullptr);
  EXPECT_FLOAT_EQ(position->col[3].x, 400.0f) << "half way to globe_offscreen_pos";
  EXPECT_FLOAT_EQ(slots[0]->getAlpha(), 0.5f);
  frame(0.5f);
  EXPECT_EQ(stateOf(kPage), UiPage::kIdle);
  EXPECT_FLOAT_EQ(slots[0]->getAlpha(), 0.0f);
}

TEST_F(MpLobby, AZeroTransitionTimeLeavesOnTheFirstFrameAndBackAsksFirst) {
  // With no duration there is no fraction of the way to show. The first frame must count as the
  // end, with the globe at the full 800 and not somewhere between.
  setNumber("ui.mp_lobby.screenTransitionTime", "0");
  reloadTweakables();
  members.add(true), members.add(false);
  openPage(kPage);
  // Help button 1 is back. The page stays active and current after it, unlike after the push
  // below.
  overlay<OP_HelpButtons>(OverlayPageManager::kHelpButtons)->press(1);
  frame(0.1f);
  EXPECT_EQ(stateOf(kPage), UiPage::kActive) << "back only asks whether to leave the session";
  EXPECT_EQ(MenuPageHistory::instance().getCurrentPageIndex(), kPage);
  (void)MenuPageHistory::instance().pushPage(MenuPageHistory::kEventSelect);
  frame(0.1f);
  EXPECT_EQ(stateOf(kPage), UiPage::kIdle);
  EXPECT_EQ(overlays().getGlobeMatrix1()->col[3].x, 800.0f);
}
} // namespace

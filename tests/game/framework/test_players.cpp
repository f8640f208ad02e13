// The players system: the lead player and the lists, removal, names, control schemes, full
// lists, and the profile's way through the save system.
#include "framework/players_system.h"

#include "framework/input/device_input_context.h"
#include "framework/input/game_pad_state.h"
#include "framework/message_system.h"
#include "framework/online/vyrnet_system.h"
#include "framework/profile/save_tree.h"
#include "game_test_world.h"
#include "recording_save_system.h"

#include "base/app/kt_app_messages.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/messaging/kt_message_target.h"
#include "base/messaging/kt_object_directory.h"
#include "logic/input/kt_input_player.h"
#include "world/kt_property_store.h"
#include "ui/kt_ui_data_binding.h"
#include "ui/kt_ui_system.h"
#include "world/ui/kt_ui_module.h"
#include "platform/host/kt_user_service.h"
#include "world/net/kt_vyrnet_coordinator.h"
#include "world/net/kt_vyrnet_sign_in.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
// Counts the posts of one event and keeps the last payload's player.
struct Listener {
  uint32_t count = 0;
  Player* last = nullptr;
  // The callback holds this listener's address, so a subscribed Listener must stay where it is and
  // not be copied or moved.
  MessageDelegate delegate{MessageDelegate::Callback::fromMember(this, &Listener::onMessage)};
  void onMessage(MessageRecord* record) {
    ++count;
    // The payload lies directly behind the record's header. A record too short to hold a pointer
    // is still counted but leaves last as it was.
    if (record->size >= sizeof(MessageRecord) + sizeof(Player*))
      last = *reinterpret_cast<Player**>(reinterpret_cast<uint8_t*>(record) + sizeof(MessageRecord));
  }
};

// Members are built in this order and destroyed in reverse, so the bus and the save system are
// there before the players system and outlive it. SetUp and TearDown bracket each test with
// initialise() and shutdown(), both of which must return 0.
struct PlayersFixture : ::testing::Test {
  MessageSystem bus{&KtMemorySystem::getDefault()};
  RecordingSaveSystem saves;
  PlayersSystem players;
  void SetUp() override {
    ASSERT_EQ(players.initialise(), 0);
  }
  void TearDown() override { EXPECT_EQ(players.shutdown(), 0); }
};
} // namespace

TEST_F(PlayersFixture, TheLeadPlayerIsAddedOnceAndListedEverywhere) {
  Listener added;
  ASSERT_EQ(bus.subscribe("PLAYERADDED", &added.delegate), 0);
  Player* lead = players.createLeadPlayer();
  ASSERT_NE(lead, nullptr);
  EXPECT_EQ(added.count, 1u);
  EXPECT_EQ(added.last, lead);
  EXPECT_EQ(players.getLeadPlayer(), lead);
  EXPECT_EQ(players.getLocalPlayer(0), lead);
  EXPECT_EQ(players.getPlayer(0), lead);
  EXPECT_EQ(lead->networkId, Player::kNoNetworkId);
  EXPECT_EQ(lead->userIndex, 0);
  ASSERT_NE(lead->profile, nullptr);
  // Removal is by index in the list of all players; with a single player that empties the lists
  // and clears the lead player as well.
  players.removePlayer(0u);
  EXPECT_EQ(players.getLeadPlayer(), nullptr);
  EXPECT_EQ(players.getPlayerCount(), 0u);
}

// A local player is found by the local input index its input context was made for; a remote
// player, or a local one without a context, never is.
TEST_F(PlayersFixture, ALocalPlayerIsFoundByTheInputIndexOfItsContext) {
  Player* lead = players.createLeadPlayer();
  Player* second = players.createPlayer(Player::kLocal, 8);
  Player* remote = players.createPlayer(Player::kRemote, 7);
  ASSERT_TRUE(lead != nullptr && second != nullptr && remote != nullptr);
  EXPECT_EQ(lead->inputPlayer, nullptr) << "no input system to assign from";
  // Each context carries its input index as the first argument. They are handed out crosswise
  // below, lead with 1 and second with 0, so a lookup that used the local list position instead
  // would return the wrong player.
  KtInputPlayer pad0(0, nullptr), pad1(1, nullptr), pad2(2, nullptr);
  lead->inputPlayer = &pad1;
  second->inputPlayer = &pad0;
  remote->inputPlayer = &pad2;
  EXPECT_EQ(players.findLocalPlayerByInputIndex(0), second);
  EXPECT_EQ(players.findLocalPlayerByInputIndex(1), lead);
  EXPECT_EQ(players.findLocalPlayerByInputIndex(2), nullptr) << "a remote player is not local";
  // Lead and second now share index 1, and nobody local holds index 0. The lookup has to settle
  // the tie by list order and give null for the index left free.
  second->inputPlayer = &pad1;
  EXPECT_EQ(players.findLocalPlayerByInputIndex(1), lead) << "the first in local order";
  EXPECT_EQ(players.findLocalPlayerByInputIndex(0), nullptr);
}

// A new lead player sets the screen back to its middle brightness, once.
TEST_F(PlayersFixture, ANewLeadPlayerAsksTheApplicationForTheMiddleBrightness) {
  // a world booted earlier in the process may keep the directory up
  const bool ownDirectory = KtObjectDirectory::getStore() == nullptr;
  // The directory is process-wide, so the test starts it, and at the end shuts it down, just when
  // nobody else had it up.
  if (ownDirectory) ASSERT_EQ(KtObjectDirectory::init(&KtMemorySystem::getDefault(), &KtMemorySystem::getDefault()), 0);
  {
    // Stands in for the application: a message target under the name "application_object" that
    // keeps the last brightness and counts the messages. The inner scope destroys it before the
    // directory is shut down.
    struct Application {
      KtMessageTarget target{&KtMemorySystem::getDefault(), &KtMemorySystem::getDefault(), "application_object"};
      // Outside the brightness range, so a message that never came cannot pass for 0.5.
      float brightness = -1.0f;
      int messages = 0;
      int32_t onBrightness(KtMessage* message) {
        brightness = static_cast<KtBrightnessChangeMessage*>(message)->brightness;
        ++messages;
        return 0;
      }
    } application;
    ASSERT_EQ(application.target.addHandler("brightnesschange", &application, &Application::onBrightness), 0);
    ASSERT_NE(players.createLeadPlayer(), nullptr);
    // The brightness message waits in the target's queue until it is processed here; without this
    // call the handler would not have run and the count would still be 0.
    application.target.processMessages();
    EXPECT_EQ(application.messages, 1);
    EXPECT_FLOAT_EQ(application.brightness, 0.5f);
  }
  if (ownDirectory) EXPECT_EQ(KtObjectDirectory::shutdown(), 0);
}

// The UI's data "lead_player" is the lead player object while it lives, and goes with it.
TEST(PlayersWithAUi, TheLeadPlayerIsTheUisLeadPlayerDataWhileItLives) {
  KtPropertyStore store(testPool());  // outlives the UI that registers in it
  GameTestWorld world;
  ASSERT_EQ(world.boot(), 0);
  KtUIModule::Partners partners;
  partners.viewports = world.game->getKtViewportManagerModule();
  partners.properties = &store;
  KtUIModule* module = world.game->getKtUIModule();
  ASSERT_EQ(module->initialiseWith(KtUIModule::Pools{testPool(), testPool(), nullptr, nullptr}, partners), 0);
  KtUIDataRegistry* data = module->getUISystem()->getDataRegistry();
  ASSERT_NE(data, nullptr);
  PlayersSystem* players = PlayersSystem::get();
  ASSERT_NE(players, nullptr);
  // The binding is taken before any player exists, to show that it follows the data: unbound now,
  // bound once the lead player is created, unbound again after removal, without being acquired
  // anew.
  KtUIDataBinding* binding = data->acquireBinding("lead_player", "UIMarshalDriverSelectGrid");
  ASSERT_NE(binding, nullptr);
  EXPECT_FALSE(binding->isBound()) << "no lead player yet";
  Player* lead = players->createLeadPlayer();
  ASSERT_NE(lead, nullptr);
  ASSERT_TRUE(binding->isBound());
  EXPECT_EQ(binding->address(), static_cast<void*>(lead));
  players->removeAllPlayers();
  EXPECT_FALSE(binding->isBound()) << "the removed player is no longer the UI's";
  // Removing the player has already taken the provider out, so a second removal by name finds
  // nothing and reports kInvalid.
  EXPECT_EQ(data->removeProvider("lead_player"), KtErr::kInvalid);
  binding->releaseUse();
}

TEST_F(PlayersFixture, RemovingTheFirstOfThreeRenumbersTheOthers) {
  Listener removed;
  ASSERT_EQ(bus.subscribe("PLAYERREMOVED", &removed.delegate), 0);
  Player* lead = players.createLeadPlayer();
  Player* remote = players.createPlayer(Player::kRemote, 7);
  Player* second = players.createPlayer(Player::kLocal, 8);
  ASSERT_TRUE(lead != nullptr && remote != nullptr && second != nullptr);
  EXPECT_EQ(players.createPlayer(2, 9), nullptr);  // no such kind
  // Before this the list of all players is lead 0, remote 1, second 2, and the local list is lead
  // 0, second 1. Taking out the lead moves remote to 0 and second to 1 in the first, and second to
  // 0 in the local list, so stored indices must be rewritten on removal.
  players.removePlayer(0u);
  EXPECT_EQ(removed.count, 1u);
  EXPECT_EQ(removed.last, lead);
  ASSERT_EQ(players.getPlayerCount(), 2u);
  EXPECT_EQ(remote->allIndex, 0u);
  EXPECT_EQ(second->allIndex, 1u);
  EXPECT_EQ(second->localIndex, 0u);
  EXPECT_EQ(players.findPlayerByNetworkId(8), second);
  // Takes out network id 7 and leaves the local player with id 8, hence the count of 1.
  players.removeRemotePlayers();
  EXPECT_EQ(players.getPlayerCount(), 1u);
  EXPECT_EQ(players.findPlayerByNetworkId(7), nullptr);
}

TEST_F(PlayersFixture, AFullListRefusesWithNoRoomAndALogLine) {
  KtCaptureLog log;
  for (uint32_t i = 0; i < PlayersSystem::kMaxLocal; ++i) ASSERT_NE(players.createPlayer(Player::kLocal, i), nullptr);
  // Opened after the list is filled, so the code it holds comes from the one refused creation.
  KtErrorScope scope;
  EXPECT_EQ(players.createPlayer(Player::kLocal, 99), nullptr);
  EXPECT_EQ(scope.code, KtErr::kNoRoom);
  EXPECT_TRUE(log.contains("no room for another local player"));
  EXPECT_EQ(players.getPlayerCount(), PlayersSystem::kMaxLocal);
}

TEST_F(PlayersFixture, TheLeadUsersEventCancelsTheRunningRequestAndEveryEventEnumeratesContent) {
  std::unique_ptr<KtUserService> users(KtUserService::create("host"));
  KtUserService::setStandard(users.get());
  // SetUp ran initialise() before this user service was installed, so it is called again to
  // subscribe to the service's events.
  ASSERT_EQ(players.initialise(), 0);  // now listening
  Listener enumerate;
  ASSERT_EQ(bus.subscribe("CONTENTTRIGGERENUMERATE", &enumerate.delegate), 0);
  ASSERT_NE(players.createLeadPlayer(), nullptr);
  EXPECT_EQ(users->getActiveUser(), 0);
  ASSERT_EQ(users->setUser(0, 42), 0);  // the lead player is signed in as platform user 42
  // The online system's sign-in, running against a port where nothing listens: it runs until
  // its next update, so each case finds it running (or stopping once cancelled).
  VyrnetSystem online;
  ASSERT_EQ(online.initialiseWith(&KtMemorySystem::getDefault(), &KtMemorySystem::getDefault(), ""), 0);
  KtVyrnetSignIn signIn(&KtMemorySystem::getDefault());
  signIn.setServiceAddress("http://127.0.0.1:9");
  online.connection->attach(nullptr, nullptr, &signIn);
  // Brings the sign-in back to running between cases: it waits for the exchange in flight to end,
  // then gives the operation up to three updates to leave a stopping or finished state. Without it
  // the first case, which cancels, would spoil the rows after it.
  const auto runAgain = [&] {
    ASSERT_TRUE(signIn.waitForExchange(5000));
    for (int i = 0; i < 3 && signIn.getState() != KtVyrnetOperation::kRunning; ++i) signIn.update(0.0);
    ASSERT_EQ(signIn.getState(), KtVyrnetOperation::kRunning);
  };
  // The first row matches in user, kind and state and cancels the request. Each other row changes
  // one of the three and must leave it running, which shows that all three are checked.
  struct Case {
    int32_t user, kind, state;
    uint32_t after;
  } cases[] = {
      {42, 4, 2, KtVyrnetOperation::kStopping},
      {7, 4, 2, KtVyrnetOperation::kRunning}, {42, 3, 2, KtVyrnetOperation::kRunning},  // another user or kind
      {42, 4, 1, KtVyrnetOperation::kRunning},                                           // or state
  };
  for (const Case& c : cases) {
    runAgain();
    EXPECT_TRUE(users->raiseUserEvent(c.user, c.kind, c.state));
    EXPECT_EQ(signIn.getState(), c.after) << c.user << " " << c.kind << " " << c.state;
  }
  (void)signIn.stop();
  // The sign-in has been told to stop, so there is no longer a running request for the connection
  // to cancel.
  EXPECT_FALSE(online.connection->cancelRunningRequest()) << "only a running request is cancelled";
  EXPECT_TRUE(signIn.waitForExchange(5000));
  online.connection->attach(nullptr, nullptr, nullptr);  // the sign-in is the test's
  // One enumerate post for each of the four rows, including the three that cancelled nothing.
  EXPECT_EQ(enumerate.count, 4u);
  ASSERT_EQ(online.shutdown(), 0);
  // TearDown calls shutdown() once more and expects 0 again, so shutting down twice has to
  // succeed.
  EXPECT_EQ(players.shutdown(), 0);
  EXPECT_FALSE(users->raiseUserEvent(42, 4, 2));  // no longer listening
}

TEST_F(PlayersFixture, EnteringTheFrontEndClearsTheEntrantsAndSnapshotsEveryLocalPlayersResults) {
  Player* lead = players.createLeadPlayer();
  Player* second = players.createPlayer(Player::kLocal, 8);
  Player* remote = players.createPlayer(Player::kRemote, 9);
  ASSERT_TRUE(lead != nullptr && second != nullptr && remote != nullptr);
  for (Player* p : {lead, second, remote}) {
    p->profile->experience.resources[kActualExperience] = 120;
    // Starts as 5, different from the 120 of experience, so that a copied value can be told from
    // an untouched one.
    p->profile->experience.raceAwardSummary[6] = 5;
  }
  RaceEntrantSlot shown;
  // Points at a slot on this test's stack, so onEnterFrontend must have cleared it before the test
  // returns.
  HudServices::instance().viewport0Entrant = &shown;
  RaceEntrants::get().add(std::make_unique<RaceEntrantSlot>());
  RaceEntrants::get().add(std::make_unique<RaceEntrantSlot>());
  // Copies each local player's actual experience, 120, into award summary slot 6.
  players.onEnterFrontend(nullptr);
  EXPECT_EQ(HudServices::instance().viewport0Entrant, nullptr);
  EXPECT_TRUE(RaceEntrants::get().entrants.empty());
  EXPECT_EQ(lead->profile->experience.raceAwardSummary[6], 120);
  EXPECT_EQ(second->profile->experience.raceAwardSummary[6], 120);
  EXPECT_EQ(remote->profile->experience.raceAwardSummary[6], 5);  // remote players keep theirs
}

// A local name is the session name if there is one and it is preferred, then the saved name, then
// "Player" when the saved one is empty. A remote name goes from the session to the entrant to
// "Remote Player", and the saved name plays no part in these rows.
TEST(PlayerNames, FallBackFromSessionToSavedToDefault) {
  struct Case {
    int32_t kind;
    const char* session;
    const char* saved;
    const char* entrant;
    bool preferSession;
    const char* expected;
  } cases[] = {
      {Player::kLocal, "Session Sam", "Saved Sue", nullptr, true, "Session Sam"},
      {Player::kLocal, "Session Sam", "Saved Sue", nullptr, false, "Saved Sue"},
      {Player::kLocal, nullptr, "Saved Sue", nullptr, true, "Saved Sue"},
      {Player::kLocal, nullptr, "", nullptr, true, "Player"},
      {Player::kRemote, "Session Sam", nullptr, "Entrant Eve", true, "Session Sam"},
      {Player::kRemote, nullptr, nullptr, "Entrant Eve", true, "Entrant Eve"},
      {Player::kRemote, nullptr, nullptr, nullptr, true, "Remote Player"},
  };
  for (const Case& c : cases) {
    PlayerProfile profile;
    Player player;
    player.profile = &profile;
    player.kind = c.kind;
    player.remote = c.kind == Player::kRemote ? 1 : 0;
    player.sessionName = c.session;
    player.entrantName = c.entrant;
    // A null saved name leaves the profile's own default in place, while "" overwrites it with an
    // empty name; the "Player" row uses the latter to reach the fallback.
    if (c.saved != nullptr) std::snprintf(profile.driver.playerName, sizeof(profile.driver.playerName), "%s", c.saved);
    char name[32];
    player.getName(name, sizeof(name), c.preferSession);
    EXPECT_STREQ(name, c.expected) << (c.session != nullptr ? c.session : "-") << " / " << (c.saved != nullptr ? c.saved : "-");
  }
}

// Walks down the order of precedence on one player by changing one input at a time. The two
// options differ, 2 and 1, so the result shows which of them was read.
TEST(PlayerControlScheme, APadDecidesOverTheOptionsAndTheSecondDisplayPicksTiltOrDigital) {
  PlayerProfile profile;
  profile.gameOptions.controlType = 2;
  profile.gameOptions.secondDisplayControlType = 1;
  Player player;
  player.profile = &profile;
  EXPECT_EQ(player.getControlScheme(), 2);  // no device input: the options
  DeviceInputContext input;
  player.input = &input;
  GamePadState pad;
  pad.connected = 1;
  pad.extended = 1;
  // The context keeps the pad's address, so the later changes to pad take effect without setting
  // it again, and pad must outlive its use here.
  input.setGamePad(&pad);
  EXPECT_EQ(player.getControlScheme(), 5);
  pad.extended = 0;
  EXPECT_EQ(player.getControlScheme(), 4);
  // With the pad gone the second display's option decides: 1 gives scheme 1, and 0, set below,
  // gives scheme 3.
  pad.connected = 0;
  input.setSecondDisplayConnected(true);
  EXPECT_EQ(player.getControlScheme(), 1);
  profile.gameOptions.secondDisplayControlType = 0;
  EXPECT_EQ(player.getControlScheme(), 3);
  // The second display is still connected, yet a remote player gets controlType, 2, and not the 3
  // from the step before.
  player.remote = 1;  // a remote player's options only
  EXPECT_EQ(player.getControlScheme(), 2);
}

TEST_F(PlayersFixture, ASaveWritesTheLeadPlayersEightBlocksInOrderAndCountsIt) {
  saves.save();  // without a lead player nothing is written
  EXPECT_TRUE(saves.text.empty());
  Player* lead = players.createLeadPlayer();
  ASSERT_NE(lead, nullptr);
  saves.save();
  EXPECT_EQ(saves.topBlocks(), (std::vector<std::string>{"Stats", "Driver", "Tutorials", "Analytics", "Experience",
                                                          "GameOptions", "Difficulty", "UnlockSave"}));
  // The save raises the count in the live profile too; the earlier save without a lead player adds
  // nothing to it.
  EXPECT_EQ(lead->profile->stats.saves, 1u);
}

TEST_F(PlayersFixture, ALoadBringsBackTheSoundOptionsAndSaysSo) {
  Listener finished;
  ASSERT_EQ(bus.subscribe("SaveLoadingFinished", &finished.delegate), 0);
  Player* lead = players.createLeadPlayer();
  lead->profile->gameOptions.audioOn = 0;
  lead->profile->gameOptions.musicOn = 0;
  saves.save();
  EXPECT_NE(saves.text.find("GameOptions {\n   AudioOn = bool false\n"), std::string::npos) << saves.text;
  // Switched back on after the save, so the zeros checked below can come from nowhere but the
  // load.
  lead->profile->gameOptions.audioOn = lead->profile->gameOptions.musicOn = 1;
  saves.load();
  EXPECT_EQ(finished.count, 1u);
  EXPECT_EQ(lead->profile->gameOptions.audioOn, 0);
  EXPECT_EQ(lead->profile->gameOptions.musicOn, 0);
}

// The multiplayer manager's layouts: player counts, camera layer objects, "setviewport",
// viewports changing hands on the bus, and the race set-up's two steps (the local players'
// viewports, the camera layer objects' cameras on them).
#include "game_test_world.h"

#include "framework/game_services.h"
#include "framework/multiplayer_manager_system.h"
#include "framework/viewport_camera_binder.h"
#include "framework/player.h"
#include "framework/players_system.h"
#include "base/debug/kt_input_actions.h"
#include "base/text/kt_interned_name.h"
#include "support/kt_capture_log.h"
#include "world/kt_component_init_context.h"

#include <map>
#include <set>

namespace {

TEST(MultiplayerLayouts, PlayerCountsChooseTheLayout) {
  MultiplayerManagerSystem manager;
  struct Case {
    uint32_t count;
    bool single;
    int32_t layout;
    uint32_t stored;
  };
  // The layout is the number of views, with 0 for a single one, so three players already use four.
  // A count of 5 keeps the four-view layout but is stored as 0. Asking for a single view changes
  // only the layout: two players are still stored as 2.
  const Case cases[] = {{1, false, 0, 1}, {2, false, 2, 2}, {3, false, 4, 3}, {4, false, 4, 4},
                        {5, false, 4, 0}, {2, true, 0, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    manager.setPlayerCount(c.count, c.single);
    EXPECT_EQ(manager.getLayout(), c.layout);
    EXPECT_EQ(manager.getPlayerCount(), c.stored);
  }
  EXPECT_EQ(manager.resetToSingleView(), 1);
  EXPECT_EQ(manager.getLayout(), 0);
  EXPECT_EQ(manager.getPlayerCount(), 1u);
}

TEST(MultiplayerLayouts, ThreePlayersUseFourViewsWithFourCameraLayers) {
  // The roster and the flow requests are shared by all tests, so what an earlier test left there
  // would otherwise decide the player count.
  RaceEntrants::get().reset();
  RaceFlowRequests::get().reset();
  RaceEntrants::get().localPlayers = 3;
  MultiplayerManagerSystem manager;
  manager.applyViewportLayout(false);
  EXPECT_EQ(manager.getLayout(), 4);
  EXPECT_EQ(manager.getEnabledCameraLayers(),
            (std::vector<std::string>{"MainLayer_GameCamera", "MainLayer_GameCamera_1", "MainLayer_GameCamera_2",
                                      "MainLayer_GameCamera_3"}));
  // The argument forces a single view. The three local players are still on the roster, but only
  // the first camera layer stays enabled.
  manager.applyViewportLayout(true);
  EXPECT_EQ(manager.getLayout(), 0);
  EXPECT_EQ(manager.getEnabledCameraLayers(), std::vector<std::string>{"MainLayer_GameCamera"});
  RaceEntrants::get().reset();
}

TEST(MultiplayerLayouts, SetViewportWithOneArgumentPrintsTheErrorAndChangesNothing) {
  RaceEntrants::get().reset();
  // The entrant has id 7 but stands at position 0, so the command below can succeed only if it
  // looks entrants up by id.
  RaceEntrants::get().add(std::make_unique<RaceEntrantSlot>(7, 0, false));
  MultiplayerManagerSystem manager;
  KtCaptureLog log;
  const int32_t one[] = {0};
  EXPECT_EQ(manager.setViewportCommand(1, one), KtErr::kFailed);
  EXPECT_TRUE(log.contains("Error: Incorrect number of arguments!")) << log.text();
  EXPECT_EQ(RaceEntrants::get().at(0)->viewportMask, 0u);
  // The first argument is the viewport and the second the entrant's id, so {1, 7} sets bit 1 of
  // the mask, which is the value 2.
  const int32_t two[] = {1, 7};
  EXPECT_EQ(manager.setViewportCommand(2, two), 0);
  EXPECT_EQ(RaceEntrants::get().at(0)->viewportMask, 1u << 1);
  RaceEntrants::get().reset();
}

TEST(MultiplayerLayouts, ReassigningAViewportPostsTheEntrantAsBothNewAndPrevious) {
  GameTestWorld world;
  ASSERT_EQ(world.boot(), 0);
  RaceEntrants::get().reset();
  RaceEntrants::get().add(std::make_unique<RaceEntrantSlot>(1, 0, false));
  RaceEntrants::get().add(std::make_unique<RaceEntrantSlot>(2, 0, false));
  struct Seen {
    std::vector<ViewportChangedRecord> records;
    // The record is copied whole, so it can be examined after the post has returned.
    void onChanged(MessageRecord* record) { records.push_back(*static_cast<ViewportChangedRecord*>(record)); }
  } seen;
  MessageDelegate delegate;
  delegate.callback = MessageDelegate::Callback::fromMember(&seen, &Seen::onChanged);
  ASSERT_EQ(world.game->getMessageSystem()->subscribe("VIEWPORTCHANGED", &delegate), 0);
  MultiplayerManagerSystem* manager = world.game->getMultiplayerManagerSystem();
  RaceEntrantSlot* first = RaceEntrants::get().at(0);
  RaceEntrantSlot* second = RaceEntrants::get().at(1);
  manager->assignViewport(first, 0);
  // Assigning the same entrant again is not filtered out. It posts a second record, which is why
  // three records are expected and not two.
  manager->assignViewport(first, 0);
  manager->assignViewport(second, 0);
  ASSERT_EQ(seen.records.size(), 3u);
  EXPECT_EQ(seen.records[0].previous, nullptr);
  EXPECT_EQ(seen.records[1].entrant, first);
  EXPECT_EQ(seen.records[1].previous, first) << "the same entrant, both new and previous";
  EXPECT_EQ(seen.records[2].previous, first);
  // A viewport has one entrant at a time: giving viewport 0 to the second entrant also cleared the
  // first one's bit.
  EXPECT_EQ(first->viewportMask, 0u);
  EXPECT_EQ(second->viewportMask, 1u);
  world.game->getMessageSystem()->unsubscribe(delegate.hash, &delegate);
  RaceEntrants::get().reset();
}

// The local players' entrants take viewports 0, 1, ... in the order of the local players,
// wherever they stand on the roster; computer drivers and remote players take none.
TEST(MultiplayerRaceSetUp, TheLocalPlayersTakeTheViewportsInTheirOrder) {
  RaceEntrants::get().reset();
  PlayersSystem players;
  Player* first = players.createPlayer(Player::kLocal, 0);
  Player* second = players.createPlayer(Player::kLocal, 0);
  Player* remote = players.createPlayer(Player::kRemote, 3);
  ASSERT_TRUE(first != nullptr && second != nullptr && remote != nullptr);
  // The roster order is deliberately not the players' order. The first local player stands last
  // and must still get viewport 0, the second gets viewport 1 from position 1, and the null entry
  // stands for a computer driver.
  Player* const roster[] = {nullptr, second, remote, first};
  for (uint32_t i = 0; i < 4; ++i) RaceEntrants::get().add(std::make_unique<RaceEntrantSlot>(i, 0, roster[i] == nullptr))->player = roster[i];
  MultiplayerManagerSystem manager;
  manager.assignLocalPlayerViewports();
  // The values are bit masks, not viewport numbers: 1u << 1 is viewport 1 and 1u << 0 is viewport
  // 0, while 0 means none.
  const uint32_t expected[] = {0, 1u << 1, 0, 1u << 0};
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(RaceEntrants::get().at(i)->viewportMask, expected[i]) << "entrant " << i;
  manager.assignLocalPlayerViewports();
  EXPECT_EQ(RaceEntrants::get().at(3)->viewportMask, 1u) << "again: the same viewports";
  // The roster's slots point to the players, so it is emptied before the players are removed.
  RaceEntrants::get().reset();
  players.removeAllPlayers();
}

// Each viewport whose camera layer object exists shows that object's camera; one without a
// camera is reported and the others are still bound.
TEST(MultiplayerRaceSetUp, EachCameraLayerObjectThatExistsPutsItsCameraOnItsViewport) {
  // A binder that records what it is asked to do. The first byte of an object id serves as its
  // tag, and tag 9 marks an object that exists but has no camera.
  struct Cameras : ViewportCameraBinder {
    const KtWorldObjectId* findObject(const char* name) const override {
      auto it = objects.find(name);
      return it != objects.end() ? &it->second : nullptr;
    }
    KtErrorCode bindViewportCamera(uint32_t viewport, const KtWorldObjectId& object) override {
      // The attempt is noted before the answer is chosen, so a failed binding shows up in the list
      // too.
      bound.emplace_back(viewport, object.bytes[0]);
      return object.bytes[0] == 9 ? KtErr::kMissingObject : 0;
    }
    std::map<std::string, KtWorldObjectId> objects;
    std::vector<std::pair<uint32_t, uint8_t>> bound;
  } cameras;
  for (const auto& [name, tag] : {std::pair{"MainLayer_GameCamera", 1}, {"MainLayer_GameCamera_2", 9}, {"MainLayer_GameCamera_3", 3}})
    cameras.objects[name].bytes[0] = static_cast<uint8_t>(tag);
  MultiplayerManagerSystem manager;
  manager.bindViewportCameras();
  EXPECT_TRUE(cameras.bound.empty()) << "no binder installed: nothing is bound";
  manager.setCameraBinder(&cameras);
  KtCaptureLog log;
  manager.bindViewportCameras();
  // MainLayer_GameCamera_1 has no object, so viewport 1 is never tried. Viewport 2 is tried and
  // fails, and viewport 3 is still bound after it.
  EXPECT_EQ(cameras.bound, (std::vector<std::pair<uint32_t, uint8_t>>{{0, 1}, {2, 9}, {3, 3}}));
  EXPECT_TRUE(log.contains("\"MainLayer_GameCamera_2\" has no camera for viewport 2")) << log.text();
  EXPECT_TRUE(log.contains("viewport 3 shows the camera of \"MainLayer_GameCamera_3\"")) << log.text();
}

// Actions pressed this frame, by player; everything else reads released.
struct PressedActions : KtInputActionSource {
  float getActionValue(int32_t, const KtInternedName&) override { return 0.0f; }
  bool readAction(uint32_t player, const KtInternedName& action, KtInputActionReading& out) override {
    // The reading is cleared first, so nothing left in the caller's object can pass for input.
    out = KtInputActionReading{};
    out.pressed = pressed.count({player, std::string(action.c_str())}) != 0;
    return true;
  }
  std::set<std::pair<uint32_t, std::string>> pressed;
};

// The debug viewport mode: a press of either toggle action by any player switches it; while it
// is on each player's next or previous action moves that player's viewport along the roster,
// wrapping both ways; while it is off those actions change nothing.
TEST(MultiplayerDebugViewports, TogglesAndMovesEachViewportAlongTheRoster) {
  RaceEntrants::get().reset();
  // The ids are 10 to 12, so an id cannot be mistaken for a roster position from 0 to 2.
  for (uint32_t i = 0; i < 3; ++i) RaceEntrants::get().add(std::make_unique<RaceEntrantSlot>(i + 10, 0, false));
  PressedActions input;
  MultiplayerManagerSystem manager;
  manager.setInput(&input);
  auto frame = [&](std::set<std::pair<uint32_t, std::string>> pressed) {
    // The whole set is replaced, so a press lasts for exactly one update and the next frame starts
    // with nothing held over.
    input.pressed = std::move(pressed);
    ASSERT_EQ(manager.update(0.016f), 0);
  };
  auto shows = [](uint32_t viewport) {
    const RaceEntrantSlot* shown = RaceEntrants::get().findEntrantInViewport(viewport);
    return shown != nullptr ? int32_t(shown->id) : -1;
  };
  frame({{0, "Arrow Right"}});
  EXPECT_EQ(shows(0), -1) << "off: the entrant actions change nothing";
  frame({{2, "DebugCamera Fov Decrease"}});
  EXPECT_TRUE(manager.isDebugViewports());
  struct Step {
    uint32_t player;
    const char* action;
    int32_t shown;
  };
  // Viewport 0 starts with nobody, which counts as position 0. One back wraps to position 2 (id
  // 12), one on wraps to position 0 (id 10), and one more gives 11. Player 1's viewport is also
  // empty, so its step back gives 12 as well.
  const Step steps[] = {{0, "DebugCamera Decrease Kart Id", 12},  // none shown counts as the first: back to the last
                        {0, "Arrow Right", 10},                    // on from the last wraps to the first
                        {0, "DebugCamera Increase Kart Id", 11},
                        {1, "Arrow Left", 12}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.action);
    frame({{step.player, step.action}});
    EXPECT_EQ(shows(step.player), step.shown);
  }
  EXPECT_EQ(shows(0), 11) << "viewport 1's step leaves viewport 0";
  frame({{0, "Arrow Down"}, {1, "Arrow Down"}});
  EXPECT_TRUE(manager.isDebugViewports()) << "two presses in one frame toggle twice";
  frame({{3, "Arrow Down"}});
  EXPECT_FALSE(manager.isDebugViewports());
  frame({{0, "Arrow Right"}});
  // Switching the mode off does not undo the moves: viewport 0 keeps entrant 11, and the press in
  // this frame no longer moves it.
  EXPECT_EQ(shows(0), 11);
  RaceEntrants::get().reset();
}

} // namespace

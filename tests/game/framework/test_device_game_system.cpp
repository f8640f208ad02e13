// The device-input system: device kind by machine name, the handlers' parameter sets per kind,
// their update order, and a pool that cannot hold them.
#include "device_input_fixture.h"
#include "framework/input/device_game_system.h"
#include "framework/input/game_pad_input_handler.h"
#include "framework/input/tilt_input_handler.h"
#include "framework/input/touch_controls_handler.h"
#include "framework/menu_page_history.h"
#include "framework/player.h"
#include "framework/players_system.h"
#include "platform/host/kt_device.h"
#include "platform/host/kt_game_controller_host.h"

#include <vector>

namespace {

// The last two rows fix the fallback: an empty name and a lower-case "iphone" both give a tablet,
// so the comparison heeds case and an unknown machine needs no error path.
TEST(DeviceKind, IPhoneAndIPodNamesArePhonesEveryOtherATablet) {
  struct Case {
    const char* machine;
    int32_t kind;
  };
  const Case cases[] = {{"iPhone5,2", DeviceGameSystem::kPhone}, {"iPod5,1", DeviceGameSystem::kPhone},
                        {"iPad3,4", DeviceGameSystem::kTablet},  {"x86_64", DeviceGameSystem::kTablet},
                        {"", DeviceGameSystem::kTablet},         {"iphone", DeviceGameSystem::kTablet}};
  for (const Case& c : cases) EXPECT_EQ(DeviceGameSystem::deviceKindOf(c.machine), c.kind) << c.machine;
}

class DeviceSystem : public DeviceInputFixture {
public:
  void TearDown() override {
    // The system goes first, while the pool, the values and the installed framework pointer are
    // still in place. The machine name and the framework are process-wide, so both are cleared for
    // the next test.
    system.reset();
    KtDevice::setMachineNameOverride(nullptr);
    KtGameControllerHost::install(nullptr);
    DeviceInputFixture::TearDown();
  }
  // The machine name has to be set before initialise(), since the device kind follows from it. A
  // second call replaces the earlier system, so a reference returned by the first one is then
  // dangling.
  DeviceGameSystem& start(const char* machine) {
    KtDevice::setMachineNameOverride(machine);
    system = std::make_unique<DeviceGameSystem>();
    system->setPool(&pool);
    system->setGameValues(db.get());
    EXPECT_EQ(system->initialise(), 0);
    system->activate();
    return *system;
  }
  std::unique_ptr<DeviceGameSystem> system;
};

TEST_F(DeviceSystem, EveryHandlerUsesTheSetsOfItsDeviceKind) {
  // The two tilt sets differ only in maxTiltAngle, 40 against 10, so the steering value alone
  // shows which one was loaded.
  instance("tilt_input", "tilt_input_params", "iPad_tilt_params", {{"deadZone", "0"}, {"maxTiltAngle", "40"}, {"inputCurve", "0,0,1,1"}});
  instance("tilt_input", "tilt_input_params", "iPhone_tilt_params", {{"deadZone", "0"}, {"maxTiltAngle", "10"}, {"inputCurve", "0,0,1,1"}});
  for (const char* machine : {"iPhone6,1", "iPad4,1"}) {
    start(machine);
    const bool phone = system->getDeviceKind() == DeviceGameSystem::kPhone;
    // Character 2 is 'h' in "iPhone6,1" and 'a' in "iPad4,1", which gives the expected kind
    // without a second table.
    EXPECT_EQ(phone, machine[2] == 'h') << machine;
    EXPECT_TRUE(system->enabled);
    EXPECT_TRUE(system->runWhenPaused) << "touches, tilt and pads stay live in the pause menu";
    ASSERT_EQ(system->update(0.0f), 0);
    EXPECT_FLOAT_EQ(system->getTouchControls()->getWeaponButton()->getPosition().y, phone ? 0.5625f : 0.5f) << machine;
    // 10 degrees in radians: with a maximum of 10 the phone steers 10 / 10 = 1.0, with 40 the
    // tablet steers 10 / 40 = 0.25.
    system->getTiltInput()->storeAttitude(0.0f, 10.0f * 3.14159265358979f / 180.0f, 0.0f);
    EXPECT_NEAR(system->getTiltInput()->getSteering(), phone ? 1.0f : 0.25f, 1e-4) << machine;
    ASSERT_EQ(system->shutdown(), 0);
  }
}

// After the race set-up the players' devices are assigned again: every local player reads this
// device's input (its kart steers by the control scheme's devices), remote players keep none, and
// the context follows the lead player's options.
TEST_F(DeviceSystem, RefreshingThePlayersDevicesGivesEveryLocalPlayerThisDevice) {
  DeviceGameSystem& devices = start("iPad4,1");
  PlayersSystem players;
  Player* lead = players.createLeadPlayer();  // no game module: no device handed over yet
  Player* second = players.createPlayer(Player::kLocal, 0);
  Player* remote = players.createPlayer(Player::kRemote, 7);
  ASSERT_NE(lead, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(remote, nullptr);
  EXPECT_EQ(lead->input, nullptr);
  EXPECT_EQ(lead->controller, 0);
  devices.refreshPlayerDevices(players);
  EXPECT_EQ(lead->input, &devices.getContext());
  EXPECT_EQ(second->input, &devices.getContext());
  EXPECT_EQ(remote->input, nullptr);
  EXPECT_EQ(lead->controller, 1);
  EXPECT_EQ(second->controller, 1);
  EXPECT_EQ(remote->controller, 0) << "another device's player is steered there";
  EXPECT_EQ(devices.getContext().getLeadPlayer(), &lead->profile->gameOptions);
  // The context holds a pointer into the lead player's profile, so a refresh must follow the
  // removal of the players to take that pointer back.
  players.removeAllPlayers();
  devices.refreshPlayerDevices(players);
  EXPECT_EQ(devices.getContext().getLeadPlayer(), nullptr) << "no lead player: no options";
  ASSERT_EQ(devices.shutdown(), 0);
}

TEST_F(DeviceSystem, TouchUpdatesBeforeThePadSoAPadShowsInTheLayoutNextFrame) {
  // This local is gone before TearDown runs, hence the explicit reset at the end of the test;
  // TearDown then finds no system left to destroy.
  KtGameControllerHost framework;
  KtGameControllerHost::install(&framework);
  start("iPad4,1");
  DeviceInputContext::LeadPlayer lead;
  lead.controlType = DeviceInputContext::kTouchDigital;
  system->getContext().setLeadPlayer(&lead);
  ASSERT_EQ(system->update(0.0f), 0);
  // The button's x is 0.875 without a pad and 0.125 with one. The pad connects after the first
  // update, so the second still lays out at 0.875 and the third moves the button.
  EXPECT_FLOAT_EQ(system->getTouchControls()->getBoostButton()->getPosition().x, 0.875f);
  framework.connect(true);
  ASSERT_EQ(system->update(0.0f), 0);
  EXPECT_EQ(system->getGamePad()->getCurrent().connected, 1);
  EXPECT_FLOAT_EQ(system->getTouchControls()->getBoostButton()->getPosition().x, 0.875f)
      << "the touch controls ran before the pad took this frame's record";
  ASSERT_EQ(system->update(0.0f), 0);
  EXPECT_FLOAT_EQ(system->getTouchControls()->getBoostButton()->getPosition().x, 0.125f);
  system.reset();  // the pad manager goes before the framework it observes
}

TEST_F(DeviceSystem, TheTouchControlsAreLiveOnlyOnTheRaceOrTutorialPageOnceTheRaceIsInTheMenuHistory) {
  struct Case {
    std::vector<int32_t> history;
    int32_t page;
    bool live;
  };
  // without the race page in the history (no menu pages, or a race beside the front end) the
  // race answer stands
  const Case cases[] = {{{}, DeviceInputContext::kRaceHudPage, true},
                        {{2, 7}, DeviceInputContext::kRaceHudPage, true},
                        {{2, 7, 3, 4}, 4, true},
                        {{2, 7, 3, 4, 5}, 5, false},
                        {{2, 7, 3, 4, 23}, 23, true}};
  // One system serves all the rows. The page follows the history singleton at each update, so a
  // row must reset the history, fill it and update before its checks mean anything.
  start("iPad4,1");
  for (const Case& c : cases) {
    MenuPageHistory::instance().reset();
    // For the empty row replaceStack is skipped, so the freshly reset history itself is what gets
    // tested.
    if (!c.history.empty()) {
      ASSERT_GE(MenuPageHistory::instance().replaceStack(c.history.data(), int32_t(c.history.size())), 0);
    }
    ASSERT_EQ(system->update(0.0f), 0);
    // With {2, 7} the top of the stack is 7, yet the race page is reported. In the last three rows
    // the top itself comes back: 4, 5 and 23.
    EXPECT_EQ(system->getContext().getCurrentPageIndex(), c.page) << c.history.size();
    EXPECT_EQ(system->getTouchControls()->isLive(), c.live) << c.page;
  }
  // The history outlives this test, so the last row's stack would otherwise still be there for the
  // next one.
  MenuPageHistory::instance().reset();
}

TEST_F(DeviceSystem, APoolThatRefusesTheHandlersFailsInitialise) {
  // Three handlers, then the five controls of the touch handler.
  for (int64_t n = 0; n < 8; ++n) {
    KtFailingPool failing(KtMemorySystem::getDefault(), n);
    system = std::make_unique<DeviceGameSystem>();
    system->setPool(&failing);
    EXPECT_EQ(system->initialise(), KtErr::kNoMemory) << n;
    // Activating after a failed initialise must not switch the system on, and update() must still
    // return 0 so that a frame can go on without it.
    system->activate();
    EXPECT_FALSE(system->enabled) << "a system without its handlers stays off";
    ASSERT_EQ(system->update(0.0f), 0);
    // The system has to go before the live blocks are counted, and before the pool, which ends
    // with this pass of the loop.
    system.reset();
    EXPECT_EQ(failing.liveBlocks(), 0u) << "everything made is given back";
  }
}

} // namespace

// The pit and the repair object: the damage race system's registries and warning lookups, who a
// pit-warning trigger warns, the pit repair each peer starts (costs, finished karts, a running
// power-up repair replaced), the repair object's phases, and message 67 between two peers.
#include "kart_test_access.h"
#include "kart_test_world.h"

#include "framework/game_clock.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/network/network_messaging.h"
#include "game/race/race_object_recorder.h"
#include "kart/kart_net_messages.h"
#include "race/damage/damage_pit_warning.h"
#include "race/damage/pit_lane_component.h"
#include "race/pickups/pickup_component.h"
#include "race/pickups/pickup_net_messages.h"
#include "race/pickups/race_system_pickup.h"
#include "weapons/spawning/world_object_spawn_system.h"
#include "race/race_system_damage.h"
#include "support/kt_capture_log.h"
#include "weapons/powerups/repair_powerup_component.h"
#include "world/kt_component_init_context.h"
#include "world/kt_world_object_component.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {
// Two plain tests build their own damage system or trigger, and the PitRepair tests share one
// kart, one message bus and one pool of two repair objects. A repair begins either through
// startPitRepair or by spawning an object, giving it the kart and starting it. After that, the
// pool's update carries it through its phases. The outcome is read back from the kart's damage
// state, the wallet, the pool's live count and the captured "PICKUP" posts. Game time stands still
// unless a test moves it, so phase ends can be worked out exactly.
constexpr uint32_t kStars = RaceCurrencyWallet::kStars;
constexpr float kFrame = 0.125f;  // exact in binary: the phases end on a frame

// A world object at x holding the given components.
struct PlacedObject {
  // The link is made in both directions, because a component finds its place in the world through
  // its parent. Column 3 of the transform is the position, so x alone tells the placed objects
  // apart.
  PlacedObject(KtGameComponent* part, float x) {
    object.children = children;
    object.childCount = 1;
    children[0] = part;
    part->parent = &object;
    object.transform.col[3] = {x, 0.0f, 0.0f, 1.0f};
  }
  // The child array is a member of this struct and the part is owned elsewhere, so the object is
  // emptied before its own destructor runs.
  ~PlacedObject() { object.children = nullptr, object.childCount = 0; }
  KtWorldObjectComponent object;
  KtGameComponent* children[1] = {};
};

TEST(DamageRaceRegistries, WarningPointsTriggersAndLanesRegisterAndAreFoundInOrder) {
  RaceSystemDamage system;
  ASSERT_EQ(system.initialise(), 0);
  std::vector<std::unique_ptr<DamagePitWarningPoint>> points;
  std::vector<std::unique_ptr<PlacedObject>> placed;
  const uint32_t ids[] = {7, 7, 2, 3, 9};  // two points of id 7; the fifth point (id 9) is refused
  for (uint32_t i = 0; i < 5; ++i) {
    points.push_back(std::make_unique<DamagePitWarningPoint>(&system));
    points.back()->warningId = ids[i];
    // The points stand at x = 10, 20, 30, 40 and 50 for the ids 7, 7, 2, 3 and 9, so a position
    // read back names the very point that was found. The object is linked before activate()
    // registers the point.
    placed.push_back(std::make_unique<PlacedObject>(points.back().get(), 10.0f * static_cast<float>(i + 1)));
    EXPECT_EQ(points.back()->activate(), 0) << "activation itself does not fail";
  }
  EXPECT_EQ(system.getWarningPointCount(), 4u);
  // Activation returned 0 for the fifth point although it was not stored, so the refusal shows
  // only in the count and in this direct call.
  EXPECT_EQ(system.addWarningPoint(points[4].get()), KtErr::kNoMemory);
  const KtMatrix4& none = system.findWarningPointPosition(9);
  for (const KtVector4& c : none.col)
    for (float v : {c.x, c.y, c.z, c.w}) EXPECT_EQ(v, 1e38f) << "the fifth point's id finds the no-point transform";
  EXPECT_EQ(system.findWarningPointPosition(7).col[3].x, 10.0f) << "of two points with one id the first registered";
  EXPECT_EQ(system.findWarningPointPosition(3).col[3].x, 40.0f);
  // Removing the first point must keep the others findable: the search for id 7 now reaches the
  // second point, at x = 20.
  EXPECT_EQ(points[0]->deactivate(), 0);
  EXPECT_EQ(system.findWarningPointPosition(7).col[3].x, 20.0f) << "the second takes over once the first leaves";

  DamagePitWarningTrigger first(&system), second(&system), stranger(&system);
  ASSERT_EQ(system.addWarningTrigger(&first), 0);
  ASSERT_EQ(system.addWarningTrigger(&second), 0);
  // The stranger is removed while two triggers are registered, so taking out the wrong entry would
  // show in the count below.
  EXPECT_EQ(system.removeWarningTrigger(&stranger), KtErr::kNotFound);
  EXPECT_EQ(system.getWarningTriggerCount(), 2u) << "a never-registered trigger changes nothing";
  EXPECT_EQ(system.removeWarningTrigger(&first), 0);
  EXPECT_EQ(system.removeWarningTrigger(&first), KtErr::kNotFound);
  EXPECT_EQ(system.removeWarningTrigger(&second), 0);

  PitLaneComponent lane(&system), other(&system);
  ASSERT_EQ(system.addPitLane(&lane), 0);
  EXPECT_EQ(system.removePitLane(&other), KtErr::kNotFound);
  EXPECT_EQ(system.getPitLane(0), &lane);
  // This also reaches point 0, which has already left, and point 4, which was never stored, so the
  // results are ignored and only the final count matters.
  for (auto& point : points) (void)point->deactivate();
  EXPECT_EQ(system.getWarningPointCount(), 0u);
  // The lane is left registered on purpose: the failed removal of the other lane did not touch it,
  // so shutdown has one entry to drop.
  EXPECT_EQ(system.shutdown(), 0);
  EXPECT_EQ(system.getPitLaneCount(), 0u) << "the registries go at shutdown";
}

TEST(DamageRaceRegistries, ATriggerWithoutAStaticShapeFailsWith88AndOnlyLocalPlayersAreWarned) {
  DamagePitWarningTrigger trigger(nullptr);
  KtComponentInitContext ctx(&KtMemorySystem::getDefault());
  KtComponentAssetResolver assets(nullptr);
  EXPECT_EQ(trigger.initialise(ctx, assets), KtErr::kFailed);

  Player local, remote;
  remote.remote = 1;
  // The warning depends on the entrant's player, not on the kart: a null player stands for a
  // computer driver, and a set remote flag rules a player out.
  const struct Case {
    const char* what;
    Player* player;
    bool hasEntrant;
    bool warned;
  } kCases[] = {{"a local player's kart", &local, true, true},
                {"a computer driver's kart", nullptr, true, false},
                {"a remote player's kart", &remote, true, false},
                {"a kart without an entrant", nullptr, false, false}};
  for (const Case& c : kCases) {
    Kart kart(nullptr);
    Entrant entrant;
    entrant.player = c.player;
    kart.setEntrant(c.hasEntrant ? &entrant : nullptr, false, false);
    EXPECT_EQ(DamagePitWarningTrigger::warnsKart(kart), c.warned) << c.what;
    // The entrant is declared after the kart and so is destroyed first; detaching it keeps the
    // kart from holding a dead pointer in its destructor.
    kart.setEntrant(nullptr, false, false);
  }
}

// One kart with a player and stars, the damage race system active, a pool of two repair objects.
class PitRepair : public KartTestWorld {
protected:
  // Order matters here. The values are set and published before the three loadValues() calls read
  // them, and the repair components are queued before buildPools() asks for them. The race is
  // activated last, once the kart and the pool exist.
  void SetUp() override {
    KartTestWorld::SetUp();
    // A fatal assertion in the base SetUp() only returns from that function, so it has to be
    // checked here before its world is used.
    if (HasFatalFailure()) return;
    setValue("powerups.repair.repairCost", "3");
    // The colour is passed as the decimal text of one 32-bit word whose four bytes all differ,
    // which lets the colour test notice a swapped channel.
    setTyped("powerups.repair.colour", GameValueCode::kColour, std::to_string(0x04030201u).c_str());
    setValue("powerups.repair.spawn_time", "0.5");
    setValue("powerups.repair.vfx_active_time", "1.0");
    setValue("powerups.repair.kill_time", "0.5");
    setValue("powerups.repair.speed_modifier", "0.5");
    setValue("kart.damage.pitRepairAmount", "100.0");
    setValue("kart.damage.pickUpRepairAmount", "30.0");
    useDrivingTuning();  // publishes the values too
    KartDamage::loadValues();
    RepairPowerupComponent::loadValues();
    PitLaneComponent::loadValues();
    // A start at 10 rather than 0 makes end times absolute: spawning ends at 10.5, the active
    // phase at 11.5 and the ending phase at 12.0.
    clock.gameTime = 10.0f;
    ASSERT_EQ(damage.initialise(), 0);
    kart = spawn(0, &entrants[0]);
    ASSERT_NE(kart, nullptr);
    kart->setLocal(true);
    spawns.setObjectControl(&objects);
    // Two objects are needed so that a pit repair can take a different one from the power-up
    // repair it replaces.
    spawns.setTypeSettings(kWOSSRepairPowerup, {2});
    spawns.requestType(kWOSSRepairPowerup);
    for (auto& repair : repairs) {
      repair = std::make_unique<RepairPowerupComponent>(&damage);
      // The recorder hands out one queued component list for each object built. The fixture keeps
      // ownership through its unique_ptrs, so the components outlive the pool.
      objects.nextComponents.push_back({repair.get()});
    }
    spawns.buildPools();
    damage.onRaceActivate();
    entrants[0].currencies.setValue(kStars, 5);
  }
  // The race and the damage system stop while the repair objects still exist; then the pools go,
  // and the base world last.
  void TearDown() override {
    damage.onRaceDeactivate();
    EXPECT_EQ(damage.shutdown(), 0);
    spawns.destroyPools();
    KartTestWorld::TearDown();
  }
  // The frames of the repair objects (the pool's update) over seconds.
  void run(float seconds) {
    // Time moves in whole frames and is rounded up: run(0.7f) makes six updates, 0.75 s in all,
    // and run(0.0f) makes none.
    for (float t = 0.0f; t < seconds; t += kFrame) {
      // The clock moves before the update, so the objects compare their end times with the time at
      // the end of the frame.
      clock.gameTime += kFrame;
      ASSERT_EQ(spawns.update(kFrame), 0);
    }
  }
  uint32_t live() const { return spawns.getPool(kWOSSRepairPowerup)->liveList.count; }

  GameClock clock;
  RaceSystemDamage damage;
  RaceObjectRecorder objects;
  WorldObjectSpawnSystem spawns;
  std::unique_ptr<RepairPowerupComponent> repairs[2];
  Kart* kart = nullptr;
};

// Each row is one request at a cost of 3 stars. With 5 stars, 2 remain and the counter reads -3;
// with 2 stars nothing is taken, posted or spawned. The last row separates showing from
// simulating: the post still goes out, but wallet, damage state and pool stay as they were.
TEST_F(PitRepair, APitRequestPaysOnTheSimulatingPeerAndRepairsWhatItMay) {
  const struct Case {
    const char* what;
    uint32_t stars;
    bool finished, blocked, simulating;
    uint32_t starsAfter;
    bool repairs;
    uint32_t spawned;
    int posts;  // "PICKUP" {3, 1, kart}
    int32_t reported;  // the player's currency change under the reason "Pitlane"
  } kCases[] = {
      {"enough stars: paid and repaired", 5, false, false, true, 2, true, 1, 1, -3},
      {"fewer stars than the cost: nothing", 2, false, false, true, 2, false, 0, 0, 0},
      {"a finished kart is repaired without paying", 3, true, false, true, 3, true, 1, 1, 0},
      {"a kart blocked from pick-ups does not pit", 5, false, true, true, 5, false, 0, 0, 0},
      {"another peer's kart: counted and shown, not paid or spawned here", 5, false, false, false, 5, false, 0, 1, 0},
  };
  // The spend is read from players[0], which is only meaningful if the entrant really belongs to
  // that player.
  ASSERT_EQ(entrants[0].player, &players[0]);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    entrants[0].currencies.setValue(kStars, c.stars);
    kart->setFinished(c.finished);
    KartTestAccess::pickupsBlocked(*kart) = c.blocked;
    // The capture lives for one case, so its count starts from nothing each time.
    KartPostCapture<PickupPostRecord> posts(*bus, "PICKUP");
    // The counter adds up over requests, so it is cleared to let each row state its own change.
    players[0].coinReasonCounters[7] = 0;
    PitLaneComponent::startPitRepair(*kart, c.simulating);
    EXPECT_EQ(entrants[0].currencies.getRecord(kStars), c.starsAfter);
    EXPECT_EQ(players[0].coinReasonCounters[7], c.reported);
    EXPECT_EQ(kart->getDamage().isInPits(), c.repairs);
    EXPECT_EQ(live(), c.spawned);
    ASSERT_EQ(posts.posts.size(), static_cast<size_t>(c.posts));
    if (c.posts > 0) {
      EXPECT_TRUE(posts.posts[0].kind == 3 && posts.posts[0].flag == 1 && posts.posts[0].kart == kart);
    }
    // Restarting returns the live object to the pool. Without it, the next case would find a kart
    // already repairing and one object fewer.
    spawns.restart();  // the next case from an idle kart
    EXPECT_FALSE(kart->getDamage().isRepairing());
  }
}

TEST_F(PitRepair, ALaneRegistersWhileTheRaceRunsAndTheRepairColourIsTheValuesBytes) {
  PitLaneComponent lane(&damage);
  ASSERT_EQ(lane.activate(), 0) << "without a model the colours are simply not set";
  EXPECT_EQ(damage.getPitLane(0), &lane);
  EXPECT_EQ(lane.enabled, 1) << "a lane that comes during the race is switched on";
  // the stored word's bytes as they lie in memory, each over 255 (not its channels by name)
  const uint32_t* word = GameValueColour::getColour(GameValueDatabase::findValue("powerups.repair.colour")->value);
  ASSERT_NE(word, nullptr);
  uint8_t bytes[4];
  // Copying the word's bytes avoids any assumption about channel order. On a little-endian machine
  // 0x04030201 lies as 1, 2, 3, 4, so x should be 1/255 and w 4/255.
  std::memcpy(bytes, word, 4);
  const KtVector4 colour = gameValueColourOf("powerups.repair.colour");
  const float channels[4] = {colour.x, colour.y, colour.z, colour.w};
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(channels[i], static_cast<float>(bytes[i]) / 255.0f) << i;
  EXPECT_NE(bytes[0], bytes[1]) << "a colour whose bytes differ shows the order";
  EXPECT_EQ(PitLaneComponent::getRepairCost(), 3);
  EXPECT_EQ(lane.deactivate(), 0);
  EXPECT_EQ(damage.getPitLaneCount(), 0u);
}

// Starting the object with 1 gives repair kind 2, while a pit request gives kind 1, so the kind
// tells which repair holds the kart. The live count must stay at one through the change.
TEST_F(PitRepair, APitRequestReplacesARunningPowerupRepair) {
  auto* first = static_cast<RepairPowerupComponent*>(spawns.spawn(kWOSSRepairPowerup, *kart->getWorldTransform(), true));
  ASSERT_NE(first, nullptr);
  first->setKart(kart);
  first->start(1);
  EXPECT_EQ(kart->getDamage().repairKind, 2) << "the power-up's repair";
  PitLaneComponent::startPitRepair(*kart, true);
  EXPECT_EQ(kart->getDamage().repairKind, 1) << "now the pit's";
  EXPECT_EQ(live(), 1u) << "the power-up's object went back to its pool";
  ASSERT_NE(kart->getDamage().repairSource, nullptr);
  EXPECT_NE(RepairPowerupComponent::fromSource(kart->getDamage().repairSource), first);
  // The danger is late cleanup: if the old object still cleared the kart's state when reset, the
  // pit flag and the damage guard below would be lost.
  run(2 * kFrame);  // the old object is reset on the free list and leaves the new repair alone
  EXPECT_TRUE(kart->getDamage().isInPits());
  EXPECT_FALSE(kart->getDamage().canTakeDamage);
}

// The steps add up from 10.0: active at 10.5 with its end at 10.5 + 1.0 = 11.5, ending at 11.5,
// idle at 12.0. Damage stays at 60 through the active phase and drops at its end, while the guard
// against new damage lasts until idle.
TEST_F(PitRepair, TheRepairGuardsSlowsAndRepairsTheKartThroughItsPhases) {
  kart->getDamage().amount = 60.0f;
  auto* repair = static_cast<RepairPowerupComponent*>(spawns.spawn(kWOSSRepairPowerup, *kart->getWorldTransform(), true));
  ASSERT_NE(repair, nullptr);
  repair->setKart(kart);
  repair->start(0);
  kart->getHandling().velocity = {0.0f, 0.0f, 2.0f * kart->getMaxForwardSpeed(), 0.0f};  // above the repair's speed
  const struct Step {
    float seconds;
    int32_t phase;
    bool canTakeDamage;
    float amount;
    float activeEnd;  // -1 outside the active phase
  } kSteps[] = {
      {0.0f, RepairPowerupComponent::kSpawning, false, 60.0f, -1.0f},
      {0.5f, RepairPowerupComponent::kActive, false, 60.0f, 11.5f},
      {1.0f, RepairPowerupComponent::kEnding, false, 0.0f, -1.0f},
      {0.5f, RepairPowerupComponent::kIdle, true, 0.0f, -1.0f},
  };
  for (const Step& s : kSteps) {
    // Each step's seconds count from the step before, so the rows depend on their order.
    run(s.seconds);
    SCOPED_TRACE(s.phase);
    EXPECT_EQ(repair->phase, s.phase);
    EXPECT_EQ(kart->getDamage().canTakeDamage, s.canTakeDamage);
    EXPECT_FLOAT_EQ(kart->getDamage().amount, s.amount);
    EXPECT_NEAR(repair->getActiveEndTime(), s.activeEnd, 1e-3f);
  }
  EXPECT_EQ(live(), 0u) << "back in its pool";
  EXPECT_EQ(kart->getDamage().repairSource, nullptr);

  // while one runs the kart is slowed to the repair's speed and decelerates by the tuning's ratio
  repair = static_cast<RepairPowerupComponent*>(spawns.spawn(kWOSSRepairPowerup, *kart->getWorldTransform(), true));
  repair->setKart(kart);
  repair->start(1);
  // The multipliers are set to 1 first, so the values read after one frame come from the running
  // repair and not from the one before it.
  kart->getHandling().multipliers[0] = kart->getHandling().multipliers[1] = kart->getHandling().multipliers[6] = 1.0f;
  run(kFrame);
  EXPECT_FLOAT_EQ(kart->getHandling().multipliers[1], 0.5f);
  const float engine = kart->getParameters().getFloat(KartParam::handling_KCSV_decelerationEngine);
  const float super = kart->getParameters().getFloat(KartParam::handling_KCSV_decelerationSuper);
  // A zero engine deceleration cannot be divided by, so the expected multiplier is then 1.
  EXPECT_FLOAT_EQ(kart->getHandling().multipliers[6], engine != 0.0f ? super / engine : 1.0f);
}

TEST_F(PitRepair, AKartForcedBackToThePoolMidRepairStaysDamagedAndTakesDamageAgain) {
  kart->getDamage().amount = 60.0f;
  PitLaneComponent::startPitRepair(*kart, true);
  // Six frames reach 10.75, between the end of spawning at 10.5 and the end of the active phase at
  // 11.5, so the repair is cut off before it has removed any damage.
  run(0.7f);
  ASSERT_EQ(RepairPowerupComponent::fromSource(kart->getDamage().repairSource)->phase, RepairPowerupComponent::kActive);
  spawns.restart();  // a race restart takes every live object back
  EXPECT_FLOAT_EQ(kart->getDamage().amount, 60.0f);
  EXPECT_TRUE(kart->getDamage().canTakeDamage);
  EXPECT_FALSE(kart->getDamage().isRepairing());
  EXPECT_EQ(kart->getDamage().repairSource, nullptr);
}

TEST_F(PitRepair, ZeroPhaseLengthsEndEachPhaseAtTheNextUpdate) {
  RepairPowerupComponent::Values& values = RepairPowerupComponent::values();
  // This writes to the shared values directly; loadValues() in SetUp() fills them again for the
  // next test.
  values.spawnTime = values.activeTime = values.killTime = 0.0f;  // as absent values read
  kart->getDamage().amount = 60.0f;
  PitLaneComponent::startPitRepair(*kart, true);
  // The pointer is taken while the repair runs, because the kart's source is cleared once it
  // finishes.
  auto* repair = RepairPowerupComponent::fromSource(kart->getDamage().repairSource);
  for (int32_t phase : {RepairPowerupComponent::kActive, RepairPowerupComponent::kEnding, RepairPowerupComponent::kIdle}) {
    // One update moves the repair on by exactly one phase, even with all lengths zero. The game
    // clock is not advanced here.
    ASSERT_EQ(spawns.update(0.016f), 0);
    EXPECT_EQ(repair->phase, phase);
  }
  EXPECT_FLOAT_EQ(kart->getDamage().amount, 0.0f);
}

// Host 1 and client 2, each with its pick-up system on its own device; kart 0 is client 2's.
// Message 67 reaches both: only the client pays and spawns, the host shows the pit.
TEST_F(PitRepair, MessageSixtySevenPaysOnceOnTheSimulatingPeer) {
  LoopbackNetworkHub hub(1);
  NetworkMessaging host(&hub, 1), client(&hub, 2);
  // The entrant's peer id decides who simulates the kart: it matches the client and differs from
  // the host.
  entrants[0].peerId = 2;
  RaceSystemPickup atHost(&pool), atClient(&pool);
  atHost.setNetwork(&host);
  atClient.setNetwork(&client);
  ASSERT_EQ(atHost.initialise(), 0);
  ASSERT_EQ(atClient.initialise(), 0);
  // the stars' spend goes to the owning peer, the client, as message 40
  ASSERT_EQ(client.router().registerHandler(RaceCurrencies::kSpend, NetworkMessageRouter::Handler::fromFunction(&RaceCurrencies::onMessage)), 0);
  KtCaptureLog capture;
  EntrantIterator::add(&entrants[0]);  // how the message names its entrant: by slot
  // the peers share this process's entrant: both affordability checks see its one wallet
  entrants[0].currencies.setValue(kStars, 6);
  // The installed messaging is process-wide and points at a local, so it is taken out again before
  // the test ends.
  NetworkMessaging::install(&client);
  KartPostCapture<PickupPostRecord> posts(*bus, "PICKUP");
  PickupNetMessage message(PickupNetMessage::kPitRepair);
  message.kartIndex = KartNetMessages::getKartNetIndex(kart);
  client.sendToAll(message.header.id, PickupNetMessages::encode(message), PickupNetMessage::kChannel, true);
  // Delivery happens in the pump, so the posts, the spend and the spawn are checked only after it.
  hub.pump();
  EXPECT_EQ(posts.posts.size(), 2u) << "both peers heard it";
  // Six stars would cover the cost twice: one payment leaves 3, two would leave 0. With five, a
  // second payment would be refused and go unseen.
  EXPECT_EQ(entrants[0].currencies.getRecord(kStars), 3u) << "paid once";
  EXPECT_TRUE(capture.contains("pit repair for kart 0 (simulated elsewhere)"));
  EXPECT_EQ(live(), 1u) << "one repair object";
  EXPECT_TRUE(kart->getDamage().isInPits());
  NetworkMessaging::install(nullptr);
  EntrantIterator::remove(&entrants[0]);
  EXPECT_EQ(atHost.shutdown(), 0);
  EXPECT_EQ(atClient.shutdown(), 0);
  entrants[0].peerId = 0;
}
} // namespace

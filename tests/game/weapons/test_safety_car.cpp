// The safety car: its states (straight to Pace for a leading owner, the escort's vanish, the
// animation events, one queued state a frame, a full queue, message 33 and its refused states),
// the speed cap around it (closeness, the curve, the smaller factor, the spared owner and
// team-mates, the Pace floor), its contacts (one hit a contact episode, none in a jump), the
// grounded rule of its probes and its wheels, and its end.
#include "race_weapons_test_world.h"

#include "framework/gamevalues/game_value.h"

#include "support/kt_capture_log.h"
#include "weapons/weapons/safety_car_powerup_component.h"

#include <cmath>

namespace {
constexpr float kDt = 1.0f / 30.0f;

class SafetyCarTest : public RaceWeaponsTest {
public:
  void SetUp() override {
    RaceWeaponsTest::SetUp();
    if (HasFatalFailure()) return;
    const char* values[][2] = {{"weapon.safetycar.leaddist", "10.0"},          {"weapon.safetycar.teleportTimer", "2.0"},
                               {"weapon.safetycar.acceleration", "1.0"},       {"weapon.safetycar.velocityBlend", "30.0"},
                               {"weapon.safetycar.effectRange", "20.0"},       {"weapon.safetycar.collisionForce", "50.0"},
                               {"weapon.safetycar.minimumCatchupTime", "1.0"}, {"weapon.safetycar.teleportRearDistance", "0.0"}};
    for (const auto& v : values) setValue(v[0], v[1]);
    // full speed far off, half speed at the car
    setTyped("weapon.safetycar.speedramp", GameValueCode::kCurve, "1,1,0.5,0.5");
    publishValues();
    SafetyCarPowerupComponent::loadGameValues();
    for (Kart* kart : karts) kart->isLocal = true;
    for (size_t i = 0; i < 4; ++i) moveKart(karts[i], {10.0f * static_cast<float>(i), 0.0f, 0.0f, 1.0f});
    owner = karts[1];
    for (Entrant& e : entrants) EntrantIterator::add(&e);
  }
  void TearDown() override {
    for (Entrant& e : entrants) EntrantIterator::remove(&e);
    SafetyCarTuning::get() = SafetyCarTuning();
    RaceWeaponsTest::TearDown();
  }
  void launchCar() {
    car.launch = use(owner, kSafetyCar);
    car.ownerKart = owner;
    car.launchWeapon();
  }
  // Every kart's race and lap distance.
  void distances(float a, float b, float c, float d) {
    const float at[] = {a, b, c, d};
    for (int i = 0; i < 4; ++i) karts[i]->progress.raceDistance = karts[i]->progress.lapDistance = at[i];
  }
  void resetMultipliers() {
    for (Kart* kart : karts) kart->handling.multipliers[0] = kart->handling.multipliers[1] = 1.0f;
  }

  SafetyCarPowerupComponent car;
  Kart* owner = nullptr;
};

TEST_F(SafetyCarTest, AnOwnerInFirstPlaceGoesFromEscortStraightToPaceWithoutATeleport) {
  distances(50.0f, 100.0f, 60.0f, 70.0f);
  launchCar();
  EXPECT_EQ(PowerupManager::get()->activeSafetyCar, &car);
  EXPECT_FLOAT_EQ(car.cumulativeDistance, 100.0f) << "the owner's race distance";
  std::vector<int32_t> states;
  for (int i = 0; i < 10; ++i) {
    car.update(kDt);
    if (states.empty() || states.back() != car.currentState) states.push_back(car.currentState);
  }
  EXPECT_EQ(states, (std::vector<int32_t>{kSafetyCarEscort, kSafetyCarPace})) << "no vanish, no teleport";
  EXPECT_EQ(car.aheadOfLeader, 1);
  EXPECT_EQ(car.leader, owner);
  ASSERT_GT(entrants[2].perkMachine.eventCount, 0u);
  EXPECT_EQ(entrants[2].perkMachine.getEvent(entrants[2].perkMachine.eventCount - 1)->id, 98) << "every entrant hears the car leads";
}

TEST_F(SafetyCarTest, BehindTheLeaderTheEscortVanishesAndTheAnimationEventsTeleportAndPace) {
  distances(50.0f, 100.0f, 400.0f, 70.0f);
  launchCar();
  KtCaptureLog log;
  for (int i = 0; i < 70 && car.currentState != kSafetyCarVanish; ++i) car.update(kDt);
  ASSERT_EQ(car.currentState, kSafetyCarVanish) << "after the two-second teleport timer";
  car.onAnimEvent(SafetyCarPowerupComponent::kVanishedEvent);
  car.update(kDt);
  EXPECT_EQ(car.currentState, kSafetyCarTeleport);
  car.update(kDt);  // relocated ahead of the leader, Reappear queued
  EXPECT_NEAR(car.getPosition().x, 20.0f, 1e-3f) << "beside the leader's x";
  EXPECT_NEAR(car.getPosition().z, 20.0f, 1e-3f) << "lead distance and ten metres ahead";
  car.update(kDt);
  EXPECT_EQ(car.currentState, kSafetyCarReappear);
  car.onAnimEvent(SafetyCarPowerupComponent::kReappearedEvent);
  car.update(kDt);
  EXPECT_EQ(car.currentState, kSafetyCarPace);
  EXPECT_NE(log.text().find("SafetyCar of kart 1: Teleport at"), std::string::npos) << log.text();
  EXPECT_NE(log.text().find("reappears ahead of kart 2"), std::string::npos);
}

TEST_F(SafetyCarTest, TwoStatesQueuedInOneFrameSwitchOneFrameApartAndAFullQueueDropsOne) {
  launchCar();
  car.update(kDt);  // Escort
  ASSERT_EQ(car.queueState(kSafetyCarVanish), 0);
  ASSERT_EQ(car.queueState(kSafetyCarCatchUp), 0);
  car.update(kDt);
  EXPECT_EQ(car.currentState, kSafetyCarVanish);
  car.update(kDt);
  EXPECT_EQ(car.currentState, kSafetyCarCatchUp);
  // a queue that cannot grow: the state is dropped with a log line
  car.pending.clear();
  ASSERT_EQ(car.pending.setCapacity(1, 1), 0);
  ASSERT_EQ(car.queueState(kSafetyCarPace), 0);
  KtCaptureLog log;
  EXPECT_EQ(car.queueState(kSafetyCarVanish), KtErr::kNoMemory);
  EXPECT_EQ(car.pending.count(), 1u);
  EXPECT_EQ(car.statesDropped, 1u);
  EXPECT_NE(log.text().find("no room to queue state 1"), std::string::npos);
}

TEST_F(SafetyCarTest, TheLeaderIsTheKartFurthestRoundAndTheCarIsAheadOnlyPastIt) {
  distances(120.0f, 100.0f, 300.0f, 300.0f);
  launchCar();
  car.cumulativeDistance = 300.0f;
  EXPECT_FALSE(car.updateLeader()) << "level with the leader is not ahead";
  EXPECT_EQ(car.leader, karts[2]) << "the first of two level karts";
  EXPECT_EQ(car.aheadOfLeader, 0);
  car.cumulativeDistance = 300.5f;
  EXPECT_TRUE(car.updateLeader());
  EXPECT_EQ(car.aheadOfLeader, 1);
}

TEST_F(SafetyCarTest, TheClosenessIsOneAtTheCarAndZeroAtTheRange) {
  const struct {
    float diff, range, t;
  } cases[] = {{0.0f, 20.0f, 1.0f}, {20.0f, 20.0f, 0.0f}, {-20.0f, 20.0f, 0.0f}, {25.0f, 20.0f, 0.0f},
               {10.0f, 20.0f, 0.5f}, {-5.0f, 20.0f, 0.75f}, {3.0f, 0.0f, 0.0f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(SafetyCarPowerupComponent::closeness(c.diff, c.range), c.t) << c.diff << " of " << c.range;
}

TEST_F(SafetyCarTest, TheCapSlowsTheFieldByTheCurveButSparesTheOwnerAndItsTeamMates) {
  distances(100.0f, 50.0f, 90.0f, 100.0f);
  launchCar();
  car.currentState = kSafetyCarPace;
  car.cumulativeDistance = 100.0f;
  entrants[1].team = 2;
  entrants[3].team = 2;  // the owner's team-mate
  resetMultipliers();
  ASSERT_NE(SafetyCarTuning::get().speedRamp, nullptr);
  ASSERT_EQ(karts[0]->kartIndex, 0);
  KtCaptureLog log;
  car.applySpeedCap();
  EXPECT_FLOAT_EQ(karts[0]->handling.multipliers[1], 0.5f) << "at the car: the curve at 1";
  EXPECT_FLOAT_EQ(karts[2]->handling.multipliers[1], 0.75f) << "half the range behind: the curve at 0.5";
  EXPECT_FLOAT_EQ(karts[1]->handling.multipliers[1], 1.0f) << "the owner";
  EXPECT_FLOAT_EQ(karts[3]->handling.multipliers[1], 1.0f) << "the owner's team-mate";
  EXPECT_EQ(car.slowedKarts, 2u);
  EXPECT_NE(log.text().find("slows kart 0 to 0.50"), std::string::npos) << log.text();
  // a second, stronger slow-down in the frame: only the smaller factor acts
  kartApplySpeedFloor(karts[2]->handling.multipliers, 0.6f);
  EXPECT_FLOAT_EQ(karts[2]->handling.multipliers[1], 0.6f);
  car.applySpeedCap();
  EXPECT_FLOAT_EQ(karts[2]->handling.multipliers[1], 0.6f) << "the weaker cap does not multiply in";
  // outside CatchUp and Pace nobody is slowed
  resetMultipliers();
  car.currentState = kSafetyCarEscort;
  car.applySpeedCap();
  EXPECT_FLOAT_EQ(karts[0]->handling.multipliers[1], 1.0f);
}

TEST_F(SafetyCarTest, InPaceCloseToTheLeaderTheTargetNeverDropsBelowFiftyAndACrawlStops) {
  distances(100.0f, 100.0f, 30.0f, 40.0f);  // the owner level with the leader: the car leads at once
  launchCar();
  for (int i = 0; i < 5 && car.currentState != kSafetyCarPace; ++i) car.update(kDt);
  ASSERT_EQ(car.currentState, kSafetyCarPace);
  car.cumulativeDistance = 105.0f;  // 5 ahead of the leader, inside the lead distance
  car.currentSpeed = 0.0f;
  car.update(kDt);
  EXPECT_FLOAT_EQ(car.targetSpeed, 50.0f) << "the leader stands still, the car keeps its pace";
  // far ahead the target drops to 0.9 x the leader's speed (0 here): the crawl becomes a stop
  car.cumulativeDistance = 500.0f;
  car.currentSpeed = 0.4f;
  car.targetSpeed = 0.0f;
  car.update(kDt);
  EXPECT_FLOAT_EQ(car.currentSpeed, 0.0f);
}

TEST_F(SafetyCarTest, AKartInLastingContactIsHitOnceAndOneInAJumpNeither) {
  launchCar();
  KartPostCapture<WeaponHitMessage> hits(*bus, "WEAPONHIT");
  Kart* victim = karts[2];
  Kart* both[] = {victim, karts[3]};
  for (int i = 0; i < 5; ++i) car.touchKarts(both, 2);
  EXPECT_EQ(car.hitsSent, 1u) << "one hit for the contact, one kart a frame";
  car.touchKarts(nullptr, 0);  // the contact ends
  car.touchKarts(both, 2);
  EXPECT_EQ(car.hitsSent, 2u) << "a new contact episode";
  Kart* self[] = {owner};
  car.touchKarts(self, 1);
  EXPECT_EQ(car.hitsSent, 2u) << "the owner is never hit";
  karts[3]->splineJumpActive = true;
  EXPECT_EQ(car.hitKart(*karts[3]), 0) << "a kart in a jump is neither hit nor pushed";
  EXPECT_EQ(hits.posts.size(), 2u);
}

TEST_F(SafetyCarTest, MessageThirtyThreeQueuesKnownStatesAndRefusesTheRestAndAnotherUseRenewsTheLifetime) {
  spawns->setTypeSettings(kWOSSSafetyCar, {1});
  spawns->requestType(kWOSSSafetyCar);
  made.push_back(std::make_unique<SafetyCarPowerupComponent>());
  objects.nextComponents.push_back({made.back().get()});
  spawns->buildPools();
  ASSERT_EQ(made.back()->activate(), 0);
  auto* live = static_cast<SafetyCarPowerupComponent*>(weapons->spawnWeapon(kWeaponSafetyCar, use(owner, kSafetyCar)));
  ASSERT_NE(live, nullptr);
  live->pending.clear();
  const auto deliver = [&](uint32_t state) {
    PowerupNetMessage message(33);
    message.ownerPeer = live->ownerPeerId;
    message.ownerSequence = live->ownerSequence;
    message.state = state;
    NetworkMessage received;
    received.id = 33;
    received.sender = 7;
    received.payload = NetFieldSchema::toBytes(&message, PowerupNetMessage::schema(33));
    return NetworkMessaging::get().router().dispatch(received);
  };
  KtCaptureLog log;
  for (uint32_t state : {1u, 4u, 6u, 7u}) EXPECT_TRUE(deliver(state));
  ASSERT_EQ(live->pending.count(), 2u) << "Vanish and Pace; 4 and 7 have no behaviour";
  EXPECT_EQ(live->pending[0], kSafetyCarVanish);
  EXPECT_EQ(live->pending[1], kSafetyCarPace);
  EXPECT_NE(log.text().find("safety car state 4 has no behaviour"), std::string::npos);
  EXPECT_NE(log.text().find("safety car state 7 has no behaviour"), std::string::npos);
  // another SafetyCar used meanwhile: the car's clean-up lifetime starts again
  weapons->cleanup.lifetimes[0][kWeaponSafetyCar] = 30.0f;
  weapons->cleanup.setLifetime(live, 1.0f);
  live->refreshLifetime();
  ASSERT_NE(weapons->cleanup.find(live), nullptr);
  EXPECT_FLOAT_EQ(weapons->cleanup.find(live)->timeLeft, 30.0f);
  live->despawn();
}

TEST_F(SafetyCarTest, ItsEndClearsTheActiveCarStartsTheCooldownAndTellsTheEntrants) {
  distances(50.0f, 100.0f, 60.0f, 70.0f);
  EntrantRaceRecord records[4];
  for (int i = 0; i < 4; ++i) entrants[i].linkedRecord = &records[i];
  launchCar();
  EXPECT_EQ(records[1].safetyCar, 1) << "the owner's entrant is flagged";
  for (int i = 0; i < 5; ++i) car.update(kDt);
  ASSERT_EQ(car.currentState, kSafetyCarPace);
  car.clearState();
  EXPECT_EQ(PowerupManager::get()->activeSafetyCar, nullptr);
  EXPECT_EQ(records[1].safetyCar, 0);
  ASSERT_GT(entrants[0].perkMachine.eventCount, 0u);
  EXPECT_EQ(entrants[0].perkMachine.getEvent(entrants[0].perkMachine.eventCount - 1)->id, 99);
  EXPECT_EQ(car.currentState, kSafetyCarNone);
  for (Entrant& e : entrants) e.linkedRecord = nullptr;
}

TEST_F(SafetyCarTest, TwoProbesOnTheGroundAreGroundedOneIsNot) {
  const KtVector4 up{0.0f, 1.0f, 0.0f, 0.0f};
  const KtVector4 points[] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 0, 1, 1}};
  const KtVector4 normals[] = {{0, 1, 0, 0}, {0.6f, 0.8f, 0, 0}, {0, 1, 0, 0}};
  KtVector4 n;
  EXPECT_TRUE(SafetyCarPowerupComponent::groundFromProbes(points, normals, 2, up, n));
  EXPECT_FLOAT_EQ(n.x, 0.3f) << "the mean of the two normals";
  EXPECT_FALSE(SafetyCarPowerupComponent::groundFromProbes(points, normals, 1, up, n));
  EXPECT_FLOAT_EQ(n.x, 0.0f) << "the one normal";
  EXPECT_TRUE(SafetyCarPowerupComponent::groundFromProbes(points, normals, 3, up, n));
  EXPECT_FLOAT_EQ(n.y, 1.0f) << "the plane of three hits, turned up";
  EXPECT_FALSE(SafetyCarPowerupComponent::groundFromProbes(points, normals, 0, up, n));
}

TEST_F(SafetyCarTest, RightWheelsRollAgainstTheLeftOnlyTheFrontHubsSteerWithinTheLimit) {
  EXPECT_EQ(SafetyCarPowerupComponent::wheelRoll(0, 1.0f), 1.0f);
  EXPECT_EQ(SafetyCarPowerupComponent::wheelRoll(1, 1.0f), -1.0f);
  EXPECT_EQ(SafetyCarPowerupComponent::wheelRoll(2, 1.0f), -1.0f);
  EXPECT_EQ(SafetyCarPowerupComponent::wheelRoll(3, 1.0f), 1.0f);
  EXPECT_EQ(SafetyCarPowerupComponent::hubSteer(0, 0.3f), 0.3f);
  EXPECT_EQ(SafetyCarPowerupComponent::hubSteer(1, 0.3f), 0.3f);
  EXPECT_EQ(SafetyCarPowerupComponent::hubSteer(2, 0.3f), 0.0f);
  EXPECT_EQ(SafetyCarPowerupComponent::hubSteer(3, 0.3f), 0.0f);
  const KtVector4 forward{0, 0, 1, 0}, side{1, 0, 0, 0};
  for (float turn : {0.01f, 0.2f, 1.0f, 3.0f}) {
    const KtVector4 right{std::sin(turn), 0, std::cos(turn), 0}, left{-std::sin(turn), 0, std::cos(turn), 0};
    const float r = SafetyCarPowerupComponent::steerAngle(forward, right, side);
    const float l = SafetyCarPowerupComponent::steerAngle(forward, left, side);
    EXPECT_LE(r, SafetyCarPowerupComponent::kMaxSteer) << turn;
    EXPECT_GT(r, 0.0f) << turn;
    EXPECT_FLOAT_EQ(l, -r) << turn;
  }
}
} // namespace

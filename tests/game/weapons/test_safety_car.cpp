// The safety car: its states (straight to Pace for a leading owner, the escort's vanish, the
// animation events, one queued state a frame, a full queue, message 33 and its refused states),
// the speed cap around it (closeness, the curve, the smaller factor, the spared owner and
// team-mates, the Pace floor), its contacts (one hit a contact episode, none in a jump; through
// its boxes in the physics world: the sensing box's karts and weapons, the body box pushed out
// of what it meets, the "SAFE" box ending a bubble), the grounded rule of its probes and its
// wheels, and its end; its motion (the probes and the hover, the speed pad, the end of a jump,
// the landing, the remote copy's smoothing) and what it shows and plays (the clips' parts, the
// effects and the sounds, the engine's pitch, the skid marks).
#include "kart_test_access.h"
#include "race_weapons_test_world.h"

#include "framework/gamevalues/game_value.h"

#include "camera_audio/audio/audio_event_player.h"
#include "camera_audio/audio/audio_viewport_router.h"
#include "framework/network/network_messaging.h"
#include "physics/kt_physics_contact.h"
#include "physics/kt_physics_object.h"
#include "physics/kt_physics_world.h"
#include "support/kt_capture_log.h"
#include "track/effects/kart_skid_marks_system.h"
#include "track/effects/skid_marks_renderer.h"
#include "weapons/weapons/safety_car_powerup_component.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {
constexpr float kSafetyCarDt = 1.0f / 30.0f;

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
    for (Kart* kart : karts) kart->setLocal(true);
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
    for (int i = 0; i < 4; ++i) karts[i]->getProgress().raceDistance = karts[i]->getProgress().lapDistance = at[i];
  }
  void resetMultipliers() {
    for (Kart* kart : karts) kart->getHandling().multipliers[0] = kart->getHandling().multipliers[1] = 1.0f;
  }

  SafetyCarPowerupComponent car;
  Kart* owner = nullptr;
};

// A flat road at y 0 under the probes that are on it (by their corner), a speed pad under the
// car's centre when asked; every other ray meets nothing.
struct SafetyCarGround {
  bool probeOn[4] = {true, true, true, true};
  bool centre = true;  // the hover ray and the pad ray
  bool pad = false;
  bool far = false;  // ground for the landing's long rays
  uint32_t rays = 0;

  static bool cast(void* context, const KtVector4& from, const KtVector4& to, SafetyCarRayHit& out) {
    auto& g = *static_cast<SafetyCarGround*>(context);
    ++g.rays;
    if (!(from.y > 0.0f && to.y <= 0.0f)) return false;  // the ray does not cross the road
    out.position = {from.x, 0.0f, from.z, 1.0f};
    out.normal = {0.0f, 1.0f, 0.0f, 0.0f};
    out.driveable = 1;
    out.boost = 0;
    const bool atCentre = std::fabs(from.x) < 0.01f && std::fabs(from.z) < 0.01f;
    if (atCentre) {
      out.boost = g.pad ? 1 : 0;
      return g.centre;
    }
    if (std::fabs(from.x) > 0.59f && std::fabs(from.x) < 0.61f) {
      const int corner = (from.x > 0.0f ? 1 : 0) + (from.z < 0.0f ? 2 : 0);
      return g.probeOn[corner];
    }
    return g.far;
  }
};

// The posted game sound ids, in order.
std::vector<int32_t> postedSounds(const AudioEventPlayer& player) {
  std::vector<int32_t> ids;
  for (uint32_t i = 0; i < player.getCallCount(); ++i)
    if (const AudioEventPlayer::Record* r = player.getCall(i); r != nullptr && r->call == AudioEventPlayer::Call::Post)
      ids.push_back(r->events[0]);
  return ids;
}

bool contains(const std::vector<int32_t>& ids, std::initializer_list<int32_t> run) {
  return std::search(ids.begin(), ids.end(), run.begin(), run.end()) != ids.end();
}

TEST_F(SafetyCarTest, AnOwnerInFirstPlaceGoesFromEscortStraightToPaceWithoutATeleport) {
  distances(50.0f, 100.0f, 60.0f, 70.0f);
  launchCar();
  EXPECT_EQ(PowerupManager::get()->activeSafetyCar, &car);
  EXPECT_FLOAT_EQ(car.cumulativeDistance, 100.0f) << "the owner's race distance";
  std::vector<int32_t> states;
  for (int i = 0; i < 10; ++i) {
    car.update(kSafetyCarDt);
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
  for (int i = 0; i < 70 && car.currentState != kSafetyCarVanish; ++i) car.update(kSafetyCarDt);
  ASSERT_EQ(car.currentState, kSafetyCarVanish) << "after the two-second teleport timer";
  car.onAnimEvent(SafetyCarPowerupComponent::kVanishedEvent);
  car.update(kSafetyCarDt);
  EXPECT_EQ(car.currentState, kSafetyCarTeleport);
  car.update(kSafetyCarDt);  // relocated ahead of the leader, Reappear queued
  EXPECT_NEAR(car.getPosition().x, 20.0f, 1e-3f) << "beside the leader's x";
  EXPECT_NEAR(car.getPosition().z, 20.0f, 1e-3f) << "lead distance and ten metres ahead";
  car.update(kSafetyCarDt);
  EXPECT_EQ(car.currentState, kSafetyCarReappear);
  car.onAnimEvent(SafetyCarPowerupComponent::kReappearedEvent);
  car.update(kSafetyCarDt);
  EXPECT_EQ(car.currentState, kSafetyCarPace);
  EXPECT_NE(log.text().find("SafetyCar of kart 1: Teleport at"), std::string::npos) << log.text();
  EXPECT_NE(log.text().find("reappears ahead of kart 2"), std::string::npos);
}

TEST_F(SafetyCarTest, TwoStatesQueuedInOneFrameSwitchOneFrameApartAndAFullQueueDropsOne) {
  launchCar();
  car.update(kSafetyCarDt);  // Escort
  ASSERT_EQ(car.queueState(kSafetyCarVanish), 0);
  ASSERT_EQ(car.queueState(kSafetyCarCatchUp), 0);
  car.update(kSafetyCarDt);
  EXPECT_EQ(car.currentState, kSafetyCarVanish);
  car.update(kSafetyCarDt);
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
  ASSERT_EQ(karts[0]->getIndex(), 0);
  KtCaptureLog log;
  car.applySpeedCap();
  EXPECT_FLOAT_EQ(karts[0]->getHandling().multipliers[1], 0.5f) << "at the car: the curve at 1";
  EXPECT_FLOAT_EQ(karts[2]->getHandling().multipliers[1], 0.75f) << "half the range behind: the curve at 0.5";
  EXPECT_FLOAT_EQ(karts[1]->getHandling().multipliers[1], 1.0f) << "the owner";
  EXPECT_FLOAT_EQ(karts[3]->getHandling().multipliers[1], 1.0f) << "the owner's team-mate";
  EXPECT_EQ(car.slowedKarts, 2u);
  EXPECT_NE(log.text().find("slows kart 0 to 0.50"), std::string::npos) << log.text();
  // a second, stronger slow-down in the frame: only the smaller factor acts
  kartApplySpeedFloor(karts[2]->getHandling().multipliers, 0.6f);
  EXPECT_FLOAT_EQ(karts[2]->getHandling().multipliers[1], 0.6f);
  car.applySpeedCap();
  EXPECT_FLOAT_EQ(karts[2]->getHandling().multipliers[1], 0.6f) << "the weaker cap does not multiply in";
  // outside CatchUp and Pace nobody is slowed
  resetMultipliers();
  car.currentState = kSafetyCarEscort;
  car.applySpeedCap();
  EXPECT_FLOAT_EQ(karts[0]->getHandling().multipliers[1], 1.0f);
}

TEST_F(SafetyCarTest, InPaceCloseToTheLeaderTheTargetNeverDropsBelowFiftyAndACrawlStops) {
  distances(100.0f, 100.0f, 30.0f, 40.0f);  // the owner level with the leader: the car leads at once
  launchCar();
  for (int i = 0; i < 5 && car.currentState != kSafetyCarPace; ++i) car.update(kSafetyCarDt);
  ASSERT_EQ(car.currentState, kSafetyCarPace);
  car.cumulativeDistance = 105.0f;  // 5 ahead of the leader, inside the lead distance
  car.currentSpeed = 0.0f;
  car.update(kSafetyCarDt);
  EXPECT_FLOAT_EQ(car.targetSpeed, 50.0f) << "the leader stands still, the car keeps its pace";
  // far ahead the target drops to 0.9 x the leader's speed (0 here): the crawl becomes a stop
  car.cumulativeDistance = 500.0f;
  car.currentSpeed = 0.4f;
  car.targetSpeed = 0.0f;
  car.update(kSafetyCarDt);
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
  KartTestAccess::splineJumpActive(*karts[3]) = true;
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
  // one already moved to its passive phase comes back to the active one: it would end at once otherwise
  weapons->cleanup.lifetimes[1][kWeaponSafetyCar] = 2.0f;
  weapons->cleanup.setPassiveLifetime(live, 0.5f);
  live->refreshLifetime();
  EXPECT_EQ(weapons->cleanup.find(live)->phase, 0u);
  EXPECT_FLOAT_EQ(weapons->cleanup.find(live)->timeLeft, 30.0f);
  weapons->resetLifetime(live, 4.0f);
  EXPECT_FLOAT_EQ(weapons->cleanup.find(live)->timeLeft, 4.0f);
  live->despawn();
}

TEST_F(SafetyCarTest, ItsEndClearsTheActiveCarStartsTheCooldownAndTellsTheEntrants) {
  distances(50.0f, 100.0f, 60.0f, 70.0f);
  EntrantRaceRecord records[4];
  for (int i = 0; i < 4; ++i) entrants[i].linkedRecord = &records[i];
  launchCar();
  EXPECT_EQ(records[1].safetyCar, 1) << "the owner's entrant is flagged";
  for (int i = 0; i < 5; ++i) car.update(kSafetyCarDt);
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

TEST_F(SafetyCarTest, ExactlyTwoProbesOnTheRoadHoldTheCarAtItsHoverHeightOneLetsItFly) {
  SafetyCarGround ground;
  car.setRayProbe(&SafetyCarGround::cast, &ground);
  SafetyCarTuning::get().groundDistance = 0.5f;
  KtMatrix4 at;
  at.col[3] = {0.0f, 0.3f, 0.0f, 1.0f};
  car.carTransform = at;
  struct Case {
    bool on[4];
    uint8_t grounded;
  } cases[] = {{{true, true, true, true}, 1}, {{true, true, false, false}, 1}, {{false, true, false, true}, 1},
               {{true, false, false, false}, 0}, {{false, false, false, false}, 0}};
  for (const Case& c : cases) {
    for (int i = 0; i < 4; ++i) ground.probeOn[i] = c.on[i];
    car.carTransform = at;
    car.probeGround();
    EXPECT_EQ(car.grounded, c.grounded) << c.on[0] << c.on[1] << c.on[2] << c.on[3];
    // grounded, the hover ray puts it at the ground distance; airborne it stays where it is
    EXPECT_FLOAT_EQ(car.getPosition().y, c.grounded != 0 ? 0.5f : 0.3f);
  }
  // grounded with the hover ray missing: the position is kept
  ground.centre = false;
  for (bool& on : ground.probeOn) on = true;
  car.carTransform = at;
  car.probeGround();
  EXPECT_EQ(car.grounded, 1);
  EXPECT_FLOAT_EQ(car.getPosition().y, 0.3f);
}

TEST_F(SafetyCarTest, ASpeedPadSetsTargetAndCurrentSpeedForHalfASecondRenewedWhileOnIt) {
  SafetyCarGround ground;
  ground.pad = true;
  car.setRayProbe(&SafetyCarGround::cast, &ground);
  car.ownerKart = owner;
  car.carTransform.col[3] = {0.0f, 0.5f, 0.0f, 1.0f};
  const float boosted = 1.5f * owner->getBoostSpeedModifier();
  for (int i = 0; i < 60; ++i) {  // two seconds on the pad
    car.targetSpeed = car.currentSpeed = 3.0f;
    car.checkBoostSurface(kSafetyCarDt);
    ASSERT_FLOAT_EQ(car.currentSpeed, boosted) << i;
    ASSERT_FLOAT_EQ(car.targetSpeed, boosted);
    ASSERT_NEAR(car.boostTimer, 0.5f - kSafetyCarDt, 1e-5f) << "renewed every frame";
  }
  ground.pad = false;
  int boostedFrames = 0;
  for (int i = 0; i < 30; ++i) {
    car.targetSpeed = car.currentSpeed = 3.0f;
    car.checkBoostSurface(kSafetyCarDt);
    boostedFrames += car.currentSpeed != 3.0f ? 1 : 0;
  }
  EXPECT_NEAR(boostedFrames * kSafetyCarDt, 0.5f - kSafetyCarDt, kSafetyCarDt) << "what was left of the half second";
  EXPECT_EQ(car.boostTimer, 0.0f);
}

TEST_F(SafetyCarTest, LeavingAJumpDropsTheVerticalVelocityAndWithoutALandingTheAttitudeHolds) {
  SafetyCarGround ground;
  for (bool& on : ground.probeOn) on = false;
  ground.centre = false;
  car.setRayProbe(&SafetyCarGround::cast, &ground);
  car.carTransform.col[3] = {0.0f, 20.0f, 0.0f, 1.0f};
  car.probeGround();
  ASSERT_EQ(car.grounded, 0);
  // in a jump the tracker's jump velocity drives the car
  int path = 0;
  car.splineJumpSpline = reinterpret_cast<SplineAnimationComponent*>(&path);
  car.tracker.jumpVelocity = {0.0f, 6.0f, 12.0f, 0.0f};
  car.driveBody(kSafetyCarDt);
  EXPECT_FLOAT_EQ(car.velocity.y, 6.0f);
  EXPECT_EQ(car.wasJumping, 1);
  car.splineJumpSpline = nullptr;
  car.driveBody(kSafetyCarDt);
  EXPECT_EQ(car.velocity.y, 0.0f) << "the frame after the jump";
  EXPECT_FLOAT_EQ(car.velocity.z, 12.0f);
  // nothing to land on within ten steps: the attitude is kept, and looked for again next frame
  const float a = 0.5f;
  KtMatrix4 turned;
  turned.col[0] = {std::cos(a), 0.0f, -std::sin(a), 0.0f};
  turned.col[2] = {std::sin(a), 0.0f, std::cos(a), 0.0f};
  turned.col[3] = {0.0f, 20.0f, 0.0f, 1.0f};
  car.carTransform = turned;
  car.velocity = {0.0f, 0.0f, 1.0f, 0.0f};
  ground.rays = 0;
  car.driveBody(kSafetyCarDt);
  EXPECT_EQ(ground.rays, 10u) << "ten steps of the landing";
  EXPECT_EQ(car.landingPredicted, 0);
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_NEAR(car.carTransform.col[axis].x, turned.col[axis].x, 1e-5f) << axis;
    EXPECT_NEAR(car.carTransform.col[axis].z, turned.col[axis].z, 1e-5f) << axis;
  }
  // with ground below the path the landing is found and kept
  ground.far = true;
  car.velocity = {0.0f, -20.0f, 5.0f, 0.0f};
  KtMatrix4 landing;
  EXPECT_TRUE(car.predictLanding(landing));
  EXPECT_FLOAT_EQ(landing.col[1].y, 1.0f) << "up along the landing's normal";
}

TEST_F(SafetyCarTest, ARemoteCopyFollowsTheOwnersMotionMessagesThroughTheSmoothing) {
  launchCar();
  LoopbackNetworkHub hub(1);
  NetworkMessaging device(&hub, 1);
  NetworkMessaging::install(&device);
  car.ownerPeerId = 2;  // launched on peer 2: this is its copy
  ASSERT_FALSE(car.isOwnerLocal());
  const float x0 = car.getPosition().x;
  for (int i = 0; i < 6; ++i) {
    WeaponNetState state;
    state.transform = car.carTransform;
    state.transform.col[3].x = x0 + 2.0f + static_cast<float>(i);
    state.velocity = {10.0f, 0.0f, 0.0f, 0.0f};
    state.time = 0.001f * static_cast<float>(i + 1);  // just sent: this race's clock stands at 0
    car.applyNetworkState(state);
  }
  EXPECT_EQ(car.smoothing.getHistoryCount(), 6u);
  {
    KtCaptureLog log;
    WeaponNetState broken;
    broken.transform.col[3].x = std::nanf("");
    broken.time = 0.01f;
    car.applyNetworkState(broken);
    EXPECT_EQ(car.smoothing.getHistoryCount(), 6u) << "a state that is not a number is dropped";
    EXPECT_NE(log.text().find("not a number; dropped"), std::string::npos);
  }
  const uint32_t sent = car.motionSent;
  float fastest = 0.0f;
  for (int i = 0; i < 10; ++i) {
    car.update(kSafetyCarDt);
    fastest = car.velocity.x > fastest ? car.velocity.x : fastest;
  }
  NetworkMessaging::install(nullptr);
  EXPECT_GT(fastest, 0.0f) << "the corrected velocity";
  // the first state's place moved on by its velocity over the smoothing's 0.2 s (the clock stands)
  EXPECT_NEAR(car.getPosition().x, x0 + 2.0f + 10.0f * 0.2f, 0.2f);
  EXPECT_EQ(car.motionSent, sent) << "a copy sends no motion";
}

TEST_F(SafetyCarTest, TheClipsHideAndShowThePartsAndTheSoundsAndEffectsAreLogged) {
  ActiveAudioPlayer audio;
  distances(50.0f, 100.0f, 400.0f, 70.0f);
  KtCaptureLog log;
  launchCar();
  EXPECT_EQ(car.visibleParts, uint32_t{SafetyCarPowerupComponent::kAllParts});
  ASSERT_NE(car.soundObject, nullptr);
  EXPECT_TRUE(contains(postedSounds(audio.player), {66, 72, 68})) << "launch: use, voice, engine loop";
  car.update(kSafetyCarDt);
  EXPECT_EQ(car.effectsPlayed[SafetyCarPowerupComponent::kFire], 1u);
  EXPECT_EQ(car.effectsPlayed[SafetyCarPowerupComponent::kLights], 1u);
  ASSERT_EQ(car.queueState(kSafetyCarVanish), 0);
  car.update(kSafetyCarDt);
  ASSERT_EQ(car.currentState, kSafetyCarVanish);
  EXPECT_EQ(car.requestsSent[3], 1u) << "the disappear clip";
  EXPECT_EQ(car.effectsPlayed[SafetyCarPowerupComponent::kTeleportEffect], 1u);
  EXPECT_EQ(postedSounds(audio.player).back(), 70);
  // the clip's events hide the parts one group after another, then ask for the teleport
  std::vector<uint32_t> seen;
  for (int i = 0; i < 50 && car.currentState == kSafetyCarVanish; ++i) {
    car.update(kSafetyCarDt);
    if (seen.empty() || seen.back() != car.visibleParts) seen.push_back(car.visibleParts);
  }
  using C = SafetyCarPowerupComponent;
  const std::vector<uint32_t> hiding{C::kAllParts, C::kAllParts & ~(C::kTyres | C::kWheels),
                                     C::kSteeringWheel | C::kDriver | C::kHelmet, C::kDriver | C::kHelmet, C::kHelmet, 0};
  EXPECT_EQ(seen, hiding);
  EXPECT_EQ(car.currentState, kSafetyCarTeleport);
  for (int i = 0; i < 3 && car.currentState != kSafetyCarReappear; ++i) car.update(kSafetyCarDt);
  ASSERT_EQ(car.currentState, kSafetyCarReappear);
  EXPECT_EQ(postedSounds(audio.player).back(), 69);
  EXPECT_EQ(car.effectsPlayed[SafetyCarPowerupComponent::kReappearEffect], 1u);
  for (int i = 0; i < 50 && car.currentState == kSafetyCarReappear; ++i) car.update(kSafetyCarDt);
  EXPECT_EQ(car.currentState, kSafetyCarPace) << "the reappear clip's last event";
  EXPECT_EQ(car.visibleParts, uint32_t{C::kAllParts});
  car.clearState();
  EXPECT_TRUE(contains(postedSounds(audio.player), {67, 71, 73})) << "the end: engine stopped, farewell";
  EXPECT_EQ(car.effectsPlayed[SafetyCarPowerupComponent::kDisappear], 1u);
  EXPECT_EQ(car.effectsPlayed[SafetyCarPowerupComponent::kCollision], 0u) << "never played";
  EXPECT_NE(log.text().find("SafetyCar of kart 1: effect Fire"), std::string::npos);
}

TEST_F(SafetyCarTest, ALapIsCountedWhenTheTrackDistanceDropsByMoreThanHalfALap) {
  TrackSpace* space = ring();
  for (Kart* kart : karts) kart->getProgress().trackSpace = space;
  launchCar();
  const float length = space->getVolumeListLength(0, 0);
  ASSERT_GT(length, 0.0f);
  const int32_t laps = car.lapCount;
  // just past the line, coming from the end of the lap
  car.carTransform = track_test::frame(track_test::onCircle(kRingRadius, 0.05f, 0.5f), track_test::tangent(0.05f));
  car.lapDistance = length - 2.0f;
  car.update(kSafetyCarDt);
  ASSERT_LT(car.lapDistance, 0.5f * length);
  EXPECT_EQ(car.lapCount, laps + 1);
  EXPECT_NEAR(car.cumulativeDistance, car.lapDistance + static_cast<float>(laps + 1) * length, 1e-2f);
  // a drop of less than half a lap is no new lap
  car.lapDistance += 0.4f * length;
  car.update(kSafetyCarDt);
  EXPECT_EQ(car.lapCount, laps + 1);
}
} // namespace

TEST_F(SafetyCarTest, TheCarLaysItsOwnSkidTrailWhileOnTheGroundAndGivesItBackAtTheEnd) {
  KartSkidMarksSystem marks;
  ASSERT_EQ(marks.initialiseOn(&KtMemorySystem::getDefault()), 0);
  SafetyCarGround ground;
  ground.far = true;  // every probe meets the road wherever the car is
  car.setRayProbe(&SafetyCarGround::cast, &ground);
  car.skidMarks = &marks;
  distances(50.0f, 100.0f, 400.0f, 70.0f);
  launchCar();
  ASSERT_EQ(car.skidTrail, 0);
  for (int i = 0; i < 20; ++i) car.update(kSafetyCarDt);
  const int32_t strip = marks.trailStrip(car.skidTrail);
  ASSERT_GE(strip, 0);
  const SkidMarkStrip& laid = marks.getRenderer()->strips[strip];
  EXPECT_GE(laid.pointCount, 2u);
  // lifted 0.1 along the ground normal (and the strip's own lift) above the road
  EXPECT_NEAR(laid.points[0][0].y, 0.1f, 0.05f);
  // off the ground the strip ends
  for (bool& on : ground.probeOn) on = false;
  ground.far = false;
  car.update(kSafetyCarDt);
  EXPECT_EQ(marks.trailStrip(car.skidTrail), -1);
  car.clearState();
  EXPECT_EQ(car.skidTrail, KartSkidMarksSystem::kNoTrail);
  EXPECT_TRUE(marks.trailFree(0)) << "given back at the end";
  // with every trail taken the car lays no marks, and drives on
  for (uint32_t i = 0; i < KartSkidMarksSystem::kTrails; ++i) (void)marks.allocateTrail();
  launchCar();
  EXPECT_EQ(car.skidTrail, KartSkidMarksSystem::kNoTrail);
  car.update(kSafetyCarDt);
  car.clearState();
}

TEST_F(SafetyCarTest, TheEnginePitchFollowsTheCarOnItsOwnDeviceAndTheReceivedSpeedOnACopy) {
  ActiveAudioPlayer audio;
  AudioViewportRouter router(audio.player);
  useDrivingTuning();
  distances(50.0f, 100.0f, 400.0f, 70.0f);
  launchCar();
  ASSERT_NE(car.soundObject, nullptr);
  EXPECT_TRUE(router.hasEmitter(car.soundObject)) << "heard through the router while out";
  const float top = owner->getMaxForwardSpeed();
  ASSERT_GT(top, 0.0f);
  car.update(kSafetyCarDt);
  ASSERT_GT(car.targetSpeed, 0.0f);
  EXPECT_FLOAT_EQ(car.engineValue, car.currentSpeed / top * 12500.0f + 4500.0f);
  // without a target the engine idles at 0
  car.targetSpeed = 0.0f;
  car.updateSound();
  EXPECT_EQ(car.engineValue, 0.0f);
  // a copy: the newest received state's speed
  car.ownerPeerId = 2;
  LoopbackNetworkHub hub(1);
  NetworkMessaging device(&hub, 1);
  NetworkMessaging::install(&device);
  ASSERT_FALSE(car.isOwnerLocal());
  WeaponNetState state;
  state.transform = car.carTransform;
  state.velocity = {3.0f, 0.0f, 4.0f, 0.0f};
  state.time = 0.001f;
  car.applyNetworkState(state);
  car.updateSound();
  NetworkMessaging::install(nullptr);
  EXPECT_FLOAT_EQ(car.engineValue, 5.0f / top * 17000.0f);
  car.ownerPeerId = 0;
  car.clearState();
  EXPECT_FALSE(router.hasEmitter(car.soundObject)) << "removed at the end";
}

TEST_F(SafetyCarTest, TheDriverAndHelmetAreMadeOnceAndWithoutAnAnimatedCarItDrivesUnanimated) {
  SafetyCarPowerupComponent riding(weapons.get(), nullptr);
  riding.launch = use(owner, kSafetyCar);
  riding.ownerKart = owner;
  riding.launchWeapon();
  ASSERT_EQ(objects.made.size(), 2u);
  EXPECT_EQ(objects.made[0].templateName, "SafetyCarHelmet") << "the helmet first, so the driver can name it";
  EXPECT_EQ(objects.made[1].templateName, "SafetyCarDriver");
  EXPECT_EQ(riding.carAnim, nullptr) << "a car object without its animation";
  for (int i = 0; i < 5; ++i) riding.update(kSafetyCarDt);
  EXPECT_NE(riding.currentState, kSafetyCarNone) << "it drives on";
  EXPECT_GT(riding.rolled, 0.0f);
  riding.clearState();
  riding.launch = use(owner, kSafetyCar);
  riding.launchWeapon();
  EXPECT_EQ(objects.made.size(), 2u) << "made once for the car's life";
  riding.clearState();

  // data without the templates: asked for once, logged
  KtCaptureLog log;
  objects.failFrom = 0;
  SafetyCarPowerupComponent alone(weapons.get(), nullptr);
  alone.launch = use(owner, kSafetyCar);
  alone.ownerKart = owner;
  alone.launchWeapon();
  alone.clearState();
  alone.launch = use(owner, kSafetyCar);
  alone.launchWeapon();
  alone.clearState();
  const std::string text = log.text();
  const size_t first = text.find("no SafetyCarDriver object");
  EXPECT_NE(first, std::string::npos);
  EXPECT_EQ(text.find("no SafetyCarDriver object", first + 1), std::string::npos) << "once";
}

TEST_F(SafetyCarTest, AFrontHubTurnsByTheSteerAndEveryWheelRollsUnderItsHubModuloATurn) {
  const KtBoneTransform hubAt{{0.6f, 0.0f, 0.9f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 0.0f}};
  const KtBoneTransform wheelAt{{0.65f, 0.0f, 0.9f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 0.0f}};
  struct Case {
    uint32_t wheel;
    float roll, steer;
    float hubTurn;   // about up
    float wheelRoll;  // about the axle, within a turn
  } cases[] = {{0, 0.5f, 0.3f, 0.3f, 0.5f}, {1, 0.5f, -0.3f, -0.3f, 0.5f}, {2, 0.5f, 0.3f, 0.0f, 0.5f},
               {3, 6.2831855f + 0.5f, 0.3f, 0.0f, 0.5f}, {0, -0.5f, 0.0f, 0.0f, 6.2831855f - 0.5f}};
  for (const Case& c : cases) {
    KtBoneTransform hub = hubAt, wheel = wheelAt;
    SafetyCarPowerupComponent::poseWheelBones(hub, wheel, c.wheel, c.roll, c.steer);
    EXPECT_NEAR(2.0f * std::atan2(hub.rotation.y, hub.rotation.w), c.hubTurn, 1e-5f) << "wheel " << c.wheel;
    EXPECT_FLOAT_EQ(hub.translation.x, 0.6f) << "the hub only turns";
    // the wheel: the hub's turn, then its roll about the axle
    const KtQuaternion unturned = KtBoneMath::multiply(
        KtQuaternion{-hub.rotation.x, -hub.rotation.y, -hub.rotation.z, hub.rotation.w}, wheel.rotation);
    float rolled = 2.0f * std::atan2(unturned.x, unturned.w);
    if (rolled < 0.0f) rolled += 6.2831855f;
    EXPECT_NEAR(rolled, c.wheelRoll, 1e-4f) << "wheel " << c.wheel << " roll " << c.roll;
    // still 0.05 out from its hub, turned with it
    EXPECT_NEAR(wheel.translation.x - hub.translation.x, 0.05f * std::cos(c.hubTurn), 1e-5f);
    EXPECT_NEAR(wheel.translation.z - hub.translation.z, -0.05f * std::sin(c.hubTurn), 1e-5f);
  }
}

namespace {
const KtVector4 kAloft{500.0f, 60.0f, 500.0f, 1.0f};  // above the track, away from every kart

// A car whose boxes stand in the fixture's physics world, from a pool of its own (the others'
// shapes find it by its world object), with the bubbles' pools beside it.
class SafetyCarBodyTest : public SafetyCarTest {
public:
  void SetUp() override {
    SafetyCarTest::SetUp();
    if (HasFatalFailure()) return;
    buildPools(3, 6, 2, 1);
    bodied = static_cast<SafetyCarPowerupComponent*>(weapons->spawnWeapon(kWeaponSafetyCar, use(owner, kSafetyCar)));
    ASSERT_NE(bodied, nullptr);
    ASSERT_NE(bodied->body, nullptr);
    bodied->currentState = kSafetyCarEscort;
  }
  // The car at p facing +z, in the simulation as on its ride.
  void standCar(const KtVector4& p) {
    KtMatrix4 m;
    m.col[3] = p;
    bodied->setTransform(m);
    bodied->body->setSimulated(1);
  }
  // The centre of the car's boxes.
  KtVector4 boxCentre() const { return Utils::add(bodied->carTransform.col[3], KtVector4{0.0f, 0.5f, -0.3f, 0.0f}); }

  SafetyCarPowerupComponent* bodied = nullptr;
};
} // namespace

TEST_F(SafetyCarBodyTest, PushedIntoAWallTheStepsContactMovesTheCarOutOfIt) {
  standCar(kAloft);
  const KtVector4 c = boxCentre();
  // 0.1 into the box's right side
  KtPhysicsFixedObject* wall = fixedBox({0.5f, 2.0f, 2.0f, 0.0f}, {c.x + 0.9f, c.y, c.z, 1.0f}, "WALL");
  ASSERT_NE(wall, nullptr);
  stepPhysics(kSafetyCarDt);
  // the depth counts both shells (0.04): out by 1.1 times 0.14, once for the face's four corners
  EXPECT_NEAR(bodied->carTransform.col[3].x, kAloft.x - 0.154f, 0.01f) << "out of the wall, not into it";
  EXPECT_NEAR(bodied->carTransform.col[1].y, 1.0f, 1e-5f) << "a wall is not driven on: the car stays upright";
  KartTestWorld::world->destroyObject(wall);
}

// Either geometry order: out along the normal that leaves the other surface, by 1.1 times the
// depth, and on a driveable surface upright along it.
TEST_F(SafetyCarBodyTest, AContactPushesTheCarOffTheOtherSurfaceWhicheverGeometryItIs) {
  const KtVector4 away{0.6f, 0.8f, 0.0f, 0.0f};  // out of the road into the car
  for (const bool boxFirst : {true, false}) {
    SCOPED_TRACE(boxFirst ? "the box first" : "the box second");
    standCar(kAloft);
    KtPhysicsContact contact;
    contact.geometryA = boxFirst ? bodied->bodyBox : nullptr;
    contact.geometryB = boxFirst ? nullptr : bodied->bodyBox;
    (boxFirst ? contact.materialB : contact.materialA) = material("ROAD");
    contact.normal = boxFirst ? away : Utils::scale(away, -1.0f);  // from the second into the first
    contact.separation = 0.1f;
    bodied->onContact(contact, 0, true);
    const KtVector4 moved = Utils::sub(bodied->carTransform.col[3], kAloft);
    EXPECT_NEAR(moved.x, 0.066f, 1e-5f);
    EXPECT_NEAR(moved.y, 0.088f, 1e-5f);
    EXPECT_NEAR(bodied->carTransform.col[1].x, away.x, 1e-5f) << "upright on the road";
    EXPECT_NEAR(bodied->carTransform.col[1].y, away.y, 1e-5f);
  }
}

TEST_F(SafetyCarBodyTest, TheSensingBoxHitsTheKartItOverlapsAndEndsTheWeaponsThatTouchIt) {
  standCar(kAloft);
  const KtVector4 c = boxCentre();
  Kart* victim = karts[2];
  // within a metre of the box's side, as a poll of the karts' positions would take it, but
  // clear of the box
  moveKart(victim, Utils::add(c, KtVector4{1.45f, 0.0f, 0.0f, 0.0f}));
  bodied->checkContacts();
  EXPECT_EQ(bodied->hitsSent, 0u) << "beside the car, clear of its box";
  moveKart(victim, c);
  bodied->checkContacts();
  EXPECT_EQ(bodied->hitsSent, 1u) << "in its box";
  BareWeapon* far = bare(kWeaponBalloon, karts[0], Utils::add(c, KtVector4{0.0f, 0.0f, 6.0f, 0.0f}));
  BareWeapon* near = bare(kWeaponBalloon, karts[0], Utils::add(c, KtVector4{0.0f, 0.0f, 1.2f, 0.0f}));
  ASSERT_TRUE(far != nullptr && near != nullptr);
  KtCaptureLog log;
  bodied->checkContacts();
  EXPECT_FALSE(near->isLive()) << "a weapon that touches the car ends";
  EXPECT_TRUE(far->isLive());
  EXPECT_NE(log.text().find("ends Balloon of kart 0"), std::string::npos) << log.text();
  EXPECT_EQ(bodied->hitsSent, 1u) << "the kart still in the box is not hit again";
}

TEST_F(SafetyCarBodyTest, ABubbleThatMeetsTheCarsSafeBoxInTheStepEnds) {
  ghostKarts();
  standCar(kAloft);
  EnergyProjectilePowerupComponent* bubble = fire(karts[0]);
  ASSERT_NE(bubble, nullptr);
  placeAt(*bubble, Utils::add(boxCentre(), KtVector4{0.0f, 0.0f, 1.4f, 0.0f}));
  bubble->body.moveTo(bubble->flight.matrix());
  stepPhysics(kSafetyCarDt);
  EXPECT_FALSE(bubble->isLive()) << "the \"ENER\" sphere's rule ends it on \"SAFE\"";
  EXPECT_EQ(bodied->removing, 0) << "the car drives on";
}

// The bubbles' shared flight (probes, fall, terrain contacts, platforms, contacts with karts and
// weapons) on the energy bubble, and the energy bubble's own pulses, lock, range and detonation.
#include "game/perk_test_flags.h"
#include "kart_test_access.h"
#include "projectile_test_world.h"
#include "support/kt_test_step.h"

#include "framework/network/network_messaging.h"
#include "ai/ai_avoidance.h"
#include "kart/kart_ai_view.h"
#include "kart/kart_hits.h"
#include "kart/kart_system.h"
#include "track/track_space_volume.h"
#include "physics/kt_physics.h"
#include "physics/kt_physics_object.h"
#include "physics/kt_physics_world.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {
using namespace ProjectileMath;

using kt_test::kDt;
// Directions carry w = 0 and points w = 1, as in the position below.
const KtVector4 kUp{0.0f, 1.0f, 0.0f, 0.0f};
// Its height of 60 also puts a bubble half a unit above the 59.5 planes that the ground cases lay
// under it.
const KtVector4 kFar{500.0f, 60.0f, 500.0f, 1.0f};  // away from every kart

// The search resumes one character after each match, so overlapping matches count too.
size_t occurrences(const std::string& text, const char* part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

using EnergyFlight = ProjectileTest;
using EnergyContacts = ProjectileTest;
using EnergyPulses = ProjectileTest;

TEST_F(EnergyFlight, TheOwnerIsSparedUntilItsProtectionRunsOut) {
  buildPools();
  // Ghosting the other karts leaves the owner as the one kart the bubble can touch, so the outcome
  // rests on the protection alone.
  for (int i = 1; i < kGridKarts; ++i) karts[i]->getGhostFlags().flags |= 1u;
  EnergyProjectilePowerupComponent* b = fire(karts[0]);
  ASSERT_NE(b, nullptr);
  EXPECT_FLOAT_EQ(b->ownerProtection, 0.5f);
  placeAt(*b, kartAt(*karts[0]));
  b->checkContacts();
  EXPECT_TRUE(b->isLive()) << "protected";
  // The protection is ended by hand and the bubble is not stepped, so it still sits on its owner
  // for the second check.
  b->ownerProtection = 0.0f;
  b->checkContacts();
  EXPECT_FALSE(b->isLive()) << "the owner is hit: the bubble pulses and goes";
  EXPECT_EQ(waves().size(), 1u);
}

TEST_F(EnergyFlight, ABubbleRunsOnTheGroundWithoutAllocating) {
  buildPools();
  ghostKarts();
  world.planes = {{{0.0f, 59.5f, 0.0f, 1.0f}, kUp, true}};
  EnergyProjectilePowerupComponent* b = fire(karts[0]);
  ASSERT_NE(b, nullptr);
  placeAt(*b, kFar, {0.0f, 0.0f, 20.0f, 0.0f});
  // The bubble is put straight into the running state; the plane lies under it but no landing has
  // taken place.
  b->flight.onGround = 1;
  // Read after the launch, so that what firing allocates is not counted against the sixty updates.
  const int64_t seen = pool.allocationsSeen();
  for (int i = 0; i < 60; ++i) b->updateState(kDt);
  EXPECT_EQ(pool.allocationsSeen(), seen);
  EXPECT_TRUE(b->isLive());
  EXPECT_EQ(b->flight.onGround, 1);
  EXPECT_NEAR(b->flight.position.y, kFar.y, 0.01f);
  EXPECT_NEAR(b->flight.position.z - kFar.z, 20.0f, 0.5f) << "a second at its speed";
}

// The owner's device sends the flight on the send-rate limiter's "tyre" ticket, ten times a
// second, the first at once; the ticket goes back when the bubble is done.
TEST_F(EnergyFlight, TheOwnersDeviceSendsTheFlightOnItsTyreTicketTenTimesASecond) {
  buildPools();
  ghostKarts();
  world.planes = {{{0.0f, 59.5f, 0.0f, 1.0f}, kUp, true}};
  EnergyProjectilePowerupComponent* b = fire(karts[0]);
  ASSERT_NE(b, nullptr);
  placeAt(*b, kFar, {0.0f, 0.0f, 20.0f, 0.0f});
  b->flight.onGround = 1;
  LoopbackNetworkHub hub(1);
  // Peer 1 is the owner's device and peer 2 listens. Both talk through the same hub, and messages
  // are handed over when it is pumped.
  NetworkMessaging device(&hub, 1), peer(&hub, 2);
  std::vector<uint32_t> received;
  struct Recorder {
    std::vector<uint32_t>* into;
    void on(const NetworkMessage& m) { into->push_back(m.id); }
  } recorder{&received};
  // Ids 20 and 21 go to the same recorder, so the count below covers both kinds together.
  for (uint32_t id : {20u, 21u})
    ASSERT_EQ(peer.router().registerHandler(id, NetworkMessageRouter::Handler::fromMember(&recorder, &Recorder::on)), 0);
  // Matches the installed device's peer id, which makes this device the one that flies and sends
  // the bubble.
  b->ownerPeerId = 1;
  NetworkMessaging::install(&device);
  // Ten steps of 0.05 s make half a second. With a send every 0.1 s and the first without a wait,
  // that gives five.
  for (int i = 0; i < 10; ++i) b->updateState(0.05f);
  hub.pump();
  EXPECT_EQ(received.size(), 5u) << "one send each 0.1 s of the half second, the first at once";
  EXPECT_EQ(b->sendTicket.kind, EnergyProjectilePowerupComponent::kTicketKind);
  EXPECT_EQ(b->sendTicket.registered, 1);
  // Resetting the bubble is what hands the ticket back; a ticket still registered here would
  // outlive the flight it was taken for.
  b->resetState();
  EXPECT_EQ(b->sendTicket.registered, 0);
  // The device is a local, so the global pointer to it is cleared before it goes out of scope.
  NetworkMessaging::install(nullptr);
}

TEST_F(EnergyFlight, AnAirborneBubbleOverASurfaceThatCannotBeDrivenKeepsFallingNoFasterThanTheFloor) {
  buildPools();
  ghostKarts();
  EnergyProjectilePowerupComponent* b = fire(karts[0]);
  ASSERT_NE(b, nullptr);
  world.planes = {{{0.0f, 59.5f, 0.0f, 1.0f}, kUp, false}};  // inside the landing ray's reach
  placeAt(*b, kFar, {10.0f, 0.0f, 0.0f, 0.0f});
  b->flight.onGround = 0;
  // A copy, so the strong gravity stays in this test and the shared tuning keeps its value.
  ProjectileTuning tuning = ProjectileTuning::get();
  tuning.gravityPower = 3000.0f;
  float lowest = 0.0f;
  for (int i = 0; i < 10; ++i) {
    // Only the position is put back; the vertical speed carries over from step to step, so it can
    // build up until the floor of -100 stops it.
    b->flight.position = kFar;  // held over the surface
    b->flight.step(kDt, tuning);
    // Keeps the most negative speed seen over the ten steps, so a single step below -100 would
    // fail the check after the loop.
    lowest = std::fmin(lowest, b->flight.verticalSpeed);
    EXPECT_EQ(b->flight.onGround, 0) << i;
  }
  EXPECT_FLOAT_EQ(lowest, -100.0f);
}

TEST_F(EnergyFlight, TerrainContactsMovingAwayOrOnDriveableGroundChangeNothing) {
  buildPools();
  ghostKarts();
  EnergyProjectilePowerupComponent* b = fire(karts[0]);
  ASSERT_NE(b, nullptr);
  struct Case {
    const char* name;
    KtVector4 velocity;
    bool driveable;
  } cases[] = {{"moving away from a wall", {0.0f, 5.0f, 10.0f, 0.0f}, false}, {"into driveable ground", {0.0f, -5.0f, 10.0f, 0.0f}, true}};
  // Both cases use the up normal. A vertical velocity of 5 runs along it, so the bubble is leaving
  // the surface. With -5 it is heading in, and the driveable flag is what makes the contact count
  // for nothing.
  for (const Case& c : cases) {
    placeAt(*b, kFar, c.velocity);
    b->flight.onGround = 0;
    b->onTerrainContact(kUp, 0.2f, c.driveable);
    EXPECT_TRUE(b->isLive()) << c.name;
    EXPECT_EQ(b->flight.onGround, 0) << c.name;
    EXPECT_FLOAT_EQ(b->flight.position.y, kFar.y) << c.name;
  }
}

TEST_F(EnergyFlight, AFlatMeetingSettlesOnTheSurfaceAndASteeperOnePulses) {
  buildPools();
  ghostKarts();
  struct Case {
    float degrees;
    // The limit lies between 2.4 and 3 degrees, measured between the velocity and the surface.
    bool settles;
  } cases[] = {{1.0f, true}, {2.4f, true}, {3.0f, false}, {45.0f, false}};
  for (const Case& c : cases) {
    EnergyProjectilePowerupComponent* b = fire(karts[0]);
    ASSERT_NE(b, nullptr) << c.degrees;
    const float a = c.degrees * 3.14159265f / 180.0f;
    // The speed is 20 in every case and just the angle changes. At 3 degrees the part into the
    // surface is 20 x sin 3, about 1.05.
    placeAt(*b, kFar, {20.0f * std::cos(a), -20.0f * std::sin(a), 0.0f, 0.0f});
    b->flight.onGround = 0;
    // A fall already under way, so that the zero expected after settling shows it was cleared.
    b->flight.verticalSpeed = -3.0f;
    b->onTerrainContact(kUp, 0.1f, false);
    // The depth is 0.1, so the push is 0.11 along the normal. It is applied whether the bubble
    // settles or pulses.
    EXPECT_NEAR(b->flight.position.y, kFar.y + 0.11f, 1e-4f) << "pushed out by 1.1 times the depth, " << c.degrees;
    EXPECT_EQ(b->isLive(), c.settles) << c.degrees;
    if (c.settles) {
      EXPECT_EQ(b->flight.onGround, 1) << c.degrees;
      EXPECT_EQ(b->flight.verticalSpeed, 0.0f) << c.degrees;
      EXPECT_NEAR(b->flight.matrix().col[1].y, 1.0f, 1e-5f) << "the normal is its up, " << c.degrees;
      // A settled bubble is still live and would be left over at the spot the next case uses; the
      // steeper ones have gone by themselves.
      b->despawn();
    }
  }
  EXPECT_EQ(waves().size(), 2u) << "one pulse for each steeper meeting";
}

TEST_F(EnergyFlight, WithBothSideProbesOnTheGroundAWallTurnsItWithinTheSurface) {
  ProjectileFlight flight;
  flight.place(KtMatrix4());
  flight.velocity = {10.0f, -2.0f, 0.0f, 0.0f};
  // Entries 1 and 2 are the side probes; entry 0 is the front one and stays without a hit.
  for (int i : {1, 2}) flight.groundProbes.entries[i].hit = 1;
  // The normal leans upward, so a turn about it as given would lift the bubble off its surface.
  // The velocity meets it head on: the dot product is negative before and after scaling to unit
  // length.
  const KtVector4 wall = unit(KtVector4{-1.0f, 0.4f, 0.2f, 0.0f});
  EXPECT_EQ(flight.terrainContact(wall, 0.1f, false), ProjectileContact::kWall);
  const KtMatrix4 m = flight.matrix();
  // Column 2 is the flight's forward axis. With an untilted start its up is y, so a level heading
  // has no y part.
  EXPECT_NEAR(m.col[2].y, 0.0f, 1e-5f) << "no part along its up axis";
  EXPECT_LT(m.col[2].x, 0.0f) << "turned back from the wall";
}

TEST_F(EnergyFlight, AForwardWallPullsTheFrontProbeBackToNinetyFivePercentOfItsDistance) {
  // The first plane is the driveable floor at height 0, the second a wall at x = 2 facing back
  // towards the flight.
  world.planes = {{{0.0f, 0.0f, 0.0f, 1.0f}, kUp, true}, {{2.0f, 0.0f, 0.0f, 1.0f}, {-1.0f, 0.0f, 0.0f, 0.0f}, false}};
  ProjectileFlight flight;
  flight.caster = &ScriptedPlanes::cast;
  flight.casterContext = &world;
  KtMatrix4 m;  // facing +x: right -z, up y, forward x
  m.col[0] = {0.0f, 0.0f, -1.0f, 0.0f};
  m.col[2] = {1.0f, 0.0f, 0.0f, 0.0f};
  m.col[3] = {0.0f, 0.5f, 0.0f, 1.0f};
  flight.place(m);
  flight.velocity = {10.0f, 0.0f, 0.0f, 0.0f};
  flight.onGround = 1;
  // At a speed of 10 this step moves the flight 0.01, which is the 0.01 in the expected probe
  // positions.
  const float dt = 0.001f;
  flight.step(dt, ProjectileTuning::get());
  EXPECT_EQ(flight.groundProbes.wallProbe.hit, 1);
  // From x = 0.01 the wall is 1.99 away, and 95 percent of that is 1.8905, so the probe starts at
  // about 1.9005, short of the wall.
  EXPECT_NEAR(flight.groundProbes.segments[0].from.x, 0.01f + 0.95f * (2.0f - 0.01f), 1e-4f);
  EXPECT_EQ(flight.groundProbes.entries[0].hit, 1) << "the probe reaches the ground before the wall";
  // with no wall ahead it reaches the whole distance
  world.planes.pop_back();
  // Goes back to the starting pose, so that this step covers the same 0.01 as the one with the
  // wall.
  flight.place(m);
  flight.step(dt, ProjectileTuning::get());
  // Without the wall the reach is the full 4 units, which puts the probe at 4.01.
  EXPECT_NEAR(flight.groundProbes.segments[0].from.x, 0.01f + 4.0f, 1e-4f);
}

TEST_F(EnergyFlight, APlatformsTranslationShiftsItBeforeItSteers) {
  buildPools();
  ghostKarts();
  EnergyProjectilePowerupComponent* b = fire(karts[0]);
  ASSERT_NE(b, nullptr);
  placeAt(*b, kFar, {10.0f, 0.0f, 0.0f, 0.0f});
  b->flight.onGround = 0;
  b->parentMoved = 1;
  // Column 3 is the translation. The bubble flies along x, so a change of 5 in z can come from the
  // platform alone.
  b->parentDelta.col[3] = {0.0f, 0.0f, 5.0f, 1.0f};
  b->updateState(kDt);
  EXPECT_NEAR(b->flight.position.z, kFar.z + 5.0f, 1e-3f);
  // The move is used up by the update; if the flag stayed set, the next update would shift the
  // bubble by the same 5 units again.
  EXPECT_EQ(b->parentMoved, 0);
}

TEST_F(EnergyContacts, TwoBubblesTouchingReportOneClashAndBothGo) {
  buildPools();
  ghostKarts();
  EnergyProjectilePowerupComponent* a = fire(karts[0]);
  EnergyProjectilePowerupComponent* b = fire(karts[1]);
  ASSERT_TRUE(a != nullptr && b != nullptr);
  placeAt(*a, kFar);
  placeAt(*b, add(kFar, KtVector4{0.5f, 0.0f, 0.0f, 0.0f}));
  KtCaptureLog log;
  // The first check finds the pair and ends both bubbles. The second runs on a bubble that is
  // already done and must not report the clash again.
  a->checkContacts();
  b->checkContacts();
  EXPECT_EQ(occurrences(log.text(), "clash"), 1u) << log.text();
  EXPECT_FALSE(a->isLive());
  EXPECT_FALSE(b->isLive());
  EXPECT_TRUE(waves().empty()) << "a clash does not pulse";
}

// The physics step's contacts: the tagged spheres meet through their materials' rule, the
// terrain sphere meets a wall, and neither bubble is pushed or put in the simulation.
TEST_F(EnergyContacts, TheStepMeetsTwoBubblesThroughTheirTaggedSpheresAndAWallThroughTheTerrainSphere) {
  buildPools();
  ghostKarts();
  KtPhysicsWorld& physics = *KartTestWorld::world;
  EnergyProjectilePowerupComponent* a = fire(karts[0]);
  EnergyProjectilePowerupComponent* b = fire(karts[1]);
  ASSERT_TRUE(a != nullptr && b != nullptr);
  placeAt(*a, kFar);
  placeAt(*b, add(kFar, KtVector4{0.5f, 0.0f, 0.0f, 0.0f}));
  // The step tests the physics bodies and not the flights, so the bodies are brought to where the
  // flights were placed.
  a->body.moveTo(a->flight.matrix());
  b->body.moveTo(b->flight.matrix());
  stepPhysics(kDt);
  EXPECT_FALSE(a->isLive()) << "their \"ENER\" spheres' rule ends both";
  EXPECT_FALSE(b->isLive());

  // a wall 0.3 ahead of a bubble flying at it
  KtPhysicsFixedObject* wall = fixedBox({0.5f, 3.0f, 3.0f, 0.0f}, {kFar.x + 0.8f, kFar.y, kFar.z, 1.0f}, "WALL");
  ASSERT_NE(wall, nullptr);
  EnergyProjectilePowerupComponent* c = fire(karts[0]);
  ASSERT_NE(c, nullptr);
  placeAt(*c, kFar, {10.0f, 0.0f, 0.0f, 0.0f});
  c->body.moveTo(c->flight.matrix());
  KtCaptureLog log;
  stepPhysics(kDt);
  EXPECT_NE(log.text().find("meets a wall"), std::string::npos) << log.text();
  // One wave in the whole test, so the clash between the first two bubbles added none.
  EXPECT_EQ(waves().size(), 1u) << "the wall pulses it";
  EXPECT_LT(c->flight.position.x, kFar.x) << "pushed out of the wall";
  KtVector4 at;
  // The flight was pushed back while the body still reads the place it was moved to, which shows
  // that the contact corrects the flight and the physics step leaves the body alone.
  c->body.getRigidBody()->getPosition(at);
  EXPECT_EQ(at.x, kFar.x) << "the step itself moved nothing";
  EXPECT_FALSE(c->body.getRigidBody()->isSimulated());
  // The wall stands in the fixture's physics world and is taken out by hand once the bubble has
  // met it.
  physics.destroyObject(wall);
}

TEST_F(EnergyContacts, BalloonsOilSlicksAndRainCloudsChangeNothing) {
  buildPools();
  ghostKarts();
  for (int32_t type : {kWeaponOilSlick, kWeaponBalloon, kWeaponRainCloud}) {
    EnergyProjectilePowerupComponent* b = fire(karts[0]);
    ASSERT_NE(b, nullptr);
    placeAt(*b, kFar);
    BareWeapon* other = bare(type, karts[1], kFar);
    ASSERT_NE(other, nullptr) << type;
    b->checkContacts();
    EXPECT_TRUE(b->isLive()) << type;
    EXPECT_TRUE(other->isLive()) << type;
    // Both are removed before the next type, or the next bubble would start in contact with
    // leftovers at the same place.
    b->despawn();
    other->despawn();
  }
}

TEST_F(EnergyContacts, APeerThatDoesNotOwnTheBubbleNeverFliesItButChecksItsContacts) {
  buildPools();
  ghostKarts();
  EnergyProjectilePowerupComponent* b = fire(karts[0]);
  ASSERT_NE(b, nullptr);
  placeAt(*b, kFar, {10.0f, 0.0f, 0.0f, 0.0f});
  b->flight.onGround = 0;
  LoopbackNetworkHub hub(1);
  NetworkMessaging device(&hub, 1);
  NetworkMessaging::install(&device);
  b->ownerPeerId = 2;  // launched on peer 2
  // The ray count works as a trace of flight steps: an unchanged count after the update shows that
  // no probes were cast.
  const uint32_t rays = b->flight.rays;
  b->updateState(kDt);
  EXPECT_EQ(b->flight.rays, rays) << "no flight step";
  EXPECT_FLOAT_EQ(b->flight.position.x, kFar.x);
  // a ricochet bubble launched here touches the copy: the copy clashes with it and goes
  BareWeapon* mine = bare(kWeaponRicochetProjectile, karts[1], kFar);
  ASSERT_NE(mine, nullptr);
  // Peer 1 is this device, so the two weapons in contact have different owners.
  mine->ownerPeerId = 1;
  b->updateState(kDt);
  EXPECT_FALSE(b->isLive());
  EXPECT_FALSE(mine->isLive());
  NetworkMessaging::install(nullptr);
}

TEST_F(EnergyPulses, TheDriversSeeLiveTrapsInsideTheirNodeAndTheProjectilesNotYetHit) {
  buildPools();
  ASSERT_NE(KartSystem::get(), nullptr);
  weapons->onRaceActivate();  // from now on the karts' race view shows the weapons
  const KartAIView& view = KartSystem::get()->getAIView();
  TrackSpaceVolume near{&KtMemorySystem::getDefault(), nullptr};
  // The normals point inward with a distance of 50, which makes a box from -50 to 50 on each axis.
  // For the face (0, 0, -1, 50), z = 20 gives 30 and is inside; z = 80 gives -30 and is outside.
  const KtVector4 faces[6] = {{1, 0, 0, 50}, {-1, 0, 0, 50}, {0, 1, 0, 50}, {0, -1, 0, 50}, {0, 0, 1, 50}, {0, 0, -1, 50}};
  for (int i = 0; i < 6; ++i) near.planes[i] = faces[i];
  BareWeapon* oil = bare(kWeaponOilSlick, karts[1], {0.0f, 0.0f, 20.0f, 1.0f});
  BareWeapon* beyond = bare(kWeaponOilSlick, karts[1], {0.0f, 0.0f, 80.0f, 1.0f});
  BareWeapon* balloon = bare(kWeaponBalloon, karts[1], {3.0f, 0.0f, 10.0f, 1.0f});
  BareWeapon* shot = bare(kWeaponRicochetProjectile, karts[1], {0.0f, 0.0f, 5.0f, 1.0f});
  BareWeapon* spent = bare(kWeaponRicochetProjectile, karts[1], {0.0f, 0.0f, 6.0f, 1.0f});
  ASSERT_TRUE(oil && beyond && balloon && shot && spent);
  spent->finalState = 1;  // it has been hit

  AITrackObject traps[8];
  // Two of the three traps lie in the box, the balloon at z = 10 and the slick at z = 20. The
  // ricochet bubbles are no traps and come through getProjectiles.
  ASSERT_EQ(view.getTrackObjects(static_cast<uint32_t>(AvoidanceCategory::kTraps), &near, traps, 8), 2u);
  EXPECT_EQ(traps[0].position.x, 3.0f) << "balloons first, then trap bubbles; the one outside the node is not seen";
  EXPECT_EQ(traps[1].position.z, 20.0f);
  balloon->active = 0;
  EXPECT_EQ(view.getTrackObjects(static_cast<uint32_t>(AvoidanceCategory::kTraps), &near, traps, 8), 1u) << "a balloon without its active state";
  KtVector3 shots[8];
  // Of the two ricochet bubbles, the one with its final state set is left out, so the remaining
  // position must be z = 5.
  ASSERT_EQ(view.getProjectiles(shots, 8), 1u);
  EXPECT_EQ(shots[0].z, 5.0f);

  (void)weapons->shutdown();
  EXPECT_EQ(view.getProjectiles(shots, 8), 0u) << "a shut-down weapons system shows nothing";
}

TEST_F(EnergyPulses, ATriplePulseBubbleCountsItsLockDownAndTheThirdUseEndsIt) {
  buildPools();
  ghostKarts();
  // Set before firing, because the launch is where the bubble takes its three pulses and the
  // owner's lock from it.
  KartTestAccess::stateFlagWord(*karts[0]) |= EnergyProjectilePowerupComponent::kTriplePulseFlag;
  EnergyProjectilePowerupComponent* b = fire(karts[0]);
  ASSERT_NE(b, nullptr);
  const EntrantPowerupStatus& status = entrants[0].powerupStatus;
  EXPECT_EQ(status.locked, 1);
  EXPECT_EQ(status.lockKind, kEnergyProjectile);
  EXPECT_EQ(status.lockCount, 3);
  EXPECT_EQ(karts[0]->getBubbleOut(), 1);
  // The lock count starts at 3 and each use takes one off, so it reads 2 and then 1 while the
  // bubble lives on.
  for (int32_t left : {2, 1}) {
    usePressed(karts[0]);
    EXPECT_TRUE(b->isLive()) << left;
    EXPECT_EQ(status.lockCount, left);
  }
  EXPECT_EQ(waves().size(), 2u);
  usePressed(karts[0]);
  EXPECT_FALSE(b->isLive());
  // Each use gives one shockwave, and the use that ends the bubble gives one as well.
  EXPECT_EQ(waves().size(), 3u);
  EXPECT_EQ(status.locked, 0);
  EXPECT_EQ(status.lockKind, kPowerupNone);
  EXPECT_EQ(karts[0]->getBubbleOut(), 0);
}

TEST_F(EnergyPulses, AUsePulsesOnlyTheBubblesOfTheKartThatPressed) {
  buildPools();
  ghostKarts();
  EnergyProjectilePowerupComponent* mine = fire(karts[0]);
  EnergyProjectilePowerupComponent* theirs = fire(karts[1]);
  ASSERT_TRUE(mine != nullptr && theirs != nullptr);
  placeAt(*mine, kFar);
  // Fifty units apart, so the two bubbles cannot touch and end each other.
  placeAt(*theirs, add(kFar, KtVector4{50.0f, 0.0f, 0.0f, 0.0f}));
  karts[1]->onUse();  // the locked status turns the use into a detonation of kart 1's bubble
  EXPECT_TRUE(mine->isLive());
  EXPECT_FALSE(theirs->isLive());
  EXPECT_EQ(entrants[1].powerupStatus.locked, 0);
  // Kart 0 keeps its lock, since its bubble is still out and waiting for its own use.
  EXPECT_EQ(entrants[0].powerupStatus.locked, 1);
}

TEST_F(EnergyPulses, ATriplePulseBubbleIntoAWallPulsesOnceAndGoes) {
  buildPools();
  ghostKarts();
  KartTestAccess::stateFlagWord(*karts[0]) |= EnergyProjectilePowerupComponent::kTriplePulseFlag;
  EnergyProjectilePowerupComponent* b = fire(karts[0]);
  ASSERT_NE(b, nullptr);
  // The bubble flies along +x into a normal of -x, a head-on meeting far beyond the angle at which
  // it would settle.
  placeAt(*b, kFar, {20.0f, 0.0f, 0.0f, 0.0f});
  KtCaptureLog log;
  b->onTerrainContact(KtVector4{-1.0f, 0.0f, 0.0f, 0.0f}, 0.1f, false);
  EXPECT_FALSE(b->isLive()) << log.text();
  // No use has been pressed, so three pulses were still open. The wall ends the bubble with a
  // single wave and the others are dropped.
  EXPECT_EQ(waves().size(), 1u);
}

TEST_F(EnergyPulses, ASingleBubbleHittingAKartSendsTheHitThenOneShockwave) {
  buildPools();
  ghostKarts();
  // Makes kart 2 solid again after all were ghosted, so it is the one kart the bubble can hit.
  karts[2]->getGhostFlags().flags = 0;
  EnergyProjectilePowerupComponent* b = fire(karts[0]);
  ASSERT_NE(b, nullptr);
  placeAt(*b, kartAt(*karts[2]));
  KtCaptureLog log;
  b->checkContacts();
  EXPECT_FALSE(b->isLive());
  ASSERT_EQ(waves().size(), 1u);
  const std::string text = log.text();
  const size_t hit = text.find("energy bubble of kart 0 hits kart 2"), pulse = text.find("energy bubble of kart 0 pulses");
  ASSERT_NE(hit, std::string::npos) << text;
  ASSERT_NE(pulse, std::string::npos) << text;
  // The log keeps the order of events, so comparing the two text positions compares the moments of
  // hit and pulse.
  EXPECT_LT(hit, pulse) << "message 22 first";
}

TEST_F(EnergyPulses, TheRangeByteStaysSetWhileAnyOpponentIsInRange) {
  buildPools();
  ghostKarts();
  EnergyProjectilePowerupComponent* b = fire(karts[0]);
  ASSERT_NE(b, nullptr);
  ASSERT_GE(b->launch.opponentCount, 2u);
  Kart* first = b->launch.opponents[0];
  Kart* second = b->launch.opponents[1];
  // The other opponents are blanked so that they cannot add to the count; empty slots are passed
  // over.
  for (uint32_t i = 2; i < b->launch.opponentCount; ++i) b->launch.opponents[i] = nullptr;
  const KtVector4 mid = scale(add(kartAt(*first), kartAt(*second)), 0.5f);
  placeAt(*b, mid);
  // The third argument scales the second vector, so -1 makes this a subtraction: the distance from
  // the midpoint to one kart.
  const float half = length(add(kartAt(*first), mid, -1.0f));
  // With karts 10 apart, half is 5 and the range is 10, so both sit well inside it.
  EnergyProjectileTuning::get().maxLow = half;  // both opponents in range: twice the half distance
  // the first already listed, the second new; then the other order
  for (int order = 0; order < 2; ++order) {
    b->kartsInRangeCount = 1;
    // One opponent is already listed and the other has just come in range. Swapping them checks
    // that the byte and the count do not depend on which is looked at last.
    b->kartsInRange[0] = order == 0 ? first : second;
    b->updateRange();
    EXPECT_EQ(karts[0]->getOpponentInRange(), 1) << order;
    EXPECT_EQ(b->kartsInRangeCount, 2u) << order;
  }
  placeAt(*b, kFar);
  b->updateRange();
  EXPECT_EQ(karts[0]->getOpponentInRange(), 0) << "nobody in range";
  EXPECT_EQ(b->kartsInRangeCount, 0u);
}

TEST_F(EnergyPulses, AnOpponentExactlyAtTwiceMaxLowIsOutOfRange) {
  buildPools();
  ghostKarts();
  EnergyProjectilePowerupComponent* b = fire(karts[0]);
  ASSERT_NE(b, nullptr);
  Kart* opponent = b->launch.opponents[0];
  // The offset (3, 0, 4) puts the bubble 5 away from the kart.
  placeAt(*b, add(kartAt(*opponent), KtVector4{3.0f, 0.0f, 4.0f, 0.0f}));
  const float d = length(add(kartAt(*opponent), b->flight.position, -1.0f));
  for (uint32_t i = 1; i < b->launch.opponentCount; ++i) b->launch.opponents[i] = nullptr;
  // Half the distance, about 2.5, gives a range equal to the distance itself. The comparison is
  // strict, so the kart is not counted.
  EnergyProjectileTuning::get().maxLow = d * 0.5f;
  b->updateRange();
  EXPECT_EQ(b->kartsInRangeCount, 0u);
  // The next float above is the smallest increase there is, and it is enough to bring the kart in
  // range.
  EnergyProjectileTuning::get().maxLow = std::nextafter(d * 0.5f, 1e9f);
  b->updateRange();
  EXPECT_EQ(b->kartsInRangeCount, 1u);
}

TEST_F(EnergyPulses, RemotePeersNeverPulse) {
  buildPools();
  ghostKarts();
  EnergyProjectilePowerupComponent* b = fire(karts[0]);
  ASSERT_NE(b, nullptr);
  LoopbackNetworkHub hub(1);
  NetworkMessaging device(&hub, 1);
  NetworkMessaging::install(&device);
  b->ownerPeerId = 2;
  // The use, the kart hit and the wall are tried in turn. Each would make the owner's bubble
  // pulse, but here it belongs to peer 2 and none may change it.
  usePressed(karts[0]);
  EXPECT_EQ(b->hitKart(*karts[1]), 0);
  b->onTerrainContact(KtVector4{-1.0f, 0.0f, 0.0f, 0.0f}, 0.1f, false);
  EXPECT_TRUE(b->isLive());
  EXPECT_TRUE(waves().empty());
  NetworkMessaging::install(nullptr);
}

TEST_F(EnergyPulses, ATrackingBubbleWithoutALifetimeEndsAtTheNextCleanUpPass) {
  buildPools();
  ghostKarts();
  // The perk is set before firing, as the launch is what turns tracking on.
  setWritablePerkFlag(entrants[0], EnergyProjectilePowerupComponent::kTrackingPerkFlag, true);
  EnergyProjectilePowerupComponent* b = fire(karts[0]);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->tracking, 1);
  placeAt(*b, kFar);
  // Allows up to kTypes updates for the clean-up to reach this bubble and stops as soon as it is
  // gone.
  for (uint32_t i = 0; i < RaceSystemWeapons::kTypes && b->isLive(); ++i) ASSERT_EQ(weapons->update(kDt), 0);
  EXPECT_FALSE(b->isLive());
}
} // namespace

namespace {
// The purple bubble makes no sound: its fire, trail and ribbons at launch, the transition at a
// struck kart, its trail stopped when it goes.
TEST_F(EnergyFlight, ItShowsItsFireTrailAndTransitionWithoutASound) {
  ActiveAudioPlayer audio;
  buildPools();
  ghostKarts();
  // Read before firing, so a cue at launch, at the hit or at the end would show up in the last
  // check.
  const uint32_t calls = audio.player.getCallCount();
  EnergyProjectilePowerupComponent* b = fire(karts[0]);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->presentation.plays[BubbleEffectValues::kFire], 1u);
  EXPECT_EQ(b->presentation.plays[BubbleEffectValues::kTrail], 1u);
  EXPECT_EQ(b->presentation.trailing, 1);
  // A hit reported from elsewhere is enough to play the transition; the bubble need not touch the
  // kart here.
  b->applyRemoteHit(*karts[1], b->launch, KtVector4{}, 0);
  EXPECT_EQ(b->presentation.plays[BubbleEffectValues::kTransition], 1u);
  b->despawn();
  ASSERT_EQ(spawns->update(0.0f), 0);  // the pool takes it back: it retires
  EXPECT_EQ(b->presentation.trailing, 0);
  EXPECT_EQ(b->presentation.soundObject, nullptr);
  EXPECT_TRUE(audio.cuesSince(calls).empty());
}
} // namespace

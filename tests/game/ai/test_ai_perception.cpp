// Perception: the off-track memory, what a purchase gate may cost, the choice of targets, the
// nearby list's bound, and the offers it makes to the avoidance state.
#include "ai_driving_test.h"

#include "ai/ai_driver.h"
#include "support/kt_capture_log.h"

namespace {
// Objects lie flat at height zero, and fields not set here keep the defaults of AITrackObject, so
// tests set index, moved or radius themselves. The default kind 0 is the fuel pick-up when the
// object goes into the pick-ups list.
AITrackObject object(float x, float z, int32_t kind = 0) {
  AITrackObject o;
  o.position = {x, 0.0f, z, 0.0f};
  o.kind = kind;
  return o;
}

// Range 50 m, max angle 0.5 rad for the targets; a hazard category that repels.
class AiPerceiving : public AiDriving {
public:
  // The base fixture is built first, then the tuning is written, and publish comes after the last
  // value. A test that changes a value later has to publish again.
  void SetUp() override {
    AiDriving::SetUp();
    // The place of a name in this list is the number in its key path, so "hazards" is tuned by
    // avoidance_3 in the loop below.
    values.setInstances("ai_dev.avoidance", "avoidance", {"gates", "stars", "pickups", "hazards", "purchaseGates"});
    for (int i = 0; i < 5; ++i) {
      const std::string base = "ai_dev.avoidance.avoidance_" + std::to_string(i) + ".";
      // The range is stored squared: 2500 is 50 m times 50 m.
      values.setFloat((base + "range_sqr").c_str(), 2500.0f);
      values.setFloat((base + "max_angle").c_str(), 0.5f);
      values.setFloat((base + "max_response").c_str(), 2.0f);
      values.setFloat((base + "min_radius").c_str(), 1.0f);
      values.setFloat((base + "max_radius").c_str(), 2.0f);
      values.setInt((base + "priority").c_str(), i);
    }
    values.setFloat("ai_dev.avoidance.self.radius", 1.0f);
    values.setFloat("ai_dev.avoidance.self.time_horizon", 1.0f);
    values.setFloat("ai_dev.avoidance.offset_angles.repel", 45.0f);
    values.setFloat("ai_dev.avoidance.offset_angles.attract", 90.0f);
    values.setFloat("ai_dev.avoidance.offset_angles.sensitive", 45.0f);
    // All four points are equal, so the ability weighs 0.5 wherever on the curve a driver's level
    // falls.
    values.setCurve("ai.abilities.purchase_gates", "0.5,0.5,0.5,0.5");
    values.setCurve("ai.abilities.shortcut_gates", "0.5,0.5,0.5,0.5");
    publish();
    view.place(1, 0.0f, 0.0f, 10.0f);
  }
  AIPerception& p() { return d().perception; }
  // Returns a reference into the view's own lists, so assigning to it changes what the next update
  // sees.
  std::vector<AITrackObject>& objects(AvoidanceCategory c) { return view.objects[static_cast<uint32_t>(c)]; }
};

// The limit lies from 0.3 up to below 0.35: a kart at 0.3 is forgotten at once, one at 0.35 is
// remembered. The memory starts on the return to the track, not on leaving it, which is why each
// case senses twice.
TEST_F(AiPerceiving, BackOnTheTrackAfterLeavingItTheKartRemembersForAMoment) {
  const struct {
    float offTrack;
    uint8_t recently;
  } cases[] = {{0.35f, 1}, {0.3f, 0}, {1.0f, 1}};
  for (const auto& c : cases) {
    // A remembered case leaves the flag at 1, which would otherwise still be standing when the 0.3
    // case expects 0.
    p().recentlyOffTrack = 0;
    view.poses[1].offTrack = c.offTrack;
    p().sense(kStep);
    EXPECT_EQ(p().offTrackTimer, 0.0) << "off the track";
    view.poses[1].offTrack = 0.0f;
    p().sense(kStep);
    EXPECT_EQ(p().recentlyOffTrack, c.recently) << c.offTrack;
    // The comparison is exact and against a double: the sense that starts the timer must not also
    // take a step off it, and a timer held as a float would not equal 0.2.
    EXPECT_EQ(p().offTrackTimer, c.recently != 0 ? 0.2 : 0.0) << c.offTrack;
  }
}

TEST_F(AiPerceiving, BranchesAreRatedByTheirHintsAsTheKartReachesTheirNode) {
  // These bytes only provide three distinct addresses. The pointers made from them serve as
  // identities and must never be dereferenced, since no volume stands behind them.
  char routes[3] = {};
  const auto node = [&routes](int i) { return reinterpret_cast<TrackSpaceVolume*>(&routes[i]); };
  // Type 2 entries end up among the shortcuts and type 1 among the pit lanes. The flag before the
  // number says whether the usage hint is present, and the last one marks a main shortcut.
  view.branches = {{node(0), 2, false, 0.0f, false}, {node(1), 2, false, 0.0f, true}, {node(2), 1, true, 0.8f, false}};
  // Rating happens on reaching a node, so the kart is first sensed with none and then with one,
  // which makes the second sense see a change.
  view.poses[1].node = nullptr;
  p().sense(kStep);
  view.poses[1].node = view.node();
  p().sense(kStep);
  uint32_t shortcuts = 0, pits = 0;
  const AIRouteCandidate* s = p().getShortcutCandidates(shortcuts);
  const AIRouteCandidate* l = p().getPitLaneCandidates(pits);
  ASSERT_EQ(shortcuts, 2u);
  EXPECT_EQ(s[0].rating, 0.5f) << "a shortcut without hints";
  EXPECT_EQ(s[1].rating, 1.0f) << "a main one";
  ASSERT_EQ(pits, 1u);
  EXPECT_EQ(l[0].rating, 0.8f) << "its own usage hint";
  EXPECT_EQ(l[0].node, node(2));
}

// With 100 stars the leader may spend 30 and the last of eight all 100, and a price equal to the
// limit is still paid. A lone entrant is both first and last and gets the leader's limit, a case
// that a fraction over entrants minus one could not divide.
TEST_F(AiPerceiving, APurchaseGateCostsWhatThePlaceAllows) {
  const struct {
    int32_t position, entrants, currency, price;
    bool pays;
  } cases[] = {{0, 8, 100, 30, true}, {0, 8, 100, 31, false}, {7, 8, 100, 100, true}, {7, 8, 100, 101, false}, {0, 1, 100, 30, true}};
  for (const auto& c : cases) {
    // Places count from zero, so 7 is the last of 8 entrants.
    view.poses[1].racePosition = c.position;
    view.poses[1].entrantCount = c.entrants;
    view.poses[1].currency = c.currency;
    p().sense(kStep);
    EXPECT_EQ(p().canPayGate(c.price), c.pays) << "place " << c.position << " price " << c.price;
  }
}

// An exact match is enough, and halves are not rounded: 101 stars weigh 50.5 and cover a price of
// 50, while 99 weigh 49.5 and do not. A price of 0 is covered even by an empty purse.
TEST_F(AiPerceiving, AGatedLaneIsOpenWhileTheWeightedCurrencyCoversItsPriceAndThePitWhileTheWholeDoes) {
  // ability 0.5: 100 stars weigh 50 for a lane; the pit takes the whole amount
  const struct {
    int32_t currency, price, pitPrice;
    bool open, canPayPit;
  } cases[] = {{100, 50, 100, true, true}, {100, 51, 101, false, false}, {0, 0, 0, true, true},
               {101, 50, 1, true, true}, {99, 50, 60, false, true}};
  for (const auto& c : cases) {
    view.poses[1].currency = c.currency;
    view.lanePrice = c.price, view.pitPrice = c.pitPrice;
    p().sense(kStep);
    EXPECT_EQ(p().isLaneOpen(), c.open) << c.currency << " stars, price " << c.price;
    EXPECT_EQ(p().canPayPit != 0, c.canPayPit) << c.currency << " stars, pit price " << c.pitPrice;
  }
  // The last case left the pit affordable, 99 stars against 60, so only the finished flag can turn
  // canPayPit to 0 here.
  view.karts[1].state.finished = true;
  p().sense(kStep);
  EXPECT_FALSE(p().isLaneOpen()) << "a finished entrant pays for nothing";
  EXPECT_EQ(p().canPayPit, 0);
}

// Data without the ability's curve weighs no lane: every lane stays open, so a damaged computer
// driver still takes the pit, which waits on the same flag.
TEST_F(AiPerceiving, WithoutTheShortcutGatesAbilityEveryLaneIsOpen) {
  values.remove("ai.abilities.shortcut_gates");
  publish();
  // No stars against a price of 50 would close the lane under any weight, so an open lane can only
  // come from the absent curve.
  view.poses[1].currency = 0;
  view.lanePrice = 50;
  p().sense(kStep);
  EXPECT_TRUE(p().isLaneOpen());
}

TEST_F(AiPerceiving, TargetsAreChosenByCategoryRulesAndScore) {
  // a single star is not enough; three are
  objects(AvoidanceCategory::kStars) = {object(0.0f, 10.0f)};
  // An update with no dt still chooses the targets but makes no avoidance entries, which is enough
  // for this test. A slot holding the zero vector means no target.
  p().update(0.0f);
  EXPECT_TRUE(AIVec::isZero(p().getTargetSlot(AvoidanceCategory::kStars)));
  objects(AvoidanceCategory::kStars) = {object(0.0f, 10.0f), object(1.0f, 20.0f), object(-1.0f, 30.0f)};
  p().update(0.0f);
  EXPECT_EQ(p().getTargetSlot(AvoidanceCategory::kStars).z, 10.0f);
  // of two pick-ups as far away, the one straight ahead
  objects(AvoidanceCategory::kPickups) = {object(0.0f, 10.0f, 1), object(6.0f, 8.0f, 1)};
  p().update(0.0f);
  EXPECT_EQ(p().getTargetSlot(AvoidanceCategory::kPickups).z, 10.0f);
  // a fuel pick-up only while fuel is needed
  objects(AvoidanceCategory::kPickups) = {object(0.0f, 10.0f, 0)};
  p().update(0.0f);
  // The update before left z 10 in this slot, so a zero also shows that a slot is cleared when
  // nothing qualifies.
  EXPECT_TRUE(AIVec::isZero(p().getTargetSlot(AvoidanceCategory::kPickups)));
  objects(AvoidanceCategory::kPickups) = {object(0.0f, 10.0f, 1)};
  // one held power-up: no pick-up is wanted
  view.karts[1].state.heldPowerup = 3;
  p().update(0.0f);
  EXPECT_TRUE(AIVec::isZero(p().getTargetSlot(AvoidanceCategory::kPickups)));
  // This has to be a value that does not block pick-ups as 3 does, or the remembered one below
  // could not be chosen.
  view.karts[1].state.heldPowerup = 19;
  // outside the angle: skipped, unless it is the remembered attractor ahead
  objects(AvoidanceCategory::kPickups) = {object(10.0f, 5.0f, 2)};
  // The object at x 10, z 5 stands about 1.1 rad off the heading, well past the 0.5 allowed.
  p().update(0.0f);
  EXPECT_TRUE(AIVec::isZero(p().getTargetSlot(AvoidanceCategory::kPickups)));
  // The remembered attractor is given by its position, so it has to be copied from the object
  // itself to match.
  p().attractorTarget = objects(AvoidanceCategory::kPickups)[0].position;
  p().update(0.0f);
  EXPECT_EQ(p().getTargetSlot(AvoidanceCategory::kPickups).x, 10.0f);
  EXPECT_EQ(p().attractorSeen, 1);
}

// A kart whose tank runs low seeks the fuel pick-up ahead and stops seeking power-ups; a dry one
// always does; with no tank (a race without fuel) fuel pick-ups are never sought.
TEST_F(AiPerceiving, AKartLowOnFuelSeeksTheFuelPickup) {
  // Offset 0.4 with no spread puts the limit at 0.4 of a tank: 0.3 needs fuel, 0.5 does not.
  values.setFloat("ai.dds.needfuel_offset", 0.4f);
  values.setFloat("ai.dds.needfuel_spread", 0.0f);
  publish();
  const struct {
    bool tank;
    float fuel;
    uint8_t needs;
    float target;  // z of the chosen pick-up, 0 for none
  } cases[] = {{true, 0.3f, 1, 10.0f}, {true, 0.0f, 1, 10.0f}, {true, 0.5f, 0, 20.0f}, {false, 0.0f, 0, 20.0f}};
  for (const auto& c : cases) {
    // Each case starts as a fresh race, so that a need or target from the case before cannot
    // decide this one.
    d().perception.prepareForRace();
    // The fuel pick-up is the nearer of the two, so a target at z 20 means it was ruled out and
    // not merely outscored.
    objects(AvoidanceCategory::kPickups) = {object(0.0f, 10.0f, 0), object(0.0f, 20.0f, 1)};
    view.karts[1].state.hasTank = c.tank;
    view.karts[1].state.fuel = c.fuel;
    p().update(0.0f);
    EXPECT_EQ(p().needsFuel, c.needs) << "tank " << c.tank << " fuel " << c.fuel;
    EXPECT_EQ(p().getTargetSlot(AvoidanceCategory::kPickups).z, c.target) << "tank " << c.tank << " fuel " << c.fuel;
  }
}

TEST_F(AiPerceiving, AGateBeyondTheTenPenaltyRecordsIsIgnoredWithALogLine) {
  KtCaptureLog log;
  // The names refer to the index, not the distance: far stands at 10 m and near at 20 m. The
  // choice of z 20 below therefore shows that the nearer gate was passed over for its index.
  AITrackObject far = object(0.0f, 10.0f), near = object(0.0f, 20.0f);
  far.index = 12, near.index = 3;
  objects(AvoidanceCategory::kGates) = {far};
  p().update(0.0f);
  EXPECT_TRUE(AIVec::isZero(p().getTargetSlot(AvoidanceCategory::kGates)));
  EXPECT_TRUE(log.contains("gate index 12")) << log.text();
  objects(AvoidanceCategory::kGates) = {far, near};
  p().update(0.0f);
  EXPECT_EQ(p().getTargetSlot(AvoidanceCategory::kGates).z, 20.0f);
  // The penalty record is found by the gate's own index, which is why only indices 0 to 9 can be
  // used.
  EXPECT_EQ(p().gatePenalties[3].gate, 3);
}

TEST_F(AiPerceiving, TheNearbyListNeverHoldsMoreThanTen) {
  // These stand at z 0 to 24, all inside the 50 m range, so the capacity and not the distance
  // limits the count.
  for (int i = 0; i < 25; ++i) view.projectiles.push_back({0.0f, 0.0f, static_cast<float>(i), 0.0f});
  view.projectiles.push_back({0.0f, 0.0f, 200.0f, 0.0f});  // out of range
  p().update(kStep);
  EXPECT_EQ(p().getNearbyCount(), AIPerception::kNearbyCapacity);
  // A full list refuses a new entry and reports it by returning false.
  EXPECT_FALSE(p().addNearby(AINearbyEntry::kTrap, 1.0f, KtVector3{}));
  // The three left are counted afresh: the list is rebuilt at each update and does not keep the
  // earlier ten.
  view.projectiles.resize(3);
  p().update(kStep);
  EXPECT_EQ(p().getNearbyCount(), 3u);
}

TEST_F(AiPerceiving, TheAttractorIsOneTargetAndAHazardSuppressesIt) {
  AITrackObject gate = object(0.0f, 20.0f), star = object(2.0f, 15.0f), hazard = object(0.0f, 3.0f);
  gate.index = 1;
  objects(AvoidanceCategory::kGates) = {gate};
  // Three stars are needed, since fewer might not make a star target at all and the gate would
  // then win unopposed.
  objects(AvoidanceCategory::kStars) = {star, object(1.0f, 25.0f), object(-1.0f, 30.0f)};
  const struct {
    const char* what;
    bool hazard, moversAttract;
    float dt;
    int32_t multi, single;
  } cases[] = {{"a gate and a star: only the gate attracts", false, false, kStep, 0, 1},
               {"a hazard in range: no attractor", true, false, kStep, 1, 0},
               {"movers are attractors: not avoided, no suppression", true, true, kStep, 0, 1},
               {"no dt: no entries", true, false, 0.0f, 0, 0}};
  for (const auto& c : cases) {
    objects(AvoidanceCategory::kHazards).clear();
    if (c.hazard) objects(AvoidanceCategory::kHazards) = {hazard};
    // Hints are cleared on both the driver and its perception, so that the movers hint of one case
    // cannot reach the next.
    d().hints.clear();
    p().getHints().clear();
    if (c.moversAttract) p().getHints().set(AIHintSet::kMoversAreAttractors, 1.0f);
    p().update(c.dt);
    EXPECT_EQ(d().avoidance.getMultiCount(), c.multi) << c.what;
    ASSERT_EQ(d().avoidance.getSingleCount(), c.single) << c.what;
    if (c.single == 1) {
      // The gate stands at z 20 and the nearest star at z 15, so this value tells which of them
      // became the attractor.
      EXPECT_EQ(d().avoidance.getSingle().position.z, 20.0f) << c.what;
      EXPECT_EQ(p().attractorCategory, static_cast<int32_t>(AvoidanceCategory::kGates)) << c.what;
    }
    EXPECT_EQ(p().moverResponse, c.multi) << c.what;
    // Entries stay in the avoidance state until it is reset, and would be counted again in the
    // next case.
    d().avoidance.reset();
  }
}
// At 10 m/s with radii 1 and 2, a hazard standing 5 m ahead is met after about 0.2 s, and one at
// 30 m only after 2.7 s, past the horizon of 1 s. The one leaving starts about 5.6 m away and
// never comes nearer, so its path and the kart's do not meet.
TEST_F(AiPerceiving, AHazardIsAvoidedOnlyWhenTheKartWouldMeetItSoon) {
  // The kart at the origin drives +z at 10 m/s; its own radius 1, a hazard's radius 2 without a box.
  const struct {
    const char* what;
    float x, z, vx;  // the mover and its speed along x
    float box;       // its box's radius (0: none)
    bool avoided;
    float radius;
  } cases[] = {{"standing in the way, met within the horizon", 0.2f, 5.0f, 0.0f, 0.0f, true, 2.0f},
               {"standing far ahead: met only after the horizon", 0.0f, 30.0f, 0.0f, 0.0f, false, 0.0f},
               {"crossing towards the kart's path", 6.0f, 9.0f, -10.0f, 0.0f, true, 2.0f},
               {"leaving the kart's path", 2.5f, 5.0f, 20.0f, 0.0f, false, 0.0f},
               {"its box sets the radius", 0.2f, 5.0f, 0.0f, 3.0f, true, 3.0f}};
  for (const auto& c : cases) {
    AITrackObject mover = object(c.x, c.z);
    // The mover's speed is given as its displacement over one step, so the update must run with
    // the same kStep for it to come out as vx.
    mover.moved = {c.vx * kStep, 0.0f, 0.0f, 0.0f};
    mover.radius = c.box;
    objects(AvoidanceCategory::kHazards) = {mover};
    p().update(kStep);
    // offered to the avoidance state, which keeps what stands in the kart's way now
    EXPECT_EQ(d().avoidance.getMultiOffered(), c.avoided ? 1 : 0) << c.what;
    // An offered hazard need not be kept, so the radius is checked only when there is an entry to
    // read.
    if (d().avoidance.getMultiCount() == 1) EXPECT_FLOAT_EQ(d().avoidance.getMulti(0).radius, c.radius) << c.what;
    d().avoidance.reset();
  }
  // one standing in the way is kept, and suppresses the attractor
  objects(AvoidanceCategory::kHazards) = {object(0.2f, 5.0f)};
  p().update(kStep);
  EXPECT_EQ(d().avoidance.getMultiCount(), 1);
  EXPECT_EQ(p().moverResponse, 1);
}
// Only the karts category: range 50 m.
class AiPerceivingKarts : public AiDriving {
public:
  void SetUp() override {
    AiDriving::SetUp();
    // With a single name in the list, the karts category is tuned by avoidance_0.
    values.setInstances("ai_dev.avoidance", "avoidance", {"karts"});
    values.setFloat("ai_dev.avoidance.avoidance_0.range_sqr", 2500.0f);
    values.setFloat("ai_dev.avoidance.avoidance_0.max_radius", 1.0f);
    publish();
    // All eight karts are parked at z 1000 to 1070, far out of range, so a test meets only those
    // it places itself. Kart 1 is brought back to the origin afterwards, which has to follow the
    // loop.
    for (int32_t i = 0; i < 8; ++i) view.place(i, 0.0f, 1000.0f + 10.0f * static_cast<float>(i));
    view.place(1, 0.0f, 0.0f, 10.0f);
  }
  AIPerception& p() { return d().perception; }
};

TEST_F(AiPerceivingKarts, KartsAheadHoldingABounceOrRidingTailwindAreNearbyUnlessTeamMates) {
  view.place(2, 0.0f, 20.0f);
  view.karts[2].state.heldPowerup = 3;  // Bounce
  view.place(3, 2.0f, 30.0f);
  view.karts[3].state.tailwindOpen = true;
  view.place(4, 0.0f, -10.0f);  // behind
  view.karts[4].state.heldPowerup = 3;
  view.place(5, 0.0f, 40.0f);
  view.karts[5].state.tailwindOpen = true;
  view.karts[5].state.team = view.karts[1].state.team = 2;
  view.race.teamRace = true;
  p().update(kStep);
  uint32_t count = 0;
  const AINearbyEntry* nearby = p().getNearby(count);
  // The count has to be asserted before the two entries are read.
  ASSERT_EQ(count, 2u) << "the kart behind and the team mate are not listed";
  EXPECT_EQ(nearby[0].category, AINearbyEntry::kBounceKart);
  // The distance is kept squared: kart 2 is 20 m ahead, which gives 400.
  EXPECT_EQ(nearby[0].distanceSquared, 400.0f);
  EXPECT_EQ(nearby[1].category, AINearbyEntry::kTailwindKart);
  EXPECT_EQ(nearby[1].position.x, 2.0f);
  // Both karts keep team 2. Only the race's flag changes, so equal team numbers alone do not hide
  // a kart.
  view.race.teamRace = false;
  p().update(kStep);
  EXPECT_EQ(p().getNearbyCount(), 3u) << "without the team flag the team mate is listed too";
}
} // namespace

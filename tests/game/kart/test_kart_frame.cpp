// The kart's frame and its members: the order of a frame's steps for a local kart and a
// replica, the members' orders at initialise, restart and shutdown, modules without an owner,
// a frame that allocates nothing, and the one-frame modifiers and events.
#include "kart_test_access.h"
#include "kart_test_world.h"

#include "framework/network_synchronized_clock.h"
#include "support/kt_test_step.h"
#include "track/surface_material_properties.h"

#include <cmath>
#include <string>

namespace {
using kt_test::kDt;

// The trace in short names, one space apart.
std::string read(const KartFrameTrace& trace) {
  // Linear lookup from step to short name, and the tests compare these exact words. A step without
  // an entry reads as "?", so a new KartTraceStep needs a row here before an expected string can
  // name it.
  static const std::pair<KartTraceStep, const char*> kNames[] = {
      {KartTraceStep::FindPlayer, "player"},      {KartTraceStep::RunningTime, "time"},
      {KartTraceStep::StepParts, "parts"},        {KartTraceStep::ForceOffRoad, "forceoff"},
      {KartTraceStep::InputFlags, "flags"},       {KartTraceStep::Slipstream, "slip"},
      {KartTraceStep::SurfaceBoosts, "pads"},     {KartTraceStep::RoughGround, "rough"},
      {KartTraceStep::Timers, "timers"},          {KartTraceStep::BoostStart, "booststart"},
      {KartTraceStep::Modifiers, "mods"},         {KartTraceStep::Physics, "physics"},
      {KartTraceStep::VisualTransform, "visual"}, {KartTraceStep::Handling, "handling"},
      {KartTraceStep::AoBlob, "blob"},            {KartTraceStep::Audio, "audio"},
      {KartTraceStep::Modules, "modules"},        {KartTraceStep::HeldUse, "helduse"},
      {KartTraceStep::AirTime, "air"},            {KartTraceStep::VisualOrientation, "orient"},
      {KartTraceStep::StuckRecord, "stuck"},      {KartTraceStep::SafeTransform, "safe"},
      {KartTraceStep::BubbleEnd, "bubble"},       {KartTraceStep::Visibility, "vis"},
      {KartTraceStep::Ghosting, "ghosting"},      {KartTraceStep::SplineJumpEnd, "jumpend"},
      {KartTraceStep::InfiniteOverdrive, "overdrive"}, {KartTraceStep::SnapAndAssist, "snap"},
      {KartTraceStep::LocalPlayer, "local"},      {KartTraceStep::Animation, "anim"},
      {KartTraceStep::DistanceDriven, "distance"}, {KartTraceStep::Input, "input"},
      {KartTraceStep::Replica, "replica"},        {KartTraceStep::Effects, "effects"},
      {KartTraceStep::Progress, "progress"},      {KartTraceStep::RacePosition, "position"},
      {KartTraceStep::States, "states"},          {KartTraceStep::PowerupModule, "powerup"},
      {KartTraceStep::Damage, "damage"},          {KartTraceStep::DamageRestore, "restore"},
      {KartTraceStep::PitRepair, "pit"},          {KartTraceStep::Fuel, "fuel"},
      {KartTraceStep::Vfx, "vfx"},                {KartTraceStep::Battery, "battery"},
      {KartTraceStep::Jostle, "jostle"},          {KartTraceStep::Tutorial, "tutorial"},
      {KartTraceStep::Warning, "warning"},        {KartTraceStep::GhostFlags, "ghost"},
      {KartTraceStep::Material, "material"},      {KartTraceStep::InputAssist, "assist"},
      {KartTraceStep::HandlingState, "handlingstate"}, {KartTraceStep::PhysicsObject, "probe"},
      {KartTraceStep::Boost, "boost"},            {KartTraceStep::Composition, "compose"},
      {KartTraceStep::HitReaction, "hit"},        {KartTraceStep::StatesCreate, "statescreate"},
      {KartTraceStep::StatesReset, "statesreset"}, {KartTraceStep::StatesDestroy, "statesdestroy"},
      {KartTraceStep::DamageValues, "damagevalues"}, {KartTraceStep::EffectsStop, "stop"}};
  std::string out;
  // The second bound holds the walk to kCapacity even when count is larger, so a longer trace
  // reads as its first kCapacity names.
  for (uint32_t i = 0; i < trace.count && i < KartFrameTrace::kCapacity; ++i) {
    const char* name = "?";
    for (const auto& [step, text] : kNames)
      if (step == trace.steps[i]) name = text;
    // The space goes in front of every name but the first, so the result has no trailing blank and
    // can be compared with a plain literal.
    out += (out.empty() ? "" : " ") + std::string(name);
  }
  return out;
}

// Fixture whose five modifiers differ in MaxSpeed alone: Acceleration and Turning stay at 1.0, so
// a changed speed multiplier can be traced to the modifier that caused it.
class KartFrame : public KartTestWorld {
protected:
  void SetUp() override {
    KartTestWorld::SetUp();
    // 0x1F has its five low bits set, one for each of the instances 0 to 4 written below; adding a
    // sixth modifier means widening the mask and the loop as well.
    setMask("kart_modifiers._modifier_instancebitmask0_", 0x1F);
    // A row's position is its instance number: "rough_ground" is row 1 and becomes
    // kart_modifiers.modifier_1.
    const struct {
      const char* name;
      const char* maxSpeed;
    } kModifiers[] = {{"hazard_slower", "0.6"}, {"rough_ground", "0.8"}, {"slipstream", "1.25"}, {"wheelSpinStart", "0.9"},
                      {"powerup_hitreaction", "0.7"}};
    for (int i = 0; i < 5; ++i) {
      const std::string base = "kart_modifiers.modifier_" + std::to_string(i) + ".";
      setValue((base + "_metadata_").c_str(), kModifiers[i].name);
      setValue((base + "MaxSpeed").c_str(), kModifiers[i].maxSpeed);
      setValue((base + "Acceleration").c_str(), "1.0");
      setValue((base + "Turning").c_str(), "1.0");
    }
    setValue("_kart.Common_0.air.KG_jumpMinimumTimeInAir", "0.05");
    // Comes after the values above are set; a test that changes tuning later calls it again before
    // it spawns its kart.
    useDrivingTuning();
  }
  KartFrameTrace a, b;  // outlive the karts, which record into them up to their destroy
};

// Runs one frame for two karts that differ in entrant and in setLocal, and compares their whole
// traces, so an added, dropped or moved step fails here.
TEST_F(KartFrame, ALocalKartAndAReplicaRunTheirStepsInOrder) {
  Kart* local = spawn(0, &entrants[0]);
  Kart* replica = spawn(1, &entrants[1]);
  ASSERT_NE(local, nullptr);
  ASSERT_NE(replica, nullptr);
  replica->setLocal(false);
  // Attached after the spawn, so the steps of initialise stay out of the trace and it holds the
  // single frame below.
  KartTestAccess::trace(*local) = &a;
  KartTestAccess::trace(*replica) = &b;
  frame(kDt);
  // The two orders share these three pieces. The replica's own step falls between head and middle,
  // so it comes before the modifiers and physics; the local kart's extra steps are pit after
  // damage, material after ghosting, and tutorial and warning after local.
  const std::string head = "player input time parts assist effects progress position states forceoff flags";
  const std::string middle = " slip pads rough timers booststart mods compose physics probe visual handling blob audio modules powerup damage";
  const std::string tail = " helduse air orient stuck safe bubble vis ghosting";
  EXPECT_EQ(read(a), head + middle + " pit fuel vfx battery jostle" + tail +
                         " material jumpend overdrive snap local tutorial warning anim distance");
  EXPECT_EQ(read(b), head + " replica" + middle + " fuel vfx battery jostle" + tail + " jumpend overdrive snap local anim distance")
      << "no pit feedback, material, tutorial or warning for a computer kart simulated elsewhere";
}

// One kart is taken through spawn, restart and removal, with the trace cleared between phases so
// that each string holds one phase alone.
TEST_F(KartFrame, MembersStartRestartAndShutDownInTheirOrder) {
  KartFrameTrace& trace = a;
  // The kart has to record from its first step, and no pointer to it exists before spawn()
  // returns, so the trace is handed over through the system. It is reset straight after the spawn.
  system->newKartTrace = &trace;
  Kart* kart = spawn(0, &entrants[0]);
  system->newKartTrace = nullptr;
  ASSERT_NE(kart, nullptr);
  EXPECT_EQ(read(trace), "effects handlingstate powerup damage fuel assist tutorial warning vfx input material battery jostle "
                         "progress position ghost damagevalues statescreate");
  trace.clear();
  kart->restartForRace();
  // The repeats are part of the expected order: stop, restore and jostle each occur twice, because
  // the respawn follows the restart within the same call.
  EXPECT_EQ(read(trace), "stop progress position restore powerup fuel ghost material stop battery statesreset jostle restore jostle")
      << "restart, then the respawn: unghosted, reset at the start transform, repaired, jostle afresh";
  trace.clear();
  remove(kart);
  // Not a plain mirror of initialise: battery goes first, then warning back to powerup in reverse,
  // with the effects stopped before handlingstate. The states are destroyed last.
  EXPECT_EQ(read(trace), "battery warning tutorial assist fuel damage powerup stop handlingstate ghost material jostle statesdestroy");
}

// Uses modules of its own on the stack, initialised with the kart, so shutting them down leaves
// the kart's own set running for the teardown.
TEST_F(KartFrame, AShutDownModuleIgnoresItsOwnersCallsButGhostFlagsAndMaterialKeepTheirs) {
  Kart* kart = spawn(0, &entrants[0]);
  ASSERT_NE(kart, nullptr);
  KartPowerupModule holder;
  KartGhostFlags ghost;
  KartMaterialModule look;
  KartFuelModule fuel;
  holder.initialise(*kart);
  ghost.initialise(*kart);
  look.initialise(*kart);
  fuel.initialise(*kart);
  // The casts give the braced list one element type, which the range-for needs to deduce it; the
  // four module types differ.
  for (KartModule* module : {static_cast<KartModule*>(&holder), static_cast<KartModule*>(&ghost), static_cast<KartModule*>(&look),
                             static_cast<KartModule*>(&fuel)})
    module->shutdown();
  EXPECT_EQ(holder.kart, nullptr);
  EXPECT_EQ(fuel.kart, nullptr);
  // A non-zero marker: had the clear gone through, 3 would not survive. The shutdown has already
  // dropped the owner, which is what makes the call do nothing.
  holder.heldKind = 3;
  holder.clearHeldPowerup();
  EXPECT_EQ(holder.heldKind, 3) << "no owner: the holder is not cleared";
  EXPECT_EQ(ghost.kart, kart);
  EXPECT_EQ(look.kart, kart);
  // These two keep their kart pointer through shutdown, and their setters still take effect
  // afterwards.
  ghost.set(3);
  look.setMode(4);
  EXPECT_EQ(ghost.flags, 3u);
  EXPECT_EQ(look.mode, 4);
}

TEST_F(KartFrame, AFrameAllocatesNothing) {
  spawnGrid();
  // Anything allocated in the first frames falls before the first reading, so the comparison
  // covers the steady state.
  for (int i = 0; i < 10; ++i) drive(kDt);  // settle
  KtPoolStatistics before, after;
  ASSERT_EQ(pool.getStatistics(&before), 0);
  for (int i = 0; i < 60; ++i) frame(kDt);
  ASSERT_EQ(pool.getStatistics(&after), 0);
  // Both counts are compared because an unchanged liveCount would also fit a block that was
  // allocated and freed again between the readings.
  EXPECT_EQ(after.allocationCount, before.allocationCount);
  EXPECT_EQ(after.liveCount, before.liveCount);
}

// One frame's speed multiplier from each mix of slow-downs and speed-ups: slow-downs do not
// stack (the strongest acts), speed-ups still multiply.
TEST_F(KartFrame, OnlyTheStrongestSlowDownActsWhileSpeedUpsMultiply) {
  // The flags pick which conditions hold for one frame; expected is the resulting speed
  // multiplier.
  struct Case {
    const char* what;
    bool offRoad, hazard, slipstream, hit, splineJump;
    float expected;
  };
  // The factors come from the fixture's MaxSpeed values. Off-road with a hazard gives min(0.8,
  // 0.6) = 0.6, not 0.48, while a hazard in a slipstream gives 0.6 * 1.25 = 0.75.
  const Case cases[] = {
      {"nothing", false, false, false, false, false, 1.0f},
      {"off-road after its time", true, false, false, false, false, 0.8f},
      {"off-road and a hazard: the hazard's 0.6 only", true, true, false, false, false, 0.6f},
      {"the hazard under a slipstream", false, true, true, false, false, 0.6f * 1.25f},
      {"slipstream alone", false, false, true, false, false, 1.25f},
      {"off-road and a hit reaction: the hit's 0.7 only", true, false, false, true, false, 0.7f},
      {"off-road during a spline jump: full speed", true, false, false, false, true, 1.0f},
  };
  Kart* kart = spawn(1, &entrants[1]);
  ASSERT_NE(kart, nullptr);
  for (int i = 0; i < 60; ++i) drive(kDt);  // onto the ground
  ASSERT_EQ(kart->getPhysics().inAir, 0);
  // Each pass writes every condition, the false ones too, so nothing carries over from the case
  // before.
  for (const Case& c : cases) {
    KartTestAccess::offRoad(*kart) = c.offRoad;
    // 2 s is past the 1 s a kart may spend off-road before it slows, so the slow-down already acts
    // in the one frame that is run.
    kart->getSpeedLimits().offRoadTime = c.offRoad ? 2.0f : 0.0f;
    kart->getSpeedLimits().hazardSlowTime = c.hazard ? 1.0f : 0.0f;
    KartTestAccess::slipstreaming(*kart) = c.slipstream;
    KartTestAccess::hitReaction(*kart) = c.hit ? 1 : 0;
    // The reaction needs time left as well as its flag; 1 s outlasts the single frame.
    KartTestAccess::hitReactionTime(*kart) = c.hit ? 1.0f : 0.0f;
    KartTestAccess::splineJumpActive(*kart) = c.splineJump;
    for (KartWheelContact& wheel : kart->getPhysics().ground) wheel.valid = 0;  // keep the rough-ground count out of it
    KartTestAccess::forceOffRoad(*kart) = c.offRoad;
    // Read the multipliers the handling step used: the frame stores them as the previous ones.
    frame(kDt);
    // Element 1 is the one that follows MaxSpeed.
    EXPECT_NEAR(kart->getHandling().previousMultipliers[1], c.expected, 1e-5f) << c.what;
  }
  // The last case leaves the spline jump on; it is ended before the teardown.
  KartTestAccess::splineJumpActive(*kart) = false;
}

// Holds the kart off-road and notes the off-road time in the first frame whose speed multiplier
// drops below 1.
TEST_F(KartFrame, OffRoadSlowsOnlyAfterItsTime) {
  Kart* kart = spawn(1, &entrants[1]);
  ASSERT_NE(kart, nullptr);
  for (int i = 0; i < 60; ++i) drive(kDt);
  // The slowing-surface time is the perk's value, 1 s until perks land.
  float firstSlow = -1.0f;
  // Stops at the first slowed frame. If none comes, firstSlow keeps its -1 and the lower bound
  // below fails.
  for (int i = 0; i < 90 && firstSlow < 0.0f; ++i) {
    // Set again before every frame, so that the off-road time builds up without a break.
    KartTestAccess::forceOffRoad(*kart) = true;
    frame(kDt);
    if (kart->getHandling().previousMultipliers[1] < 1.0f) firstSlow = kart->getSpeedLimits().offRoadTime;
  }
  EXPECT_GT(firstSlow, 1.0f);
  // The time grows in whole frames, so it steps past 1 s rather than landing on it; two frames are
  // allowed for that.
  EXPECT_LT(firstSlow, 1.0f + 2.0f * kDt);
}

// Drives one kart from its drop through the landing, checking the distance posted in each frame
// against whether the kart is in the air.
TEST_F(KartFrame, AJumpIsToldOnceOnLandingAndAirborneFramesDriveNoDistance) {
  Kart* kart = spawn(1, &entrants[1]);
  ASSERT_NE(kart, nullptr);
  KartEventCount jumps(*bus, "KARTJUMP");
  struct Distance {
    void onPost(MessageRecord* record) {
      // The payload starts right after the record header: a pointer, then the distance as a float.
      // Both sizes are skipped, so a change to the message's layout has to be followed here;
      // memcpy reads the float without relying on its alignment.
      std::memcpy(&last, reinterpret_cast<uint8_t*>(record) + sizeof(MessageRecord) + sizeof(void*), sizeof(last));
      ++count;
    }
    // Bound to this object's address, so the object must stay where it is while subscribed.
    MessageDelegate delegate{MessageDelegate::Callback::fromMember(this, &Distance::onPost)};
    // Starts at a value that is not 0, so an airborne frame before any post would fail the zero
    // check.
    float last = -1.0f;
    int count = 0;
  } distance;
  ASSERT_EQ(bus->subscribe("DISTANCEDRIVEN", &distance.delegate), 0);
  // The grid drops the karts onto the track: a flight longer than the minimum jump time.
  int airborneFrames = 0;
  bool zeroWhileAirborne = true;
  float onGround = 0.0f;
  for (int i = 0; i < 90; ++i) {
    pedals(kart, 1.0f, 0.0f, 0.0f);
    drive(kDt);
    // Read after drive(), so last is the distance from the frame just run and inAir is the state
    // it ended in.
    if (kart->getPhysics().inAir == 0) onGround += distance.last;
    if (kart->getPhysics().inAir != 0) {
      ++airborneFrames;
      zeroWhileAirborne = zeroWhileAirborne && distance.last == 0.0f;
    }
  }
  // Has to come before distance leaves scope, or the bus would keep a delegate inside a dead
  // object.
  bus->unsubscribe(distance.delegate.hash, &distance.delegate);
  // Makes sure there was a flight at all; without airborne frames the zero check would pass
  // untested.
  EXPECT_GT(airborneFrames, 3);
  EXPECT_TRUE(zeroWhileAirborne);
  EXPECT_GT(onGround, 1.0f) << "driving on the ground counts";
  // One post for each of the 90 frames: airborne frames post a distance of 0 rather than staying
  // silent.
  EXPECT_EQ(distance.count, 90);
  EXPECT_EQ(jumps.count, 1);
}

// Each of the three levels lasts 1 s and they add up, so the colour changes at 1, 2 and 3 s in the
// slipstream.
TEST_F(KartFrame, SlipstreamColourFollowsItsBands) {
  setValue("_kart.Common_0.slipstream.KG_slipstreamMasterLevelOneTime", "1.0");
  setValue("_kart.Common_0.slipstream.KG_slipstreamMasterLevelTwoTime", "1.0");
  setValue("_kart.Common_0.slipstream.KG_slipstreamMasterLevelThreeTime", "1.0");
  useDrivingTuning();
  entrants[0].modifierFlags = 0x4;
  Kart* kart = spawn(0, &entrants[0]);
  ASSERT_NE(kart, nullptr);
  KartTestAccess::slipstreaming(*kart) = true;
  const struct {
    float time;
    const char* colour;
  } kBands[] = {{0.5f, "slipstream.KG_slipstreamNormalColour"},
                {1.5f, "slipstream.KG_slipstreamLevelTwoColour"},
                {2.5f, "slipstream.KG_slipstreamLevelOneColour"},
                {3.5f, "slipstream.KG_slipstreamLevelThreeColour"}};
  for (const auto& band : kBands) {
    KartTestAccess::slipstreamTime(*kart) = band.time;
    frame(kDt);
    ASSERT_NE(kart->getCues().slipstreamColour, nullptr);
    EXPECT_STREQ(kart->getCues().slipstreamColour, band.colour) << band.time;
  }
}
} // namespace

namespace {
// Drives with a steady steering input of 0.3, then compares the drawn kart's up direction with the
// ground normal.
TEST_F(KartFrame, TheDrawnKartStandsOnTheGroundAndLeansIntoItsSteering) {
  Kart* kart = spawn(1, &entrants[1]);
  ASSERT_NE(kart, nullptr);
  for (int i = 0; i < 90; ++i) {
    pedals(kart, 1.0f, 0.0f, 0.3f);
    drive(kDt);
  }
  // The comparison below needs a kart on the ground.
  ASSERT_EQ(kart->getPhysics().inAir, 0);
  const KtQuaternion& q = KartTestAccess::visualOrientation(*kart);
  const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  EXPECT_NEAR(length, 1.0f, 1e-3f);
  // The x and y of the up axis (0, 1, 0) turned by q, divided by the squared length to cancel a
  // slight drift from unit length. The identity gives (0, 1); a quarter turn about z, with z = w =
  // 0.7071, gives (-1, 0).
  const float upX = 2.0f * (q.x * q.y - q.w * q.z) / (length * length), upY = 1.0f - 2.0f * (q.x * q.x + q.z * q.z) / (length * length);
  const KtVector4 n = kart->getPhysics().groundNormal;
  EXPECT_NEAR(upX, n.x, 0.05f);
  EXPECT_NEAR(upY, n.y, 0.05f);
  // The lean has the opposite sign to the steering: an input of +0.3 gives a negative value.
  EXPECT_LT(kart->getVisualLean(), 0.0f) << "steering right leans the drawn kart";
}
} // namespace

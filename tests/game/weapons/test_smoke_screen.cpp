// The smoke screen, built as its class (no kind or template spawns it) over karts with bodies:
// the owner spared until its cooldown ran out, a kart hit once per entry into the core, one kart
// a frame, only karts its cylinder touches, an entrant without a race record marked inside with
// nothing sent, growth over the life, and a life of 0 ending the cloud at once without growing it.
#include "race_weapons_test_world.h"

#include "weapons/weapons/smoke_screen_powerup_component.h"

#include <cmath>
#include <memory>

namespace {
class SmokeScreenTest : public RaceWeaponsTest {
public:
  SmokeScreenTest() { kartBodies = true; }
  void SetUp() override {
    RaceWeaponsTest::SetUp();
    if (HasFatalFailure()) return;
    cloudObject = std::make_unique<SmokeScreenPowerupComponent>(nullptr, KartTestWorld::world.get());
    setLife("4.0");
    for (Entrant& e : entrants) e.linkedRecord = &records[&e - entrants];
    owner = karts[1];
    moveKart(owner, {0.0f, 0.0f, 0.0f, 1.0f});
  }
  void TearDown() override {
    if (cloudObject != nullptr) cloudObject->body.destroy();  // back to the world before it goes
    cloudObject.reset();
    for (Entrant& e : entrants) e.linkedRecord = nullptr;
    SmokeScreenTuning::get() = SmokeScreenTuning();
    RaceWeaponsTest::TearDown();
  }
  void setLife(const char* life) {
    const char* values[][2] = {{"weapon.smokescreen.onSpawn.life", life},
                               {"weapon.smokescreen.onSpawn.ownerCooldown", "1.0"},
                               {"weapon.smokescreen.OnCreation.initial_radius", "4.0"},
                               {"weapon.smokescreen.OnCreation.final_radius", "10.0"},
                               {"weapon.smokescreen.OnCreation.collision_radius_percent", "50"},
                               {"weapon.smokescreen.OnCreation.initial_height", "1.0"},
                               {"weapon.smokescreen.OnCreation.drop_distance", "3.0"}};
    for (const auto& v : values) setValue(v[0], v[1]);
    publishValues();
    SmokeScreenPowerupComponent::loadGameValues();
  }
  // A cloud of the owner's, launched by hand.
  void launchCloud() {
    cloud().launch = use(owner, kPowerupNone);
    cloud().ownerKart = owner;
    cloud().launchWeapon();
  }
  std::unique_ptr<SmokeScreenPowerupComponent> cloudObject;
  SmokeScreenPowerupComponent& cloud() { return *cloudObject; }
  EntrantRaceRecord records[4];
  Kart* owner = nullptr;
};

TEST_F(SmokeScreenTest, DropsBehindAndAboveItsOwnerAndGrowsOverItsLife) {
  launchCloud();
  EXPECT_EQ(cloud().weaponType, kWeaponNone);
  EXPECT_FALSE(cloud().isEffective()) << "passive to the clean-up";
  EXPECT_FLOAT_EQ(cloud().getPosition().z, -3.0f);
  EXPECT_FLOAT_EQ(cloud().getPosition().y, 1.0f);
  EXPECT_FLOAT_EQ(cloud().collisionRadius, 2.0f);
  cloud().update(2.0f);
  EXPECT_FLOAT_EQ(cloud().radius, 7.0f) << "1.5 a second without a curve";
  cloud().update(2.0f);
  EXPECT_FLOAT_EQ(cloud().radius, 10.0f);
  EXPECT_EQ(cloud().removing, 1) << "its life ran out on the owner's device";
}

TEST_F(SmokeScreenTest, TheOwnerIsSparedUntilItsCooldownRanOut) {
  launchCloud();
  moveKart(owner, cloud().getPosition());
  cloud().update(0.5f);
  EXPECT_EQ(cloud().hitsSent, 0u);
  EXPECT_FALSE(cloud().isInside(owner));
  cloud().update(0.6f);  // the cooldown reaches 0 before the contacts are looked at
  EXPECT_EQ(cloud().hitsSent, 1u);
  EXPECT_EQ(owner->getEntrant()->linkedRecord->smoke, 1);
}

TEST_F(SmokeScreenTest, AKartIsHitOncePerEntryIntoTheCore) {
  launchCloud();
  KartPostCapture<WeaponHitMessage> hits(*bus, "WEAPONHIT");
  Kart* victim = karts[2];
  const KtVector4 core = cloud().getPosition();
  struct Step {
    float offset;  // from the cloud's centre along x
    uint32_t hits;
    bool inside;
  };
  // the core is 2 wide at first; the cylinder 10 plus the kart
  const Step steps[] = {{0.5f, 1, true}, {0.5f, 1, true}, {5.0f, 1, false}, {0.5f, 2, true}, {40.0f, 2, true}};
  for (const Step& s : steps) {
    moveKart(victim, Utils::add(core, KtVector4{s.offset, 0.0f, 0.0f, 0.0f}));
    cloud().update(0.0f);
    EXPECT_EQ(cloud().hitsSent, s.hits) << "offset " << s.offset;
    EXPECT_EQ(cloud().isInside(victim), s.inside) << "offset " << s.offset << " (out of reach: the list keeps it)";
  }
  EXPECT_EQ(hits.posts.size(), 2u);
}

TEST_F(SmokeScreenTest, OneKartAFrameTheFirstGatheredInTheCoreEndsTheScan) {
  launchCloud();
  moveKart(karts[2], cloud().getPosition());
  moveKart(karts[3], cloud().getPosition());
  cloud().update(0.0f);
  EXPECT_EQ(cloud().hitsSent, 1u);
  ASSERT_NE(cloud().isInside(karts[2]), cloud().isInside(karts[3])) << "one of the two, in the broadphase's order";
  Kart* first = cloud().isInside(karts[2]) ? karts[2] : karts[3];
  Kart* second = first == karts[2] ? karts[3] : karts[2];
  cloud().update(0.0f);
  EXPECT_EQ(cloud().hitsSent, 1u) << "the kart already inside still comes first and ends the scan";
  moveKart(first, Utils::add(cloud().getPosition(), KtVector4{5.0f, 0.0f, 0.0f, 0.0f}));
  cloud().update(0.0f);
  EXPECT_EQ(cloud().hitsSent, 2u);
  EXPECT_TRUE(cloud().isInside(second));
  EXPECT_FALSE(cloud().isInside(first)) << "still in the cylinder, out of the core";
}

TEST_F(SmokeScreenTest, OnlyKartsTheCylinderTouchesCountAndABodylessCloudTouchesNone) {
  launchCloud();
  ASSERT_TRUE(cloud().body.exists());
  Kart* victim = karts[2];
  // the cylinder stands 10 about the cloud, 10 up and down: above its top nothing touches
  moveKart(victim, Utils::add(cloud().getPosition(), KtVector4{0.0f, 14.0f, 0.0f, 0.0f}));
  cloud().collisionRadius = 100.0f;  // a core that would take the kart by distance alone
  cloud().update(0.0f);
  EXPECT_EQ(cloud().hitsSent, 0u);
  moveKart(victim, cloud().getPosition());
  cloud().body.destroy();
  cloud().update(0.0f);
  EXPECT_EQ(cloud().hitsSent, 0u) << "without its body the cloud meets nobody";
}

TEST_F(SmokeScreenTest, WithoutALinkedRaceRecordTheKartIsMarkedInsideAndNothingIsSent) {
  launchCloud();
  Kart* victim = karts[2];
  victim->getEntrant()->linkedRecord = nullptr;
  KartPostCapture<WeaponHitMessage> hits(*bus, "WEAPONHIT");
  moveKart(victim, cloud().getPosition());
  cloud().update(0.0f);
  EXPECT_TRUE(cloud().isInside(victim));
  EXPECT_EQ(cloud().hitsSent, 0u);
  EXPECT_TRUE(hits.posts.empty());
}

TEST_F(SmokeScreenTest, ALifeOfZeroEndsTheCloudAtOnceWithoutGrowing) {
  setLife("0");
  launchCloud();
  EXPECT_EQ(cloud().expansionRate, 0.0f);
  moveKart(karts[2], cloud().getPosition());
  cloud().update(0.0f);
  EXPECT_EQ(cloud().removing, 1);
  EXPECT_FLOAT_EQ(cloud().radius, 4.0f);
  EXPECT_TRUE(std::isfinite(cloud().collisionRadius));
  EXPECT_EQ(cloud().hitsSent, 0u) << "an ended cloud hits nobody";
}
} // namespace

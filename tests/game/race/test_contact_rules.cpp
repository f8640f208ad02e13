// The contact rules of karts, gates, traps and the projectile weapons over tag pairs, in a
// world of their own beside the karts' fixture.
#include "kart_test_world.h"

#include "material_world.h"

#include "framework/network/network_messaging.h"
#include "physics/collision/kt_physics_material_table.h"
#include "physics/kt_physics.h"
#include "physics/kt_physics_contact.h"
#include "physics/kt_physics_object.h"
#include "race/objects/shortcut_gates.h"
#include "weapons/projectiles/energy_projectile_powerup_component.h"
#include "weapons/weapons/homing_projectile_powerup_component.h"
#include "weapons/weapons/ricochet_projectile_powerup_component.h"
#include "weapons/weapons/weapon_powerup_component.h"

#include <memory>
#include <string>
#include <vector>

namespace {
// Game objects that own geometries: a root with one component.
class GeometryOwner : public KtGameComponentHierarchy {
public:
  // The child array is the one-element member slot, so children points into this very object: an
  // owner must stay where it was built, and a copy would still point at the first one's slot. The
  // component is linked back through parent, so the two can be walked both ways.
  explicit GeometryOwner(KtGameComponent* child) {
    slot = child;
    children = &slot;
    childCount = 1;
    child->parent = this;
  }
  KtGameComponent* slot;
};

// Rules are called directly on hand-built contacts and no physics step runs, so a result depends
// on the tags and the components' fields, not on where the boxes lie.
class ContactRules : public KartTestWorld {
protected:
  void SetUp() override {
    KartTestWorld::SetUp();
    // The track's materials plus the tags of the rules, in a world of its own.
    rules = std::make_unique<MaterialWorld>(R"(<MATERIALS>
      <MATERIAL name='ENER'/><MATERIAL name='HOME'/><MATERIAL name='RICO'/><MATERIAL name='TRAP'/>
      <MATERIAL name='SAFE'/><MATERIAL name='GATE'/><MATERIAL name='KART'/><MATERIAL name='WOOD'/>
      <MATERIAL name='BNCE'/></MATERIALS>)");
    // The log is one shared instance that outlives a test, so entries left by an earlier test
    // would otherwise show up in this one's expectations.
    WeaponActionLog::get().clear();
  }
  void TearDown() override {
    // The geometries belong to the world inside rules, so they go first, then that world, and the
    // karts' fixture last, the reverse of SetUp.
    for (KtPhysicsGeometry* g : made) rules->world->destroyObject(g);
    rules.reset();
    KartTestWorld::TearDown();
  }
  const KtPhysicsMaterial* tagged(const char* tag) const {
    // A linear search by packed tag. A tag that is not in SetUp's material list gives nullptr, so
    // a new rule under test needs its material added there first.
    const KtPhysicsMaterialTable& table = rules->world->getSimulation()->getMaterialTable();
    for (uint32_t i = 0; i < table.getCount(); ++i)
      if (table.get(i)->name == KtPhysics::makeTag(tag)) return table.get(i);
    return nullptr;
  }
  KtPhysicsGeometry* geometry(GeometryOwner* owner) {
    KtPhysicsGeometryDesc g;
    g.typeParams.vec[0] = KtVector4{1, 1, 1, 0};
    KtPhysicsGeometry* made1 = rules->world->createBoxGeometry(g, nullptr);
    // A contact carries geometries and materials but no components; the owner's address kept here
    // is what leads from a geometry to its component.
    made1->userData = reinterpret_cast<uintptr_t>(owner);
    made.push_back(made1);
    return made1;
  }
  // Runs the rule of a's material on a contact of a (tag a) against b (tag b).
  KtPhysicsContact touch(KtPhysicsGeometry* a, const char* tagA, KtPhysicsGeometry* b, const char* tagB) {
    KtPhysicsContact contact;
    contact.geometryA = a;
    contact.geometryB = b;
    contact.materialA = tagged(tagA);
    contact.materialB = tagged(tagB);
    // Only the first material's rule runs, so the order of the arguments matters: GATE on KART
    // runs the gate's rule, KART on GATE the kart's. A missing rule fails the expectation but
    // returns the untouched contact, so the test carries on.
    const KtPhysicsMaterialContactCallback rule = KtPhysicsMaterialLibrary::getContactCallback(contact.materialA);
    EXPECT_NE(rule, nullptr) << tagA;
    if (rule != nullptr) rule(contact);
    return contact;
  }
  // The weapon log as text: "H o t" an impact of own on other, "R o" a removal.
  std::string actions(const WeaponPowerupComponent* own) const {
    std::string text;
    const WeaponActionLog& log = WeaponActionLog::get();
    for (uint32_t i = 0; i < log.count; ++i) {
      // Whatever is not own reads as "t". An impact of own on the other followed by both removals,
      // own first, gives "H o t, R o, R t"; the order is part of the comparison.
      const WeaponActionLog::Action& a = log.actions[i];
      if (!text.empty()) text += ", ";
      text += a.kind;
      text += a.a == own ? " o" : " t";
      if (a.kind == 'H') text += a.b == own ? " o" : " t";
    }
    return text;
  }

  std::unique_ptr<MaterialWorld> rules;
  std::vector<KtPhysicsGeometry*> made;
};

TEST_F(ContactRules, WeaponPairsFollowTheirTable) {
  struct Case {
    const char* own;
    const char* other;
    int ownPriority, otherPriority;
    bool sameKart, timersRunning;
    bool suppressed;
    const char* expected;
  };
  // Priority decides only between like weapons: ENER 1 against 2 logs nothing and stays
  // unsuppressed, a tie of 1 and 1 removes both, yet HOME 0 against ENER 5 still hits. A trap
  // strikes ENER and HOME ("H t o"), while RICO strikes the trap. Two RICO ignore each other when
  // they share a kart and their timers run; with either condition missing they collide, unless the
  // other has the higher priority, as in 0 against 1.
  const Case cases[] = {
      {"ENER", "ENER", 1, 1, false, false, true, "H o t, R o, R t"},
      {"ENER", "ENER", 1, 2, false, false, false, ""},
      {"ENER", "ENER", 2, 1, false, false, true, "H o t, R o, R t"},
      {"ENER", "SAFE", 0, 0, false, false, true, "R o"},
      {"ENER", "TRAP", 0, 0, false, false, true, "H t o, R o, R t"},
      {"ENER", "RICO", 0, 0, false, false, true, ""},
      {"HOME", "SAFE", 0, 0, false, false, true, "R o"},
      {"HOME", "HOME", 0, 3, false, false, false, ""},
      {"HOME", "HOME", 3, 3, false, false, true, "H o t, R o, R t"},
      {"HOME", "ENER", 0, 5, false, false, true, "H o t, R o, R t"},
      {"HOME", "TRAP", 0, 0, false, false, true, "H t o, R o, R t"},
      {"HOME", "RICO", 0, 0, false, false, true, ""},
      {"RICO", "SAFE", 0, 0, false, false, true, "R o"},
      {"RICO", "ENER", 0, 0, false, false, true, "H o t, R t, R o"},
      {"RICO", "HOME", 0, 0, false, false, true, "H o t, R t, R o"},
      {"RICO", "TRAP", 0, 0, false, false, true, "H o t, R t, R o"},
      {"RICO", "RICO", 0, 0, true, true, true, ""},
      {"RICO", "RICO", 0, 0, true, false, true, "H o t, R t, R o"},
      {"RICO", "RICO", 0, 0, false, true, true, "H o t, R t, R o"},
      {"RICO", "RICO", 0, 1, false, true, true, ""},
      {"RICO", "BNCE", 0, 0, false, false, true, ""},
  };
  Kart kartA(nullptr);
  Kart kartB(nullptr);
  for (const Case& c : cases) {
    const std::string name = std::string(c.own) + " on " + c.other;
    WeaponActionLog::get().clear();
    EnergyProjectilePowerupComponent energy;
    HomingProjectilePowerupComponent homing;
    RicochetProjectilePowerupComponent ricochet;
    // The first letter of the tag picks the component, and anything but E or H becomes a ricochet.
    // The casts give the branches a common pointer type.
    WeaponPowerupComponent* own = c.own[0] == 'E' ? static_cast<WeaponPowerupComponent*>(&energy)
                                  : c.own[0] == 'H' ? static_cast<WeaponPowerupComponent*>(&homing)
                                                    : &ricochet;
    // The other side is a ricochet component in every row, even for SAFE or TRAP; only its
    // material tag changes.
    RicochetProjectilePowerupComponent otherWeapon;
    own->hitPriority = c.ownPriority;
    otherWeapon.hitPriority = c.otherPriority;
    own->ownerKart = &kartA;
    otherWeapon.ownerKart = c.sameKart ? &kartA : &kartB;
    // Both weapons get the same time, so no row covers one timer running and the other run out.
    own->ricochetTimeLeft = otherWeapon.ricochetTimeLeft = c.timersRunning ? 2.0f : 0.0f;
    GeometryOwner ownObject(own);
    GeometryOwner otherObject(&otherWeapon);
    const KtPhysicsContact contact = touch(geometry(&ownObject), c.own, geometry(&otherObject), c.other);
    // Bit 0 of the first word is the flag that suppresses the contact's response.
    EXPECT_EQ((contact.words[0] & 1u) != 0, c.suppressed) << name;
    EXPECT_EQ(actions(own), c.expected) << name;
  }
}

TEST_F(ContactRules, AWeaponOwnedElsewhereOrLeavingChangesNothing) {
  // this device is peer 1 of a session; the weapon of variant 0 was launched by peer 2
  LoopbackNetworkHub hub(1);
  NetworkMessaging device(&hub, 1);
  NetworkMessaging::install(&device);
  for (int variant = 0; variant < 3; ++variant) {
    WeaponActionLog::get().clear();
    EnergyProjectilePowerupComponent own;
    EnergyProjectilePowerupComponent other;
    // Each variant spoils one condition: 0 gives own to peer 2, 1 marks the other as being
    // removed, 2 makes own inactive.
    own.ownerPeerId = variant == 0 ? 2 : 1;
    other.removing = variant == 1 ? 1 : 0;
    own.active = variant == 2 ? 0 : 1;
    GeometryOwner a(&own);
    GeometryOwner b(&other);
    const KtPhysicsContact contact = touch(geometry(&a), "ENER", geometry(&b), "ENER");
    EXPECT_EQ(contact.words[0], 0u) << variant;
    EXPECT_EQ(WeaponActionLog::get().count, 0u) << variant;
  }
  // The installed messaging is a local of this test, so it must be uninstalled before it goes out
  // of scope. The loop uses EXPECT, not ASSERT, so a failure cannot return past this line.
  NetworkMessaging::install(nullptr);
}

TEST_F(ContactRules, KartsPassTrapsAndKeepTheirPreviousPosition) {
  Kart kart(nullptr);
  GeometryOwner kartObject(&kart);
  KtPhysicsGeometryDesc g;
  g.typeParams.vec[0] = KtVector4{1, 0.5f, 1.5f, 0};
  g.massOrDensity = 1.0f;
  g.isDensity = 1;
  KtPhysicsRigidBodyDesc d;
  // Made without the geometry helper, so it is not in the made list; the test destroys the body
  // itself at its end.
  d.geometries[0] = rules->world->createBoxGeometry(g, nullptr);
  d.geometries[0]->userData = reinterpret_cast<uintptr_t>(&kartObject);
  d.geometryCount = 1;
  d.transform.col[3] = KtVector4{3.0f, 1.0f, -2.0f, 1.0f};
  d.hasTransform = 1;
  KtPhysicsRigidBody* body = rules->world->createRigidBody(d);
  ASSERT_NE(body, nullptr);
  KtVector4 previous;
  // The expected position is read back from the body instead of being assumed to equal the start
  // at 3, 1, -2.
  body->getPreviousPosition(previous);
  WeaponPowerupComponent trapWeapon;
  GeometryOwner trapObject(&trapWeapon);
  KtPhysicsGeometry* trap = geometry(&trapObject);
  const KtPhysicsContact onTrap = touch(d.geometries[0], "KART", trap, "TRAP");
  EXPECT_EQ(onTrap.words[0] & 1u, 1u);
  EXPECT_FLOAT_EQ(onTrap.reserved.x, previous.x);
  EXPECT_FLOAT_EQ(onTrap.reserved.z, previous.z);
  // The same trap box serves all three contacts with only its tag changed. On WOOD the previous
  // position is still recorded, but the response stays on.
  const KtPhysicsContact onWall = touch(d.geometries[0], "KART", trap, "WOOD");
  EXPECT_EQ(onWall.words[0] & 1u, 0u);
  EXPECT_FLOAT_EQ(onWall.reserved.y, previous.y);
  const KtPhysicsContact onKart = touch(d.geometries[0], "KART", trap, "KART");
  EXPECT_EQ(onKart.words[0], 0u);
  EXPECT_FLOAT_EQ(onKart.reserved.x, 0.0f) << "a kart meeting a kart is left alone";
  rules->world->destroyObject(body);
}

TEST_F(ContactRules, AGateNotifiesOnlyForALocalKartAndHoldsItUnlessOpen) {
  Kart kart(nullptr);
  // Entrant 2 is bit 2 in the gate's masks, so the value expected below is 1 << 2 = 4.
  kart.setEntrant(&entrants[2], false, false);
  ShortcutGateControl gate;
  GeometryOwner kartObject(&kart);
  GeometryOwner gateObject(&gate);
  KtPhysicsGeometry* kartBox = geometry(&kartObject);
  KtPhysicsGeometry* gateBox = geometry(&gateObject);
  for (bool local : {false, true}) {
    kart.setLocal(local);
    gate.touchedMask = 0;
    const KtPhysicsContact first = touch(gateBox, "GATE", kartBox, "KART");
    EXPECT_EQ(first.words[0] & 1u, local ? 0u : 1u) << "a local kart the gate is closed to meets the barrier; others pass here";
    EXPECT_EQ(gate.touchedMask.load(), local ? 1u << 2 : 0u);
    // Built by hand because touch runs the contact rule of the first material; here the gate is
    // second and its filter rule is called.
    KtPhysicsContact second;
    second.geometryA = kartBox;
    second.geometryB = gateBox;
    second.materialA = tagged("KART");
    second.materialB = tagged("GATE");
    // Cleared again so that the bit checked next can only come from the filter rule, not from the
    // contact above.
    gate.touchedMask = 0;
    EXPECT_EQ(KtPhysicsMaterialLibrary::getFilterCallback(tagged("GATE"))(second), 1);
    EXPECT_EQ(second.words[0], 0u) << "the second rule leaves the response";
    EXPECT_EQ(gate.touchedMask.load(), local ? 1u << 2 : 0u);
  }
  // The loop's last pass left the kart local, so the open bit is the only difference from the
  // closed case, where the response was kept.
  gate.openMask = 1u << 2;
  const KtPhysicsContact open = touch(gateBox, "GATE", kartBox, "KART");
  EXPECT_EQ(open.words[0] & 1u, 1u) << "the gate open to the entrant lets its kart through";
  const KtPhysicsContact wall = touch(gateBox, "GATE", kartBox, "WOOD");
  EXPECT_EQ(wall.words[0], 0u);
  // WOOD has no contact rule of its own, so it can only be the second tag given to touch.
  EXPECT_EQ(KtPhysicsMaterialLibrary::getContactCallback(tagged("WOOD")), nullptr);
}
} // namespace

// Ribbons on karts: KartVFX spawning and destroying ribbon objects on attachment points, and
// the console commands "kartribatt" and "kartribdet" that need exactly their arguments.
#include "../track/effects_fixture.h"
#include "kart_test_access.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string_ref.h"
#include "base/value/kt_value.h"
#include "base/value/kt_value_type.h"
#include "kart/kart.h"
#include "kart/kart_system.h"
#include "kart/vfx/kart_effects.h"
#include "kart/vfx/kart_vfx.h"
#include "kart/vfx/kart_vfx_effects.h"
#include "world/kt_world_object_component.h"
#include "track/effects/particle_effect_list.h"

#include <cctype>
#include <memory>

namespace track_test {
namespace {

// Fixture with one registered kart whose game object is the root of an object spawned with two
// attachment points, exhaust_left and exhaust_right. The tests reach that kart as index 0, so any
// other index stands for a kart that does not exist.
class KartRibbons : public EffectsFixture {
protected:
  // The order matters: the kart gets its game object before it is registered, and the effects are
  // initialised last, over a system that already holds the kart. Every step expects 0 on success
  // except registerKart, which is expected to return 1.
  KartRibbons() {
    EXPECT_EQ(karts.create(&heap(), &heap(), nullptr), 0);
    kartObject = spawnOwner({"exhaust_left", "exhaust_right"});
    KartTestAccess::gameObject(kart) = kartObject->root;
    EXPECT_EQ(karts.registerKart(&kart), 1);
    EXPECT_EQ(effects.initialise(&karts, &control, &hierarchy), 0);
  }
  // Undoes the setup in reverse, so the effects shut down while the kart is still registered and
  // its system still runs.
  ~KartRibbons() override {
    effects.shutdown();
    (void)karts.unregisterKart(&kart);
    (void)karts.shutdown();
  }
  // Console arguments: numbers become int32, everything else text.
  struct Args {
    // The parameter hides the member of the same name and has been moved from, so the body must
    // read this->words.
    explicit Args(std::vector<std::string> words) : words(std::move(words)) {
      for (size_t i = 0; i < this->words.size(); ++i) {
        const std::string& w = this->words[i];
        // Only the first character decides: "-5" and "3x" both become numbers, the latter 3
        // through atoi. The cast is needed because isdigit is undefined for negative char values.
        if (!w.empty() && (std::isdigit(static_cast<unsigned char>(w[0])) || w[0] == '-')) {
          // Indexed by the word's position, not by a count of numbers, so a number must stand
          // among the first eight words.
          numbers[i] = std::atoi(w.c_str());
          values.push_back(std::make_unique<KtValueRef>(*KtValueType::findByName(KtShortName("int32")), &numbers[i]));
        } else {
          // The length counts the terminating zero, so "trail" gives 6. The reference points into
          // the stored word, which is why words must not change after this.
          refs.push_back(std::make_unique<KtStringRef>(const_cast<char*>(this->words[i].c_str()),
                                                       static_cast<uint32_t>(w.size() + 1)));
          // The value holds the address of the KtStringRef itself. Each one is allocated on its
          // own, so the address stays good when refs grows.
          values.push_back(std::make_unique<KtValueRef>(*KtValueType::findByName(KtShortName("sstring")), refs.back().get()));
        }
      }
      (void)list.setCapacity(static_cast<uint32_t>(values.size()), KtConsoleArgs::kUnbounded);
      // The list receives raw pointers while values keeps ownership, so an Args must outlive every
      // use of its list.
      for (auto& v : values) (void)list.append(v.get());
    }
    std::vector<std::string> words;
    int32_t numbers[8] = {};
    std::vector<std::unique_ptr<KtStringRef>> refs;
    std::vector<std::unique_ptr<KtValueRef>> values;
    // Declared last and so destroyed first, before the values its entries point to.
    KtConsoleArgs list{&KtMemorySystem::getDefault()};
  };

  KartSystem karts;
  Kart kart{nullptr};
  KtWorldObjectHandle kartObject = nullptr;
  // Declared after the karts and so destroyed before them.
  KartEffects effects{&pool};
};

TEST_F(KartRibbons, ARibbonHangsOnItsPointAndGoesWithItsRecord) {
  KartVFX* vfx = effects.vfxOf(0);
  ASSERT_NE(vfx, nullptr);
  // The point was spawned as exhaust_right; the upper case here shows that the lookup ignores
  // case.
  KartRibbonRecord* record = vfx->spawnRibbon("boost_trail_long_name", "EXHAUST_RIGHT");
  ASSERT_NE(record, nullptr);
  ASSERT_NE(record->ribbon, nullptr);
  EXPECT_EQ(parentOf(record->worldObject), kartObject->root);
  ASSERT_NE(record->ribbon->getEffect(), nullptr);
  EXPECT_EQ(vfx->getRibbonCount(), 1u);
  EXPECT_EQ(vfx->destroyRibbon(record), 0);
  EXPECT_EQ(vfx->getRibbonCount(), 0u);
  // A record that was never put in the kart's list. destroyRibbon takes ownership even when it
  // reports kNotFound, so the test must not delete it or use it afterwards.
  auto* stranger = ktPoolNew<KartRibbonRecord>(&pool);
  EXPECT_EQ(vfx->destroyRibbon(stranger), KtErr::kNotFound) << "still deleted: the fixture sees the memory back";
  EXPECT_EQ(effects.vfxOf(1), nullptr) << "no kart 1";
  KartVFX unplugged(&pool);
  // Has a real root and hierarchy but null in place of the control that spawns objects, so
  // spawnRibbon must fail without leaving a record counted.
  unplugged.initialise(kartObject->root, nullptr, &hierarchy);
  EXPECT_EQ(unplugged.spawnRibbon("trail", "exhaust_left"), nullptr) << "nothing to spawn with: no record";
  EXPECT_EQ(unplugged.getRibbonCount(), 0u);
}

// A ribbon whose object went first (its kart despawned, taking what hangs on it) is let go
// without touching that object again.
TEST_F(KartRibbons, ARibbonWhoseObjectWentFirstIsLetGo) {
  KartVFX* vfx = effects.vfxOf(0);
  ASSERT_NE(vfx, nullptr);
  KartRibbonRecord* record = vfx->spawnRibbon("trail", "exhaust_left");
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(control.destroyInstance(record->worldObject), 0);
  // Success, not kNotFound: the record is still in the kart's list although its object is gone.
  EXPECT_EQ(vfx->destroyRibbon(record), 0);
  EXPECT_EQ(vfx->getRibbonCount(), 0u);
}

// A kart template's named offset points: found ignoring case, and a ribbon hung on one follows
// the kart; a bad point count makes no object.
TEST_F(KartRibbons, TemplatePointsCarryARibbonThatFollowsTheKart) {
  // Three templates: a good one whose second point has no offset, one with 33 points where 32 is
  // the limit, and one that declares a point without naming it.
  readTemplates(R"(<templates count="3">
  <template name="PointedKart"><components size="2">
    <component name="WorldObject" type="WorldObject"><component name="Attachment" type="Attachment"/></component>
  </components><defaults><values name="Attachment">
    <value name="pointCount" type="int32" value="2"/>
    <value name="point0_name" type="shortname" value="Exhaust"/>
    <value name="point0_offset" type="vector3" value="0,0.3,-1.2"/>
    <value name="point1_name" type="shortname" value="roof"/>
  </values></defaults></template>
  <template name="TooManyPoints"><components size="2">
    <component name="WorldObject" type="WorldObject"><component name="Attachment" type="Attachment"/></component>
  </components><defaults><values name="Attachment"><value name="pointCount" type="int32" value="33"/></values></defaults></template>
  <template name="UnnamedPoint"><components size="2">
    <component name="WorldObject" type="WorldObject"><component name="Attachment" type="Attachment"/></component>
  </components><defaults><values name="Attachment"><value name="pointCount" type="int32" value="1"/></values></defaults></template>
</templates>)");
  KtWorldObjectHandle pointed = nullptr;
  ASSERT_EQ(control.spawnInstance("PointedKart", pointed, nullptr), 0);
  owners.push_back(pointed);
  KartVFX vfx(&pool);
  vfx.initialise(pointed->root, &control, &hierarchy);
  // Indices follow the template's numbering: point0 is 0 and point1 is 1. A name found on no point
  // gives -1, as with exhaust_left, which only the fixture's own kart has.
  EXPECT_EQ(vfx.attachments().findPointIndex("EXHAUST"), 0);
  EXPECT_EQ(vfx.attachments().findPointIndex("Roof"), 1);
  EXPECT_EQ(vfx.attachments().findPointIndex("exhaust_left"), -1);
  KartRibbonRecord* record = vfx.spawnRibbon("trail", "exhaust");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(parentOf(record->worldObject), pointed->root);
  auto* kartRoot = static_cast<KtWorldObjectComponent*>(pointed->root);
  auto* ribbonRoot = static_cast<KtWorldObjectComponent*>(record->worldObject->root);
  for (float x : {0.0f, 5.0f, 12.5f}) {
    kartRoot->transform.col[3] = {x, 1.0f, 2.0f, 1.0f};
    // The world transform read below is the hierarchy's result, so it has to be updated after each
    // move of the kart.
    ASSERT_EQ(hierarchy.updateAll(), 0);
    const KtMatrix4& at = hierarchy.getNode(static_cast<uint32_t>(ribbonRoot->attachmentIndex))->worldTransform;
    EXPECT_FLOAT_EQ(at.col[3].x, x);
    // Kart position plus the point's offset of (0, 0.3, -1.2): y is 1.0 + 0.3 = 1.3 and z is 2.0 -
    // 1.2 = 0.8, while x follows the kart unchanged.
    EXPECT_FLOAT_EQ(at.col[3].y, 1.3f);
    EXPECT_FLOAT_EQ(at.col[3].z, 0.8f);
  }
  EXPECT_EQ(vfx.destroyRibbon(record), 0);
  for (const char* bad : {"TooManyPoints", "UnnamedPoint"}) {
    KtWorldObjectHandle none = nullptr;
    EXPECT_NE(control.spawnInstance(bad, none, nullptr), 0) << bad;
    // A failed spawn may still have filled in the handle, so such an object is kept with the
    // others instead of being dropped.
    if (none != nullptr) owners.push_back(none);
  }
  EXPECT_TRUE(log.contains("pointCount 33 not 0 to 32"));
  EXPECT_TRUE(log.contains("no point0_name"));
}

TEST_F(KartRibbons, ConsoleCommandsNeedExactlyTheirArgumentsAndAKart) {
  struct Case {
    std::vector<std::string> words;
    uint32_t ribbonsAfter;
  };
  // The rows share one KartEffects, so the counts add up: three refused commands leave 0, then the
  // two good ones give 1 and 2.
  const Case attaches[] = {
      {{"0", "trail"}, 0},                          // too few
      {{"0", "trail", "exhaust_left", "x"}, 0},     // too many
      {{"3", "trail", "exhaust_left"}, 0},          // no kart 3
      {{"0", "trail", "exhaust_left"}, 1},
      {{"0", "trail2", "exhaust_right"}, 2},
  };
  for (const Case& c : attaches) {
    Args args(c.words);
    // The handler returns 0 for refused commands too, so only the ribbon count tells whether it
    // acted.
    EXPECT_EQ(effects.onAttachRibbon(args.list, ""), 0);
    EXPECT_EQ(effects.getTestRibbonCount(), c.ribbonsAfter) << c.words.size();
  }
  EXPECT_EQ(effects.vfxOf(0)->getRibbonCount(), 2u);
  // One word more than the command takes: although kart 0 is named correctly, both ribbons must
  // stay.
  Args wrong({"0", "extra"});
  EXPECT_EQ(effects.onDetachRibbons(wrong.list, ""), 0);
  EXPECT_EQ(effects.getTestRibbonCount(), 2u);
  // The right number of arguments, but no kart 2, so nothing is detached.
  Args other({"2"});
  EXPECT_EQ(effects.onDetachRibbons(other.list, ""), 0);
  EXPECT_EQ(effects.getTestRibbonCount(), 2u);
  Args detach({"0"});
  EXPECT_EQ(effects.onDetachRibbons(detach.list, ""), 0);
  EXPECT_EQ(effects.getTestRibbonCount(), 0u);
  // The ribbons must leave the kart's own list as well as the count of test ribbons.
  EXPECT_EQ(effects.vfxOf(0)->getRibbonCount(), 0u);
  EXPECT_TRUE(log.contains("kartribdet: 2 ribbons off kart 0"));
}

TEST_F(KartRibbons, ThePoolHasItsSlotsAndPacks) {
  EXPECT_STREQ(effects.pool().getName(), "KartParticleEffects");
  EXPECT_EQ(effects.pool().getCapacity(), 48u);
  EXPECT_EQ(effects.pool().getPack(0), DefaultParticlePack);
  // Index 12 is the last with a pack; 13 is past the end and gives 0.
  EXPECT_NE(effects.pool().getPack(12), 0u);
  EXPECT_EQ(effects.pool().getPack(13), 0u);
  effects.update();
  EXPECT_FALSE(log.contains("KartParticleEffects:")) << "a line every frame only when asked for";
  KtLog::setFrameTraces(true);
  effects.update();
  // The switch is static and would outlast this test, so it is turned off right after the one
  // traced update.
  KtLog::setFrameTraces(false);
  EXPECT_TRUE(log.contains("KartParticleEffects: 0 of 48 slots in use"));
}

// The karts' controllers play on the pool once bound; the pool goes with the kart system before
// the world's karts are destroyed, so it takes their handles back first and leaves them effects
// that show nothing.
TEST_F(KartRibbons, ControllersPlayOnThePoolUntilItGoesBeforeTheirKarts) {
  // Kept to show that binding replaces the kart's effects object with another.
  KartVFXEffects* before = kart.getVfx().effects;
  effects.bindControllers();
  EXPECT_EQ(effects.getBoundCount(), 1u);
  ASSERT_NE(kart.getVfx().effects, before);
  kart.getVfx().effects->create(KartVFXHandle::kDustBurst, "dust", "exhaust_left", 0);
  kart.getVfx().effects->play(KartVFXHandle::kDustBurst, true);
  // The one playing effect takes one slot of the pool.
  EXPECT_EQ(effects.pool().getUsedCount(), 1u);
  KartVFXEffects* bound = kart.getVfx().effects;
  effects.bindControllers();
  EXPECT_EQ(kart.getVfx().effects, bound) << "bound once";
  // Called here with the effect still playing and the kart still alive. The fixture's destructor
  // calls it again, so a second shutdown has to be harmless.
  effects.shutdown();
  EXPECT_EQ(effects.getBoundCount(), 0u);
  EXPECT_EQ(effects.pool().getUsedCount(), 0u);
  // The kart is left with a usable object, not null, so later calls through this pointer still
  // work.
  ASSERT_NE(kart.getVfx().effects, nullptr);
  EXPECT_FALSE(kart.getVfx().effects->hasPool(KartVFXHandle::kDustBurst)) << "effects that show nothing";
  kart.getVfx().shutdown();  // the kart's own destroy, later: nothing left to touch
  EXPECT_EQ(hierarchy.getNodeCount(), 0u) << "the effect object left its kart";
}

} // namespace
} // namespace track_test

// Ribbons on karts: KartVFX spawning and destroying ribbon objects on attachment points, and
// the console commands "kartribatt" and "kartribdet" that need exactly their arguments.
#include "effects_fixture.h"

#include "base/core/kt_string_ref.h"
#include "base/value/kt_value.h"
#include "base/value/kt_value_type.h"
#include "kart/kart.h"
#include "kart/kart_system.h"
#include "kart/vfx/kart_effects.h"
#include "kart/vfx/kart_vfx.h"
#include "track/effects/particle_effect_list.h"

#include <cctype>
#include <memory>

namespace track_test {
namespace {

// Sets up one kart with two exhaust points and the effects that serve it, then drives ribbons
// through KartVFX directly and through the console handlers. The kart is index 0 for vfxOf and for
// the console words; the 1 that registerKart answers is not that index.
class KartRibbons : public EffectsFixture {
protected:
  KartRibbons() {
    EXPECT_EQ(karts.create(&heap(), &heap(), nullptr), 0);
    kartObject = spawnOwner({"exhaust_left", "exhaust_right"});
    kart.gameObject = kartObject->root;
    EXPECT_EQ(karts.registerKart(&kart), 1);
    EXPECT_EQ(effects.initialise(&karts, &control, &hierarchy), 0);
  }
  // The effects were initialised with the kart system, so they shut down while it and its kart are
  // still registered.
  ~KartRibbons() override {
    effects.shutdown();
    (void)karts.unregisterKart(&kart);
    (void)karts.shutdown();
  }
  // Console arguments: numbers become int32, everything else text.
  struct Args {
    // The parameter hides the member of the same name, so the body reads this->words; the
    // parameter itself is empty after the move.
    explicit Args(std::vector<std::string> words) : words(std::move(words)) {
      for (size_t i = 0; i < this->words.size(); ++i) {
        const std::string& w = this->words[i];
        // Only the first character decides: "0" becomes a number, "trail2" stays text. The cast
        // matters because isdigit is undefined for negative char values.
        if (!w.empty() && (std::isdigit(static_cast<unsigned char>(w[0])) || w[0] == '-')) {
          numbers[i] = std::atoi(w.c_str());
          values.push_back(std::make_unique<KtValueRef>(*KtValueType::findByName(KtShortName("int32")), &numbers[i]));
        } else {
          // The length counts the terminating zero, so "trail" is passed as 6.
          refs.push_back(std::make_unique<KtStringRef>(const_cast<char*>(this->words[i].c_str()),
                                                       static_cast<uint32_t>(w.size() + 1)));
          // The value is given the address of the KtStringRef object. Each one is allocated on its
          // own, so that address holds when refs grows.
          values.push_back(std::make_unique<KtValueRef>(*KtValueType::findByName(KtShortName("sstring")), refs.back().get()));
        }
      }
      (void)list.setCapacity(static_cast<uint32_t>(values.size()), KtConsoleArgs::kUnbounded);
      for (auto& v : values) (void)list.append(v.get());
    }
    std::vector<std::string> words;
    // Indexed by word position, so a numeric word must be among the first eight.
    int32_t numbers[8] = {};
    std::vector<std::unique_ptr<KtStringRef>> refs;
    std::vector<std::unique_ptr<KtValueRef>> values;
    // Declared last and so destroyed first, before the values whose raw pointers it was given.
    KtConsoleArgs list{&KtMemorySystem::getDefault()};
  };

  KartSystem karts;
  Kart kart{nullptr};
  KtWorldObjectHandle kartObject = nullptr;
  KartEffects effects{&pool};
};

TEST_F(KartRibbons, ARibbonHangsOnItsPointAndGoesWithItsRecord) {
  KartVFX* vfx = effects.vfxOf(0);
  ASSERT_NE(vfx, nullptr);
  // The point was created as "exhaust_right"; the upper-case spelling must still give a record.
  KartRibbonRecord* record = vfx->spawnRibbon("boost_trail_long_name", "EXHAUST_RIGHT");
  ASSERT_NE(record, nullptr);
  ASSERT_NE(record->ribbon, nullptr);
  EXPECT_EQ(parentOf(record->worldObject), kartObject->root);
  ASSERT_NE(record->ribbon->getEffect(), nullptr);
  EXPECT_EQ(vfx->getRibbonCount(), 1u);
  EXPECT_EQ(vfx->destroyRibbon(record), 0);
  EXPECT_EQ(vfx->getRibbonCount(), 0u);
  // This record comes from the pool but was never spawned by vfx. destroyRibbon frees it even
  // while answering kNotFound, so the test must not free it again.
  auto* stranger = ktPoolNew<KartRibbonRecord>(&pool);
  EXPECT_EQ(vfx->destroyRibbon(stranger), KtErr::kNotFound) << "still deleted: the fixture sees the memory back";
  EXPECT_EQ(effects.vfxOf(1), nullptr) << "no kart 1";
  KartVFX unplugged(&pool);
  unplugged.initialise(kartObject->root, nullptr, &hierarchy);
  EXPECT_EQ(unplugged.spawnRibbon("trail", "exhaust_left"), nullptr) << "nothing to spawn with: no record";
  EXPECT_EQ(unplugged.getRibbonCount(), 0u);
}

TEST_F(KartRibbons, ConsoleCommandsNeedExactlyTheirArgumentsAndAKart) {
  struct Case {
    std::vector<std::string> words;
    // A running total, since the cases share one KartEffects: the last two rows add one ribbon
    // each.
    uint32_t ribbonsAfter;
  };
  const Case attaches[] = {
      {{"0", "trail"}, 0},                          // too few
      {{"0", "trail", "exhaust_left", "x"}, 0},     // too many
      {{"3", "trail", "exhaust_left"}, 0},          // no kart 3
      {{"0", "trail", "exhaust_left"}, 1},
      {{"0", "trail2", "exhaust_right"}, 2},
  };
  for (const Case& c : attaches) {
    Args args(c.words);
    // The handler answers 0 for rejected arguments too, so only the ribbon count tells whether it
    // acted.
    EXPECT_EQ(effects.onAttachRibbon(args.list, ""), 0);
    EXPECT_EQ(effects.getTestRibbonCount(), c.ribbonsAfter) << c.words.size();
  }
  EXPECT_EQ(effects.vfxOf(0)->getRibbonCount(), 2u);
  // One word too many for detaching; both ribbons must stay.
  Args wrong({"0", "extra"});
  EXPECT_EQ(effects.onDetachRibbons(wrong.list, ""), 0);
  EXPECT_EQ(effects.getTestRibbonCount(), 2u);
  Args other({"2"});
  EXPECT_EQ(effects.onDetachRibbons(other.list, ""), 0);
  EXPECT_EQ(effects.getTestRibbonCount(), 2u);
  Args detach({"0"});
  EXPECT_EQ(effects.onDetachRibbons(detach.list, ""), 0);
  EXPECT_EQ(effects.getTestRibbonCount(), 0u);
  EXPECT_EQ(effects.vfxOf(0)->getRibbonCount(), 0u);
  EXPECT_TRUE(log.contains("kartribdet: 2 ribbons off kart 0"));
}

TEST_F(KartRibbons, ThePoolHasItsSlotsAndPacks) {
  EXPECT_STREQ(effects.pool().getName(), "KartParticleEffects");
  EXPECT_EQ(effects.pool().getCapacity(), 48u);
  EXPECT_EQ(effects.pool().getPack(0), DefaultParticlePack);
  // Pack 12 is set and 13 reads as 0, which pins where the filled packs end.
  EXPECT_NE(effects.pool().getPack(12), 0u);
  EXPECT_EQ(effects.pool().getPack(13), 0u);
  effects.update();
  EXPECT_TRUE(log.contains("KartParticleEffects: 0 of 48 slots in use"));
}

} // namespace
} // namespace track_test

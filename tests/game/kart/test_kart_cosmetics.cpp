// A kart's cosmetic choices and the skid marks its rear wheels lay: skid type, horn id and item
// from the cosmetic table (default entry for bad indices), and strips under the rear wheels of
// an accelerating player kart that end when a condition fails.
#include "kart_test_access.h"
#include "kart_test_world.h"

#include "base/core/memory/kt_memory_system.h"
#include "platform/host/kt_sound_kit.h"
#include "progression/vanity/cosmetic_table.h"
#include "support/kt_test_step.h"
#include "track/effects/kart_skid_marks_system.h"
#include "ui/utils/utils.h"
#include "ui/utils/utils_material.h"
#include "ui/utils/utils_text.h"

#include <cmath>

namespace {
using kt_test::kDt;

TEST(KartCosmetics, ChoicesResolveThroughTheTableAndItsDefaultEntry) {
  // The renderer knows two type names, so a tyre key resolves to 0 for "Default", 1 for "Flames",
  // and -1 for a key it doesn't hold.
  SkidMarksRenderer skids;
  skids.setSkidType(0, "Default", 1);
  skids.setSkidType(1, "Flames", 2);
  skids.setSkidTypeCount(2);
  const CosmeticEntry entries[] = {{{"Flames", "Flame tyres", nullptr}}, {{"Mystery", nullptr, nullptr}},
                                   {{"horn_duck", "Duck", nullptr}},     {{nullptr, nullptr, nullptr}}};
  // The default entry is passed apart from the four in the array. Indices 9 and -1 read it, while
  // index 3 is in range and so keeps its own null names.
  const CosmeticTable table(entries, 4, CosmeticEntry{{"Default", "Stock", nullptr}});
  struct Case {
    int32_t tyres, horn, item;
    int32_t skidType;
    const char* hornName;
    const char* itemName;
    const char* itemKey;
  };
  // The horn id and the item hash come from an entry's first string, the item name from its
  // second. Row one reads entry 2 for both, giving "horn_duck" as horn and "Duck" as name.
  const Case cases[] = {
      {0, 2, 2, 1, "horn_duck", "Duck", "horn_duck"},
      {1, 0, 0, -1, "Flames", "Flame tyres", "Flames"},  // an unknown tyre
      {9, 4, -1, 0, "Default", "Stock", "Default"},        // out of range: the default entry
      {3, 3, 3, -1, "", "", nullptr},                      // null names read as ""
  };
  for (const Case& c : cases) {
    Kart kart(nullptr);
    Entrant entrant;
    entrant.cosmetics[0] = c.tyres;
    entrant.cosmetics[1] = c.horn;
    entrant.cosmetics[2] = c.item;
    kart.setEntrant(&entrant, false, false);
    KartCosmeticSelection selection;
    EXPECT_EQ(selection.hornSoundId, 0u) << "construction zeroes the record";
    selection.initialise(&kart, table, &skids);
    EXPECT_EQ(selection.skidTypeIndex, c.skidType) << c.tyres;
    EXPECT_EQ(selection.hornSoundId, KtSoundKit::getId(c.hornName)) << c.horn;
    EXPECT_STREQ(selection.itemName, c.itemName) << c.item;
    EXPECT_EQ(selection.itemNameHash, Utils::md5NameHash(c.itemKey)) << c.item;
    // The entrant is declared after the kart and so destroyed before it. Detaching it here keeps
    // the kart from holding a pointer to a dead entrant.
    kart.setEntrant(nullptr, false, false);
  }
  // No kart at all, and a kart without an entrant, both end with skid type 0 and a fixed horn id,
  // unlike an unknown tyre's -1.
  KartCosmeticSelection none;
  none.initialise(nullptr, table, &skids);
  EXPECT_EQ(none.skidTypeIndex, 0);
  EXPECT_EQ(none.hornSoundId, 0x983dca15u);
  Kart alone(nullptr);
  none.initialise(&alone, table, &skids);
  EXPECT_EQ(none.skidTypeIndex, 0) << "no entrant keeps skid type 0";
  EXPECT_EQ(none.hornSoundId, 0x983dca15u);
}

class KartSkidMarks : public KartTestWorld {
protected:
  // The base world has to be up before the tuning and the skid system are added. A failed
  // assertion here keeps the test body from running.
  void SetUp() override {
    KartTestWorld::SetUp();
    useDrivingTuning();
    ASSERT_EQ(skids.initialiseOn(&KtMemorySystem::getDefault()), 0);
  }
  // Half a second without throttle lets the kart settle, then a third of a second at full throttle
  // lays the strips. The skid system is attached by hand, and type 3 is a value the strips can be
  // checked against.
  Kart* accelerating() {
    Kart* kart = spawn(0, &entrants[0]);
    kart->getPhysics().skidMarks = &skids;
    kart->getCosmetics().skidTypeIndex = 3;
    for (int i = 0; i < 30; ++i) drive(kDt);
    pedals(kart, 1.0f, 0.0f, 0.0f);
    for (int i = 0; i < 20; ++i) drive(kDt);
    return kart;
  }
  KartSkidMarksSystem skids;
};

// Wheels 2 and 3 are the rear pair. The newest point pair of each strip must match the wheel's
// current contact. For wheel 2, the first point lies 0.2 toward -right of the contact and the
// second 0.55 further, at 0.75, both lifted along the ground normal.
TEST_F(KartSkidMarks, RearWheelsLayStripsRunningBackFromTheirOffsetPoints) {
  Kart* kart = accelerating();
  const KartPhysics& physics = kart->getPhysics();
  const int32_t strips[2] = {physics.ground[2].skidStrip, physics.ground[3].skidStrip};
  ASSERT_GE(strips[0], 0);
  ASSERT_GE(strips[1], 0);
  EXPECT_NE(strips[0], strips[1]);
  const KtVector4 right = physics.getTransform().col[0];
  for (int32_t wheel = 2; wheel < 4; ++wheel) {
    const SkidMarkStrip& strip = skids.getRenderer()->strips[strips[wheel - 2]];
    EXPECT_EQ(strip.skidType, 3u) << "the kart's skid-mark type";
    ASSERT_GE(strip.pointCount, 2u) << wheel;
    const float side = wheel == 2 ? -1.0f : 1.0f;
    const KtVector4& a = strip.points[strip.pointCount - 1][0];
    const KtVector4& b = strip.points[strip.pointCount - 1][1];
    const KtVector4 expectedA = Utils::add(Utils::add(physics.ground[wheel].point, Utils::scale(right, side * 0.2f)),
                                           Utils::scale(physics.ground[wheel].normal, 0.03f));
    EXPECT_NEAR(Utils::length(Utils::sub(a, expectedA)), 0.0f, 1e-3f) << wheel;
    const KtVector4 across = Utils::sub(b, a);
    EXPECT_NEAR(Utils::dot(across, right), side * 0.55f, 1e-4f) << "wheel 2 runs toward -right, wheel 3 toward +right";
  }
}

TEST_F(KartSkidMarks, AFailedConditionEndsBothStrips) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing; each gets all it
    // changes through its arguments.
    void (*breakIt)(Kart*, Entrant*);
  };
  const Case cases[] = {
      {"throttle released", [](Kart* k, Entrant*) { pedals(k, 0.0f, 0.0f, 0.0f); }},
      {"held by a weapon", [](Kart* k, Entrant*) { KartTestAccess::heldBy(*k) = k; }},
      {"computer driver", [](Kart*, Entrant* e) { e->player = nullptr; }},
      {"pending displacement", [](Kart* k, Entrant*) { k->getHandling().hasPendingDisplacement = true; }},
  };
  for (const Case& c : cases) {
    Kart* kart = accelerating();
    ASSERT_GE(kart->getPhysics().ground[2].skidStrip, 0) << c.what;
    // The index and point count are kept because the wheel forgets its strip once the condition
    // fails. The old strip must then be neither extended nor cleared.
    const int32_t before = kart->getPhysics().ground[2].skidStrip;
    const uint32_t points = skids.getRenderer()->strips[before].pointCount;
    c.breakIt(kart, &entrants[0]);
    drive(kDt);
    EXPECT_EQ(kart->getPhysics().ground[2].skidStrip, -1) << c.what;
    EXPECT_EQ(kart->getPhysics().ground[3].skidStrip, -1) << c.what;
    EXPECT_EQ(skids.getRenderer()->strips[before].pointCount, points) << "the old strip stays to age";
    // All the conditions are restored whichever one was broken. The entrant is shared between
    // cases, so a player left null would stop the next kart from laying strips.
    KartTestAccess::heldBy(*kart) = nullptr;
    kart->getHandling().hasPendingDisplacement = false;
    entrants[0].player = &players[0];
    remove(kart);
  }
}

TEST_F(KartSkidMarks, TheKartPostsItsBlobEveryFrameAndHidesItWhileGhosted) {
  Kart* kart = accelerating();
  kart->setBlobSlot(skids.allocateBlobSlot());
  const uint32_t before = skids.getBlobInterface()->posted();
  const KtVector4 at = kart->getPhysics().getTransform().col[3];  // the kart posts before the world steps
  drive(kDt);
  EXPECT_EQ(skids.getBlobInterface()->posted(), before + 1);
  // This is a reference into the renderer, so the check after the second step sees the updated
  // record.
  const AOBlobRecord& blob = skids.getRenderer()->blobs[kart->getBlobSlot()];
  EXPECT_EQ(blob.visible, 1);
  EXPECT_FLOAT_EQ(blob.center.x, at.x);
  EXPECT_FLOAT_EQ(blob.center.z, at.z);
  EXPECT_FLOAT_EQ(blob.binormal.w, 0.9f + 0.02f) << "half the box's length";
  // The half length is 0.92, and a cube of that half size has its corners 0.92 x sqrt(3), about
  // 1.593, from its centre.
  EXPECT_NEAR(blob.bounds.w, 0.92f * std::sqrt(3.0f), 1e-5f);
  kart->getGhostFlags().flags = 1;
  drive(kDt);
  EXPECT_EQ(blob.visible, 0) << "no shadow while ghosted";
  kart->getGhostFlags().flags = 0;
}

} // namespace

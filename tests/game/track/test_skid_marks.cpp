// Skid marks and shadow blobs: strip ageing and reuse, point laying and end fades, the blob
// slots, the distance fades and material choice, and the "skidmarks" table.
#include "base/core/memory/kt_memory_system.h"
#include "database/database.h"
#include "rendering_game_values.h"
#include "track/effects/kart_skid_marks_system.h"
#include "track/effects/skid_marks_pass.h"
#include "track/effects/skid_marks_renderer.h"
#include "ui/utils/utils_material.h"
#include "ui/utils/utils_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// A camera at the origin that sees everything (every plane answers 1).
SkidMarkCamera openCamera() {
  SkidMarkCamera camera;
  for (KtVector4& p : camera.planes) p = {0.0f, 0.0f, 0.0f, 1.0f};
  return camera;
}

class SkidMarksTest : public ::testing::Test {
public:
  void SetUp() override { ASSERT_EQ(system.initialiseOn(&KtMemorySystem::getDefault()), 0); }
  // Gives the tests the live strips and blobs, which they read and sometimes change directly.
  SkidMarksRenderer& renderer() { return *system.getRenderer(); }
  // A point along x at distance x.
  uint32_t lay(int32_t strip, float x) {
    // The arguments after the position are the surface's up and then the side axis. Edge A lies at
    // the given point and edge B a strip width further along z. The result is the strip's point
    // count after the call.
    return system.addStripPoint(strip, {x, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, 1.0f);
  }
  KartSkidMarksSystem system;
};

TEST_F(SkidMarksTest, StripsFadeOverTheirLastTwentySecondsThenFree) {
  struct Case {
    float age;
    uint32_t points;
    float fade;
  };
  // A strip lives 600 seconds: at 590 the fade is (600 - 590) / 20 = 0.5. At 600 it is freed, so
  // the fade in that row is not compared.
  const Case cases[] = {{100.0f, 2, 1.0f}, {580.0f, 2, 1.0f}, {590.0f, 2, 0.5f}, {600.0f, 0, 0.5f}};
  for (const Case& c : cases) {
    // update() adds to the age, so each case starts from cleared strips and passes its whole age
    // in one step.
    system.clearAll();
    const int32_t strip = system.allocateStrip(0);
    lay(strip, 0.0f);
    lay(strip, 1.0f);
    ASSERT_EQ(system.update(c.age), 0);
    EXPECT_EQ(renderer().strips[strip].pointCount, c.points) << "age " << c.age;
    if (c.points != 0) {
      EXPECT_FLOAT_EQ(renderer().strips[strip].alphaFade.x, c.fade) << "age " << c.age;
    }
  }
}

TEST_F(SkidMarksTest, OpeningTakesTheFirstFreeStripThenTheOldest) {
  EXPECT_EQ(system.allocateStrip(3), 0);
  EXPECT_EQ(system.allocateStrip(3), 0) << "a strip counts as used only from its first point";
  for (int32_t i = 0; i < 100; ++i) {
    ASSERT_EQ(system.allocateStrip(1), i);
    // The point is what marks the strip as used; without it every pass would get strip 0 again.
    lay(i, 0.0f);
  }
  EXPECT_EQ(system.allocateStrip(1), -1) << "all open, none aged";
  // Only a strip that has aged can be taken over, which is why the request before this update got
  // -1. Strips 7 and 9 are then made equally old to show how a tie is settled.
  ASSERT_EQ(system.update(1.0f), 0);
  renderer().strips[7].age = 5.0f;
  renderer().strips[9].age = 5.0f;
  EXPECT_EQ(system.allocateStrip(2), 7) << "the lowest index among the oldest";
  EXPECT_EQ(renderer().strips[7].age, 0.0f);
  EXPECT_EQ(renderer().strips[7].skidType, 2u);
  EXPECT_EQ(renderer().strips[7].pointCount, 0u) << "the old skid's points are not joined to the new one";
  system.clearAll();
  EXPECT_EQ(system.allocateStrip(0), 0) << "after clearing, a skid opens strip 0";
}

TEST_F(SkidMarksTest, TheNewestPointSlidesUntilHalfAUnitFromItsPredecessor) {
  const int32_t strip = system.allocateStrip(0);
  const struct {
    float x;
    uint32_t count;
  } steps[] = {{0.0f, 1}, {0.2f, 2}, {0.4f, 2}, {0.6f, 2}, {0.8f, 3}, {1.0f, 3}, {1.2f, 3}, {1.4f, 4}};
  for (const auto& s : steps) EXPECT_EQ(lay(strip, s.x), s.count) << "x " << s.x;
  const SkidMarkStrip& st = renderer().strips[strip];
  EXPECT_FLOAT_EQ(st.points[0][0].y, 0.03f) << "the mark floats above the surface";
  EXPECT_FLOAT_EQ(st.points[1][0].w, 0.6f / 0.55f) << "texture runs one unit per strip width";
  EXPECT_FLOAT_EQ(st.points[1][1].z - st.points[1][0].z, 0.55f) << "edge B is a strip width aside";
  EXPECT_FLOAT_EQ(st.points[2][0].x, 1.2f);
  // The middle of 0 to 1.4. The radius below is half the diagonal of the 1.4 by 0.55 rectangle.
  EXPECT_FLOAT_EQ(st.bounds.x, 0.7f);
  EXPECT_NEAR(st.bounds.w, 0.5f * std::sqrt(1.4f * 1.4f + 0.55f * 0.55f), 1e-5f);
}

TEST_F(SkidMarksTest, EndsFadeOverTheirFirstAndLastPointThreeUnits) {
  const int32_t strip = system.allocateStrip(0);
  lay(strip, 0.0f);
  lay(strip, 1.0f);
  const SkidMarkStrip& st = renderer().strips[strip];
  // The w of edge B holds the end fade, while the w of edge A holds the texture coordinate.
  EXPECT_EQ(st.points[0][1].w, 0.0f);
  EXPECT_EQ(st.points[1][1].w, 0.0f) << "a two-point strip is clear at both ends";
  // The point at 1 stops being an end, so its fade is worked out again: 0.2 / 0.3 = 2/3 from the
  // near end, while the other end is too far away to matter.
  lay(strip, 1.2f);
  ASSERT_EQ(st.pointCount, 3u);
  EXPECT_EQ(st.points[0][1].w, 0.0f);
  EXPECT_NEAR(st.points[1][1].w, 2.0f / 3.0f, 1e-5f) << "0.2 from the far end";
  EXPECT_EQ(st.points[2][1].w, 0.0f);
}

TEST_F(SkidMarksTest, AFullStripDropsItsOldestPoint) {
  const int32_t strip = system.allocateStrip(0);
  // Points one unit apart are never slid, so each call adds one and the strip is exactly full.
  for (int32_t i = 0; i < 30; ++i) lay(strip, static_cast<float>(i));
  const SkidMarkStrip& st = renderer().strips[strip];
  ASSERT_EQ(st.pointCount, 30u);
  EXPECT_EQ(lay(strip, 30.0f), 30u) << "appended after the 29 others";
  EXPECT_FLOAT_EQ(st.points[0][0].x, 1.0f);
  EXPECT_FLOAT_EQ(st.points[29][0].x, 30.0f);
  EXPECT_EQ(lay(strip, 30.2f), 30u);
  // A full strip drops its oldest point before it decides between adding and sliding. The newest,
  // 30.2, is only 0.2 from 30 and is slid, so the drop is not made up for and the count falls to
  // 29. The next call would find room again.
  EXPECT_EQ(lay(strip, 30.4f), 29u) << "the newest of the 29 is replaced";
  EXPECT_FLOAT_EQ(st.points[28][0].x, 30.4f);
  EXPECT_FLOAT_EQ(st.points[27][0].x, 30.0f);
}

TEST_F(SkidMarksTest, SnapshotKeepsDrawableStripsAndJobsSplitThem) {
  renderer().setSkidType(0, "plain", 11);
  // A material of 0 makes the type undrawable, so of the three two-point strips below only the two
  // of type 0 reach the snapshot.
  renderer().setSkidType(1, "nomat", 0);
  renderer().setSkidTypeCount(2);
  for (uint32_t type : {0u, 1u, 0u}) {
    const int32_t s = system.allocateStrip(type);
    lay(s, 0.0f);
    lay(s, 1.0f);
  }
  lay(system.allocateStrip(0), 0.0f);  // one point: not drawn
  EXPECT_EQ(renderer().takeSnapshot(), 2u);
  const struct {
    uint32_t count, job, first, n;
  } jobs[] = {{12, 0, 0, 3}, {12, 1, 3, 3}, {12, 2, 6, 2}, {12, 4, 10, 2}, {3, 3, 3, 0}, {100, 4, 80, 20}};
  for (const auto& j : jobs) {
    uint32_t first = 0, n = 0;
    SkidMarksRenderer::jobRange(j.count, j.job, first, n);
    EXPECT_EQ(first, j.first) << j.count << "/" << j.job;
    EXPECT_EQ(n, j.n) << j.count << "/" << j.job;
  }
}

TEST_F(SkidMarksTest, StripsFadeBetweenOneHundredAndOneHundredFiftyUnitsAway) {
  renderer().setSkidType(0, "plain", 11);
  renderer().setSkidTypeCount(1);
  const int32_t s = system.allocateStrip(0);
  lay(s, 0.0f);
  lay(s, 1.0f);
  const float radius = renderer().strips[s].bounds.w;
  const struct {
    float beyond;
    bool drawn;
    float fade;
  } cases[] = {{50.0f, true, 1.0f}, {125.0f, true, 0.5f}, {150.0f, false, 0.0f}};
  for (const auto& c : cases) {
    // Taken again for each case, because prepareStrip writes the fade into the snapshot entry and
    // not into the strip.
    ASSERT_EQ(renderer().takeSnapshot(), 1u);
    SkidMarkCamera camera = openCamera();
    // Straight above the strip's centre, with z at half the 0.55 width. The radius is added
    // because distance counts from the surface of the bounding sphere: 125 beyond it gives (150 -
    // 125) / 50 = 0.5.
    camera.position = {renderer().strips[s].bounds.x, 0.03f + radius + c.beyond, 0.275f, 0.0f};
    EXPECT_EQ(renderer().prepareStrip(0, camera), c.drawn) << c.beyond;
    if (c.drawn) {
      EXPECT_NEAR(renderer().snapshot[0].alphaFade.x, c.fade, 1e-4f) << c.beyond;
    }
  }
  SkidMarkCamera behind = openCamera();
  behind.planes[2] = {0.0f, 0.0f, 1.0f, 10.0f};  // z > -10 inside: the strip lies at z ~ 0
  EXPECT_TRUE(renderer().prepareStrip(0, behind));
  // With the plane reversed, a point at z = 0 gives -10, further outside than the strip's radius
  // can make up for.
  behind.planes[2] = {0.0f, 0.0f, -1.0f, -10.0f};
  EXPECT_FALSE(renderer().prepareStrip(0, behind)) << "outside a frustum plane";
  EXPECT_EQ(renderer().strips[s].alphaFade.x, 1.0f) << "the live strip keeps its fade";
}

TEST_F(SkidMarksTest, BlobSlotsAreHandedOutLowestFirst) {
  for (uint16_t i = 0; i < 13; ++i) EXPECT_EQ(system.allocateBlobSlot(), i);
  EXPECT_EQ(system.allocateBlobSlot(), 0xFFFF) << "a fourteenth request";
  // Slots run from 0 to 12, so 13 is the first number that has to be ignored.
  system.freeBlobSlot(13);
  system.freeBlobSlot(200);
  EXPECT_EQ(system.allocateBlobSlot(), 0xFFFF) << "freeing slot 13 or above changes nothing";
  system.freeBlobSlot(4);
  EXPECT_EQ(renderer().blobs[4].freeFlag, 1);
  EXPECT_EQ(system.allocateBlobSlot(), 4);
  EXPECT_EQ(renderer().blobs[4].visible, 0) << "owned but not visible until its owner posts";
}

TEST_F(SkidMarksTest, BlobsFadeBeyondOneHundredUnitsAndChooseTheirMaterial) {
  renderer().setBlobMaterials(21, 22);
  const uint16_t slot = system.allocateBlobSlot();
  const KtVector4 centre{0.0f, 0.0f, 0.0f, 0.0f}, tangent{1.0f, 0.0f, 0.0f, 0.0f}, binormal{0.0f, 0.0f, 1.0f, 0.0f};
  const KtVector4 tint{0.1f, 0.2f, 0.3f, 0.4f};
  // The size of 2 posted below gives a bounding radius of 2 times the square root of 3.
  const float radius = 2.0f * std::sqrt(3.0f);
  const struct {
    float beyond;
    uint32_t selector;
    uint8_t visible;
    uint64_t material;
    float mapping;
  } cases[] = {{50.0f, 0, 1, 21, 0.8f},  {110.0f, 0, 1, 21, 0.8f * 0.6f}, {125.5f, 0, 1, 0, 0.8f},
               {10.0f, 1, 1, 22, 0.8f}, {10.0f, 2, 1, 21, 0.8f},         {10.0f, 0, 0, 0, 0.8f}};
  for (const auto& c : cases) {
    // Posted again for each case because prepareBlob, unlike prepareStrip, writes the faded value
    // into the live record; without this the fades would multiply.
    system.postBlob(slot, &centre, &tangent, &binormal, 0.8f, c.visible, 0.5f, 2.0f, &tint, c.selector);
    const AOBlobRecord& record = renderer().blobs[slot];
    EXPECT_NEAR(record.bounds.w, radius, 1e-5f);
    EXPECT_EQ(record.tangent.w, 0.5f);
    EXPECT_EQ(record.freeFlag, 0);
    SkidMarkCamera camera = openCamera();
    camera.position = {0.0f, radius + c.beyond, 0.0f, 0.0f};
    EXPECT_EQ(renderer().prepareBlob(slot, camera), c.material) << c.beyond << " selector " << c.selector;
    EXPECT_NEAR(renderer().blobs[slot].mapping.w, c.mapping, 1e-5f) << c.beyond;
  }
  EXPECT_EQ(system.getBlobInterface()->posted(), 6u);
  EXPECT_EQ(renderer().prepareBlob(5, openCamera()), 0u) << "a free slot draws nothing";
}

TEST_F(SkidMarksTest, TheSkidmarksTableGivesTypesAndMaterials) {
  system.setTable(nullptr);
  EXPECT_EQ(system.enabled, 0) << "without the table the system stays off";
  track_test::RenderingGameValues values;
  const std::string plain = values.instance("skidmarks", "skidmarks", 0, "Default");
  values.set(plain + "material_vaid", GameValueCode::kString, "vaid://vyr_package/materials/skid_plain.material");
  const std::string gold = values.instance("skidmarks", "skidmarks", 1, "Gold");
  // This material is unknown to the lookup below, so the type exists in the table but cannot be
  // drawn.
  values.set(gold + "material_vaid", GameValueCode::kString, "vaid://vyr_package/materials/skid_missing.material");
  std::unique_ptr<GameValueDatabase> db = values.publish();
  auto database = std::make_unique<Database>(&KtMemorySystem::getDefault());
  database->load(db.get());
  // Static so that the lambda can use it without a capture; a lambda with a capture would not
  // convert to a plain function pointer.
  static uint64_t s_known = Utils::md5NameHash("vaid://vyr_package/materials/skid_plain.material");
  system.setMaterialLookup([](void*, uint64_t id) { return id == s_known; }, nullptr);
  system.setTable(database.get());
  EXPECT_EQ(system.enabled, 1);
  EXPECT_EQ(renderer().findSkidType("Gold"), 1);
  EXPECT_EQ(renderer().findSkidType("gold"), -1) << "names compare exactly";
  // The type numbers follow the table's slots: 0 is Default and 1 is Gold. Both strips get the
  // same points, so the material is the only difference between them.
  for (uint32_t type : {0u, 1u}) {
    const int32_t s = system.allocateStrip(type);
    lay(s, 0.0f);
    lay(s, 1.0f);
  }
  EXPECT_EQ(renderer().takeSnapshot(), 1u) << "a type whose material is missing is not drawn";
  EXPECT_EQ(renderer().snapshot[0].skidType, 0u);
}

} // namespace

// The main pass's camera for the skid marks, from the frame's view-projection: the eye and the
// frustum (a camera at (10, 2, 5) looking along -Z with a 90-degree view, clip 1 to 100).
namespace {
TEST(SkidMarksPassCamera, TheEyeAndTheFrustumComeFromTheViewProjection) {
  const float nearClip = 1.0f, farClip = 100.0f, c = 1.0f;  // cot(45 degrees)
  KtMatrix4 projection;
  projection.col[0] = {c, 0, 0, 0};
  projection.col[1] = {0, c, 0, 0};
  // Depth runs from 0 to 1: at z = -1 the two terms cancel to 0, and at z = -100 they give 100,
  // which the w of 100 divides to 1. The -1 puts the distance in front of the eye into w.
  projection.col[2] = {0, 0, farClip / (nearClip - farClip), -1};
  projection.col[3] = {0, 0, nearClip * farClip / (nearClip - farClip), 0};
  KtMatrix4 view;  // the inverse of a translation to (10, 2, 5)
  view.col[3] = {-10.0f, -2.0f, -5.0f, 1.0f};
  KtMatrix4 viewProjection;
  // The projection goes on the left, because points are columns and pass through the view first.
  KtMatrix4::multiply(viewProjection, projection, view);
  SkidMarkCamera camera;
  SkidMarksPass::cameraOf(viewProjection, camera);
  EXPECT_NEAR(camera.position.x, 10.0f, 1e-3f);
  EXPECT_NEAR(camera.position.y, 2.0f, 1e-3f);
  EXPECT_NEAR(camera.position.z, 5.0f, 1e-3f);
  struct Case {
    KtVector4 point;
    bool inside;
  } cases[] = {{{10, 2, -5, 1}, true},   {{10, 2, 15, 1}, false},  {{10, 2, 4.5f, 1}, false},
               {{30, 2, -5, 1}, false},  {{10, 2, -200, 1}, false}, {{17, 8, -5, 1}, true}};
  for (const Case& k : cases) {
    bool inside = true;
    // A point is inside when every plane gives a positive value, so the plane normals have to face
    // inwards.
    for (const KtVector4& p : camera.planes) inside = inside && p.x * k.point.x + p.y * k.point.y + p.z * k.point.z + p.w > 0.0f;
    EXPECT_EQ(inside, k.inside) << k.point.x << " " << k.point.y << " " << k.point.z;
  }
  // unit normals: the near plane lies one unit in front of the eye
  EXPECT_NEAR(camera.planes[4].z * 5.0f + camera.planes[4].w, -1.0f, 1e-3f);
}
} // namespace

TEST_F(SkidMarksTest, ThirteenTrailsEachLayItsOwnStripWhileOnTheGround) {
  uint16_t trails[KartSkidMarksSystem::kTrails];
  for (uint32_t i = 0; i < KartSkidMarksSystem::kTrails; ++i) trails[i] = system.allocateTrail();
  EXPECT_EQ(trails[0], 0);
  EXPECT_EQ(trails[12], 12);
  EXPECT_EQ(system.allocateTrail(), KartSkidMarksSystem::kNoTrail) << "all thirteen in use";
  system.freeTrail(13);  // above 12: ignored
  EXPECT_EQ(system.allocateTrail(), KartSkidMarksSystem::kNoTrail);
  system.freeTrail(4);
  EXPECT_EQ(system.allocateTrail(), 4);

  const KtVector4 side{1.0f, 0.0f, 0.0f, 0.0f}, up{0.0f, 1.0f, 0.0f, 0.0f};
  // addPoint takes the side axis before up, the reverse of addStripPoint. A trail opens a strip by
  // itself with its first point on the ground.
  EXPECT_EQ(system.addPoint(4, {0.0f, 0.0f, 0.0f, 1.0f}, side, up, true), 1u);
  EXPECT_EQ(system.addPoint(4, {0.0f, 0.0f, 1.0f, 1.0f}, side, up, true), 2u);
  const int32_t first = system.trailStrip(4);
  ASSERT_GE(first, 0);
  // the strip is centred on the path across the side axis
  EXPECT_FLOAT_EQ(renderer().strips[first].points[0][0].x, -0.5f * SkidMarksRenderer::kStripWidth);
  EXPECT_FLOAT_EQ(renderer().strips[first].points[0][1].x, 0.5f * SkidMarksRenderer::kStripWidth);
  // off the ground the strip ends; back on it another one starts
  EXPECT_EQ(system.addPoint(4, {0.0f, 2.0f, 2.0f, 1.0f}, side, up, false), 0u);
  // The trail only lets go of its strip here. The strip keeps its points and fades by age, so the
  // next contact with the ground has to take a different one.
  EXPECT_EQ(system.trailStrip(4), -1);
  EXPECT_EQ(system.addPoint(4, {0.0f, 0.0f, 5.0f, 1.0f}, side, up, true), 1u);
  EXPECT_NE(system.trailStrip(4), first);
  EXPECT_EQ(renderer().strips[first].pointCount, 2u) << "the ended strip keeps its points";
  // a freed trail lays nothing
  system.freeTrail(4);
  EXPECT_EQ(system.addPoint(4, {0.0f, 0.0f, 6.0f, 1.0f}, side, up, true), 0u);
  // Trail 20 was never handed out and lies above the last number, 12; it is answered with 0 just
  // as the freed one is.
  EXPECT_EQ(system.addPoint(20, {0.0f, 0.0f, 6.0f, 1.0f}, side, up, true), 0u);
}

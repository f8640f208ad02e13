// Building track spaces: routes generated from splines, branch mapping with connectors and
// wrapping pit lanes, the order of vip shortcuts and objects joining the volumes they overlap.
#include "ai/ai_world_system.h"
#include "support/kt_capture_log.h"
#include "track/track_space.h"
#include "track/track_space_object.h"
#include "track/track_space_spline_set.h"
#include "track_space_documents.h"
#include "track_space_fixture.h"
#include "ui/utils/spline_path.h"

#include <string>

using namespace track_test;

namespace {

// Checks how a track space turns routes into linked, measured volumes. Some tests start from
// splines and let buildTrackSpace generate the volumes, others add routes by hand and call
// finalise, and one loads whole documents. A branch is measured against the main route, which
// gives it a start and an end distance there and a scale, the main distance it covers divided by
// its own length. Splines have to be loaded, or made by buildDefaultSplines, before
// buildTrackSpace runs, and spaces loaded or built through the system are unloaded through it.
class TrackSpaceBuild : public TrackSpaceFixture {
protected:
  // Splines on a circle of radius 200: the main route (16 knots, closed by the reader) and a
  // shortcut along a quarter of it.
  void loadCircleSplines() {
    std::string text = "<rootnode><TrackSpaceSpline name=\"main\">";
    for (int i = 0; i < 16; ++i) {
      const KtVector4 p = onCircle(200.0f, 2.0f * kPi * i / 16.0f);
      text += "<Knot x=\"" + std::to_string(p.x) + "\" z=\"" + std::to_string(p.z) + "\"/>";
    }
    text += "</TrackSpaceSpline><TrackSpaceSpline name=\"shortcut_2\">";
    // Knots 1 to 4 repeat the main route's positions from 22.5 to 90 degrees, so the shortcut lies
    // on the main route and its scale must come out near 1.
    for (int i = 1; i <= 4; ++i) {
      const KtVector4 p = onCircle(200.0f, 2.0f * kPi * i / 16.0f);
      text += "<Knot x=\"" + std::to_string(p.x) + "\" z=\"" + std::to_string(p.z) + "\" up=\"0,1,0\"/>";
    }
    text += "</TrackSpaceSpline></rootnode>";
    KtMemoryReadStream stream(text.data(), static_cast<uint32_t>(text.size()));
    KtXmlReader reader(&stream, &KtMemorySystem::getDefault(), 4096);
    // ASSERT_EQ returns from the function it stands in, so this helper must return void, and a
    // failure here does not end the calling test.
    ASSERT_EQ(system.loadSplines(reader), 0);
  }
};

TEST_F(TrackSpaceBuild, GeneratedRoutesFollowTheirSplines) {
  loadCircleSplines();
  ASSERT_EQ(system.buildTrackSpace(0), 0);
  TrackSpace& s = space();
  ASSERT_EQ(s.getVolumeCount(0, 0), 150u);
  const TrackSpaceVolumeList* main = s.findVolumeList(0, 0);
  EXPECT_EQ(main->volumes[149]->next, main->volumes[0]);  // the last ends at the first's start
  EXPECT_EQ(main->volumes[0]->getWidth(0), -20.0f);
  EXPECT_EQ(main->volumes[0]->getTrackWidth(1), 15.0f);
  EXPECT_EQ(main->volumes[0]->getHeight(1), 15.0f);
  const TrackSpaceVolumeList* shortcut = s.findVolumeList(2, 2);
  // The connector is counted in the list and shifts the generated volumes by one: id 0 sits at
  // position 1 and the last volume at 15.
  ASSERT_EQ(shortcut->volumes.count(), 16u);  // 15 and the connector in front
  EXPECT_EQ(shortcut->volumes[0]->id, TrackSpaceVolume::kConnectorId);
  EXPECT_EQ(shortcut->volumes[1]->id, 0);
  const TrackSpaceVolume* last = shortcut->volumes[15];
  ASSERT_NE(last->endPoint, nullptr);
  KtMatrix4 end;
  // The position is a fraction of the spline, so 1.0 is its end, where the last volume has to stop
  // too.
  ASSERT_EQ(system.getSplineSet()->getTransformAt(shortcut->spline, 1.0f, end), 1);
  EXPECT_NEAR(last->getEndTransform().col[3].x, end.col[3].x, 1e-4f);
  EXPECT_NEAR(last->getEndTransform().col[3].z, end.col[3].z, 1e-4f);
  // The shortcut runs on the main route: its distances map into the main route's range.
  EXPECT_GT(shortcut->startOnMain, 0.0f);
  EXPECT_LT(shortcut->endOnMain, s.getMainLength());
  EXPECT_NEAR(shortcut->scale, 1.0f, 0.05f);
  system.unloadTrackSpace(0);
  system.unloadSplines();
}

TEST_F(TrackSpaceBuild, GeneratedMainRouteFollowsTheAIsRacingLine) {
  AIWorldSystem ai(&pool);
  SplinePath line(&pool);
  // i % 12 makes the thirteenth point equal the first, which closes the line.
  for (int i = 0; i <= 12; ++i) ASSERT_EQ(line.addPoint(onCircle(150.0f, 2.0f * kPi * (i % 12) / 12.0f), {0, 1, 0, 0}), 0);
  ASSERT_EQ(ai.setRacingLine(line), 0);
  system.setAIWorld(&ai);
  ASSERT_EQ(system.buildDefaultSplines(), 0);
  ASSERT_EQ(system.buildTrackSpace(0), 0);
  EXPECT_EQ(space().getVolumeCount(0, 0), 150u);
  // The main spline refers to the AI's line itself instead of holding a copy, so unloadSplines
  // must leave that line alone.
  EXPECT_EQ(system.getSplineSet()->getTrackSpaceSpline(0)->borrowedSpline, ai.getTrackLine());
  system.unloadTrackSpace(0);
  system.unloadSplines();
  EXPECT_NE(ai.getTrackLine(), nullptr);  // the AI's own line stays
  // ai is local to this test, so the system has to let go of it before it is destroyed.
  system.setAIWorld(nullptr);
}

TEST_F(TrackSpaceBuild, APitLaneAcrossTheStartLineScalesEachSideOfTheWrap) {
  // Ring of 20 chords of 50 (L = 1000); the pit lane leaves at 950, rejoins at 30 and is 100
  // long with its "alternative_start" volume at 40.
  const float r = 25.0f / std::sin(kPi / 20.0f);
  // A chord spanning 1/20 of the circle is 2r sin(pi/20) long, which this r makes 50, so volume n
  // of the ring starts at distance 50n.
  addRing(space(), 20, r);
  // Gives the point at distance d measured along the chords, not the arc. For 1030 the chord is 20
  // % 20 = 0 and f is 0.6, so distances past 1000 carry on from the start line.
  auto at = [r](float d) {
    const int chord = static_cast<int>(d / 50.0f) % 20;
    const float f = (d - 50.0f * std::floor(d / 50.0f)) / 50.0f;
    return Utils::add(Utils::scale(onCircle(r, 2.0f * kPi * chord / 20.0f), 1.0f - f),
                      Utils::scale(onCircle(r, 2.0f * kPi * ((chord + 1) % 20) / 20.0f), f));
  };
  // The extra 0.001 puts the start clearly inside chord 19 instead of on its border with chord 18.
  const KtVector4 a = at(950.001f), b = at(990.0f), e = at(1030.0f);
  const float half = Utils::length(Utils::sub(e, b)) * 0.5f;
  KtVector4 peak = Utils::scale(Utils::add(b, e), 0.5f);
  // Raising the middle point makes both slopes exactly 30 long, whatever the gap from b to e. With
  // the 40 from a to b the lane is 100 long.
  peak.y = std::sqrt(30.0f * 30.0f - half * half);
  Extents x;
  x.width[0] = -3, x.width[1] = 3, x.height[0] = -1, x.height[1] = 1;
  TrackSpaceVolumeList* pit = space().addRoute(1, 1);
  space().addVolume(pit, 0, frame(a, Utils::sub(b, a)), x.width, x.trackWidth, x.height);
  space().addVolume(pit, 1, frame(b, Utils::sub(peak, b)), x.width, x.trackWidth, x.height)->setFlag(5, 1);
  space().addVolume(pit, 2, frame(peak, Utils::sub(e, peak)), x.width, x.trackWidth, x.height);
  auto* end = ktPoolNew<Property_EndPoint>(&pool);
  end->setDefault(frame(e, Utils::sub(e, peak)));
  pit->volumes[2]->endPoint = end;
  ASSERT_EQ(space().finalise(), 0);
  EXPECT_NEAR(pit->startOnMain, 950.0f, 1e-2f);
  EXPECT_NEAR(pit->endOnMain, 30.0f, 1e-2f);
  EXPECT_EQ(pit->wrapsStart, 1);
  // The lane covers 50 + 30 = 80 of the main route over its 100, hence 0.8. Split at the flagged
  // volume, it covers 50 over the first 40, which is 1.25, and 30 over the last 60, which is 0.5.
  EXPECT_NEAR(pit->scale, 0.8f, 1e-3f);
  EXPECT_NEAR(pit->scaleBeforeWrap, 1.25f, 1e-3f);
  EXPECT_NEAR(pit->scaleAfterWrap, 0.5f, 1e-3f);
  EXPECT_EQ(pit->startVolume, 19u);
  EXPECT_EQ(pit->endVolume, 0u);
  EXPECT_EQ(space().findVolume(0, 0, 19)->branchStarts[0], pit->volumes[1]);
}

TEST_F(TrackSpaceBuild, OnlyTheFirstVipShortcutsMoveContainsVipFirst) {
  const float r = 25.0f / std::sin(kPi / 20.0f);
  addRing(space(), 20, r);
  const uint8_t vip[4] = {1, 0, 1, 0};
  for (uint32_t i = 0; i < 4; ++i) {
    TrackSpaceVolumeList* route = addBranch(space(), 2, i + 1, r, 0.3f + i, 0.9f + i, 3, 0.0f);
    route->vip = vip[i];
    route->containsVip = !vip[i];
  }
  ASSERT_EQ(space().finalise(), 0);
  // Routes 1 and 3 are vip, 2 and 4 contain one. Route 1 goes last with route 2 right in front of
  // it, while 3 stays ahead of 4, so the second vip is not sorted behind its partner.
  const uint32_t expected[] = {0, 3, 4, 2, 1};
  ASSERT_EQ(space().routes.count(), 5u);
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(space().routes[i]->index, expected[i]) << i;
}

TEST_F(TrackSpaceBuild, ObjectsJoinTheVolumesTheirFiveFoldBoxesOverlap) {
  // Volume 0's box reaches 10 across from its half-way frame: an object of dimensions 0.5 set
  // 12 across reaches it (half extents 2.5, not 0.25), one 13 across does not.
  ASSERT_EQ(loadDocument(system, 0, triangleDocument("")), 0);
  KtMatrix4 half;
  const TrackSpaceVolume* v = space().findVolume(0, 0, 0);
  Utils::interpolateTransform(half, v->getStartTransform(), v->getEndTransform(), 0.5f);
  // half is a copy and outlives the unload, but v points into the unloaded space and is looked up
  // again after the second load.
  system.unloadTrackSpace(0);
  auto object = [&half](float across) {
    const KtVector4 p = Utils::add(half.col[3], Utils::scale(half.col[0], across));
    const KtVector4& at = half.col[2];
    return "<Object type=\"Boost Pad\" position=\"" + std::to_string(p.x) + "," + std::to_string(p.y) + "," +
           std::to_string(p.z) + "\" at=\"" + std::to_string(at.x) + "," + std::to_string(at.y) + "," +
           std::to_string(at.z) + "\" up=\"0,1,0\" dimensions=\"0.5,0.5,0.5\"/>";
  };
  ASSERT_EQ(loadDocument(system, 0, triangleDocument("", "<ObjectList>" + object(-12.0f) + object(-13.0f) + "</ObjectList>")), 0);
  v = space().findVolume(0, 0, 0);
  // At 12 across the object reaches in to 12 - 2.5 = 9.5, inside the box's 10; at 13 it reaches
  // only 10.5.
  ASSERT_EQ(v->trackSpaceObjects.count(), 1u);
  EXPECT_EQ(v->trackSpaceObjects[0], space().objectLists[0]->entries[0]);
  system.unloadTrackSpace(0);
}

TEST_F(TrackSpaceBuild, RoutesTheBuildCannotMeasureAreDroppedWithALogLine) {
  const float r = 25.0f / std::sin(kPi / 20.0f);
  addRing(space(), 20, r);
  addBranch(space(), 2, 1, r, 0.3f, 0.9f, 3, 0.0f);  // fine
  TrackSpaceVolumeList* open = addBranch(space(), 2, 2, r, 1.3f, 1.9f, 3, 0.0f);
  // The end point goes back to the pool before the pointer is cleared, since nothing else here
  // refers to it.
  ktPoolDelete(&pool, open->volumes[2]->endPoint);
  open->volumes[2]->endPoint = nullptr;  // no end point
  addBranch(space(), 1, 3, r + 200.0f, 2.3f, 2.9f, 3, 0.0f);  // both ends off the main route
  TrackSpaceVolumeList* still = addBranch(space(), 2, 4, r, 3.3f, 3.3f, 1, 0.0f);  // ends where it starts
  (void)still;
  KtCaptureLog log;
  EXPECT_EQ(space().finalise(), 0) << "the rest of the space is raced on";
  EXPECT_TRUE(log.contains("no end point")) << log.text();
  EXPECT_TRUE(log.contains("outside the main route")) << log.text();
  EXPECT_TRUE(log.contains("length is 0")) << log.text();
  ASSERT_EQ(space().routes.count(), 2u);
  EXPECT_EQ(space().routes[1]->index, 1u);
  // The main volumes keep plain pointers to branch volumes, so a link to a dropped route would be
  // left dangling.
  for (const TrackSpaceVolume* v : space().findVolumeList(0, 0)->volumes) {
    for (const TrackSpaceVolume* b : v->branchStarts) EXPECT_EQ(b->list, space().routes[1]);
    for (const TrackSpaceVolume* b : v->branchEnds) EXPECT_EQ(b->list, space().routes[1]);
  }
}

} // namespace

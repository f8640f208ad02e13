// Track-space volumes: faces, containment, local distance, track distance of branches and
// connectors, and the art volume's missing gameplay data.
#include "track/track_space.h"
#include "track/track_space_volume.h"
#include "support/kt_capture_log.h"
#include "track_space_fixture.h"

#include <cmath>

using namespace track_test;

namespace {

class TrackSpaceVolumes : public TrackSpaceFixture {};

TEST_F(TrackSpaceVolumes, FacesAreTurnedSoTheHalfWayOriginLiesInside) {
  // Corners given with the lateral sides swapped still give faces with the inside inward.
  Extents swapped;
  swapped.width[0] = 10.0f, swapped.width[1] = -10.0f;
  for (const Extents& e : {Extents{}, swapped}) {
    TrackSpace s(&pool, &system, 0);
    addStraight(s, 10.0f, e);
    (void)s.finalise();
    const TrackSpaceVolume* v = s.findVolume(0, 0, 0);
    const KtVector4 middle = point(0, 0, 5);
    for (uint32_t i = 0; i < 6; ++i) EXPECT_LT(Utils::planeDistance(v->getPlane(i), middle), 0.0f) << "face " << i;
    EXPECT_NEAR(v->getPlane(TrackSpaceVolume::kStartFace).z, -1.0f, 1e-6f);
    EXPECT_NEAR(v->getPlane(TrackSpaceVolume::kEndFace).z, 1.0f, 1e-6f);
  }
}

TEST_F(TrackSpaceVolumes, ContainmentHoldsOnAFaceAndFailsJustBeyondIt) {
  addStraight(space(), 10.0f);
  (void)space().finalise();
  TrackSpaceVolume* v = space().findVolume(0, 0, 0);
  EXPECT_TRUE(space().isInsideVolume(point(3, 1, 0), v));           // on the start face
  EXPECT_FALSE(space().isInsideVolume(point(3, 1, -1e-6f), v));     // 1e-6 beyond it
  EXPECT_FALSE(space().isInsideVolume(point(10.000001f, 0, 5), v));  // beyond the side
  EXPECT_TRUE(space().isInsideVolume(point(10, 5, 10), v));         // a corner
  EXPECT_EQ(space().testVolumeContains(point(0, 0, 5), nullptr), nullptr);
}

TEST_F(TrackSpaceVolumes, AnIgnoredRoofLetsPointsAboveIn) {
  addStraight(space(), 10.0f);
  (void)space().finalise();
  TrackSpaceVolume* v = space().findVolume(0, 0, 0);
  EXPECT_FALSE(space().isInsideVolume(point(0, 50, 5), v));
  v->setIgnoredPlane(TrackSpaceVolume::kTopFace);
  EXPECT_TRUE(space().isInsideVolume(point(0, 50, 5), v));
  EXPECT_FALSE(space().isInsideVolume(point(0, -50, 5), v));
}

TEST_F(TrackSpaceVolumes, LocalDistanceRunsAlongTheAxisWhateverTheLateralOffset) {
  addStraight(space(), 10.0f);
  (void)space().finalise();
  const TrackSpaceVolume* v = space().findVolume(0, 0, 0);
  ASSERT_FLOAT_EQ(v->length, 10.0f);
  for (float x : {0.0f, -7.0f, 9.5f, 30.0f}) {
    EXPECT_NEAR(v->getLocalDistance(point(x, 2, -2.5f)), -2.5f, 1e-5f) << x;
    EXPECT_NEAR(v->getLocalDistance(point(x, -3, 4.0f)), 4.0f, 1e-5f) << x;
    EXPECT_NEAR(v->getLocalDistance(point(x, 0, 10.0f)), 10.0f, 1e-5f) << x;
    KtMatrix4 t = KtMatrix4::kIdentity;
    t.col[3] = point(x, -3, 4.0f);
    EXPECT_EQ(v->getLocalDistanceOfTransform(t), v->getLocalDistance(t)) << x;
  }
}

TEST_F(TrackSpaceVolumes, SlantedFacesMeasureAlongTheAxis) {
  // The end face is turned 30 degrees about y: a point on it anywhere measures the full length,
  // and a point half way along the axis half of it.
  TrackSpaceVolumeList* route = space().addRoute(0, 0);
  Extents e;
  const float c = std::cos(0.5235988f), sn = std::sin(0.5235988f);
  space().addVolume(route, 0, frame(point(0, 0, 0), point(0, 0, 1)), e.width, e.trackWidth, e.height);
  space().addVolume(route, 1, frame(point(0, 0, 10), point(sn, 0, c)), e.width, e.trackWidth, e.height);
  space().addVolume(route, 2, frame(point(20, 0, 5), point(-1, 0, -1)), e.width, e.trackWidth, e.height);
  (void)space().finalise();
  const TrackSpaceVolume* v = space().findVolume(0, 0, 0);
  EXPECT_NEAR(v->getLocalDistance(point(0, 0, 5)), 5.0f, 1e-4f);
  const KtVector4 onEnd = Utils::add(point(0, 0, 10), Utils::scale(space().findVolume(0, 0, 1)->startTransform.col[0], 6.0f));
  EXPECT_NEAR(v->getLocalDistance(onEnd), 10.0f, 1e-4f);
}

TEST_F(TrackSpaceVolumes, DegenerateVolumesMeasureZero) {
  // Start and end origins coincide (a main route of one point repeated), and a volume without
  // width or height (every face degenerate): both measure 0 instead of dividing by zero.
  TrackSpaceVolumeList* route = space().addRoute(0, 0);
  Extents flat;
  flat.width[0] = flat.width[1] = flat.height[0] = flat.height[1] = 0.0f;
  space().addVolume(route, 0, frame(point(0, 0, 0), point(0, 0, 1)), flat.width, flat.trackWidth, flat.height);
  space().addVolume(route, 1, frame(point(0, 0, 10), point(0, 0, 1)), flat.width, flat.trackWidth, flat.height);
  space().linkVolumes(route, 0);
  EXPECT_EQ(route->volumes[0]->getLocalDistance(point(1, 2, 3)), 0.0f);
  Extents e;
  TrackSpaceVolumeList* same = space().addRoute(2, 9);
  space().addVolume(same, 0, frame(point(0, 0, 0), point(0, 0, 1)), e.width, e.trackWidth, e.height);
  same->volumes[0]->endPoint = ktPoolNew<Property_EndPoint>(&pool);
  same->volumes[0]->endPoint->setDefault(frame(point(0, 0, 0), point(0, 0, 1)));
  space().linkVolumes(same, 1);
  EXPECT_EQ(same->volumes[0]->length, 0.0f);
  EXPECT_EQ(same->volumes[0]->getLocalDistance(point(1, 2, 3)), 0.0f);
}

// A pit lane volume without width, height or length, or with a corner that is not a number,
// bounds nothing: it holds no point at all (not its own plane, not the world), and the build
// reports it. Its route stays, so the ids and distances after it hold.
TEST_F(TrackSpaceVolumes, DegenerateVolumesContainNothingAndAreReported) {
  struct Case {
    const char* name;
    void (*spoil)(TrackSpaceVolume& v);
  };
  const Case cases[] = {
      {"zero width", [](TrackSpaceVolume& v) { v.width[0] = v.width[1] = 0.0f; }},
      {"zero height", [](TrackSpaceVolume& v) { v.height[0] = v.height[1] = 0.0f; }},
      {"zero length", [](TrackSpaceVolume& v) { v.endPoint->setDefault(v.startTransform); }},
      {"corner not a number", [](TrackSpaceVolume& v) { v.startTransform.col[0].y = NAN; }},
  };
  const float r = 25.0f / std::sin(kPi / 20.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    addRing(space(), 20, r);
    TrackSpaceVolumeList* pit = addBranch(space(), 1, 0, r, 0.5f, 2.0f, 6, 0.0f);
    TrackSpaceVolume& v = *pit->volumes[5];
    const KtMatrix4 start = v.startTransform;
    const KtVector4 o = start.col[3];
    const KtVector4 far[] = {Utils::add(o, Utils::scale(start.col[2], 500.0f)),
                             Utils::add(o, Utils::scale(start.col[1], 300.0f)),
                             Utils::add(o, Utils::scale(start.col[0], 300.0f)), point(o.x, o.y, o.z)};
    c.spoil(v);
    v.computeCorners();
    KtCaptureLog log;
    EXPECT_EQ(space().finalise(), 0) << "a degenerate volume is only passed by";
    EXPECT_TRUE(log.contains("volume 5 of route kind 1 index 0 is degenerate")) << log.text();
    EXPECT_TRUE(v.isDegenerate());
    EXPECT_FALSE(pit->volumes[3]->isDegenerate());
    for (const KtVector4& p : far) {
      EXPECT_FALSE(v.contains(p));
      EXPECT_NE(space().findVolumeAt(p, &v, 0), &v);
    }
    bool kept = false;
    for (const TrackSpaceVolume* in : pit->volumes) kept = kept || in == &v;
    EXPECT_TRUE(kept) << "the volume stays in its route (beside the connector the build adds)";
    space().reset();
    space().clear();
  }
}

TEST_F(TrackSpaceVolumes, ArtVolumesKeepNoGameplayData) {
  TrackSpace& art = space(1);
  addStraight(art, 10.0f);
  (void)art.finalise();
  TrackSpaceVolume* v = art.findVolume(0, 0, 0);
  ASSERT_NE(dynamic_cast<TrackSpaceArtVolume*>(v), nullptr);
  for (uint32_t kind = 0; kind < 6; ++kind) {
    v->setFlag(kind, 1);
    EXPECT_EQ(v->getFlag(kind), 0) << kind;
  }
  v->setTrackWidth(1, 3.0f);
  v->setTrackCorner(0, point(99, 99, 99));
  EXPECT_EQ(v->getTrackWidth(1), v->getWidth(1));
  EXPECT_EQ(v->getTrackCorner(0).x, v->getCorner(0).x);
  EXPECT_EQ(&v->getTrackSidePlane(0), &v->getPlane(TrackSpaceVolume::kPositiveSide));
  // A gameplay volume keeps them.
  TrackSpaceVolume* g = nullptr;
  addStraight(space(), 10.0f);
  (void)space().finalise();
  g = space().findVolume(0, 0, 0);
  EXPECT_EQ(g->getTrackWidth(1), 8.0f);
  // Each named setter raises its own flag only, and an art volume ignores it.
  struct Case {
    void (TrackSpaceVolume::*set)(uint8_t);
    uint32_t kind;
  };
  const Case cases[] = {{&TrackSpaceVolume::setNoReset, 0},           {&TrackSpaceVolume::setNoWrongWay, 1},
                        {&TrackSpaceVolume::setUnderCover, 2},        {&TrackSpaceVolume::setRacingLine, 3},
                        {&TrackSpaceVolume::setUnsafeToMaterialise, 4}, {&TrackSpaceVolume::setAlternativeStart, 5}};
  for (const Case& c : cases) {
    (g->*c.set)(1);
    (v->*c.set)(1);
    for (uint32_t kind = 0; kind < 6; ++kind) EXPECT_EQ(g->getFlag(kind), kind == c.kind ? 1 : 0) << c.kind << " " << kind;
    EXPECT_EQ(v->getFlag(c.kind), 0) << c.kind;
    (g->*c.set)(0);
  }
}

class TrackDistances : public TrackSpaceFixture {
protected:
  void SetUp() override {
    TrackSpaceFixture::SetUp();
    // A ring of 20 chords of length 50: L = 1000.
    const float r = 25.0f / std::sin(kPi / 20.0f);
    main = addRing(space(), 20, r);
    shortcut = addBranch(space(), 2, 1, r, 0.5f, 2.0f, 6, 0.0f);
    ASSERT_EQ(space().finalise(), 0);
    space().loaded = 1;
    mainLength = space().getMainLength();
  }
  TrackSpaceVolumeList* main = nullptr;
  TrackSpaceVolumeList* shortcut = nullptr;
  float mainLength = 0.0f;
};

TEST_F(TrackDistances, BranchDistancesMapOntoTheMainRoute) {
  ASSERT_NEAR(mainLength, 1000.0f, 0.05f);
  TrackSpaceVolume* own = shortcut->volumes[2];  // after the connector and the first own volume
  // A point at branch distance r on the volume's axis (start origin to end origin).
  auto atBranchDistance = [own](float r) {
    const KtVector4 axis = Utils::normalise(Utils::sub(own->getEndTransform().col[3], own->startTransform.col[3]));
    return Utils::add(own->startTransform.col[3], Utils::scale(axis, r - own->startDistance));
  };
  shortcut->wrapsStart = 0;
  shortcut->scale = 1.0f;
  shortcut->startOnMain = 900.0f;
  EXPECT_NEAR(own->getTrackDistanceAtPoint(atBranchDistance(150.0f)), 150.0f + 900.0f - mainLength, 1e-2f);

  shortcut->wrapsStart = 1;
  shortcut->wrapDistance = 40.0f;
  shortcut->scaleAfterWrap = 0.5f;
  EXPECT_NEAR(own->getTrackDistanceAtPoint(atBranchDistance(60.0f)), 10.0f, 1e-3f);
}

TEST_F(TrackDistances, TheConnectorMeasuresOnTheMainRoute) {
  TrackSpaceVolume* connector = shortcut->volumes[0];
  ASSERT_EQ(connector->id, TrackSpaceVolume::kConnectorId);
  TrackSpaceVolume* onMain = main->volumes[shortcut->startVolume];
  const KtVector4 axis = Utils::normalise(Utils::sub(onMain->getEndTransform().col[3], onMain->startTransform.col[3]));
  const KtVector4 p = Utils::add(onMain->startTransform.col[3], Utils::scale(axis, 7.0f));
  EXPECT_NEAR(connector->getTrackDistanceAtPoint(p), onMain->getTrackDistanceAtPoint(p), 1e-4f);
  EXPECT_NEAR(connector->getTrackDistanceAtPoint(p), onMain->startDistance + 7.0f, 1e-3f);
  EXPECT_EQ(connector->startDistance, -onMain->length);
}

} // namespace

// Track-space queries: the neighbour walk, point and distance queries, empty and degenerate
// track spaces, and the race-object registries.
#include "track/race_track_object.h"
#include "track/track_space.h"
#include "track_space_fixture.h"

#include <random>
#include <vector>

using namespace track_test;

namespace {

// Tests either call build() for the full ring with its shortcut or put together a smaller space by
// hand. main and shortcut stay null until build() has run.
class TrackSpaceQueries : public TrackSpaceFixture {
protected:
  // A ring of 20 chords of 50 (L = 1000) and, unless told otherwise, a bridge shortcut over it.
  void build(float bridgeHeight = 30.0f) {
    // A chord spans 2 * r * sin(pi / 20), so a chord of 50 needs r = 25 / sin(pi / 20), about
    // 159.8.
    radius = 25.0f / std::sin(kPi / 20.0f);
    main = addRing(space(), 20, radius);
    shortcut = addBranch(space(), 2, 1, radius, 0.5f, 2.0f, 6, bridgeHeight);
    ASSERT_EQ(space().finalise(), 0);
    // Set by hand, since the routes are built in code and no document is loaded.
    space().loaded = 1;
  }
  // The callback records each id and answers false, so no volume counts as a match and the walk
  // goes on until it runs out. The result is the full order of testing.
  std::vector<uint16_t> walkOrder(TrackSpaceVolume* hint) {
    std::vector<uint16_t> order;
    (void)TrackSpace::walkNeighbours(hint, [&order](const TrackSpaceVolume* v) {
      order.push_back(v->id);
      return false;
    }, 1000);
    return order;
  }
  float radius = 0.0f;
  TrackSpaceVolumeList* main = nullptr;
  TrackSpaceVolumeList* shortcut = nullptr;
};

TEST_F(TrackSpaceQueries, TheNeighbourWalkAlternatesFromTheSuccessor) {
  TrackSpaceVolumeList* ring = addRing(space(), 6, 50.0f);
  // Linking is enough here, as the walk follows only the links between volumes.
  space().linkVolumes(ring, 0);
  // From 0 the successor 1 comes first, then the hint itself, then the two sides in turn: 2 ahead,
  // 5 behind, 3 ahead, 4 behind.
  EXPECT_EQ(walkOrder(ring->volumes[0]), (std::vector<uint16_t>{1, 0, 2, 5, 3, 4}));
  // Three volumes: each tested exactly once before giving up.
  TrackSpace three(&pool, &system, 0);
  TrackSpaceVolumeList* small = addRing(three, 3, 50.0f);
  three.linkVolumes(small, 0);
  // Volume 2 is both two ahead of 0 and one behind it, yet it appears once.
  EXPECT_EQ(walkOrder(small->volumes[0]), (std::vector<uint16_t>{1, 0, 2}));
  // An open route: the walk runs out at both ends.
  small->type = 2;
  // Linked again because the type decides whether the ends are joined; the links made for the
  // closed ring would still lead round.
  three.linkVolumes(small, 0);
  EXPECT_EQ(walkOrder(small->volumes[1]), (std::vector<uint16_t>{2, 1, 0}));
}

TEST_F(TrackSpaceQueries, AHintTestsItsSuccessorFirst) {
  build();
  // Without its end face, volume 3 also holds a point just inside volume 4.
  main->volumes[3]->setIgnoredPlane(TrackSpaceVolume::kEndFace);
  const TrackSpaceVolume* next = main->volumes[4];
  const KtVector4 axis = Utils::normalise(Utils::sub(next->getEndTransform().col[3], next->startTransform.col[3]));
  // Half a unit past the start of volume 4, along the line between its two origins.
  KtVector4 p = Utils::add(next->startTransform.col[3], Utils::scale(axis, 0.5f));
  p.y = 1.0f;
  // Both volumes must hold the point, or the two queries below would have only one possible answer
  // and show nothing about order.
  ASSERT_TRUE(main->volumes[3]->contains(p) && next->contains(p));
  // The same point gets two answers: a hint of 3 tests 4 before 3, while the scan without a hint
  // meets 3 first.
  EXPECT_EQ(space().findVolumeAt(p, main->volumes[3], 0), next);
  EXPECT_EQ(space().findVolumeAt(p, nullptr, 0), main->volumes[3]);
}

TEST_F(TrackSpaceQueries, MainRouteOnlyMissesAPointOnlyInAShortcut) {
  build();
  TrackSpaceVolume* bridge = shortcut->volumes[3];
  KtMatrix4 half;
  // Half way between the start and end transforms gives a point in the middle of the bridge
  // volume, well above the road.
  Utils::interpolateTransform(half, bridge->getStartTransform(), bridge->getEndTransform(), 0.5f);
  const KtVector4 p = point(half.col[3].x, half.col[3].y, half.col[3].z);
  // With a last argument of 1 only main routes may answer, so the bridge is passed over.
  EXPECT_EQ(space().findVolumeAt(p, nullptr, 1), nullptr);
  EXPECT_EQ(space().findVolumeAt(p, nullptr, 0), bridge);
  EXPECT_EQ(space().findVolumeAt(p, main->volumes[0], 0), bridge);
  // An index of -1 accepts any route of kind 2, where a given index must exist: 7 in the list
  // query below finds nothing.
  EXPECT_EQ(space().findVolumeAtInRoute(p, nullptr, 2, -1), bridge);
  EXPECT_EQ(space().findVolumeInList(p, 2, 1), bridge);
  EXPECT_EQ(space().findVolumeInList(p, 2, 7), nullptr);
  EXPECT_EQ(space().findVolumeAtInRoute(p, nullptr, 0, 0), nullptr);
}

TEST_F(TrackSpaceQueries, TransformsAtDistancesWrapOntoTheLap) {
  build();
  const float L = space().getMainLength();
  // The length is a sum of twenty rounded chords, hence the tolerance.
  ASSERT_NEAR(L, 1000.0f, 0.05f);
  KtMatrix4 at5, wrapped, beforeEnd, negative, end;
  ASSERT_EQ(space().getTransformAtDistance(at5, 5.0f, nullptr), 1);
  // L + 5 comes back to 5, in volume 0. The hint, volume 7, does not hold that distance and must
  // not spoil the result.
  ASSERT_EQ(space().getTransformAtDistance(wrapped, L + 5.0f, main->volumes[7]), 1);
  ASSERT_EQ(space().getTransformAtDistance(beforeEnd, L - 5.0f, nullptr), 1);
  // -5 is taken as L - 5, near 995.
  ASSERT_EQ(space().getTransformAtDistance(negative, -5.0f, nullptr), 1);
  EXPECT_NEAR(wrapped.col[3].x, at5.col[3].x, 1e-3f);
  EXPECT_NEAR(wrapped.col[3].z, at5.col[3].z, 1e-3f);
  EXPECT_NEAR(negative.col[3].x, beforeEnd.col[3].x, 1e-3f);
  EXPECT_NEAR(negative.col[3].z, beforeEnd.col[3].z, 1e-3f);
  // 5 of the first chord's 50: a tenth of the way to volume 1.
  const KtVector4 expected = Utils::add(Utils::scale(main->volumes[0]->startTransform.col[3], 0.9f),
                                        Utils::scale(main->volumes[1]->startTransform.col[3], 0.1f));
  EXPECT_NEAR(at5.col[3].x, expected.x, 1e-3f);
  EXPECT_NEAR(at5.col[3].z, expected.z, 1e-3f);
  // Exactly L belongs to no half-open volume range.
  EXPECT_EQ(space().getTransformAtDistance(end, L, nullptr), 0);
  // On failure the output is still written: the identity, with no translation and a first axis of
  // 1.
  EXPECT_EQ(end.col[3].x, 0.0f);
  EXPECT_EQ(end.col[0].x, 1.0f);
  // Floats near 1e30 are about 7.6e22 apart, so taking L off leaves the value unchanged and a loop
  // that subtracts laps would never end. Either result will do; what counts is that the call
  // returns.
  EXPECT_EQ(space().getTransformAtDistance(end, 1e30f, nullptr) >= 0, true);  // no endless wrapping
}

// The neighbour walk from a shortcut follows its links into the main route; still a hinted
// query answers only volumes of the routes it asks for, and distances on the main route.
TEST_F(TrackSpaceQueries, AShortcutHintAnswersOnlyWhatWasAsked) {
  build();
  TrackSpaceVolume* hint = shortcut->volumes[2];
  KtMatrix4 half;
  Utils::interpolateTransform(half, main->volumes[12]->getStartTransform(), main->volumes[12]->getEndTransform(), 0.5f);
  const KtVector4 onMain = point(half.col[3].x, 1.0f, half.col[3].z);
  // Shows first that this hint does lead to the main volume, so the nulls below come from the
  // route filter and not from a failed search.
  ASSERT_EQ(space().findVolumeAt(onMain, hint, 0), main->volumes[12]);
  EXPECT_EQ(space().findVolumeAtInRoute(onMain, hint, 2, 1), nullptr);
  EXPECT_EQ(space().findVolumeAtInRoute(onMain, hint, 2, -1), nullptr);
  EXPECT_EQ(space().findVolumeAtInRoute(onMain, hint, 0, 0), main->volumes[12]);
  // A shortcut measures its own volumes from its own start, so small distances such as 10 or 60
  // may exist there too. The hinted result must agree with the unhinted one, which lies on the
  // main route.
  for (const float d : {10.0f, 60.0f, 130.0f, 700.0f}) {
    KtMatrix4 hinted, scanned;
    ASSERT_EQ(space().getTransformAtDistance(hinted, d, hint), 1) << d;
    ASSERT_EQ(space().getTransformAtDistance(scanned, d, nullptr), 1) << d;
    EXPECT_NEAR(hinted.col[3].x, scanned.col[3].x, 1e-3f) << d;
    // The bridge is raised by 30, so an answer taken from the shortcut would show in the height.
    EXPECT_NEAR(hinted.col[3].y, scanned.col[3].y, 1e-3f) << d;
    EXPECT_NEAR(hinted.col[3].z, scanned.col[3].z, 1e-3f) << d;
  }
}

TEST_F(TrackSpaceQueries, ABoundaryDistanceGivesTheEarlierVolume) {
  build();
  // 50 ends volume 0 and starts volume 1; the earlier one wins.
  EXPECT_EQ(space().findVolumeAtDistance(main->volumes[1]->startDistance, nullptr), main->volumes[0]);
  // 120 lies in volume 2, which runs from 100 to 150, although the hint covers 500 to 550.
  EXPECT_EQ(space().findVolumeAtDistance(120.0f, main->volumes[10]), main->volumes[2]);
  // Distances are not wrapped here, unlike in getTransformAtDistance.
  EXPECT_EQ(space().findVolumeAtDistance(-1.0f, nullptr), nullptr);
}

TEST_F(TrackSpaceQueries, AnEmptyTrackSpaceFindsNothing) {
  KtMatrix4 out;
  // A value the identity does not have, so the 0 read back below proves that the failed query
  // wrote its output.
  out.col[3].x = 7.0f;
  EXPECT_EQ(space().findVolumeAt(point(0, 0, 0), nullptr, 0), nullptr);
  EXPECT_EQ(space().getTrackDistance(out, nullptr), 0.0f);
  EXPECT_EQ(space().getTransformAtDistance(out, 10.0f, nullptr), 0);
  EXPECT_EQ(out.col[3].x, 0.0f);
  EXPECT_EQ(space().findVolumeAtDistance(0.0f, nullptr), nullptr);
  EXPECT_EQ(space().getVolumeListLength(0, 0), 0.0f);
  EXPECT_EQ(space().getVolumeCount(0, 0), 0u);
  EXPECT_EQ(space().findVolume(0, 0, 0), nullptr);
}

TEST_F(TrackSpaceQueries, NoMainRouteOfLengthAnswersIdentityAndVolumesPastTheCountAreNull) {
  // A main route of one volume ends where it starts: it is dropped, leaving no main route.
  TrackSpaceVolumeList* route = space().addRoute(0, 0);
  Extents e;
  space().addVolume(route, 0, frame(point(0, 0, 0), point(0, 0, 1)), e.width, e.trackWidth, e.height);
  space().loaded = 1;
  EXPECT_EQ(space().finalise(), KtErr::kMissingObject);
  KtMatrix4 out;
  EXPECT_EQ(space().getTransformAtDistance(out, 3.0f, nullptr), 0);
  EXPECT_EQ(out.col[3].w, 1.0f);
  EXPECT_EQ(space().getVolumeCount(0, 0), 0u);
  // The space must be empty again before build() adds its own main route.
  space().clear();
  build();
  EXPECT_NE(space().findVolume(0, 0, 19), nullptr);
  // The ring has volumes 0 to 19, so 20 is the first index past the end.
  EXPECT_EQ(space().findVolume(0, 0, 20), nullptr);
  EXPECT_EQ(space().findVolume(2, 1, 1000), nullptr);
  space().addRoute(1, 4);  // a route without volumes measures 0
  EXPECT_EQ(space().getVolumeListLength(1, 4), 0.0f);
}

TEST_F(TrackSpaceQueries, AnyHintFindsWhatAFullScanFinds) {
  build();
  // Every volume of every route, including the connector that finalise adds to the shortcut, so
  // that each can serve as a hint.
  std::vector<TrackSpaceVolume*> all;
  for (TrackSpaceVolumeList* route : space().routes)
    for (TrackSpaceVolume* v : route->volumes) all.push_back(v);
  // A fixed seed makes a failing i come up again on the next run with the same library.
  std::mt19937 random(75);
  // The ranges reach past the sides and from below the road to above the bridge, so some points
  // lie in no volume and the null answer is tested too.
  std::uniform_real_distribution<float> angle(0.0f, 2.0f * kPi), across(-12.0f, 12.0f), up(-6.0f, 34.0f);
  // The upper bound is inclusive: drawing all.size() itself stands for no hint.
  std::uniform_int_distribution<size_t> pick(0, all.size());
  for (int i = 0; i < 4000; ++i) {
    const float a = angle(random);
    const KtVector4 p = Utils::add(point(radius * std::cos(a), up(random), radius * std::sin(a)),
                                   Utils::scale(point(std::cos(a), 0, std::sin(a)), across(random)));
    std::vector<TrackSpaceVolume*> holding;
    for (TrackSpaceVolume* v : all)
      if (v->contains(p)) holding.push_back(v);
    const size_t h = pick(random);
    TrackSpaceVolume* hint = h < all.size() ? all[h] : nullptr;
    TrackSpaceVolume* found = space().findVolumeAt(p, hint, 0);
    // The brute-force list settles whether there is an answer at all; a hint may neither hide one
    // nor invent one.
    ASSERT_EQ(found == nullptr, holding.empty()) << i;
    if (found != nullptr) {
      ASSERT_TRUE(found->contains(p)) << i;
    }
    // Where volumes overlap the hint may decide which is returned, so the exact volume is demanded
    // only when a single one holds the point.
    if (holding.size() == 1) {
      ASSERT_EQ(found, holding[0]) << i;
    }
  }
}

TEST_F(TrackSpaceQueries, RegistriesCountTrackReferencesPerVolume) {
  build(0.0f);  // the shortcut lies on the main route
  RaceTrackObjectList manager;
  RaceTrackObject star;
  // Set before registering, which puts the star at the head of this manager's list.
  star.manager = &manager;
  const TrackSpaceVolume* own = shortcut->volumes[2];
  star.worldTransform = own->startTransform;
  star.worldTransform.col[3] = Utils::add(own->startTransform.col[3], Utils::scale(own->startTransform.col[2], 3.0f));
  star.worldTransform.col[3].y = 1.0f;
  star.worldTransform.col[3].w = 1.0f;
  space().registerStarPickup(&star);
  // One reference for the shortcut volume and one for the main volume beneath it.
  EXPECT_EQ(star.getTrackReferenceCount(), 2u);
  EXPECT_EQ(manager.head(), &star);
  EXPECT_NEAR(star.getTrackDistance(), space().getTrackDistance(star.worldTransform, nullptr), 1.0f);
  space().unregisterStarPickup(&star);
  EXPECT_EQ(star.getTrackReferenceCount(), 0u);
  // Without references there is no distance to give, and -1 says so.
  EXPECT_EQ(star.getTrackDistance(), -1.0f);
  EXPECT_EQ(manager.head(), nullptr);
  // Capacity rather than count: the last removal must give the storage back, not just empty the
  // list.
  for (TrackSpaceVolumeList* route : space().routes)
    for (TrackSpaceVolume* v : route->volumes) EXPECT_EQ(v->starPickups.capacity(), 0u);

  // Pickups are kept on main routes and shortcuts only, without track references.
  RaceTrackObject pickup;
  pickup.worldTransform = star.worldTransform;
  space().registerPickup(&pickup);
  uint32_t listed = 0;
  for (TrackSpaceVolumeList* route : space().routes)
    for (TrackSpaceVolume* v : route->volumes) listed += v->pickups.count();
  // The same spot as the star, so again one volume on each of the two routes.
  EXPECT_EQ(listed, 2u);
  EXPECT_EQ(pickup.getTrackReferenceCount(), 0u);
  // The volumes hold the address of a local, so it is taken out before the local goes.
  space().unregisterPickup(&pickup);
}

TEST_F(TrackSpaceQueries, QueriesAllocateNothing) {
  build();
  // Read after build(), which does allocate; only the queries are measured.
  const int64_t before = pool.allocationsSeen();
  TrackSpaceVolume* hint = nullptr;
  KtMatrix4 at;
  for (int i = 0; i < 200; ++i) {
    const float a = 0.03f * static_cast<float>(i);
    const KtVector4 p = point(radius * std::cos(a), 1.0f, radius * std::sin(a));
    // Each answer is the hint for the next point, as for something moving along the track; the
    // first call has none.
    hint = space().findVolumeAt(p, hint, 0);
    // Only the position is renewed: getTransformAtDistance overwrote the matrix in the previous
    // round.
    at.col[3] = {p.x, p.y, p.z, 1.0f};
    (void)space().getTrackDistance(at, hint);
    (void)space().getTransformAtDistance(at, 5.0f * static_cast<float>(i), hint);
    (void)space().findVolumeAtDistance(5.0f * static_cast<float>(i), hint);
  }
  EXPECT_EQ(pool.allocationsSeen(), before);
}

} // namespace

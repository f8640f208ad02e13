// Karts on the test track's moving platforms: registered with the platform under the wheels and
// carried by its moves.
#include "kart_test_access.h"
#include "kart_test_world.h"

#include "camera_audio/world_animation/animation_mover_component.h"
#include "camera_audio/world_animation/fountain_component.h"
#include "camera_audio/world_animation/mover_base_class.h"
#include "camera_audio/world_animation/mover_base_component.h"
#include "camera_audio/world_animation/mover_manager_system.h"
#include "camera_audio/world_animation/node_movers.h"
#include "camera_audio/world_animation/spline_mover_component.h"
#include "camera_audio/world_animation/travellator_zone_component.h"
#include "ai/ai_avoidance.h"
#include "kart/kart_ai_view.h"
#include "track/track_space_volume.h"
#include "physics/components/kt_static_physics_component.h"
#include "physics/kt_physics_object.h"
#include "framework/network/network_messaging.h"
#include "network/net_message_send_policy.h"
#include "support/kt_capture_log.h"
#include "support/kt_test_step.h"

#include <cmath>

namespace {
using kt_test::kDt;

class KartPlatforms : public KartTestWorld {
protected:
  // Set in the constructor, so the flag is already in place when the base SetUp runs.
  KartPlatforms() { programTrack = true; }
  void SetUp() override {
    KartTestWorld::SetUp();
    useDrivingTuning();
    race.raceFlowState = 4;
    // The mover system keeps a pointer to the fixture's race, which belongs to the base class and
    // so outlives it.
    movers.raceManager = &race;
  }
  void TearDown() override {
    // The base world is torn down while the mover system still exists; the movers shut down last.
    KartTestWorld::TearDown();
    (void)movers.shutdown();
  }
  // Kart 0 at rest a little above the object (back metres short of it along z).
  Kart* parkOn(KtGameComponentHierarchy* root, float back = 0.0f) {
    Kart* kart = spawn(0, &entrants[0]);
    if (kart == nullptr) return nullptr;
    // Only the object's position is copied, not its rotation, so back is measured along the
    // world's z axis. The 0.9 m lift lets the kart drop onto the surface instead of starting
    // inside it.
    KtMatrix4 m;
    m.col[3] = static_cast<KtWorldObjectComponent*>(root)->transform.col[3];
    m.col[3].y += 0.9f;
    m.col[3].z -= back;
    kart->reset(m, true);
    return kart;
  }
  // One frame: the movers by race time, then the karts and the physics.
  void frame() {
    // Movers go first, so the karts and physics of this frame meet the platforms where they now
    // stand. A failed ASSERT here leaves only this function; the calling test carries on.
    time += kDt;
    movers.setRaceTime(time);
    ASSERT_EQ(movers.update(kDt), 0);
    animateMovers(kDt);
    drive(kDt);
  }
  // Returns the first root in spawn order that has such a component, or null when none has.
  KtGameComponentHierarchy* find(const std::vector<KtGameComponentHierarchy*>& roots, const KtObjectTypeInfo& type) {
    for (KtGameComponentHierarchy* root : roots)
      if (KtGameObjectInstance::findComponent(root, &type) != nullptr) return root;
    return nullptr;
  }

  // Kart 0 parked on the first platform moved by a mover of that type rides along with it;
  // the mover, or null.
  template <class T>
  T* expectCarried(const KtObjectTypeInfo& type) {
    const std::vector<KtGameComponentHierarchy*> roots = spawnMovers(movers);
    KtGameComponentHierarchy* slab = find(roots, type);
    EXPECT_NE(slab, nullptr);
    if (slab == nullptr) return nullptr;
    // The settings component holds the broadcaster that a kart's rider points to while it stands
    // on this platform.
    auto* settings = static_cast<MoverBaseComponent*>(KtGameObjectInstance::findComponent(slab, &MoverBaseComponent::s_typeInfo));
    Kart* kart = parkOn(slab);
    EXPECT_NE(kart, nullptr);
    if (kart == nullptr) return nullptr;
    // The drop from 0.9 m must be over before the start positions are taken, or the landing would
    // be mixed into the ride.
    for (int i = 0; i < 30; ++i) {  // settle on the slab
      pedals(kart, 0.0f, 0.0f, 0.0f);
      frame();
    }
    EXPECT_EQ(kart->getPlatformRider().platform, &settings->broadcaster);
    const KtVector4 slabStart = static_cast<KtWorldObjectComponent*>(slab)->transform.col[3];
    const KtVector4 kartStart = kart->getPhysics().getTransform().col[3];
    // 90 frames of 1/60 s are 1.5 s of riding with no throttle, so only the platform can move the
    // kart.
    for (int i = 0; i < 90; ++i) {
      pedals(kart, 0.0f, 0.0f, 0.0f);
      frame();
    }
    const KtVector4 slabEnd = static_cast<KtWorldObjectComponent*>(slab)->transform.col[3];
    const KtVector4 kartEnd = kart->getPhysics().getTransform().col[3];
    // Guards the comparison below: if the slab stood still, a kart that is never carried would
    // pass too.
    EXPECT_GT(std::fabs(slabEnd.z - slabStart.z), 1.0f) << type.shortName;
    EXPECT_NEAR(kartEnd.z - kartStart.z, slabEnd.z - slabStart.z, 0.1f) << "the kart rides along " << type.shortName;
    EXPECT_NEAR(kartEnd.x - kartStart.x, slabEnd.x - slabStart.x, 0.1f) << type.shortName;
    // The cast trusts the caller to pass the type info that belongs to T.
    return static_cast<T*>(KtGameObjectInstance::findComponent(slab, &type));
  }

  MoverManagerSystem movers;
  // Race time starts at 10 s. The clip mover's timing does not follow it; it counts from the
  // spawn.
  float time = 10.0f;
};

TEST_F(KartPlatforms, TheTrackHasABasicASpinnerASplineMoverAClipMoverAndALilyPad) {
  const std::vector<KtGameComponentHierarchy*> roots = spawnMovers(movers);
  EXPECT_EQ(movers.getMovers().count(), 4u);
  EXPECT_NE(find(roots, AnimationMoverComponent::s_typeInfo), nullptr);
  EXPECT_NE(find(roots, LillypadComponent::s_typeInfo), nullptr);
  // The nodes are checked after a few updates, not straight after spawning.
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_EQ(movers.nodesResolved, 1) << "every mover has its nodes";
}

// An axis-aligned box of half-size h around (x, 0, 0) as a volume's six planes.
void boxVolume(TrackSpaceVolume& volume, float x, float h) {
  // Normals point outwards and w is the distance along them, so a point p is inside when n.p <= w
  // for all six. With x = 5000 and h = 10 the first two planes give p.x <= 5010 and -p.x <= -4990,
  // so x runs from 4990 to 5010.
  const KtVector4 planes[6] = {{1.0f, 0.0f, 0.0f, x + h}, {-1.0f, 0.0f, 0.0f, h - x}, {0.0f, 1.0f, 0.0f, h},
                               {0.0f, -1.0f, 0.0f, h},     {0.0f, 0.0f, 1.0f, h},       {0.0f, 0.0f, -1.0f, h}};
  for (int i = 0; i < 6; ++i) volume.planes[i] = planes[i];
}

TEST_F(KartPlatforms, TheDriversSeeTheMoversInsideAVolumeAsHazardsWithTheirMotionAndSize) {
  const std::vector<KtGameComponentHierarchy*> roots = spawnMovers(movers);
  // Lets the slab get moving, so its present and previous positions differ.
  for (int i = 0; i < 30; ++i) frame();
  const auto* slab = static_cast<const MoverBaseClass*>(KtGameObjectInstance::findComponent(find(roots, BasicMoverComponent::s_typeInfo), &BasicMoverComponent::s_typeInfo));
  ASSERT_NE(slab, nullptr);
  KtVector4 now, before;
  ASSERT_TRUE(slab->getPositions(now, before));
  KtVector4 lo, hi;
  KtMatrix4 shape;
  ASSERT_TRUE(slab->getLocalBounds(lo, hi, shape));
  EXPECT_GT(hi.x - lo.x, 0.0f);
  EXPECT_EQ(shape.col[3].z, now.z) << "the box's transform is its geometry's, where the mover stands";

  KartAIView view(nullptr);
  view.setMovers(&movers);
  TrackSpaceVolume around{&KtMemorySystem::getDefault(), nullptr}, away{&KtMemorySystem::getDefault(), nullptr};
  // One box spans 1000 m each way and takes in the movers; the other lies 5 km off and must hold
  // none.
  boxVolume(around, 0.0f, 1000.0f);
  boxVolume(away, 5000.0f, 10.0f);
  const uint32_t hazards = static_cast<uint32_t>(AvoidanceCategory::kHazards);
  AITrackObject out[8];
  const uint32_t n = view.getTrackObjects(hazards, &around, out, 8);
  ASSERT_GE(n, 1u);
  const AITrackObject* seen = nullptr;
  // Exact float comparison is meant: the view must hand on the mover's own position, not one
  // worked out again.
  for (uint32_t i = 0; i < n; ++i)
    if (out[i].position.x == now.x && out[i].position.z == now.z) seen = &out[i];
  ASSERT_NE(seen, nullptr) << "the sliding slab is a hazard where it stands";
  EXPECT_EQ(seen->moved.z, now.z - before.z);
  // Without this, a mover at rest would satisfy the line above with 0 equal to 0.
  EXPECT_GT(std::fabs(seen->moved.z) + std::fabs(seen->moved.x), 0.0f) << "it slides";
  EXPECT_GT(seen->radius, 0.0f);
  EXPECT_EQ(view.getTrackObjects(hazards, &away, out, 8), 0u) << "no mover stands in a volume far away";
  // With room for one object the view reports one, so the result never exceeds the array it was
  // given.
  EXPECT_EQ(view.getTrackObjects(hazards, &around, out, 1), 1u);
}

TEST_F(KartPlatforms, AKartParkedOnASlidingSlabMovesWithIt) { expectCarried<BasicMoverComponent>(BasicMoverComponent::s_typeInfo); }

TEST_F(KartPlatforms, AKartParkedOnTheRailSlabMovesWithItAlongItsPath) {
  SplineMoverComponent* rail = expectCarried<SplineMoverComponent>(SplineMoverComponent::s_typeInfo);
  ASSERT_NE(rail, nullptr);
  EXPECT_EQ(rail->loaded, 1) << "the path asset was found";
  EXPECT_EQ(rail->segmentCount, 1.0f);
}

// A kart driving onto a solid slab touches its edge through the physics contacts; on a client
// the touch goes to the host once as message 103, and no overlap query of the solid shape is logged.
TEST_F(KartPlatforms, AKartDrivingIntoASolidSlabOnAClientTellsTheHostOnce) {
  LoopbackNetworkHub hub(1);
  NetworkMessaging client(&hub, 2);
  // Installed before the movers and the kart are spawned, so whatever they send goes through this
  // client.
  NetworkMessaging::install(&client);
  const std::vector<KtGameComponentHierarchy*> roots = spawnMovers(movers);
  KtGameComponentHierarchy* slab = find(roots, BasicMoverComponent::s_typeInfo);
  ASSERT_NE(slab, nullptr);
  // Set down 8 m short of the slab, the kart lands on the road and has a run-up to the edge.
  Kart* kart = parkOn(slab, 8.0f);
  ASSERT_NE(kart, nullptr);
  kart->setLocal(true);
  KtCaptureLog log;
  const NetSendLog& sends = NetSendLog::get();
  // Starting at the present count leaves out messages sent before the drive.
  uint32_t seen = sends.count, contacts = 0, touching = 0;
  for (int i = 0; i < 90; ++i) {  // onto the slab's edge, short of the turntable
    pedals(kart, 1.0f, 0.0f, 0.0f);
    frame();
    touching += KartTestAccess::touchingMover(*kart);
    // The log is a ring of kKept entries, so it is drained every frame, before new messages can
    // overwrite those not yet counted.
    for (; seen < sends.count; ++seen) {
      const NetSendLog::Sent& one = sends.sent[seen % NetSendLog::kKept];
      contacts += one.message.id == 103u && one.policy.target == NetMessageSendPolicy::kHost ? 1u : 0u;
    }
  }
  // The installed pointer is to a local object, so it is taken out while that object still exists.
  NetworkMessaging::install(nullptr);
  EXPECT_GT(touching, 0u) << "the kart touches the slab";
  // touching adds up over the frames of contact while contacts counts messages: a touch that lasts
  // must still give a single report.
  EXPECT_EQ(contacts, 1u) << "one report for a lasting touch";
  for (const KtLogLine& line : log.lines()) EXPECT_EQ(line.text.find("overlaps asked"), std::string::npos) << line.text;
}
// The clip slab's body goes where its clip puts it (3 m to its right at 2 s, back at 4 s): a
// kart set down 4.5 m right of the slab's place lands on the road beside it at the start, and
// on the slab once the clip has slid it there.
TEST_F(KartPlatforms, AKartMeetsTheClipSlabWhereItsClipPutsIt) {
  const std::vector<KtGameComponentHierarchy*> roots = spawnMovers(movers);
  KtGameComponentHierarchy* slab = find(roots, AnimationMoverComponent::s_typeInfo);
  ASSERT_NE(slab, nullptr);
  auto* mover = static_cast<AnimationMoverComponent*>(KtGameObjectInstance::findComponent(slab, &AnimationMoverComponent::s_typeInfo));
  ASSERT_NE(mover->staticPhysics, nullptr);
  // A copy taken before the first frame: all later distances are measured from this fixed place,
  // not from the moving slab.
  const KtMatrix4 place = static_cast<KtWorldObjectComponent*>(slab)->transform;
  // Projects the body's shift onto the slab's right axis in the ground plane, so the result is in
  // metres to the right whichever way the slab faces.
  const auto bodyRight = [&] {
    KtMatrix4 body;
    mover->staticPhysics->getFixedObject()->getTransform(body);
    const KtVector4 at = body.col[3];
    return (at.x - place.col[3].x) * place.col[0].x + (at.z - place.col[3].z) * place.col[0].z;
  };
  // Besides placing the kart this runs 20 frames, a third of a second, which count towards the
  // clip's time.
  const auto setDown = [&](Kart* kart) {
    KtMatrix4 m = place;
    m.col[3].x += 4.5f * place.col[0].x, m.col[3].z += 4.5f * place.col[0].z, m.col[3].y += 0.9f;
    kart->reset(m, true);
    for (int i = 0; i < 20; ++i) {
      pedals(kart, 0.0f, 0.0f, 0.0f);
      frame();
    }
  };
  Kart* kart = spawn(0, &entrants[0]);
  ASSERT_NE(kart, nullptr);
  setDown(kart);
  // The clip covers 3 m in 2 s, or 1.5 m/s, so after 1/3 s the body is 0.5 m out.
  EXPECT_NEAR(bodyRight(), 0.5f, 0.1f) << "a third of a second in";
  EXPECT_NE(kart->getPlatformRider().platform, &mover->settings->broadcaster) << "beside the slab";
  // 20 + 80 frames make 1.67 s; the 20 inside the next setDown bring the clip to 2 s, its furthest
  // point.
  for (int i = 0; i < 80; ++i) frame();  // to 1.67 s
  setDown(kart);
  EXPECT_NEAR(bodyRight(), 3.0f, 0.1f) << "two seconds in: the clip's far end";
  EXPECT_EQ(kart->getPlatformRider().platform, &mover->settings->broadcaster) << "the slab slid under it";
  // Another 120 frames are 2 s more, which completes the 4 s loop.
  for (int i = 0; i < 120; ++i) frame();
  EXPECT_NEAR(bodyRight(), 0.0f, 0.1f) << "four seconds: back, the clip loops";
}

// The walkway carries a kart in its zone forwards: 6 m/s over a 1/30 s update is 0.2 m along
// its forward axis, once an update.
TEST_F(KartPlatforms, TheWalkwayMovesAKartInItOncePerUpdateAtItsSpeed) {
  const std::vector<KtGameComponentHierarchy*> roots = spawnMovers(movers);
  KtGameComponentHierarchy* walkway = find(roots, TravellatorZoneComponent::s_typeInfo);
  ASSERT_NE(walkway, nullptr);
  auto* zone = static_cast<TravellatorZoneComponent*>(KtGameObjectInstance::findComponent(walkway, &TravellatorZoneComponent::s_typeInfo));
  EXPECT_EQ(movers.getTravellators().count(), 1u);
  EXPECT_EQ(zone->active, 1);
  EXPECT_FLOAT_EQ(zone->Speed, 6.0f);
  Kart* kart = parkOn(walkway);
  ASSERT_NE(kart, nullptr);
  // While the zone is off the kart can fall and come to rest without being carried along.
  zone->active = 0;  // settle first
  for (int i = 0; i < 30; ++i) {
    pedals(kart, 0.0f, 0.0f, 0.0f);
    frame();
  }
  zone->active = 1;
  KtVector<KtPhysicsGeometry*> overlaps(&KtMemorySystem::getDefault());
  ASSERT_EQ(overlaps.setCapacity(0, 64), 0);
  ASSERT_EQ(zone->staticPhysics->getOverlappingGeometries(overlaps, 3), 0);
  uint32_t kartGeometries = 0;
  // A geometry's user data is the object it belongs to. A kart may have several geometries in the
  // zone, so they are counted and at least one is asked for.
  for (uint32_t i = 0; i < overlaps.count(); ++i)
    kartGeometries += reinterpret_cast<KtGameComponentHierarchy*>(overlaps[i]->getUserData()) == kart->parent ? 1u : 0u;
  EXPECT_GE(kartGeometries, 1u) << "the kart is in the zone";
  const KtMatrix4 forward = static_cast<KtWorldObjectComponent*>(walkway)->transform;
  const KtVector4 before = kart->getPhysics().getTransform().col[3];
  // Called directly and not through frame(), so neither the physics nor the other movers add to
  // the distance measured.
  zone->update(1.0 / 30.0);
  // One move however many of the kart's geometries overlap the zone; a move per geometry would
  // multiply its speed.
  EXPECT_EQ(zone->moved, 1u) << "one rider, moved once";
  const KtVector4 after = kart->getPhysics().getTransform().col[3];
  // The shift projected onto the walkway's forward axis, col[2]: 6 m/s * 1/30 s = 0.2 m.
  const float along = (after.x - before.x) * forward.col[2].x + (after.y - before.y) * forward.col[2].y + (after.z - before.z) * forward.col[2].z;
  EXPECT_NEAR(along, 0.2f, 1e-4f);
  zone->active = 0;
  zone->update(1.0 / 30.0);
  // The count is for the latest update alone, so it drops from 1 back to 0.
  EXPECT_EQ(zone->moved, 0u) << "switched off, it moves nothing";
}
} // namespace

// Karts on the test track's moving platforms: registered with the platform under the wheels and
// carried by its moves.
#include "kart_test_world.h"

#include "camera_audio/world_animation/fountain_component.h"
#include "camera_audio/world_animation/mover_base_class.h"
#include "camera_audio/world_animation/mover_base_component.h"
#include "camera_audio/world_animation/mover_manager_system.h"
#include "camera_audio/world_animation/node_movers.h"

#include <cmath>

namespace {
constexpr float kDt = 1.0f / 60.0f;

class KartPlatforms : public KartTestWorld {
protected:
  KartPlatforms() { programTrack = true; }
  void SetUp() override {
    KartTestWorld::SetUp();
    useDrivingTuning();
    race.raceFlowState = 4;
    movers.raceManager = &race;
  }
  void TearDown() override {
    KartTestWorld::TearDown();
    (void)movers.shutdown();
  }
  // Kart 0 at rest a little above the object of that name.
  Kart* parkOn(KtGameComponentHierarchy* root) {
    Kart* kart = spawn(0, &entrants[0]);
    if (kart == nullptr) return nullptr;
    KtMatrix4 m;
    m.col[3] = static_cast<KtWorldObjectComponent*>(root)->transform.col[3];
    m.col[3].y += 0.9f;
    kart->reset(m, true);
    return kart;
  }
  // One frame: the movers by race time, then the karts and the physics.
  void frame() {
    time += kDt;
    movers.setRaceTime(time);
    ASSERT_EQ(movers.update(kDt), 0);
    drive(kDt);
  }
  KtGameComponentHierarchy* find(const std::vector<KtGameComponentHierarchy*>& roots, const KtObjectTypeInfo& type) {
    for (KtGameComponentHierarchy* root : roots)
      if (KtGameObjectInstance::findComponent(root, &type) != nullptr) return root;
    return nullptr;
  }

  MoverManagerSystem movers;
  float time = 10.0f;
};

TEST_F(KartPlatforms, TheTrackHasABasicASpinnerASplineMoverAndALilyPad) {
  const std::vector<KtGameComponentHierarchy*> roots = spawnMovers(movers);
  EXPECT_EQ(movers.getMovers().count(), 3u);
  EXPECT_NE(find(roots, LillypadComponent::s_typeInfo), nullptr);
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_EQ(movers.nodesResolved, 1) << "every mover has its nodes";
}

TEST_F(KartPlatforms, AKartParkedOnASlidingSlabMovesWithIt) {
  const std::vector<KtGameComponentHierarchy*> roots = spawnMovers(movers);
  KtGameComponentHierarchy* slab = find(roots, BasicMoverComponent::s_typeInfo);
  ASSERT_NE(slab, nullptr);
  auto* settings = static_cast<MoverBaseComponent*>(KtGameObjectInstance::findComponent(slab, &MoverBaseComponent::s_typeInfo));
  Kart* kart = parkOn(slab);
  ASSERT_NE(kart, nullptr);
  for (int i = 0; i < 30; ++i) {  // settle on the slab
    pedals(kart, 0.0f, 0.0f, 0.0f);
    frame();
  }
  EXPECT_EQ(kart->platformRider.platform, &settings->broadcaster);
  const float slabStart = static_cast<KtWorldObjectComponent*>(slab)->transform.col[3].z;
  const float kartStart = kart->physics.getTransform().col[3].z;
  for (int i = 0; i < 90; ++i) {
    pedals(kart, 0.0f, 0.0f, 0.0f);
    frame();
  }
  const float slabMoved = static_cast<KtWorldObjectComponent*>(slab)->transform.col[3].z - slabStart;
  const float kartMoved = kart->physics.getTransform().col[3].z - kartStart;
  EXPECT_GT(slabMoved, 1.0f);
  EXPECT_NEAR(kartMoved, slabMoved, 0.1f) << "the kart rides along";
}
} // namespace

// The HUD's player id tags over a spawned race: the grid's karts seen from above the viewed
// racer, three of them other players, the rest computer racers.
#include "kart_test_access.h"
#include "race_test_world.h"

#include "base/text/kt_hash.h"
#include "hud/op_hud.h"
#include "hud/osd_control_id.h"
#include "hud/osd_race_state.h"
#include "hud/osd_viewport_layout.h"
#include "world/camera/kt_viewport_manager_module.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// Builds a spawned race in which the page, the race state and the tag control are wired by hand,
// then steps the control frame by frame and reads its eight child nodes. One index runs through
// everything: kart i, entrant i and node i belong together, and entrants 1 to 3 are given a
// Player. SetUp fills the viewport before the layout is computed from it, and the layout, state
// and target entrant reach the page before the control is attached. The test then checks which
// nodes show as karts move.
class RaceHudIdPins : public RaceTestWorld {
protected:
  void SetUp() override {
    RaceTestWorld::SetUp();
    spawnRace(7);
    // a camera 30 m above the viewed racer's kart, looking straight down
    const KtVector4& own = raceKarts[0]->getWorldTransform()->col[3];
    viewport.rect[2] = viewport.rect[3] = 1.0f;
    viewport.lens.apertureWidth = 2.0f;
    viewport.lens.focalLength = 1.0f;
    viewport.lens.nearClip = 0.5f;
    viewport.lens.farClip = 500.0f;
    viewport.position = {own.x, own.y + 30.0f, own.z, 1.0f};
    // A quarter turn of -90 degrees about x: the camera's forward axis (0, 0, -1) becomes (0, -1,
    // 0), straight down.
    viewport.rotation = {-0.70710677f, 0.0f, 0.0f, 0.70710677f};
    layout.updateFrom(&viewport);
    hud.setViewportLayout(&layout);
    hud.setRaceState(&state);
    hud.setTargetEntrant(&raceEntrants[0]);
    state.raceFlowState = OsdRaceState::kRaceRunning;
    for (int i = 0; i < kRaceKarts; ++i) state.entrants[i] = &raceEntrants[i];
    for (int i = 1; i <= 3; ++i) raceEntrants[i].player = &others[i];
    id.tweaks.limits = {10.0f, 5.0f, 100.0f, 90.0f, 0.0f, 1.0f, 1.0f, 0.5f};
    id.tweaks.heightAboveKart = 1.0f;
    id.setOwnerPage(&hud);
    for (int i = 0; i < 8; ++i) {
      nodes.push_back(std::make_unique<OsdControlIdNode>(nullptr));
      id.registerChild(KtHash::djb2(("id" + std::to_string(i + 1)).c_str()), nodes.back().get());
    }
  }
  void TearDown() override {
    // The Player objects belong to this fixture, so the entrants let go of them before the base
    // tears the race down.
    for (int i = 1; i <= 3; ++i) raceEntrants[i].player = nullptr;
    RaceTestWorld::TearDown();
  }
  float cameraDistance(int kart) const {
    const KtVector4& p = raceKarts[kart]->getWorldTransform()->col[3];
    const float dx = p.x - viewport.position.x, dy = p.y - viewport.position.y, dz = p.z - viewport.position.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
  }
  // Both conditions matter, because a node can be shown while its opacity is still zero.
  bool tagged(int slot) const { return nodes[slot]->getShown() != 0 && nodes[slot]->opacity > 0.0f; }
  void frames(int n, float dt) {
    for (int i = 0; i < n; ++i) id.onPageUpdate(dt);
  }

  KtViewport viewport;
  OsdViewportLayout layout;
  OP_Hud hud{nullptr, nullptr, &KtMemorySystem::getDefault()};
  OsdRaceState state;
  OsdControlIdBase id{nullptr};
  std::vector<std::unique_ptr<OsdControlIdNode>> nodes;
  Player others[4];
};

}  // namespace

TEST_F(RaceHudIdPins, TheTwoNearestOtherPlayersAreTaggedAndTheThirdFadesInWhenOneLeaves) {
  int players[3] = {1, 2, 3};
  // Grid order says nothing about distance from the camera, so the roles are sorted out first:
  // players[0] is nearest and players[2] farthest.
  std::sort(players, players + 3, [this](int a, int b) { return cameraDistance(a) < cameraDistance(b); });
  // 30 frames of 0.05 s make 1.5 s, well over the half second a blend needs at 2 per second.
  frames(30, 0.05f);
  EXPECT_TRUE(tagged(players[0]));
  EXPECT_TRUE(tagged(players[1]));
  EXPECT_FALSE(tagged(players[2])) << "only two tags";
  for (int slot : {0, 4, 5, 6, 7}) EXPECT_EQ(nodes[slot]->getShown(), 0) << "the viewed racer and computer racers, slot " << slot;

  // the nearest drives out of view
  KtVector4 away = raceKarts[players[0]]->getWorldTransform()->col[3];
  // 500 m sideways is far past the 100 m limit set in SetUp.
  away.x += 500.0f;
  raceKarts[players[0]]->placeAt(withPosition(*raceKarts[players[0]], away));
  id.onPageUpdate(0.1f);
  EXPECT_EQ(nodes[players[0]]->getShown(), 0);
  EXPECT_NEAR(nodes[players[2]]->blend, 0.2f, 1e-6f) << "2 per second";
  // Four more steps of 0.1 s take the blend from 0.2 to 1.0.
  frames(4, 0.1f);
  EXPECT_TRUE(tagged(players[2]));
}

// The aim guide of a held ricochet: the row laid ahead of the kart by its probes (a miss keeps
// the previous axis and the row still advances), the first ground that cannot be driven on
// hiding every later node, no nodes for a count of 0, kart state 1 hiding the row while it stays
// active, nodes facing the kart's target, and the kart showing and hiding it.
#include "kart_test_access.h"
#include "kart_test_world.h"

#include "kart/kart_state.h"
#include "kart/presentation/blue_bubble_aim_assist.h"
#include "ui/utils/utils.h"

#include <vector>

namespace {
// The ground as bands along z: each band's height, and whether it can be driven on; a gap is a miss.
struct BandedGround {
  struct Band {
    float from, to, height;
    bool driveable;
  };
  std::vector<Band> bands;
  uint32_t casts = 0;
  static bool probe(void* context, const KtVector4& from, const KtVector4& to, BlueBubbleAimAssist::GroundHit& out) {
    auto* self = static_cast<BandedGround*>(context);
    ++self->casts;
    for (const Band& b : self->bands) {
      if (from.z < b.from || from.z >= b.to) continue;
      if ((from.y - b.height) * (to.y - b.height) > 0.0f) return false;
      out.position = {from.x, b.height, from.z, 1.0f};
      out.normal = {0.0f, 1.0f, 0.0f, 0.0f};
      out.driveable = b.driveable;
      return true;
    }
    return false;
  }
};

class AimAssistTest : public KartTestWorld {
public:
  void SetUp() override {
    KartTestWorld::SetUp();
    if (HasFatalFailure()) return;
    spawnGrid();
    kart = karts[0];
    setCount("5");
  }
  void setCount(const char* count) {
    const char* values[][2] = {{"team_modifiers.BlueBubbleAimAssist.nodeCount", count},
                               {"team_modifiers.BlueBubbleAimAssist.nodeSpacing", "2.0"},
                               {"team_modifiers.BlueBubbleAimAssist.groundDistance", "0.5"},
                               {"team_modifiers.BlueBubbleAimAssist.nodeScale", "0.25"},
                               {"team_modifiers.BlueBubbleAimAssist.contactSize", "4.0"},
                               {"team_modifiers.BlueBubbleAimAssist.firstNodeOffset", "3.0"}};
    for (const auto& v : values) setValue(v[0], v[1]);
    publishValues();
  }
  // The kart at the origin facing +z; a guide of its own with the scripted ground.
  std::unique_ptr<BlueBubbleAimAssist> guide() {
    kart->placeAt(KtMatrix4());
    auto made = std::make_unique<BlueBubbleAimAssist>(nullptr, nullptr);
    made->initialise(kart);
    made->setGroundProbe(&BandedGround::probe, &ground);
    return made;
  }
  static bool hidden(const BlueBubbleAimAssist::Node& n) {
    return !n.visible && n.transform.col[3].x == BlueBubbleAimAssist::hiddenTransform().col[3].x;
  }
  BandedGround ground;
  Kart* kart = nullptr;
};

TEST_F(AimAssistTest, AMissKeepsTheAxisAndTheRowStillAdvances) {
  // flat ground at 0 but for a gap from z 4 to 6: the second probe (at z 5) misses
  ground.bands = {{-10.0f, 4.0f, 0.0f, true}, {6.0f, 100.0f, 0.0f, true}};
  auto g = guide();
  g->show();
  g->update();
  ASSERT_EQ(g->nodeCount, 5u);
  EXPECT_EQ(ground.casts, 5u) << "one ray a node";
  for (uint32_t i = 0; i < 5; ++i) {
    const KtVector4 p = g->nodes[i].transform.col[3];
    EXPECT_FLOAT_EQ(p.z, 3.0f + 2.0f * static_cast<float>(i + 1)) << "node " << i;
    EXPECT_FLOAT_EQ(p.y, 0.5f) << "node " << i << ": groundDistance above the ground, or where the last probe put it";
    EXPECT_TRUE(g->nodes[i].visible);
    EXPECT_FLOAT_EQ(g->nodes[i].transform.col[0].x, 0.25f) << "world axes scaled without a target";
  }
}

TEST_F(AimAssistTest, TheFirstGroundThatCannotBeDrivenOnEndsTheRow) {
  ground.bands = {{-10.0f, 6.0f, 0.0f, true}, {6.0f, 8.0f, 0.0f, false}, {8.0f, 100.0f, 0.0f, true}};
  auto g = guide();
  g->show();
  g->update();
  // probes at z 3, 5, 7: the third meets the bad ground
  EXPECT_TRUE(g->nodes[0].visible);
  EXPECT_TRUE(g->nodes[1].visible);
  for (uint32_t i = 2; i < 5; ++i) EXPECT_TRUE(hidden(g->nodes[i])) << "node " << i << " stays hidden past driveable ground";
  EXPECT_EQ(ground.casts, 3u);
}

TEST_F(AimAssistTest, ACountOfZeroMakesNothing) {
  setCount("0");
  ground.bands = {{-10.0f, 100.0f, 0.0f, true}};
  auto g = guide();
  EXPECT_EQ(g->nodeCount, 0u);
  EXPECT_EQ(g->nodes, nullptr);
  g->show();
  g->update();
  EXPECT_EQ(ground.casts, 0u);
}

TEST_F(AimAssistTest, KartStateOneHidesTheRowButKeepsItActive) {
  ground.bands = {{-10.0f, 100.0f, 0.0f, true}};
  auto g = guide();
  g->show();
  KartState* state = kart->getStates().get(1);
  ASSERT_NE(state, nullptr);
  state->requested = true;
  g->update();
  EXPECT_EQ(g->active, 1);
  for (uint32_t i = 0; i < 5; ++i) EXPECT_TRUE(hidden(g->nodes[i]));
  state->requested = false;
  g->update();
  for (uint32_t i = 0; i < 5; ++i) EXPECT_TRUE(g->nodes[i].visible) << "it reappears";
  g->hide();
  g->update();
  EXPECT_EQ(g->active, 0);
  for (uint32_t i = 0; i < 5; ++i) EXPECT_TRUE(hidden(g->nodes[i]));
}

TEST_F(AimAssistTest, NodesFaceTheKartsTarget) {
  ground.bands = {{-10.0f, 100.0f, 0.0f, true}};
  auto g = guide();
  KartTestAccess::aimTarget(*kart) = karts[1];
  karts[1]->placeAt(withPosition(KtMatrix4(), {0.0f, 0.5f, 50.0f, 1.0f}));
  g->show();
  g->update();
  const KtMatrix4& m = g->nodes[0].transform;
  EXPECT_NEAR(m.col[2].z, 0.25f, 1e-3f) << "forward toward the target, scaled";
  EXPECT_NEAR(m.col[1].y, 0.25f * 0.99f, 0.01f) << "up from the tilted reference when the target is level";
  KartTestAccess::aimTarget(*kart) = nullptr;
}
} // namespace

// The player id tags: which karts carry one (other players only, in view, slots 0-7), the two
// nearest, the fade-in of a third when one leaves, perk markers and the confetti fade.
#include "hud/osd_control_id.h"
#include "kart_test_access.h"

#include "osd_control_fixture.h"

#include "framework/player.h"
#include "world/camera/kt_viewport_manager_module.h"

#include <memory>

namespace {

// Slot, node and kart share one index here: slot 1 is others[1] and reports through nodes[1],
// which the id bar knows as "id2". Slot 0 belongs to the viewed entrant.
class OsdIdPinsTest : public OsdControlTest {
protected:
  OsdIdPinsTest() {
    // the camera at the origin looking down -z with a 90 degree lens
    viewport.rect[0] = viewport.rect[1] = 0.0f;
    viewport.rect[2] = viewport.rect[3] = 1.0f;
    // Half the aperture over the focal length is 1, the tangent of 45 degrees, which gives the 90
    // degree lens.
    viewport.lens.apertureWidth = 2.0f;
    viewport.lens.focalLength = 1.0f;
    viewport.lens.nearClip = 0.5f;
    viewport.lens.farClip = 500.0f;
    // The layout takes its data from the viewport, so this has to follow the rectangle and lens
    // settings.
    layout.updateFrom(&viewport);
    hud.setViewportLayout(&layout);
    race.raceFlowState = OsdRaceState::kRaceRunning;
    // The tests place karts at depths of 120 and 150 to fall beyond the limit of 100 set here.
    id.tweaks.limits = {10.0f, 5.0f, 100.0f, 90.0f, 0.0f, 1.0f, 1.0f, 0.5f};
    id.tweaks.heightAboveKart = 1.0f;
    id.tweaks.confettiFadeSpeed = 2.0f;
    for (int i = 0; i < 9; ++i) {
      nodes.push_back(std::make_unique<OsdControlIdNode>(&services));
      parts.push_back(bindTestParts(*nodes.back(), {"text", "background", "gloss"}));
    }
    id.setOwnerPage(&hud);
    for (int i = 0; i < 8; ++i) id.registerChild(KtHash::djb2(("id" + std::to_string(i + 1)).c_str()), nodes[i].get());
    id.registerChild(KtHash::djb2("id_other"), nodes[8].get());
    // slot 0 is the viewed racer; 1-11 other racers, players unless a test says otherwise
    race.entrants[0] = &entrant;
    entrant.player = &players[0];
    kart.placeAt(withPosition(kart, {0.0f, 0.0f, 5.0f, 1.0f}));  // behind the camera
    for (int i = 1; i < 12; ++i) {
      karts.push_back(std::make_unique<Kart>(nullptr));
      others[i].kart = karts.back().get();
      others[i].player = &players[i];
      place(i, 0.0f, 1000.0f);  // far out of view until placed
      race.entrants[i] = &others[i];
    }
  }
  // The base class owns entrant and is destroyed after the players of this class, so the pointer
  // is cleared before they go.
  ~OsdIdPinsTest() override { entrant.player = nullptr; }
  // The camera looks down -z, so a positive depth lies in front of it and a negative one behind.
  void place(int slot, float x, float depth) { others[slot].kart->placeAt(withPosition(*others[slot].kart, {x, 0.0f, -depth, 1.0f})); }
  // Both conditions are needed: a kart in view that has no share of the two tags is still shown,
  // but with an opacity of zero.
  bool tagged(int slot) { return nodes[slot]->getShown() != 0 && nodes[slot]->opacity > 0.0f; }

  KtViewport viewport;
  OsdViewportLayout layout;
  OsdControlIdBase id{&services};
  std::vector<std::unique_ptr<OsdControlIdNode>> nodes;
  std::vector<UiTestParts> parts;
  Player players[12];
  Entrant others[12];
  std::vector<std::unique_ptr<Kart>> karts;
};

}  // namespace

TEST_F(OsdIdPinsTest, ThreePlayersInViewTagTheTwoNearestAndTheThirdFadesInWhenOneLeaves) {
  place(1, 0.0f, 10.0f);
  place(2, 1.0f, 20.0f);
  place(3, -1.0f, 30.0f);
  // A second and a half lets the fades settle before the tags are compared.
  run(id, 30, 0.05f);
  EXPECT_TRUE(tagged(1));
  EXPECT_TRUE(tagged(2));
  EXPECT_FALSE(tagged(3)) << "only the two nearest";
  EXPECT_TRUE(nodes[3]->getShown() != 0) << "shown, with no share of the two slots";
  EXPECT_FLOAT_EQ(parts[1]["text"].alpha, nodes[1]->opacity);
  EXPECT_EQ(std::string(nodes[1]->getOverrideName()), "GameIdPin.Position");

  place(1, 0.0f, 150.0f);  // beyond "farDepthMax"
  id.onPageUpdate(0.1f);
  EXPECT_EQ(nodes[1]->getShown(), 0);
  EXPECT_NEAR(nodes[3]->blend, 0.2f, 1e-6f) << "fades in at 2 per second";
  // The first 0.1 s gave 0.2, and four more frames add 0.8, which makes exactly 1.
  run(id, 4, 0.1f);
  EXPECT_FLOAT_EQ(nodes[3]->blend, 1.0f);
  EXPECT_TRUE(tagged(3));
}

TEST_F(OsdIdPinsTest, NoTagForTheViewedRacerComputerRacersFarOrBehindKartsOrSlotsEightOn) {
  others[1].player = nullptr;  // a computer racer, near
  place(1, 0.0f, 5.0f);
  place(2, 0.0f, -5.0f);      // behind the camera
  place(3, 0.0f, 120.0f);     // too far
  // These karts are straight ahead at depths 14 to 17, well within range, so only their slot
  // number can rule them out.
  for (int slot = 8; slot < 12; ++slot) place(slot, 0.0f, 6.0f + static_cast<float>(slot));
  kart.placeAt(withPosition(kart, {0.0f, 0.0f, -4.0f, 1.0f}));  // the viewed racer's own kart, in view
  run(id, 20, 0.05f);
  for (int node = 0; node < 8; ++node) EXPECT_FALSE(tagged(node)) << "node " << node;
  EXPECT_EQ(nodes[8]->getShown(), 0) << "id_other is never shown";
}

TEST_F(OsdIdPinsTest, APerkMarkerOverTheKartTakesItsTagMeanwhile) {
  place(1, 0.0f, 10.0f);
  place(2, 0.5f, 12.0f);
  place(3, -0.5f, 14.0f);
  run(id, 20, 0.05f);
  ASSERT_TRUE(tagged(1));
  // The marker names its racer by entrant pointer; its own index, 4, has nothing to do with the
  // racer's slot.
  race.perkMarkers[4] = &others[1];
  run(id, 20, 0.05f);
  EXPECT_FALSE(tagged(1));
  EXPECT_TRUE(tagged(2));
  EXPECT_TRUE(tagged(3)) << "the marked kart gives its slot away";
  race.perkMarkers[4] = nullptr;
  run(id, 20, 0.05f);
  EXPECT_TRUE(tagged(1));
  EXPECT_FALSE(tagged(3));
}

TEST_F(OsdIdPinsTest, TagsFadeOutDuringTheViewedRacersConfettiAndComeBack) {
  place(1, 0.0f, 10.0f);
  run(id, 20, 0.05f);
  const float full = nodes[1]->opacity;
  ASSERT_GT(full, 0.0f);
  entrant.powerupStatus.balloon = 1;
  // At a fade speed of 2, one frame of 0.1 s takes 0.2 off a full 1. Five more frames would go
  // below zero, so the fade has to stop there.
  id.onPageUpdate(0.1f);
  EXPECT_NEAR(id.getConfettiFade(), 0.8f, 1e-6f);
  run(id, 5, 0.1f);
  EXPECT_EQ(nodes[1]->opacity, 0.0f);
  entrant.powerupStatus.balloon = 0;
  // Five frames at 0.2 each climb exactly from 0 back to 1, so the tag regains the opacity it had
  // before.
  run(id, 5, 0.1f);
  EXPECT_FLOAT_EQ(nodes[1]->opacity, full);
}

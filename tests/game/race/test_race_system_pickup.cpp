// The pick-up race system: its colour schemes' cycles and outputs, the pick-up effect's eight
// instances used in turn, the finish line's slot and its marker shown from the middle of the last
// lap, and the finish line's model bindings.
#include "race_test_world.h"

#include "framework/gamevalues/game_value.h"
#include "race/pickups/pickup_component.h"
#include "race/pickups/race_system_pickup.h"
#include "support/kt_capture_log.h"
#include "track/track_space.h"
#include "weapons/weapons/weapon_powerup_component.h"
#include "world/kt_world_object_component.h"
#include "world/render/kt_model_component.h"
#include "world/render/kt_render_fixture.h"
#include "world/render/standin/kt_render_proxies.h"

#include <array>
#include <cmath>
#include <string>

namespace {
// ARGB from the top byte, as a colour game value's text reads.
std::string colourText(uint32_t r, uint32_t g, uint32_t b) { return std::to_string(255u << 24 | r << 16 | g << 8 | b); }

class PickupSchemes : public KartTestWorld {
protected:
  // Scheme name at slot with its colours (r, g, b each), count (-1: absent), flags and fixed colours.
  void scheme(uint32_t slot, const char* name, std::initializer_list<std::array<uint32_t, 3>> colours, int count,
              const char* enableButton, const char* enableCylinder) {
    const std::string base = "pickups.pickup_button.colours.PickupColours_" + std::to_string(slot) + ".";
    mask |= 1u << slot;
    setTyped((base + "_metadata_").c_str(), GameValueCode::kString, name);
    uint32_t i = 1;
    for (const auto& c : colours)
      setTyped((base + "colour_" + std::to_string(i++)).c_str(), GameValueCode::kColour, colourText(c[0], c[1], c[2]).c_str());
    if (count >= 0) setValue((base + "colour_count").c_str(), std::to_string(count).c_str());
    setValue((base + "colour_change_time").c_str(), "0.25");
    setValue((base + "colour_steady_time").c_str(), "0.5");
    if (enableButton != nullptr) setTyped((base + "enable_button_changer").c_str(), GameValueCode::kBool, enableButton);
    if (enableCylinder != nullptr) setTyped((base + "enable_cylinder_changer").c_str(), GameValueCode::kBool, enableCylinder);
    setTyped((base + "button_colour").c_str(), GameValueCode::kColour, colourText(10, 20, 30).c_str());
    setTyped((base + "cylinder_colour").c_str(), GameValueCode::kColour, colourText(40, 50, 60).c_str());
    setTyped((base + "object_colour").c_str(), GameValueCode::kColour, colourText(70, 80, 90).c_str());
  }
  void publish() {
    setMask("pickups.pickup_button.colours._PickupColours_instancebitmask0_", mask);
    publishValues();
    system.loadColourSchemes();
    system.resetColourStates();
  }
  // The target colour (1-based) after each full hold and change, dt 0.125 (six frames a turn).
  std::vector<uint32_t> targets(uint32_t scheme, int turns) {
    std::vector<uint32_t> seen{system.getColourState(scheme).target + 1};
    for (int t = 0; t < turns; ++t) {
      for (int i = 0; i < 6; ++i) system.updateColours(0.125f);
      seen.push_back(system.getColourState(scheme).target + 1);
    }
    return seen;
  }
  uint32_t mask = 0;
  RaceSystemPickup system{&KtMemorySystem::getDefault()};
};

TEST_F(PickupSchemes, ACycleRunsThroughItsCountOfColours) {
  scheme(0, "PowerupPickup", {{255, 0, 0}, {128, 255, 0}, {0, 0, 255}}, 3, "true", "true");
  scheme(1, "FloatingPickup", {{255, 0, 0}, {0, 255, 0}}, 2, "true", "true");
  publish();
  EXPECT_EQ(targets(1, 3), (std::vector<uint32_t>{2, 3, 1, 2}));
  system.resetColourStates();
  EXPECT_EQ(targets(8, 3), (std::vector<uint32_t>{2, 1, 2, 1}));
  system.resetColourStates();
  for (int i = 0; i < 6; ++i) system.updateColours(0.125f);
  const PickupColourState& state = system.getColourState(1);
  // the first change ends on colour 2, each channel raised to the power 2.2
  EXPECT_FLOAT_EQ(state.current[0], std::pow(128.0f / 255.0f, 2.2f));
  EXPECT_FLOAT_EQ(state.current[1], 1.0f);
  EXPECT_FLOAT_EQ(state.current[3], 1.0f);
  EXPECT_FLOAT_EQ(state.button[0], state.current[0]);
}

TEST_F(PickupSchemes, APartWhoseFlagIsOffOrAbsentShowsItsFixedColour) {
  scheme(0, "PowerupPickup", {{255, 0, 0}, {128, 255, 0}}, 2, "true", "false");  // the object's flag absent
  publish();
  for (int i = 0; i < 5; ++i) system.updateColours(0.125f);
  const PickupColourState& state = system.getColourState(1);
  ASSERT_EQ(state.changing, 1);
  EXPECT_FLOAT_EQ(state.button[1], state.current[1]) << "the button follows the cycle";
  EXPECT_FLOAT_EQ(state.cylinder[0], 40.0f / 255.0f) << "no power applied";
  EXPECT_FLOAT_EQ(state.cylinder[2], 60.0f / 255.0f);
  EXPECT_FLOAT_EQ(state.object[1], 80.0f / 255.0f);
}

// The data should hold every colour a cycle reaches; one missing keeps the scheme on its fixed
// colours with a line, where it would read past its data.
TEST_F(PickupSchemes, AMissingSchemeOrColourFallsBackToTheFixedColours) {
  scheme(0, "PowerupPickup", {{255, 0, 0}, {0, 255, 0}}, 3, "true", "true");  // colour 3 missing
  KtCaptureLog capture;
  publish();
  EXPECT_TRUE(capture.contains("no colour scheme \"FuelPickup\""));
  for (int i = 0; i < 6; ++i) system.updateColours(0.125f);
  EXPECT_TRUE(capture.contains("colour scheme \"PowerupPickup\" has no colour_3"));
  const PickupColourState& state = system.getColourState(1);
  EXPECT_EQ(state.broken, 1);
  for (int i = 0; i < 12; ++i) system.updateColours(0.125f);
  EXPECT_FLOAT_EQ(state.button[0], 10.0f / 255.0f);
  EXPECT_FLOAT_EQ(state.cylinder[0], 40.0f / 255.0f);
  EXPECT_FLOAT_EQ(system.getColourState(0).button[0], 0.0f) << "a scheme without data stays dark";
}

uint32_t g_now = 0;
uint32_t tickingClock() { return ++g_now; }

TEST_F(PickupSchemes, TenEffectsTakeTheSlotsInTurn) {
  ASSERT_EQ(system.initialise(), 0);
  system.setClock(&tickingClock);
  system.onRaceActivate();
  std::vector<uint32_t> slots;
  for (int i = 0; i < 10; ++i) slots.push_back(system.playPickupEffect(KtMatrix4()));
  EXPECT_EQ(slots, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 0, 1}));
  system.onRaceActivate();
  EXPECT_EQ(system.playPickupEffect(KtMatrix4()), 0u) << "the start times begin again";
  ASSERT_EQ(system.shutdown(), 0);
}

TEST_F(PickupSchemes, ASecondFinishLineReplacesTheFirstAndOnlyItsOwnClearsIt) {
  FinishLineComponent first(&system), second(&system);
  system.setFinishLine(&first);
  system.setFinishLine(&second);
  EXPECT_EQ(system.getFinishLine(), &second);
  system.clearFinishLine(&first);
  EXPECT_EQ(system.getFinishLine(), &second);
  EXPECT_EQ(second.setViewportMask(0), KtErr::kFailed) << "not bound: kept, not applied";
  system.resetAll();
  EXPECT_EQ(second.getViewportMask(), FinishLineComponent::kAllPlayers);
  system.clearFinishLine(&second);
  EXPECT_EQ(system.getFinishLine(), nullptr);
}

// The race manager hides the marker until the first player's kart is half way round its last lap.
class FinishLineMask : public RaceTestWorld {};

TEST_F(FinishLineMask, TheMarkerShowsFromTheMiddleOfTheFirstPlayersLastLap) {
  buildCircuitRoute();
  spawnRace(3);
  FinishLineComponent line(pickups.get());
  pickups->setFinishLine(&line);
  manager.systems[RaceManager::kPickup] = pickups.get();
  manager.raceFlow = nullptr;
  manager.raceFlowState = eRaceRunning;
  settings.rules.laps = 2;
  raceEntrants[0].viewportMask = 1;
  Kart* kart = raceKarts[0];
  const float length = kart->getRacePosition().trackSpace->getMainLength();
  const struct Case {
    int32_t lap;  // the lap under way: 0 behind the line, 1 from the first crossing
    float along;  // of the lap
    uint32_t mask;
  } kCases[] = {{0, 0.9f, 0}, {1, 0.9f, 0}, {2, 0.4f, 0}, {2, 0.6f, FinishLineComponent::kPlayer1}, {2, 0.3f, 0}};
  for (const Case& c : kCases) {
    kart->getProgress().lap = c.lap;
    kart->getRacePosition().lapDistance = c.along * length;
    ASSERT_EQ(manager.update(kStep), 0);
    EXPECT_EQ(line.getViewportMask(), c.mask) << c.lap << " " << c.along;
  }
  pickups->clearFinishLine(&line);
  manager.systems[RaceManager::kPickup] = nullptr;
}

// Finish-line models: the marker with or without its glow, and models it cannot colour.
const char* const kColourParams[] = {"m_rimColour", "m_effectColour"};
const char* const kOtherParams[] = {"g_tint"};
const char* const kBoth[] = {"pickup_checkermarker", "pickup_checkermarker_glow"};
const char* const kMarkerOnly[] = {"pickup_checkermarker"};
const char* const kNoMarker[] = {"body"};
const KtRenderModelResource kModels[] = {
    {1, 2, kColourParams, 2, {}, kBoth},
    {1, 1, kColourParams, 2, {}, kMarkerOnly},
    {1, 1, kColourParams, 2, {}, kNoMarker},
    {1, 1, kOtherParams, 1, {}, kMarkerOnly},
};
const KtRenderModelResource* modelOf(uint64_t uri) { return uri < 4 ? &kModels[uri] : nullptr; }

// A world object whose one child is the model; it lets the child go when it ends.
struct ModelObject {
  explicit ModelObject(KtModelComponent* made) : model(made) {
    children[0] = made;
    root.children = children;
    root.childCount = 1;
  }
  ~ModelObject() {
    root.children = nullptr;
    root.childCount = 0;
  }
  KtModelComponent* model;
  KtGameComponent* children[1] = {};
  KtWorldObjectComponent root;
};

class FinishLineModels : public KtRenderTest {
protected:
  // A model of the factory's resource uri.
  KtModelComponent* makeModel(uint64_t uri) {
    KtErrorCode code = 0;
    auto* model = static_cast<KtModelComponent*>(make("Model", ktValue("uri", "uint64", std::to_string(uri)), code));
    EXPECT_EQ(code, 0);
    return model;
  }
};

TEST_F(FinishLineModels, TheMarkerIsColouredAndMaskedOrActivationFailsWith88) {
  KtModelComponent::getFactory()->findResource = &modelOf;
  const struct Case {
    uint64_t uri;
    KtErrorCode code;
    uint32_t params;
  } kCases[] = {{0, 0, 4}, {1, 0, 2}, {2, KtErr::kFailed, 0}, {3, KtErr::kFailed, 0}};
  RaceSystemPickup system(&KtMemorySystem::getDefault());
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.uri);
    KtModelComponent* model = makeModel(c.uri);
    ASSERT_NE(model, nullptr);
    ModelObject object(model);
    FinishLineComponent line(&system);
    line.parent = &object.root;
    EXPECT_EQ(line.activate(), c.code);
    uint32_t found = 0;
    for (const KtModelShaderParameter& p : line.params) found += p.isValid() ? 1 : 0;
    EXPECT_EQ(found, c.params);
    EXPECT_EQ(system.getFinishLine(), c.code == 0 ? &line : nullptr);
    if (c.code == 0) {
      EXPECT_EQ(model->slot().mask, FinishLineComponent::kAllPlayers);
      EXPECT_EQ(line.setViewportMask(FinishLineComponent::kPlayer1), 0);
      EXPECT_EQ(model->slot().mask, FinishLineComponent::kPlayer1);
      EXPECT_EQ(line.deactivate(), 0);
      EXPECT_EQ(system.getFinishLine(), nullptr);
    }
  }
}
} // namespace

namespace {
// A power-up button's model: the cylinder and the button with their parameters, the button's bone
// turned a quarter about x (its own up axis is the world's z).
const char* const kButtonParams[] = {"m_effectColour", "m_effectAmountCylinder", "g_emissiveScale", "g_diffuseColour"};
const char* const kButtonGroups[] = {"cylinder", "pickup_button"};
const char* const kButtonBones[] = {"root", "pickup_button"};
const int16_t kButtonParents[] = {-1, 0};
KtMatrix4 quarterAboutX() {
  KtMatrix4 m;
  m.col[1] = {0.0f, 0.0f, 1.0f, 0.0f};
  m.col[2] = {0.0f, -1.0f, 0.0f, 0.0f};
  m.col[3] = {0.5f, 2.0f, 0.0f, 1.0f};
  return m;
}
const KtMatrix4 kButtonLocals[] = {KtMatrix4(), quarterAboutX()};
const KtRenderModelResource kButtonModel{1, 2, kButtonParams, 4, {2, kButtonBones, kButtonParents, kButtonLocals}, kButtonGroups};

// The button's bone goes down its own up axis by the depression; its rotation stays, and a model
// without the bone is left alone.
TEST_F(FinishLineModels, AButtonsBoneIsPressedDownItsOwnUpAxis) {
  KtModelComponent::getFactory()->findResource = [](uint64_t uri) -> const KtRenderModelResource* {
    return uri == 0 ? &kButtonModel : uri == 1 ? &kModels[0] : nullptr;
  };
  RaceSystemPickup system(&KtMemorySystem::getDefault());
  for (uint64_t uri : {0u, 1u}) {
    SCOPED_TRACE(uri);
    KtModelComponent* model = makeModel(uri);
    ASSERT_NE(model, nullptr);
    ModelObject object(model);
    PowerupPickup button(&system);
    button.parent = &object.root;
    ASSERT_EQ(button.activate(), 0);
    button.depression = 0.25f;
    if (uri == 1) {
      EXPECT_FALSE(button.poseButton()) << "no button bone";
    } else {
      EXPECT_EQ(button.bound, 1);
      ASSERT_TRUE(button.poseButton());
      const KtMatrix4& local = model->getPose()->getLocalMatrices()[1];
      EXPECT_FLOAT_EQ(local.col[3].x, 0.0f);
      EXPECT_FLOAT_EQ(local.col[3].y, 0.0f);
      EXPECT_FLOAT_EQ(local.col[3].z, -0.25f);
      EXPECT_FLOAT_EQ(local.col[1].z, 1.0f) << "the rotation stays";
      EXPECT_FLOAT_EQ(local.col[2].y, -1.0f);
    }
    EXPECT_EQ(button.deactivate(), 0);
  }
}
} // namespace

namespace {
// A trap bubble's model: its part with the bloom parameter, and a part without one.
const char* const kBloomParams[] = {"m_bloomModifier"};
const char* const kNoBloomParams[] = {"g_tint"};
const char* const kTrapGroups[] = {"powerup_bubble_trap"};
const KtRenderModelResource kBloomModels[] = {{1, 1, kBloomParams, 1, {}, kTrapGroups}, {1, 1, kNoBloomParams, 1, {}, kTrapGroups}};

// The weapon's bloom is set on the top performance tier only, on the named part that has the
// parameter.
TEST_F(FinishLineModels, AWeaponsBloomIsSetOnTheTopTierOnTheNamedPartThatHasIt) {
  KtModelComponent::getFactory()->findResource = [](uint64_t uri) -> const KtRenderModelResource* { return uri < 2 ? &kBloomModels[uri] : nullptr; };
  const struct Case {
    uint64_t uri;
    const char* part;
    int32_t tier;
    bool set;
  } kCases[] = {{0, "powerup_bubble_trap", 3, true},  {0, "powerup_bubble_trap", 2, false}, {0, "powerup_bubble_homing", 3, false},
                {1, "powerup_bubble_trap", 3, false}, {0, nullptr, 3, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.uri << " " << (c.part != nullptr ? c.part : "(none)") << " tier " << c.tier);
    EXPECT_EQ(WeaponPowerupComponent::setBloomModifier(makeModel(c.uri), c.part, 0.75f, c.tier), c.set);
  }
  EXPECT_FALSE(WeaponPowerupComponent::setBloomModifier(nullptr, "powerup_bubble_trap", 0.75f, 3));
}
} // namespace

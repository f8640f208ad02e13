// The model objects a kart carries: the slipstream model spawned through the kart system, placed
// from the visual transform and shown only while it counts; the visual transform itself; and the
// racing-line battery's object, its model chosen by the play assist and its shader parameters
// found per level of detail.
#include "../track/effects_fixture.h"
#include "kart_test_access.h"

#include "base/app/kt_application.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "kart/kart.h"
#include "kart/kart_model_object.h"
#include "kart/kart_system.h"
#include "player.h"
#include "progression/entrants/entrant.h"
#include "ui/utils/utils.h"
#include "ui/utils/utils_material.h"
#include "ui/utils/utils_text.h"
#include "world/render/kt_model_component.h"

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {
// Three templates of one shape, a WorldObject with a Model nested inside it; the size of 2 counts
// the nested component as well. The bubble models depend on AnimatedRModel: a later test swaps
// this set for one that leaves them unable to spawn.
const char* const kTemplates = R"(<templates count="3">
  <template name="RenderModel"><components size="2">
    <component name="WorldObject" type="WorldObject"><component name="Model" type="Model"/></component>
  </components></template>
  <template name="RaceLineBattery"><components size="2">
    <component name="WorldObject" type="WorldObject"><component name="Model" type="Model"/></component>
  </components></template>
  <template name="AnimatedRModel"><components size="2">
    <component name="WorldObject" type="WorldObject"><component name="Model" type="Model"/></component>
  </components></template>
</templates>)";

// Keeps the pointers it is given rather than the names behind them, so both arrays must outlive
// the resource. The callers below pass arrays of static storage. A null group array is accepted
// here along with a count of 1, as the battery does.
KtRenderModelResource resourceOf(uint32_t lods, const char* const* groups, uint32_t groupCount, const char* const* parameters,
                                 uint32_t parameterCount) {
  KtRenderModelResource out;
  out.lodCount = lods;
  out.meshGroupCount = groupCount;
  out.meshGroupNames = groups;
  out.parameterNames = parameters;
  out.parameterCount = parameterCount;
  return out;
}

// Seven levels of detail carrying four of the battery's five parameters ("g_lockAxis" missing).
const char* const kBatteryParameters[] = {"g_batteryParameters", "g_chargedSectionColour", "g_chargingSectionColour", "g_alphaOverride"};
// Ignores the id it is asked for, so whichever battery model gets chosen receives this one
// resource. Seven levels are more than the five the battery is expected to use, which lets the
// test see where the lookup stops.
const KtRenderModelResource* batteryResource(uint64_t) {
  static const KtRenderModelResource r = resourceOf(7, nullptr, 1, kBatteryParameters, 4);
  return &r;
}

// The slipstream model: its mesh "Slipstream" (the second) carries the two colour parameters.
const char* const kSlipstreamGroups[] = {"Trail", "Slipstream"};
const char* const kSlipstreamParameters[] = {"g_globalColour", "g_globalAlpha"};
const KtRenderModelResource* slipstreamResource(uint64_t) {
  static const KtRenderModelResource r = resourceOf(1, kSlipstreamGroups, 2, kSlipstreamParameters, 2);
  return &r;
}

// The tier query is installed as a plain function pointer and can carry no state of its own, so a
// test sets this variable before the code under test asks for the tier.
int32_t g_tier = 0;
int32_t tier() { return g_tier; }

// Joins a kart system, an entrant and a kart to the world control and command recorder of the
// effects fixture. Nothing is spawned up front: a test spawns what it needs, changes the kart's
// state through KartTestAccess, and then calls setVisualTransform or the battery's update to have
// that state take effect.
class KartModelObjectTest : public track_test::EffectsFixture {
protected:
  KartModelObjectTest() {
    readTemplates(kTemplates);
    KartParameterTable::unload();  // no tuning: the rendering scale reads as missing
    karts.worldObjectControl = &control;
  }
  // The body runs before the members and the base fixture are torn down, so the objects are given
  // up while the world control still exists. The resource finder, tier query and parameter table
  // are reached through static calls and would otherwise carry over into the next test. Objects
  // that were not spawned, or are already gone, go through the same calls.
  ~KartModelObjectTest() override {
    kart.getBatteryPoint().shutdown();
    kart.getEffectModels().slipstream.destroy();
    for (KartModelObject& bubble : kart.getEffectModels().bubbles) bubble.destroy();
    KtModelComponent::getFactory()->findResource = nullptr;
    KtApplication::setTierQuery(nullptr);
    KartParameterTable::unload();
  }

  // Demands the full player mask, so a model visible to some players counts as hidden. A missing
  // model reads as hidden too, which is why tests check that the object exists before they rely on
  // a false result.
  static bool shown(const KartModelObject& object) {
    return object.model != nullptr && object.model->slot().mask == KtRenderer::kAllPlayersMask;
  }
  // The turn takes the x axis to -z and the z axis to +x. A transposed matrix would flip those
  // signs, so the checks on col[0].z and col[2].x catch it. The up column keeps its default.
  static KtMatrix4 placedAt(float x, float y, float z) {
    KtMatrix4 m;
    m.col[0] = {0.0f, 0.0f, -1.0f, 0.0f};  // a quarter turn about y
    m.col[2] = {1.0f, 0.0f, 0.0f, 0.0f};
    m.col[3] = {x, y, z, 1.0f};
    return m;
  }
  // The battery's values in a fresh database.
  void publishBatteryValues() {
    // The map hands its entries over in ascending hash order, whatever order the names are written
    // in below. Values are given as text beside a type code, so the integer 7 is entered as "7".
    std::map<uint32_t, std::pair<uint8_t, std::string>> sorted;
    sorted[GameValueDatabase::hashName("racingline.global.standardBatteryURI")] = {GameValueCode::kString, "battery_std.mdl"};
    sorted[GameValueDatabase::hashName("racingline.global.boostBatteryURI")] = {GameValueCode::kString, "battery_boost.mdl"};
    sorted[GameValueDatabase::hashName("racingline.global.batteryBoostPlayAssistID")] = {GameValueCode::kInt, "7"};
    values = std::make_unique<GameValueDatabase>(&heap(), nullptr);
    for (const auto& [hash, value] : sorted)
      ASSERT_EQ(values->setValue(hash, value.first, value.second.c_str(), GameValueDatabase::kMain), 0);
  }

  // Members are destroyed in reverse order: the kart goes first, while the entrant, the player and
  // the values it may refer to are still alive.
  KartSystem karts;
  std::unique_ptr<GameValueDatabase> values;
  Player player;
  Entrant entrant;
  Kart kart{nullptr};
};

// Visibility is decided inside setVisualTransform, so each case sets its flags first and then
// moves the kart. The placement checks run for the hidden cases too: the model follows the body
// even while it is not shown.
TEST_F(KartModelObjectTest, TheSlipstreamModelShowsOnlyWhileSlipstreamingFreeAndUnbubbled) {
  ASSERT_EQ(karts.spawnSlipstreamModel(kart.getEffectModels().slipstream), 0);
  ASSERT_NE(kart.getEffectModels().slipstream.model, nullptr);
  EXPECT_EQ(kart.getEffectModels().slipstream.model->slot().model->description().modelGuid,
            Utils::md5NameHash("vaid://vyr_package/models/vfx/vfx_slipstream.mdl"));
  EXPECT_FALSE(shown(kart.getEffectModels().slipstream)) << "spawned hidden";
  struct Case {
    uint8_t slipstreaming;
    bool held, bubble, visible;
  };
  // The three middle cases each change one condition of the first, so a failure points at that
  // condition. The last repeats the first to prove that a hidden model comes back.
  const Case cases[] = {{1, false, false, true}, {0, false, false, false}, {1, true, false, false},
                        {1, false, true, false}, {1, false, false, true}};
  // Any non-null address serves as the holder; the integer itself is not used.
  int weapon = 0;
  for (const Case& c : cases) {
    KartTestAccess::slipstreaming(kart) = c.slipstreaming;
    KartTestAccess::heldBy(kart) = c.held ? &weapon : nullptr;
    KartTestAccess::bubbleActive(kart) = c.bubble;
    const KtMatrix4 body = placedAt(4.0f, 1.0f, -2.0f);
    kart.setVisualTransform(body);
    EXPECT_EQ(shown(kart.getEffectModels().slipstream), c.visible) << int(c.slipstreaming) << c.held << c.bubble;
    const KtMatrix4& placed = kart.getEffectModels().slipstream.root()->transform;
    // Compares x, z and w of each column and leaves y open.
    for (int col = 0; col < 4; ++col) {
      EXPECT_FLOAT_EQ(placed.col[col].x, body.col[col].x) << "a missing rendering scale counts as 1";
      EXPECT_FLOAT_EQ(placed.col[col].z, body.col[col].z);
      EXPECT_FLOAT_EQ(placed.col[col].w, body.col[col].w);
    }
  }
  // The holder is a local of this test while the kart belongs to the fixture, so the pointer must
  // not outlive the body.
  KartTestAccess::heldBy(kart) = nullptr;
}

TEST_F(KartModelObjectTest, TheSlipstreamModelTakesItsColourGammaExpandedAndItsAlphaOnItsMesh) {
  // r 255, g 0, b 51, a 128 (the text's word reads alpha, red, green, blue from the top byte).
  const uint32_t colour = 128u << 24 | 255u << 16 | 0u << 8 | 51u;
  // The packed colour is 2164195379, beyond the signed 32-bit range, so it is built from unsigned
  // literals and entered as unsigned decimal text.
  std::map<uint32_t, std::pair<uint8_t, std::string>> sorted;
  sorted[GameValueDatabase::hashName("_kart._Common_instancebitmask0_")] = {GameValueCode::kUnsigned, "0x1"};
  sorted[GameValueDatabase::hashName("_kart.Common_0.slipstream.KG_slipstreamNormalColour")] = {GameValueCode::kColour,
                                                                                              std::to_string(colour)};
  values = std::make_unique<GameValueDatabase>(&heap(), nullptr);
  for (const auto& [hash, value] : sorted)
    ASSERT_EQ(values->setValue(hash, value.first, value.second.c_str(), GameValueDatabase::kMain), 0);
  // The table is loaded and the resource finder set before the spawn, and prepareSlipstream comes
  // last because it works on the spawned model. When it returns, both handles are valid and both
  // values have been recorded.
  KartParameterTable::load(kart.getParameters(), nullptr, values.get());
  KtModelComponent::getFactory()->findResource = &slipstreamResource;
  ASSERT_EQ(karts.spawnSlipstreamModel(kart.getEffectModels().slipstream), 0);
  kart.getEffectModels().prepareSlipstream();
  EXPECT_TRUE(kart.getEffectModels().slipstreamColour.isValid());
  EXPECT_TRUE(kart.getEffectModels().slipstreamAlpha.isValid());
  const uint32_t proxy = kart.getEffectModels().slipstream.model->slot().model->id();
  std::vector<std::vector<float>> written;
  // The recorder holds other commands as well, so they are filtered by this model's proxy id. The
  // value is taken as four floats (16 bytes) after the first four elements of the command's data.
  for (uint32_t i = 0; i < recorder.count(); ++i) {
    const KtRenderCommand& c = recorder.at(i);
    if (c.proxy != proxy || c.command != KtStandInNewModel::kSetShaderParameter) continue;
    std::vector<float> v(4);
    std::memcpy(v.data(), recorder.valuesOf(c) + 4, 16);
    written.push_back(v);
  }
  // One level of detail and two parameters give exactly two writes, the colour first and the alpha
  // second; the indices below rely on that order.
  ASSERT_EQ(written.size(), 2u);
  EXPECT_FLOAT_EQ(written[0][0], 1.0f);
  EXPECT_FLOAT_EQ(written[0][1], 0.0f);
  // 51 / 255 is 0.2, and 0.2 to the power 2.2 is about 0.029. Red and green, at 1 and 0, are
  // unchanged by any such power, so blue alone proves the expansion.
  EXPECT_NEAR(written[0][2], std::pow(0.2f, 2.2f), 1e-6f);
  // The colour's own fourth component stays 1; the 128 / 255 goes out separately, without the
  // power and repeated in all four components.
  EXPECT_FLOAT_EQ(written[0][3], 1.0f);
  for (float a : written[1]) EXPECT_FLOAT_EQ(a, 128.0f / 255.0f);
}

// The same body and visual up are applied twice with only the local flag changed, so that flag
// alone accounts for the difference.
TEST_F(KartModelObjectTest, ALocalKartStandsUprightByItsVisualUpAReplicaKeepsItsBody) {
  const KtMatrix4 body = placedAt(5.0f, 0.5f, 3.0f);
  // n is about 1.044, which makes the unit up vector roughly (0.287, 0.958, 0).
  const float n = std::sqrt(0.3f * 0.3f + 1.0f);
  KartTestAccess::visualUp(kart) = KtVector4{0.3f / n, 1.0f / n, 0.0f, 0.0f};
  kart.setLocal(false);
  kart.setVisualTransform(body);
  EXPECT_FLOAT_EQ(kart.getWorldTransform()->col[1].y, 1.0f) << "a replica shows its body";
  kart.setLocal(true);
  kart.setVisualTransform(body);
  const KtMatrix4& w = *kart.getWorldTransform();
  EXPECT_NEAR(w.col[1].x, 0.3f / n, 1e-6f);
  EXPECT_NEAR(w.col[1].y, 1.0f / n, 1e-6f);
  EXPECT_NEAR(Utils::dot(w.col[0], w.col[1]), 0.0f, 1e-6f);
  EXPECT_NEAR(Utils::dot(w.col[2], w.col[1]), 0.0f, 1e-6f);
  // The body heads along +x and the up vector leans the same way, so the heading has to tip to
  // stay perpendicular. Removing the part of (1, 0, 0) along up and normalising leaves an x of
  // about 0.958, hence a bound of 0.9 rather than equality with 1.
  EXPECT_GT(w.col[2].x, 0.9f) << "the heading stays the body's";
  EXPECT_FLOAT_EQ(w.col[3].x, 5.0f);
  EXPECT_FLOAT_EQ(w.col[3].z, 3.0f);
}

TEST_F(KartModelObjectTest, AnObjectAWorldStopTookFirstIsNeitherPlacedNorDestroyedAgain) {
  ASSERT_EQ(karts.spawnSlipstreamModel(kart.getEffectModels().slipstream), 0);
  EXPECT_EQ(karts.spawnSlipstreamModel(kart.getEffectModels().slipstream), 0) << "a second spawn keeps the first";
  EXPECT_EQ(control.getSpawnedCount(), 1u);
  // The world's side destroys the object without telling the kart, whose slipstream record must
  // find out for itself at the next placement.
  EXPECT_EQ(module.destroyAll(), 0);
  EXPECT_EQ(control.destroySpawned(), 0);
  // Slipstreaming is switched on so that the kart has a reason to show the model, not just to
  // leave it hidden.
  KartTestAccess::slipstreaming(kart) = 1;
  kart.setVisualTransform(placedAt(1.0f, 0.0f, 0.0f));  // must not touch the freed object
  EXPECT_FALSE(kart.getEffectModels().slipstream.exists());
  EXPECT_EQ(kart.getEffectModels().slipstream.model, nullptr);
  // Destroying a record whose object is already gone must be harmless; the fixture's destructor
  // does it once more.
  kart.getEffectModels().slipstream.destroy();
}

// spawnSlipstreamModel returns an error code, with 0 for success, so the missing control shows up
// in the result while the record stays empty.
TEST_F(KartModelObjectTest, WithoutAControlNothingSpawnsAndTheCodeSaysSo) {
  karts.worldObjectControl = nullptr;
  EXPECT_EQ(karts.spawnSlipstreamModel(kart.getEffectModels().slipstream), KtErr::kMissingObject);
  EXPECT_FALSE(kart.getEffectModels().slipstream.exists());
  kart.setVisualTransform(placedAt(1.0f, 0.0f, 0.0f));  // nothing to place
}

// spawnBubbles returns how many models it spawned, so 3 is full success here and 0 means none, the
// reverse of spawnSlipstreamModel's 0.
TEST_F(KartModelObjectTest, TheBubbleOfTheRaisedKindShowsHalfAsLargeAgainOverTheKart) {
  ASSERT_EQ(kart.getEffectModels().spawnBubbles(karts, kart.getIndex()), 3);
  const char* const uris[3] = {"vaid://vyr_package/models/powerups/max/powerup_bubble_homing_lrg.mdl",
                               "vaid://vyr_package/models/powerups/max/powerup_bubble_ricochet_lrg.mdl",
                               "vaid://vyr_package/models/powerups/max/powerup_bubble_trap_lrg.mdl"};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(kart.getEffectModels().bubbles[i].exists());
    EXPECT_EQ(kart.getEffectModels().bubbles[i].model->slot().model->description().modelGuid, Utils::md5NameHash(uris[i]));
    EXPECT_FALSE(shown(kart.getEffectModels().bubbles[i])) << "spawned hidden";
  }
  struct Case {
    bool active, visible;
    int32_t kind, shownModel;  // homing 0, ricochet 1, trap 2, none -1
  };
  // Two kinds lead to each model, and kind and model index differ: kind 0 shows model 1, kind 1
  // shows model 0. Kinds 2 and 13 have no model; their -1 matches no index, so all three must be
  // hidden. Clearing either flag hides a kind that would otherwise show.
  const Case cases[] = {{true, true, 1, 0},  {true, true, 8, 0},   {true, true, 0, 1},   {true, true, 7, 1},
                        {true, true, 4, 2},  {true, true, 10, 2},  {true, true, 2, -1},  {true, true, 13, -1},
                        {true, false, 1, -1}, {false, true, 7, -1}, {true, true, 10, 2}};
  const KtMatrix4 body = placedAt(4.0f, 1.0f, -2.0f);
  // A replica keeps its body's orientation, so the expected columns follow from the body alone,
  // without the visual up.
  kart.setLocal(false);
  for (const Case& c : cases) {
    KartTestAccess::bubbleActive(kart) = c.active;
    KartTestAccess::bubbleVisible(kart) = c.visible;
    KartTestAccess::bubbleKind(kart) = c.kind;
    kart.setVisualTransform(body);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(shown(kart.getEffectModels().bubbles[i]), i == c.shownModel) << c.active << c.visible << " kind " << c.kind << " model " << i;
      const KtMatrix4& placed = kart.getEffectModels().bubbles[i].root()->transform;
      // The rotation columns are scaled and the position is not: -1 becomes -1.5 in col[0].z,
      // while x stays at 4.
      EXPECT_FLOAT_EQ(placed.col[0].z, -1.5f) << "a missing rendering scale counts as 1";
      EXPECT_FLOAT_EQ(placed.col[2].x, 1.5f);
      EXPECT_FLOAT_EQ(placed.col[3].x, 4.0f) << "the position is the kart's";
      EXPECT_FLOAT_EQ(placed.col[3].z, -2.0f);
    }
  }
}

TEST_F(KartModelObjectTest, ARaisedBubbleShowsItsModelAtOnceAndASecondRequestChangesNothing) {
  ASSERT_EQ(kart.getEffectModels().spawnBubbles(karts, kart.getIndex()), 3);
  struct Case {
    int32_t kind, shownModel;
  };
  const Case cases[] = {{0, 1}, {7, 1}, {1, 0}, {8, 0}, {4, 2}, {10, 2}};
  for (const Case& c : cases) {
    // An active bubble makes showBubble ignore the request, so the models and the flag are both
    // reset before each case. No setVisualTransform follows: showBubble has to reveal the model
    // itself.
    for (KartModelObject& bubble : kart.getEffectModels().bubbles) bubble.setVisible(false);
    KartTestAccess::bubbleActive(kart) = false;
    kart.showBubble(c.kind);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(shown(kart.getEffectModels().bubbles[i]), i == c.shownModel) << "kind " << c.kind << " model " << i;
    // After kind 0, for example, the second request is for kind 1, which would move the display
    // from model 1 to model 0 if it were obeyed.
    kart.showBubble(c.kind == 1 ? 4 : 1);  // already up: ignored
    for (int i = 0; i < 3; ++i) EXPECT_EQ(shown(kart.getEffectModels().bubbles[i]), i == c.shownModel) << "kind " << c.kind << " model " << i;
  }
}

TEST_F(KartModelObjectTest, WithoutTheAnimatedTemplateNoBubbleSpawnsAndTheKartRunsOn) {
  KtGameObjectDefinitions& defs = *builder.getDefinitions();
  // The fixture's templates are taken out of the definitions and the list cleared before the other
  // set is read in.
  ASSERT_EQ(defs.removeTemplates(templates), 0);
  templates.clear();
  readTemplates(track_test::kEffectTemplates);
  EXPECT_EQ(kart.getEffectModels().spawnBubbles(karts, kart.getIndex()), 0);
  EXPECT_NE(log.text().find("no bubble model"), std::string::npos);
  // Raises a bubble of a kind that has a model, so both the placement and showBubble reach for
  // objects that were not spawned.
  KartTestAccess::bubbleActive(kart) = KartTestAccess::bubbleVisible(kart) = true;
  KartTestAccess::bubbleKind(kart) = 1;
  kart.setVisualTransform(placedAt(1.0f, 0.0f, 0.0f));  // nothing to place or show
  kart.showBubble(1);
}

TEST_F(KartModelObjectTest, TheBatteryModelIsTheBoostModelOnlyWithThePlayAssistOnACapableDevice) {
  publishBatteryValues();
  KtApplication::setTierQuery(&tier);
  struct Case {
    int32_t tier, assist;
    uint8_t remote;
    const char* uri;
  };
  // The boost model needs all three: tier 1, an equipped assist equal to the published id 7, and a
  // player who is not remote. Each later case breaks one of them and falls back to the standard
  // model.
  const Case cases[] = {{1, 7, 0, "battery_boost.mdl"}, {0, 7, 0, "battery_std.mdl"}, {1, 3, 0, "battery_std.mdl"},
                        {1, 7, 1, "battery_std.mdl"}};
  PlayerProfile profile;
  player.profile = &profile;
  entrant.player = &player;
  kart.setEntrant(&entrant, false, false);
  for (const Case& c : cases) {
    g_tier = c.tier;
    profile.driver.equipedPlayAssists[0].id = static_cast<uint32_t>(c.assist);
    player.remote = c.remote;
    // The model is chosen during initialise, so the tier, assist and remote flag are set
    // beforehand, and shutdown ends each round to let the next one choose afresh.
    kart.getBatteryPoint().initialise(kart);
    ASSERT_TRUE(kart.getBatteryPoint().battery.object.exists());
    EXPECT_EQ(kart.getBatteryPoint().battery.object.model->slot().model->description().modelGuid, Utils::md5NameHash(c.uri))
        << c.tier << " " << c.assist << " " << int(c.remote);
    EXPECT_FALSE(shown(kart.getBatteryPoint().battery.object));
    kart.getBatteryPoint().shutdown();
  }
  // The profile is a local, so the links to it are cut before it goes out of scope.
  kart.setEntrant(nullptr, false, false);
  player.profile = nullptr;
}

TEST_F(KartModelObjectTest, TheBatteryWritesItsFoundParametersOnUpToFiveLevelsWhileShown) {
  KtModelComponent::getFactory()->findResource = &batteryResource;
  entrant.player = &player;
  kart.setEntrant(&entrant, false, false);
  RacingLineBatteryPoint& point = kart.getBatteryPoint();
  const float h = std::sqrt(0.5f);
  // The y and w parts are the sine and cosine of 45 degrees, which is the same quarter turn as
  // placedAt: col[0].z is -1 and col[2].x is 1.
  KartTestAccess::visualOrientation(kart) = KtQuaternion{0.0f, h, 0.0f, h};  // a quarter turn about y
  point.initialise(kart);
  ASSERT_TRUE(point.battery.object.exists());
  for (uint32_t p = 0; p < RacingLineBattery::kParameters; ++p) {
    const KtModelShaderParameter& h = point.battery.parameters[p];
    // The resource does not name the lock axis, so its handle must be invalid with -1 at every
    // level. The other four have an index on levels 0 to 4.
    const bool named = p != RacingLineBattery::kLockAxis;
    EXPECT_EQ(h.isValid(), named) << RacingLineBattery::kParameterNames[p];
    for (uint32_t level = 0; level < KtModelShaderParameter::kMaxLods; ++level)
      EXPECT_EQ(h.index[level] != -1, named && level < 5) << RacingLineBattery::kParameterNames[p] << " level " << level;
  }
  point.battery.visible = true;  // something to show
  point.update(0.05f);
  ASSERT_TRUE(point.battery.shown);
  EXPECT_TRUE(shown(point.battery.object));
  const KtMatrix4& placed = point.battery.object.root()->transform;
  EXPECT_NEAR(placed.col[0].z, -1.0f, 1e-6f) << "the model turns with the kart's orientation";
  EXPECT_NEAR(placed.col[2].x, 1.0f, 1e-6f);
  EXPECT_NEAR(placed.col[1].y, 1.0f, 1e-6f);
  const uint32_t proxy = point.battery.object.model->slot().model->id();
  // The count covers the model's whole life so far, so it also shows that initialise wrote nothing
  // and that a missing parameter is skipped.
  EXPECT_EQ(recorder.countOf(proxy, KtStandInNewModel::kSetShaderParameter), 4u * 5u) << "four found parameters, five levels";
  int weapon = 0;
  KartTestAccess::heldBy(kart) = &weapon;
  point.update(0.05f);
  EXPECT_FALSE(shown(point.battery.object)) << "hidden while held";
  // Another round of writes would have brought the count to 40.
  EXPECT_EQ(recorder.countOf(proxy, KtStandInNewModel::kSetShaderParameter), 20u) << "nothing written while hidden";
  KartTestAccess::heldBy(kart) = nullptr;
  kart.setEntrant(nullptr, false, false);
}
} // namespace

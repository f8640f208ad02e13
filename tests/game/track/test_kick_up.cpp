// Kick-up: definitions by surface tag from game values, test mode and reloads, and the
// parameters a wheel posts (asserted on the recorded render commands).
#include "effects_fixture.h"
#include "rendering_game_values.h"

#include "gamevalues/game_value.h"
#include "track/effects/kick_up.h"
#include "track/effects/particle_effect_list.h"

namespace track_test {
namespace {

// Packs four characters with the first in the lowest byte, so "Gras" gives 0x73617247. The array
// size of 5 includes the terminating zero, so a literal of another length does not compile. Going
// through uint8_t keeps a negative char from spreading its sign into the higher bytes.
constexpr uint32_t tagOf(const char (&t)[5]) {
  return uint32_t(uint8_t(t[0])) | uint32_t(uint8_t(t[1])) << 8 | uint32_t(uint8_t(t[2])) << 16 | uint32_t(uint8_t(t[3])) << 24;
}

// Tests describe definitions with define() and remap(), which only write into values; start()
// publishes them to the database and activates the system on it. What is to be read at activation
// must therefore be set before start(). Later changes are made on the published values in place
// and noticed by an update.
class KickUp : public EffectsFixture {
protected:
  // A definition at slot: material name, effect name; answers its field prefix.
  std::string define(int slot, const char* name, const char* material, const char* effect) {
    // The returned prefix is what field names are appended to, so a test can add further fields
    // such as disable_all or hang remaps below it.
    const std::string p = values.instance(KickUpSubSystem::kCollection, KickUpSubSystem::kType, slot, name);
    values.set(p + "pfx_name", GameValueCode::kString, effect);
    values.set(p + "ph_mat_name", GameValueCode::kString, material);
    return p;
  }
  // One remap under a definition's prefix.
  std::string remap(const std::string& fx, int slot, const char* param, const char* mode, const char* input, float scale,
                    const char* curve) {
    const std::string p = values.child(fx, "KickUpParamRemap", slot, "r" + std::to_string(slot));
    values.set(p + "param_type", GameValueCode::kString, param);
    // Set as text; the posted parameter carries it as the number 2.
    values.set(p + "emitter_name", GameValueCode::kString, "2");
    values.set(p + "mod_type", GameValueCode::kString, mode);
    values.set(p + "input_type", GameValueCode::kString, input);
    values.number(p + "input_scale", scale);
    // With no bias, the input is simply multiplied by input_scale: a speed of 150 at 0.01 gives
    // 1.5 before clamping.
    values.number(p + "input_bias", 0.0f);
    // Without a curve the field stays unset, and the scaled input is used as the output.
    if (curve != nullptr) values.set(p + "output_curve", GameValueCode::kCurve, curve);
    return p;
  }
  // Call once the values are complete. A failing ASSERT in here leaves only this method, and the
  // calling test runs on.
  void start(bool debugDisable = false) {
    database = values.publish();
    ASSERT_EQ(system.initialiseWith(&pool, debugDisable), 0);
    system.activateWith(database.get());
  }
  // A tweak sets the switch in place, as the live editor does.
  void trigger(const char* name) {
    // The lookup result is followed at once, so the switch must have been given a value before
    // start(); the tests publish it as "false".
    GameValue* value = database->lookup(name)->value;
    ASSERT_NE(value, nullptr) << name;
    ASSERT_EQ(value->getType(), GameValueType::kBool);
    // The cast relies on the type check just above.
    static_cast<GameValueBool*>(value)->value = 1;
    // One frame of update is what makes the system see the switch, so its effect can be checked
    // right after trigger().
    ASSERT_EQ(system.update(1.0f / 30.0f), 0);
  }
  ~KickUp() override { (void)system.shutdown(); }

  // The parameters posted to a wheel's effect since the last clear.
  std::vector<KtParticleParameter> posted(const KickUpWheel& wheel) {
    std::vector<KtParticleParameter> out;
    // The wheel must hold a record here, as its effect supplies the proxy that tells its commands
    // from others in the recorder.
    const uint32_t proxy = proxyOf(wheel.getRecord()->effect);
    for (uint32_t i = 0; i < recorder.count(); ++i) {
      const KtRenderCommand& c = recorder.at(i);
      if (c.proxy != proxy || c.command != KtRenderParticleEffect::kSetParameter) continue;
      KtParticleParameter p;
      // Copied byte by byte, so nothing is assumed about the alignment of the recorded data.
      std::memcpy(&p, recorder.valuesOf(c), sizeof(p));
      out.push_back(p);
    }
    return out;
  }

  RenderingGameValues values;
  // Declared before system and so destroyed after it, as the system is activated with a raw
  // pointer to this database.
  std::unique_ptr<GameValueDatabase> database;
  KickUpSubSystem system;
};

TEST_F(KickUp, TagsComeFromTheMaterialNamesFirstReadWinsAndShortNamesGiveTagZero) {
  define(0, "grass", "Grass", "fx_grass");
  // "GrassWet" shares its first four characters with "Grass", so both give the tag "Gras" and the
  // later definition is dropped.
  remap(define(1, "grass_wet", "GrassWet", "fx_wet"), 0, "Spawnrate", "Add", "Speed", 1.0f, nullptr);
  remap(define(2, "mud", "Mud", "fx_mud"), 0, "Lifetime", "Add", "Speed", 1.0f, nullptr);
  start();
  // Three were defined, but grass_wet does not count.
  EXPECT_EQ(system.getEffectCount(), 2u);
  ASSERT_NE(system.findEffect(tagOf("Gras")), nullptr);
  EXPECT_STREQ(system.findEffect(tagOf("Gras"))->getName(), "grass");
  EXPECT_TRUE(log.contains("grass_wet has the tag of an earlier definition"));
  // "Mud" has fewer than four characters and lands on tag 0. Its remap from above is expected to
  // be absent.
  KickUpFX* mud = system.findEffect(0);
  ASSERT_NE(mud, nullptr) << "picked for a wheel without ground contact";
  EXPECT_STREQ(mud->getName(), "mud");
  EXPECT_EQ(mud->remaps.count(), 0u);
  EXPECT_EQ(system.findEffect(tagOf("Sand")), nullptr);
}

TEST_F(KickUp, TestModeWithANameThatMatchesNothingChangesNothing) {
  define(0, "grass", "Grass", "fx_grass");
  values.set("kart_vfx.KickUp.ku_override", GameValueCode::kString, "nothing");
  values.set("kart_vfx.KickUp.test_mode_start", GameValueCode::kBool, "false");
  start();
  // The override names no definition, yet starting test mode still raises the reload flag; the
  // next update clears it.
  trigger("kart_vfx.KickUp.test_mode_start");
  EXPECT_TRUE(system.isReloadPending()) << "the wheels select again";
  EXPECT_STREQ(system.findEffect(tagOf("Gras"))->getName(), "grass") << "and keep their surface effects";
  EXPECT_EQ(system.findEffect(0), nullptr);
  ASSERT_EQ(system.update(0.1f), 0);
  EXPECT_FALSE(system.isReloadPending()) << "for one frame";
}

TEST_F(KickUp, TestModeForcesOneDefinitionOnEveryTagUntilItEnds) {
  define(0, "grass", "Grass", "fx_grass");
  define(1, "sand", "Sand", "fx_sand");
  values.set("kart_vfx.KickUp.ku_override", GameValueCode::kString, "sand");
  values.set("kart_vfx.KickUp.test_mode_start", GameValueCode::kBool, "false");
  values.set("kart_vfx.KickUp.test_mode_end", GameValueCode::kBool, "false");
  start();
  trigger("kart_vfx.KickUp.test_mode_start");
  // Includes tags without a definition: 0 and 12345 must give "sand" as well, though 0 finds
  // nothing once test mode ends.
  for (uint32_t tag : {tagOf("Gras"), tagOf("Sand"), 0u, 12345u}) {
    ASSERT_NE(system.findEffect(tag), nullptr) << tag;
    EXPECT_STREQ(system.findEffect(tag)->getName(), "sand");
  }
  trigger("kart_vfx.KickUp.test_mode_end");
  EXPECT_TRUE(system.isReloadPending());
  EXPECT_STREQ(system.findEffect(tagOf("Gras"))->getName(), "grass");
  EXPECT_EQ(system.findEffect(0), nullptr);
}

TEST_F(KickUp, DebugDisableGivesNoDefinitionAndRainNamesPickTheirs) {
  define(0, "grass", "Grass", "fx_grass");
  define(1, "rain", "RAIN", "fx_rain");
  define(2, "storm", "Storm", "fx_storm");
  // Overrides go by definition name, not by material: "rain" matches the name in slot 1, whose
  // material is "RAIN".
  values.set("kart_vfx.KickUp.rain_override", GameValueCode::kString, "rain");
  values.set("kart_vfx.KickUp.bigRainOverride", GameValueCode::kString, "storm");
  // Disabling hides the surface lookup only; the rain getters below still answer.
  start(true);
  EXPECT_EQ(system.findEffect(tagOf("Gras")), nullptr);
  EXPECT_TRUE(system.isDisabled());
  ASSERT_NE(system.getRainEffect(), nullptr);
  EXPECT_STREQ(system.getRainEffect()->getName(), "rain");
  ASSERT_NE(system.getBigRainEffect(), nullptr);
  EXPECT_STREQ(system.getBigRainEffect()->getName(), "storm");
}

TEST_F(KickUp, WheelsPostTheRemappedParametersOnTheirReusedRecord) {
  KtWorldObjectHandle kart = spawnOwner({"rear_wheel_left"});
  AttachmentHelper attachments(&hierarchy, kart);
  ParticleEffectList list(&pool);
  // The list gets its attachment points, control and render channel before a wheel spawns through
  // it.
  list.setContext(&attachments, &control, renderer.channel());
  const std::string grass = define(0, "grass", "Grass", "fx_grass");
  remap(grass, 0, "Spawnrate", "Override", "Speed", 0.01f, "0, 0.1, 0.5, 0.8, 1.0");
  remap(grass, 1, "Lifetime", "Scale", "Skid", 1.0f, nullptr);
  // Disabled but still expected to post: its "Add" is replaced by a scale of 1, which leaves the
  // particle size as it is.
  values.set(remap(grass, 2, "Particle Size", "Add", "Speed", 1.0f, nullptr) + "disable", GameValueCode::kBool, "true");
  // Parameter, mode and input are all unknown names, so this remap falls back to id 0, add and
  // value 0.
  remap(grass, 3, "Nonsense", "Sideways", "Wind", 1.0f, nullptr);
  define(1, "sand", "Sand", "fx_sand");
  start();

  KickUpWheel wheel;
  wheel.init("rear_wheel_left", &list);
  wheel.setEffect(system.findEffect(tagOf("Gras")));
  ASSERT_NE(wheel.getRecord(), nullptr);
  EXPECT_EQ(parentOf(wheel.getRecord()->worldObject), kart->root);
  // Drops the commands from spawning, so the counts below start from zero, including the single
  // kSetEffect expected after the switch to sand.
  recorder.clear();
  wheel.updateParameters(150.0f, 0.25f);
  const std::vector<KtParticleParameter> p = posted(wheel);
  ASSERT_EQ(p.size(), 4u);
  struct Expect {
    uint32_t id, mode;
    float value;
  };
  // Rows follow the remap slots. In the first, 150 x 0.01 = 1.5 is clamped to 1, where the curve
  // gives 0.8, its fourth number and not the trailing 1.0.
  const Expect expected[] = {
      {34, KtParticleParameter::kOverride, 0.8f},  // 150 x 0.01 clamps to 1: the curve's end
      {22, KtParticleParameter::kScale, 0.25f},    // no curve: the input itself
      {33, KtParticleParameter::kScale, 1.0f},     // disabled: neutral
      {0, KtParticleParameter::kAdd, 0.0f},        // unknown names: a new remap's defaults, no input
  };
  for (size_t i = 0; i < p.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(p[i].emitter, 2u);
    EXPECT_EQ(p[i].parameterId, expected[i].id);
    EXPECT_EQ(p[i].mode, expected[i].mode);
    EXPECT_NEAR(p[i].getValue(), expected[i].value, 1e-5f);
  }

  // Record and proxy are taken before the switch, so the checks prove the same render object was
  // stopped once and given the new effect once.
  ParticleEffectRecord* record = wheel.getRecord();
  const uint32_t proxy = proxyOf(record->effect);
  wheel.setEffect(system.findEffect(tagOf("Sand")));
  EXPECT_EQ(wheel.getRecord(), record) << "re-aimed, not respawned";
  EXPECT_EQ(recorder.countOf(proxy, KtRenderParticleEffect::kStop), 1u);
  EXPECT_EQ(recorder.countOf(proxy, KtRenderParticleEffect::kSetEffect), 1u);
  wheel.setEffect(nullptr);
  recorder.clear();
  wheel.updateParameters(150.0f, 1.0f);
  EXPECT_EQ(recorder.countOf(proxy, KtRenderParticleEffect::kSetParameter), 0u) << "no definition: nothing posted";
  // Gives the record back while the list and attachments, both locals of this test, still exist.
  wheel.destroy();
  EXPECT_EQ(list.count(), 0u);
}

// The remap alone would override with 0.8, as in the test before; disable_all must turn it into a
// scale of 1, so the effect runs with its own values.
TEST_F(KickUp, ADisabledDefinitionPostsScaleOneOnEveryRemap) {
  KtWorldObjectHandle kart = spawnOwner({"rear_wheel_left"});
  AttachmentHelper attachments(&hierarchy, kart);
  ParticleEffectList list(&pool);
  list.setContext(&attachments, &control, renderer.channel());
  const std::string grass = define(0, "grass", "Grass", "fx_grass");
  values.set(grass + "disable_all", GameValueCode::kBool, "true");
  remap(grass, 0, "Spawnrate", "Override", "Speed", 0.01f, "0, 0.1, 0.5, 0.8, 1.0");
  start();
  KickUpWheel wheel;
  wheel.init("rear_wheel_left", &list);
  wheel.setEffect(system.findEffect(tagOf("Gras")));
  recorder.clear();
  wheel.updateParameters(150.0f, 0.0f);
  const std::vector<KtParticleParameter> p = posted(wheel);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].mode, uint32_t{KtParticleParameter::kScale});
  EXPECT_EQ(p[0].getValue(), 1.0f);
  wheel.destroy();
}

TEST_F(KickUp, AReloadReadsTheDefinitionsAgainInPlace) {
  const std::string grass = define(0, "grass", "Grass", "fx_grass");
  values.set("kart_vfx.KickUp.reload", GameValueCode::kBool, "false");
  start();
  // Kept across the reload to show that the definition object is refilled, not replaced.
  KickUpFX* held = system.findEffect(tagOf("Gras"));
  ASSERT_NE(held, nullptr);
  GameValue* name = database->lookup((grass + "pfx_name").c_str())->value;
  ASSERT_EQ(name->getType(), GameValueType::kString);
  ASSERT_TRUE(static_cast<GameValueString*>(name)->text.assign("fx_grass_2"));  // a tweak, in place
  GameValue* material = database->lookup((grass + "ph_mat_name").c_str())->value;
  ASSERT_TRUE(static_cast<GameValueString*>(material)->text.assign("Gravel"));
  trigger("kart_vfx.KickUp.reload");
  // Still found under "Gras" although the material is now "Gravel": the object's own tag changes
  // to "Grav", but the key it is stored under does not.
  EXPECT_EQ(system.findEffect(tagOf("Gras")), held) << "the wheels' pointers stay valid";
  EXPECT_STREQ(held->getEffectName(), "fx_grass_2");
  EXPECT_EQ(held->tag, tagOf("Grav")) << "read again; the map key stays";
  EXPECT_FALSE(GameValueBool::read(database->lookup("kart_vfx.KickUp.reload")->value)) << "reset once seen";
}

} // namespace
} // namespace track_test

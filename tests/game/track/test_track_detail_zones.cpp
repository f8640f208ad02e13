/*
 * Checks how a position on the lap selects render quality and far clip, and how the environment
 * renderer works out its per-player, sky and rain values. The zone tests write game values through
 * the fixture's helpers, publish them with load(), then call applyAt or updateAt and read the
 * outcome from the shared quality settings or from camera0. Values therefore have to be written
 * before load(). The player tests register scene names on a pipeline, then pass scene masks to a
 * renderer and look at what reaches the parameter scopes. The sky and rain tests need no such
 * state: they feed numbers to static functions and compare the results.
 */
#include "base/core/memory/kt_memory_system.h"
#include "environment_fixture.h"
#include "render/kt_render_name_tables.h"
#include "render/kt_render_pipeline.h"
#include "render/kt_render_quality_settings.h"
#include "render/kt_rn_parameter_scope_manager.h"
#include "render/kt_rn_scene_command_buffer.h"
#include "rendering_game_values.h"
#include "track/environment/environment_renderer.h"
#include "track/environment/rendering_values.h"
#include "track/environment/track_detail_zones.h"
#include "track/track_space.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace track_test;

namespace {

using Route = TrackSpaceVolumeList;

// One zone as a test lists it. start and end are distances along the lap, and a start greater than
// the end makes the zone run across the lap's seam. The three flags say which kinds of route it
// applies to.
struct ZoneDesc {
  float start, end;
  bool main, pits, shortcut;
  const char* settings;  // the medium device's settings instance; "" for an empty override
};

// Builds the game values for a track and runs them through TrackDetailZones. Tests call
// settings(), global() and zones() in whatever order suits them, then load(), and from there on
// read quality, detail or the camera.
class DetailZones : public ::testing::Test {
protected:
  // Writes one named settings instance. The name is what zones() and global() refer to, and slot
  // is its index in the list, so each instance in a test needs its own. The count of dropped mesh
  // levels is fixed at 2, while the range that goes with it is 0 unless the test passes one.
  void settings(int slot, const char* name, float meshLodMultiplier, float farClip, float dropRange = 0.0f) {
    const std::string p = values.instance("track_detail_zones.detail_zone_settings", "DetailZoneSettings", slot, name);
    values.number(p + "mesh_lod_range_multiplier", meshLodMultiplier);
    values.number(p + "far_clip_range_override", farClip);
    values.number(p + "drop_mesh_lods_range", dropRange);
    values.integer(p + "drop_mesh_lods", 2);
  }
  // Names the settings that a device uses outside its zones. settingsName has to match a name
  // given to settings().
  void global(const char* device, const char* settingsName) {
    const std::string p = values.instance("track_detail_zones.global_device_overrides", "DeviceOverride", 0, device);
    values.set(p + "detail_settings_instance", GameValueCode::kString, settingsName);
  }
  // Writes the list under one track, as zone0, zone1 and so on in list order, which need not be
  // the order of their starts. Each zone gets an override for "medium" alone, so a load for
  // another tier finds no zone settings.
  void zones(const std::vector<ZoneDesc>& list, const char* track = "Harbour Loop") {
    const std::string t = values.instance("track_detail_zones", "Track", 0, track);
    for (size_t i = 0; i < list.size(); ++i) {
      const ZoneDesc& z = list[i];
      const std::string p = values.child(t, "DetailZone", int(i), "zone" + std::to_string(i));
      values.number(p + "track_delta_start", z.start);
      values.number(p + "track_delta_end", z.end);
      values.set(p + "is_main", GameValueCode::kBool, z.main ? "true" : "false");
      values.set(p + "is_pits", GameValueCode::kBool, z.pits ? "true" : "false");
      values.set(p + "is_shortcut", GameValueCode::kBool, z.shortcut ? "true" : "false");
      const std::string o = values.child(p, "DeviceOverride", 0, "medium");
      values.set(o + "detail_settings_instance", GameValueCode::kString, z.settings);
    }
  }
  // Publishes what has been written so far and then loads it; the database is kept in a member so
  // that it outlives the call. Tier 1 is the one that reads the "medium" overrides. A test that
  // wants another tier or track afterwards calls detail.load directly, as the values are already
  // published.
  KtErrorCode load(int32_t tier = 1) {
    db = values.publish();
    detail.initialise(&quality, &pipeline);
    detail.readTweakables();
    return detail.load(tier, "Harbour Loop");
  }

  RenderingGameValues values;
  std::unique_ptr<GameValueDatabase> db;
  KtRenderNameTables names;
  KtRenderPipeline pipeline{&KtMemorySystem::getDefault(), &KtMemorySystem::getDefault(), nullptr, 0u, 512u, &names, nullptr};
  KtRenderQualitySettings quality;
  // Declared last so that it is destroyed first, while the quality settings and the pipeline it
  // was given in load() still exist. In the same way names comes before the pipeline that takes
  // its address.
  TrackDetailZones detail;
};

// With start 900 and end 100 a distance is inside when it is past 900 or short of 100, so 950 and
// 50 match and 500 does not. The bounds themselves are outside. The cases run on one object and
// 500 follows 50, which also shows that leaving a zone puts the quality values back to their
// defaults.
TEST_F(DetailZones, WrappingZoneCoversBothEndsOfTheLap) {
  settings(0, "far", 3.0f, 0.0f, 4.0f);
  zones({{900, 100, true, false, false, "far"}});
  ASSERT_EQ(load(), 0);
  ASSERT_TRUE(detail.isLoaded());
  const struct {
    float distance;
    bool inside;
  } cases[] = {{950, true}, {50, true}, {500, false}, {900, false}, {100, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(detail.applyAt(c.distance, Route::kMain), c.inside) << c.distance;
    EXPECT_EQ(quality.meshLodRangeMultiplier, c.inside ? 3.0f : 1.0f) << c.distance;
    EXPECT_EQ(quality.droppedMeshLodRangeSquared, c.inside ? 16.0f : 0.0f) << "the range is stored squared";
    EXPECT_EQ(quality.droppedMeshLods, c.inside ? 2 : 0);
  }
}

// Sorted by start the zones are five (0), two (100) and three (200). At 300 on the main route both
// two and three match, and three wins because it starts later; at 150 only two matches. The zone
// from 0 to 1000 is for shortcuts, so it changes nothing on the main route, and routes that no
// zone names keep the default multiplier of 1.
TEST_F(DetailZones, LaterZoneWinsAndRouteKindsSelectZones) {
  settings(0, "two", 2.0f, 0.0f);
  settings(1, "three", 3.0f, 0.0f);
  settings(2, "five", 5.0f, 0.0f);
  // Listed out of order: the loader sorts by start.
  zones({{200, 400, true, false, false, "three"}, {100, 500, true, false, false, "two"}, {0, 1000, false, false, true, "five"}});
  ASSERT_EQ(load(), 0);
  ASSERT_EQ(detail.zoneCount(), 3u);
  EXPECT_EQ(EnvironmentValue::number(detail.zone(1).start), 100.0f);
  const struct {
    float distance;
    int32_t route;
    float multiplier;
  } cases[] = {{300, Route::kMain, 3.0f}, {150, Route::kMain, 2.0f}, {300, Route::kShortcut, 5.0f},
               {300, Route::kPitLane, 1.0f}, {300, Route::kUnrecognised, 1.0f}};
  for (const auto& c : cases) {
    detail.applyAt(c.distance, c.route);
    EXPECT_EQ(quality.meshLodRangeMultiplier, c.multiplier) << c.distance << " route " << c.route;
  }
}

TEST_F(DetailZones, DeviceTierChoosesTheSettings) {
  settings(0, "mid", 2.0f, 800.0f);
  global("medium", "mid");
  zones({{0, 10, true, false, false, "mid"}, {10, 20, true, false, false, ""}, {20, 30, true, false, false, "absent"}});
  // Tier 3 is not an error: load answers 0 and leaves no zones and no device settings behind.
  ASSERT_EQ(load(3), 0);
  EXPECT_FALSE(detail.isLoaded()) << "tier 3 reads nothing";
  EXPECT_FALSE(detail.globalSettingsActive());
  EXPECT_EQ(detail.zoneCount(), 0u);
  EXPECT_EQ(detail.load(0, "Harbour Loop"), 0);
  EXPECT_FALSE(detail.isLoaded()) << "nothing is set for the low tier";
  EXPECT_EQ(detail.load(1, "Harbour Loop"), 0);
  EXPECT_TRUE(detail.globalSettingsActive());
  EXPECT_EQ(detail.zoneCount(), 1u) << "empty and dangling overrides are skipped";
  // Loading again replaces the earlier result: the zone found for the first track is gone, and an
  // unknown track still counts as success.
  EXPECT_EQ(detail.load(1, "Other Track"), 0);
  EXPECT_EQ(detail.zoneCount(), 0u);
  EXPECT_TRUE(detail.isLoaded()) << "the device settings alone load";
  detail.updateAt(0.1f, 5.0f, Route::kMain);
  EXPECT_EQ(quality.meshLodRangeMultiplier, 2.0f) << "the device settings apply outside zones";
}

// Twelve zones against a limit of ten. The load reports kNoMemory yet keeps the zones that fitted,
// so a caller can't take the error to mean that nothing is loaded. The tenth zone, index 9, starts
// at 9 * 10 = 90.
TEST_F(DetailZones, AtMostTenZonesAreKept) {
  settings(0, "s", 2.0f, 0.0f);
  std::vector<ZoneDesc> list;
  for (int i = 0; i < 12; ++i) list.push_back({float(i * 10), float(i * 10 + 5), true, false, false, "s"});
  zones(list);
  EXPECT_EQ(load(), KtErr::kNoMemory);
  EXPECT_EQ(detail.zoneCount(), TrackDetailZones::kMaxZones);
  EXPECT_EQ(EnvironmentValue::number(detail.zone(9).start), 90.0f) << "the first ten in order";
}

TEST_F(DetailZones, FarClipEasesOntoCameraZero) {
  settings(0, "mid", 1.0f, 800.0f);
  settings(1, "near", 1.0f, 400.0f);
  settings(2, "none", 1.0f, -5.0f);
  global("medium", "mid");
  zones({{0, 100, true, false, false, "near"}, {200, 300, true, false, false, "none"}});
  values.number("track_detail_zones.far_clip_interpolation_speed", 2.0f);
  // The camera has to exist, under this name, before load(), since the load itself sets its far
  // plane: 5000 becomes the device's 800.
  KtRenderPipelineCamera* camera = pipeline.createCamera("camera0");
  ASSERT_NE(camera, nullptr);
  camera->far = 5000.0f;
  ASSERT_EQ(load(), 0);
  EXPECT_EQ(detail.farClipCurrent(), 800.0f);
  EXPECT_EQ(camera->far, 800.0f) << "the device setting lands at load";
  detail.updateAt(0.25f, 50.0f, Route::kMain);
  EXPECT_EQ(detail.farClipTarget(), 400.0f);
  // The step is time times speed, 0.25 * 2 = 0.5, so the clip goes half the way from 800 to 400
  // and lands on 600. The next update would give 1 * 2 = 2; without the clamp it would overshoot
  // the target.
  EXPECT_FLOAT_EQ(detail.farClipCurrent(), 600.0f);
  EXPECT_FLOAT_EQ(camera->farMax, 600.0f);
  detail.updateAt(1.0f, 50.0f, Route::kMain);
  EXPECT_FLOAT_EQ(detail.farClipCurrent(), 400.0f) << "k is clamped to 1";
  detail.updateAt(1.0f, 250.0f, Route::kMain);
  // Inside this zone the override of -5 does not fall back to the device's 800; the target becomes
  // the marker for no far clip.
  EXPECT_EQ(detail.farClipTarget(), TrackDetailZones::kNoFarClip) << "an override at or below 0 sets nothing";
}

TEST(EnvironmentPlayerViews, HighestPlayerBitNamesThePlayer) {
  KtRenderNameTables names;
  KtRenderPipeline pipeline(&KtMemorySystem::getDefault(), &KtMemorySystem::getDefault(), nullptr, 0u, 512u, &names, nullptr);
  // Registered first so that it takes the lowest bit; that leaves 2 for PLAYER_1, as asserted
  // below, and makes mask 1 a scene that belongs to no player.
  ASSERT_GE(pipeline.registerSceneName("MAIN_SCENE"), 0);
  for (const char* n : {"PLAYER_1", "PLAYER_2", "PLAYER_3", "PLAYER_4"}) ASSERT_GE(pipeline.registerSceneName(n), 0);
  EnvironmentRenderer renderer(&pipeline);
  const uint32_t p1 = renderer.playerBit(0), p2 = renderer.playerBit(1), p3 = renderer.playerBit(2), p4 = renderer.playerBit(3);
  ASSERT_EQ(p1, 2u);
  const struct {
    uint32_t mask, index;
  } cases[] = {{0, 0}, {p1, 0}, {p2, 1}, {p1 | p3, 2}, {p2 | p4, 3}, {p1 | p2 | p3 | p4, 3}, {1u, 0}};
  for (const auto& c : cases) EXPECT_EQ(renderer.playerIndex(c.mask), c.index) << c.mask;

  RecordingScope scope;
  renderer.mirrorMode = true;
  renderer.setupView(p3, &scope);
  // The flag vector has a 1 in the component of the player's index, so index 2 sets z. In the
  // count vector of these cases x, z and w equal the index, and y is 1 while mirrorMode is on.
  expectVector(scope.at("p_playerIDAsFlag"), 0, 0, 1, 0);
  expectVector(scope.at("p_playerIDAsCount"), 2, 1, 2, 2);
  renderer.mirrorMode = false;
  renderer.setupView(p1, &scope);
  expectVector(scope.at("p_playerIDAsCount"), 0, 0, 0, 0);
  // This scope is built with the names of both parameters, and setupView must then leave it
  // without a single write.
  RecordingScope unbound("player1", {"p_playerIDAsFlag", "p_playerIDAsCount"});
  renderer.setupView(p2, &unbound);
  EXPECT_EQ(unbound.writes, 0);

  EnvironmentRenderer none(nullptr);
  EXPECT_EQ(none.playerIndex(0xFFFFFFFFu), 0u) << "missing names give empty masks";
}

// The renderer asks every plug-in for its parameters as each scene begins: the scene's player
// reaches that scene's parameter set and no other.
TEST(EnvironmentPlayerViews, EachSceneTheRendererDrawsGetsItsPlayersValues) {
  KtRenderNameTables names;
  KtRenderPipeline pipeline(&KtMemorySystem::getDefault(), &KtMemorySystem::getDefault(), nullptr, 0u, 512u, &names, nullptr);
  for (const char* n : {"PLAYER_1", "PLAYER_2", "PLAYER_3", "PLAYER_4"}) ASSERT_GE(pipeline.registerSceneName(n), 0);
  KtRnParameterScopeManager scopes(&KtMemorySystem::getDefault());
  ASSERT_EQ(scopes.addScope("player1"), 0);
  ASSERT_EQ(scopes.addScope("player3"), 0);
  const char* one[] = {"player1"};
  const char* three[] = {"player3"};
  KtRnScopeSet* sets[2] = {scopes.getScopeSet(one, 1), scopes.getScopeSet(three, 1)};
  // The two sets must be different objects, or the later checks that one scene leaves the other's
  // values alone would prove nothing.
  ASSERT_TRUE(sets[0] != nullptr && sets[1] != nullptr && sets[0] != sets[1]);
  // A default that no player produces. The first player's count vector is all zeros, so a default
  // of 0 could not tell a written set from an untouched one.
  const float unset[4] = {-1, -1, -1, -1};
  const int32_t flag = scopes.declareVectorParameter("p_playerIDAsFlag", unset);
  const int32_t count = scopes.declareVectorParameter("p_playerIDAsCount", unset);
  // Both parameters are declared before the build, and values are read by set index after it.
  ASSERT_EQ(scopes.build(nullptr), 0);
  // Copies the four floats into a vector, so that EXPECT_EQ compares the numbers and not two
  // pointers.
  auto valueOf = [&scopes](int32_t parameter, const KtRnScopeSet* set) {
    const float* v = scopes.getVectorValue(uint32_t(parameter), set->getIndex());
    return std::vector<float>(v, v + 4);
  };

  EnvironmentRenderer renderer(&pipeline);
  KtRenderPipelineScene scene;
  KtRnSceneCommandBuffer buffer;
  scene.scopeSet = sets[1];
  // The mask says which player's values are computed, and the scope set says where they are
  // written. The bit is asked of the renderer because it depends on the names registered, and
  // MAIN_SCENE is not among them here.
  scene.groupMask[0] = renderer.playerBit(2);
  renderer.setSceneParameters(buffer, scene);
  EXPECT_EQ(valueOf(flag, sets[1]), (std::vector<float>{-1, -1, -1, -1})) << "no scopes given: nothing written";
  renderer.setParameterScopes(&scopes);
  renderer.mirrorMode = true;
  renderer.setSceneParameters(buffer, scene);
  EXPECT_EQ(valueOf(flag, sets[1]), (std::vector<float>{0, 0, 1, 0}));
  EXPECT_EQ(valueOf(count, sets[1]), (std::vector<float>{2, 1, 2, 2}));
  EXPECT_EQ(valueOf(flag, sets[0]), (std::vector<float>{-1, -1, -1, -1})) << "another scene's set is left alone";
  scene.scopeSet = sets[0];
  scene.groupMask[0] = renderer.playerBit(0);
  renderer.mirrorMode = false;
  renderer.setSceneParameters(buffer, scene);
  EXPECT_EQ(valueOf(count, sets[0]), (std::vector<float>{0, 0, 0, 0}));
  // The second scene has written the first player's zeros to its own set; the mirrored values of
  // the earlier scene must still be there.
  EXPECT_EQ(valueOf(count, sets[1]), (std::vector<float>{2, 1, 2, 2}));
  EXPECT_EQ(buffer.used, 0u) << "the values go through the set's constant blocks, not the stream";
  scene.scopeSet = nullptr;
  // No expectation follows: the call passes by returning normally with a null set.
  renderer.setSceneParameters(buffer, scene);  // a scene without a set: nothing to write
}

// The whole name decides, not its beginning: "main_lower" is player 1 in a two-way split, but
// "main_lower_left" is player 2 in a four-way one. Unknown, empty and null names fall back to
// player 0.
TEST(EnvironmentPlayerViews, ViewportNamesMapToPlayers) {
  const struct {
    const char* name;
    uint32_t player;
  } cases[] = {{"main", 0},           {"main_upper", 0},      {"main_lower", 1},       {"main_upper_left", 0},
               {"main_upper_right", 1}, {"main_lower_left", 2}, {"main_lower_right", 3}, {"other", 0},
               {"", 0},               {nullptr, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(EnvironmentRenderer::viewportPlayerIndex(c.name), c.player) << (c.name != nullptr ? c.name : "null");
}

} // namespace

namespace {

// On tiers 0 and 1 the small back buffer gives one cell per 32 pixels: 320 / 32 = 10 across and
// 480 / 32 = 15 down. The same rule would give 128 by 128 cells at 4096, where the grid is 45 by
// 50 instead. Tiers 2 and 3 get 45 by 50 whatever the size in these cases.
TEST(EnvironmentSky, GridFollowsTheDeviceAndBackBuffer) {
  const struct {
    int32_t tier;
    uint32_t width, height, across, down;
  } cases[] = {{0, 320, 480, 10, 15}, {1, 320, 480, 10, 15}, {2, 320, 480, 45, 50}, {0, 4096, 4096, 45, 50}, {3, 64, 64, 45, 50}};
  for (const auto& c : cases) {
    uint32_t a = 0, b = 0;
    EnvironmentRenderer::skyGridSize(c.tier, c.width, c.height, a, b);
    EXPECT_EQ(a, c.across) << "tier " << c.tier;
    EXPECT_EQ(b, c.down) << "tier " << c.tier;
  }
  uint32_t a = 0, b = 0;
  EnvironmentRenderer::skyGridSize(0, 320, 480, a, b);
  EXPECT_EQ(a / 2, 5u);
  // Integer division: 15 / 2 rounds down to 7.
  EXPECT_EQ(b / 2, 7u) << "the half grid";
}

TEST(EnvironmentSky, SunDirectionTakesTheElevationOrTheLight) {
  const KtVector4 light = {0.0f, -0.6f, -0.8f, 1.0f};
  // An elevation of 0 means that none is set, so the direction comes from the light alone. The
  // light's w of 1 must not carry over into the result.
  KtVector4 d = EnvironmentRenderer::sunDirection(0.0f, light);
  expectVector(d, 0.0f, 0.6f, 0.8f, 0.0f);  // the negated light, normalised
  // The elevation replaces the height and keeps the light's compass heading. The horizontal part
  // (0, 0.8) is normalised to (0, 1) and scaled by cos 45 degrees, and y becomes sin 45 degrees,
  // 0.7071 each.
  d = EnvironmentRenderer::sunDirection(0.7853982f, light);  // 45 degrees up
  expectVector(d, 0.0f, 0.7071068f, 0.7071068f, 0.0f);
  // A vertical light has no heading to keep, so the elevation is passed over.
  d = EnvironmentRenderer::sunDirection(0.5f, {0.0f, -1.0f, 0.0f, 0.0f});
  expectVector(d, 0.0f, 1.0f, 0.0f, 0.0f);  // straight down keeps the light
  d = EnvironmentRenderer::sunDirection(0.0f, {0.0f, 0.0f, 0.0f, 0.0f});
  expectVector(d, 0.0f, 0.0f, 0.0f, 0.0f);  // a zero vector stays zero
  // With no light the vector is (0, sin 0.5, 0), about 0.479 high, and normalising it brings y to
  // 1.
  d = EnvironmentRenderer::sunDirection(0.5f, {0.0f, 0.0f, 0.0f, 0.0f});
  expectVector(d, 0.0f, 1.0f, 0.0f, 0.0f);  // only the elevation is left
  SkyValues sky;
  KtVector4 constants[EnvironmentRenderer::kSkyConstants];
  EnvironmentRenderer::skyConstants(sky, 2.0f, 4.0f, 1.5f, light, constants);
  expectVector(constants[0], 7.5f, 2.5f, 0.5f, 10.0f);
  expectVector(constants[7], 0.0f, 0.6f, 0.8f, 0.5f);  // both angles 0: the negated light
  sky.sunElevation = 0.7853982f;
  EnvironmentRenderer::skyConstants(sky, 2.0f, 4.0f, 1.5f, light, constants);
  expectVector(constants[7], 0.0f, 0.7071068f, 0.7071068f, 0.5f);  // no haze elevation: the sun's
  expectVector(constants[5], 0.45f, 0.3f, 0.0f, 0.7853982f);
  sky.hazeElevation = 1.2f;
  EnvironmentRenderer::skyConstants(sky, 2.0f, 4.0f, 1.5f, light, constants);
  // The direction in constants[7] takes the haze elevation first, then the sun's, then the plain
  // light. Here both elevations are set, and y is sin 1.2, about 0.932, not the 0.7071 of the
  // sun's.
  EXPECT_NEAR(constants[7].y, std::sin(1.2f), 1e-4f) << "the haze elevation wins when set";
  KtVector4 corners[4];
  // The square is centred 3000 units along the direction, here (0, 3000, 0), and reaches half the
  // size, 400 / 2 = 200, to each side. The corners go round the edge in order. The tolerance is
  // wider than usual because floats in the thousands carry less precision after the point.
  EnvironmentRenderer::sunCorners({0.0f, 1.0f, 0.0f, 0.0f}, 400.0f, corners);
  expectVector(corners[0], -200.0f, 3000.0f, -200.0f, 0.0f, 1e-2f);
  expectVector(corners[1], 200.0f, 3000.0f, -200.0f, 0.0f, 1e-2f);
  expectVector(corners[2], 200.0f, 3000.0f, 200.0f, 0.0f, 1e-2f);
}

TEST(EnvironmentRain, LeanSwingAndVisibility) {
  EnvironmentRenderer::RainLean rest = EnvironmentRenderer::rainLean(0.0f, 30.0f, 10.0f, 2.0f, 10.0f, 5.0f, 8.0f);
  EXPECT_FLOAT_EQ(rest.lean, -2.0f);
  EXPECT_FLOAT_EQ(rest.w, 0.4f);
  // The swing fades as the lean's weight w grows: (1 - 0.4) * 8 = 4.8 at rest, and nothing is left
  // of it in the fast case below.
  EXPECT_FLOAT_EQ(rest.swing, 0.6f * 8.0f);
  EnvironmentRenderer::RainLean fast = EnvironmentRenderer::rainLean(20.0f, 30.0f, 10.0f, 2.0f, 10.0f, 5.0f, 8.0f);
  EXPECT_FLOAT_EQ(fast.lean, -30.0f) << "clamped to the angle limit";
  EXPECT_FLOAT_EQ(fast.swing, 0.0f);

  const KtVector4 zAxis = {0.0f, 0.0f, 1.0f, 0.0f};
  // No swing means no turn, so the fall stays straight down by the height of 10. The swing is an
  // angle in degrees, as the 90 in the next case shows.
  expectVector(EnvironmentRenderer::rainDirection(zAxis, fast.swing, 10.0f, 20.0f, 0.5f), 0.0f, -10.0f, 0.0f, 10.0f);
  // 90 degrees about z turns the fall (0, -h, 0) onto +x in row-vector form.
  expectVector(EnvironmentRenderer::rainDirection(zAxis, 90.0f, 10.0f, 20.0f, 0.5f), 10.0f, 0.0f, 0.0f, 10.0f, 1e-3f);

  EXPECT_FALSE(EnvironmentRenderer::rainShows(0.0f, false));
  // This is the float epsilon, and the comparison is strict: rain of exactly this strength stays
  // hidden while 2.0e-7 shows. The flag shows the rain even at strength 0.
  EXPECT_FALSE(EnvironmentRenderer::rainShows(1.1920929e-7f, false));
  EXPECT_TRUE(EnvironmentRenderer::rainShows(2.0e-7f, false));
  EXPECT_TRUE(EnvironmentRenderer::rainShows(0.0f, true));
  // The strength scales the index count, 600 * 0.5 = 300, and the flag asks for the full count
  // whatever the strength. At 0.001 the share is under one index and comes to 0, so rain that
  // passes rainShows can still have nothing to draw.
  EXPECT_EQ(EnvironmentRenderer::rainIndexCount(600, 0.5f, false), 300u);
  EXPECT_EQ(EnvironmentRenderer::rainIndexCount(600, 0.0f, true), 600u);
  EXPECT_EQ(EnvironmentRenderer::rainIndexCount(600, 0.001f, false), 0u);

  // A digit alone is not enough: camera3 is accepted and camera4 is not. Names that don't match,
  // the empty one and null give -1, so a caller has to check before using the result as an index.
  const struct {
    const char* name;
    int32_t index;
  } views[] = {{"camera0", 0}, {"camera3", 3}, {"camera4", -1}, {"cameraX", -1}, {"", -1}, {nullptr, -1}};
  for (const auto& v : views) EXPECT_EQ(EnvironmentRenderer::rainViewIndex(v.name), v.index) << (v.name ? v.name : "null");

  // Cell coordinates biased by 32768 and interleaved, x in the even bits.
  EXPECT_EQ(EnvironmentRenderer::rainCellKey(10.0f, 10.0f, 20.0f), EnvironmentRenderer::rainCellKey(19.0f, 1.0f, 20.0f));
  // With cells of 20 units, 10 and 19 both fall in cell 0, while 30 falls in cell 1 and changes
  // the key.
  EXPECT_NE(EnvironmentRenderer::rainCellKey(10.0f, 10.0f, 20.0f), EnvironmentRenderer::rainCellKey(30.0f, 10.0f, 20.0f));
  // Cell 0 on both axes becomes 32768, which is bit 15 alone. Interleaving moves it to bit 30 for
  // x and bit 31 for y, and the two together make 0xC0000000.
  EXPECT_EQ(EnvironmentRenderer::rainCellKey(1.0f, 1.0f, 20.0f), 0xC0000000u) << "cell (32768, 32768)";
}

} // namespace

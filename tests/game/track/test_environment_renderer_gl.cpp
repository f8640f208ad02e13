// The sky, sun and rain drawn through the real graphics device (ES 3 and ES 2) with the sample
// data's plain environment shaders, read back from the view.
#include "effect_materials_fixture.h"
#include "render_commands_fixture.h"
#include "track_space_fixture.h"

#include "gfx/gfx_fixture.h"
#include "render/kt_draw_item.h"
#include "render/kt_render_pipeline.h"
#include "render/kt_rn_draw_item_sort.h"
#include "render/kt_rn_scene_draw_record.h"
#include "support/kt_capture_log.h"
#include "track/environment/environment_renderer.h"
#include "track/environment/simple_mesh.h"
#include "track/track_space.h"

#include <cmath>

namespace track_test {
namespace {

constexpr float kDegrees = 0.017453292f;

// A camera at place whose forward is pitched up by pitch degrees from turning yaw degrees
// about y from -z.
KtRenderPipelineCamera makeCamera(const char* name, const KtVector4& place, float pitch, float yaw = 0.0f) {
  KtRenderPipelineCamera camera;
  camera.name = name;
  camera.fov = 60.0f;
  camera.near = 0.5f;
  camera.far = 500.0f;
  const float cp = std::cos(pitch * kDegrees), sp = std::sin(pitch * kDegrees);
  const float cy = std::cos(yaw * kDegrees), sy = std::sin(yaw * kDegrees);
  // Yaw 0 looks along -z, 90 along -x and 180 along +z. With pitch 40 and yaw 180, cy is -1 and sy
  // is 0, which gives about (0, 0.64, 0.77).
  const KtVector4 forward = {-sy * cp, sp, -cy * cp, 0.0f};
  // The camera looks down its own negative z, so column 2 is the forward vector negated; columns 0
  // and 1 are its right and its up.
  camera.world.col[2] = {-forward.x, -forward.y, -forward.z, 0.0f};
  camera.world.col[0] = {cy, 0.0f, -sy, 0.0f};
  // The operand order matters: at pitch and yaw 0 this is z cross x, which is +y. Swapped, the
  // camera would hang upside down.
  camera.world.col[1] = Utils::cross(camera.world.col[2], camera.world.col[0]);
  camera.world.col[3] = {place.x, place.y, place.z, 1.0f};
  // Comes after the world matrix is filled in, as the view matrix that viewProjectionOf reads has
  // to match it.
  KtRenderPipeline::updateCameraMatrices(&camera);
  return camera;
}

// Opens a real device with a small view and gives the renderer its materials and a known sky, so a
// test need only aim a camera, call draw and look at pixels. The test parameter picks the ES
// version, so a test runs once for each value listed at the end of the file.
class EnvironmentOnScreen : public GfxDevice {
protected:
  // Width and height are the same, which is why viewProjectionOf can pass an aspect ratio of 1.
  static constexpr int32_t kSize = 64;

  void SetUp() override {
    open(kSize, kSize);
    useScreen();
    renderer.setDevice(device, 2, kSize, kSize);
    ASSERT_EQ(renderer.initialise(), 0) << log.text();
    materials.open(device);
    // A fatal assertion inside open returns from open alone, so the failure has to be picked up
    // here before the registry is dereferenced.
    ASSERT_FALSE(HasFatalFailure()) << log.text();
    ASSERT_EQ(renderer.useMaterials(*materials.registry), 0) << log.text();
    ASSERT_TRUE(renderer.materialsReady);
    // a blue zenith over a red horizon, no haze or sun spot; a yellow sun 40 degrees up ahead
    sky.upperColour = {0.0f, 0.0f, 1.0f, 1.0f};
    sky.backgroundColour = {1.0f, 0.0f, 0.0f, 1.0f};
    sky.hazeSunColour.w = sky.hazeOppColour.w = 0.0f;
    sky.sunSpotColourCenter.w = sky.sunSpotColourMid.w = 0.0f;
    // 0.5 is the cosine of those 60 degrees, not an angle in radians as sunElevation is.
    sky.upperColourAngle = 0.5f;  // 60 degrees from the zenith
    sky.sunElevation = 40.0f * kDegrees;
    sky.sunSize = 700.0f;
    sky.sunColour = {1.0f, 1.0f, 0.0f, 1.0f};
    // The slots start out with the same sky, so a test sees it whichever slot its camera or
    // viewport selects, until it changes one.
    for (uint32_t v = 0; v < EnvironmentRenderer::kViews; ++v) renderer.setSkyValues(v, sky);
    // This is the way the light travels, so the sun lies opposite, at 45 degrees up towards -z.
    // Just the heading is taken from it: the height in the sky is the 40 degrees of sunElevation,
    // as the sun test shows.
    scene.mainLight = {0.0f, -0.7071068f, 0.7071068f, 0.0f};  // the sun towards -z
  }

  // Runs from user to owner: the renderer lets go of its meshes, materials and own objects while
  // the registry and the device are still open, then those two close.
  void TearDown() override {
    renderer.freeRainMeshes();
    renderer.releaseMaterials();
    renderer.release();
    materials.close();
    close();
  }

  static KtMatrix4 viewProjectionOf(const KtRenderPipelineCamera& camera) {
    KtMatrix4 projection, viewProjection;
    KtRenderPipeline::getCameraProjection(projection, &camera, 1.0f);
    // Projection times view, in that order, because the matrices are column based and a point is
    // multiplied from the right.
    KtMatrix4::multiply(viewProjection, projection, camera.view);
    return viewProjection;
  }

  // Clears to black, draws the scene through camera and reads the frame back.
  std::vector<uint8_t> draw(const KtRenderPipelineCamera& camera) {
    // Black gives a known start: a pixel that nothing was drawn to reads back as 0, which the test
    // without materials relies on.
    const uint32_t black = ktGfxPackColour(0, 0, 0, 255);
    EXPECT_EQ(device->clear(kGfxClearColour, &black, 1.0f, 0), 0);
    // The pointer stays in scene after the call, and the next draw replaces it; a test that uses
    // scene without draw has to set its own camera.
    scene.camera = &camera;
    renderer.render(scene, viewProjectionOf(camera));
    EXPECT_EQ(device->present(), 0);
    return frame();
  }

  static KtGfxTestColour at(const std::vector<uint8_t>& rgba, int32_t x, int32_t y) {
    // Four bytes a pixel, rows of 64: x 32 and y 62 start at byte (62 * 64 + 32) * 4 = 16000. Row
    // 0 is the bottom of the view, and x and y are not checked, so both must stay below kSize.
    const uint8_t* p = &rgba[(size_t(y) * kSize + size_t(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
  }

  // Declared first and therefore destroyed last, so it is still there while the renderer and the
  // materials are destroyed.
  KtCaptureLog log;
  EffectMaterials materials;
  EnvironmentRenderer renderer{nullptr};
  SkyValues sky;
  EnvironmentRenderer::SceneView scene;
};

TEST_P(EnvironmentOnScreen, TheSkyFadesFromItsZenithColourToItsHorizonColour) {
  const KtRenderPipelineCamera camera = makeCamera("camera0", {0, 0, 0, 1}, 40.0f, 90.0f);  // the sun off to the left
  const std::vector<uint8_t> rgba = draw(camera);
  EXPECT_EQ(renderer.drawCounts().sky, 1u);
  EXPECT_FALSE(renderer.drawCounts().halfGrid);
  // readPixels rows run bottom up: the top of the view (70 degrees up) is nearly the zenith
  // colour, the bottom (10 degrees up) the horizon's
  const KtGfxTestColour top = at(rgba, kSize / 2, kSize - 2), bottom = at(rgba, kSize / 2, 1);
  // The limits are loose at the top, which looks 20 degrees away from the zenith and may hold some
  // red, and tight at the bottom, 80 degrees away.
  EXPECT_GT(top.b, 180) << top;
  EXPECT_LT(top.r, 60) << top;
  EXPECT_GT(bottom.r, 230) << bottom;
  EXPECT_LT(bottom.b, 20) << bottom;
  // and in between it turns steadily: less blue on every step down the column
  for (int32_t y = kSize - 16; y >= 8; y -= 8) EXPECT_LE(at(rgba, kSize / 2, y).b, at(rgba, kSize / 2, y + 8).b) << y;
}

TEST_P(EnvironmentOnScreen, TheSunShowsWhereItsElevationAndTheMainLightPutIt) {
  const KtRenderPipelineCamera towards = makeCamera("camera0", {0, 0, 0, 1}, 40.0f);
  std::vector<uint8_t> rgba = draw(towards);
  EXPECT_EQ(renderer.drawCounts().sun, 1u);
  float across = 0.0f, down = 0.0f;
  // The sun's place comes back as fractions of the view. The camera is pitched by the sun's own
  // elevation, so both should be 0.5; a sun at the main light's 45 degrees would miss the centre
  // by about 0.08, well outside the tolerance.
  ASSERT_TRUE(renderer.sunInView(scene, viewProjectionOf(towards), 0, across, down));
  EXPECT_NEAR(across, 0.5f, 0.01f);
  EXPECT_NEAR(down, 0.5f, 0.01f);
  const KtGfxTestColour centre = at(rgba, kSize / 2, kSize / 2), edge = at(rgba, 2, kSize / 2);
  EXPECT_GT(centre.r, 230) << centre;
  EXPECT_GT(centre.g, 230) << centre;
  EXPECT_LT(centre.b, 60) << centre;
  // Neither sky colour has any green, so green in a pixel can come from the yellow sun alone. The
  // count further down uses the same fact.
  EXPECT_LT(edge.g, 60) << "the sky beside the sun " << edge;
  // looking the other way the sun is behind the camera: no yellow anywhere
  const KtRenderPipelineCamera away = makeCamera("camera0", {0, 0, 0, 1}, 40.0f, 180.0f);
  rgba = draw(away);
  EXPECT_FALSE(renderer.sunInView(scene, viewProjectionOf(away), 0, across, down)) << "behind the camera";
  int yellow = 0;
  for (int32_t y = 0; y < kSize; y += 2)
    for (int32_t x = 0; x < kSize; x += 2) yellow += at(rgba, x, y).g > 150;
  EXPECT_EQ(yellow, 0);
}

TEST_P(EnvironmentOnScreen, ARegistryWithoutThePacksMaterialsDrawsNothing) {
  // SetUp has already bound the materials, so this also checks that a failed useMaterials takes
  // the ready flag back and does not leave the earlier binding in use.
  materials.registry->releaseAll();
  EXPECT_EQ(renderer.useMaterials(*materials.registry), KtErr::kMissingObject);
  EXPECT_FALSE(renderer.materialsReady);
  EXPECT_NE(log.text().find("no env_sky material"), std::string::npos) << log.text();
  const std::vector<uint8_t> rgba = draw(makeCamera("camera0", {0, 0, 0, 1}, 40.0f));
  EXPECT_EQ(renderer.drawCounts().sky + renderer.drawCounts().sun, 0u);
  // Red and blue are the sky's two colours; both at 0 in the middle means the clear colour is
  // still there.
  EXPECT_EQ(at(rgba, kSize / 2, kSize / 2).r + at(rgba, kSize / 2, kSize / 2).b, 0);
}

TEST_P(EnvironmentOnScreen, ALowTierDeviceBuildsASkyGridOfACellPer32Pixels) {
  // Drops what SetUp's own initialise logged, so the grid sizes found below come from the calls
  // made here.
  log.clear();
  // 320 / 32 = 10 and 480 / 32 = 15; the half grid rounds down, so 15 becomes 7.
  renderer.setDevice(device, 0, 320, 480);
  ASSERT_EQ(renderer.initialise(), 0);
  EXPECT_TRUE(log.contains("sky grid 10 x 15, half grid 5 x 7")) << log.text();
  // The same view with 2 in place of 0 gets 45 by 50 cells and halves of 22 by 25, so the second
  // argument and not the view size makes the difference.
  renderer.setDevice(device, 2, 320, 480);
  ASSERT_EQ(renderer.initialise(), 0);
  EXPECT_TRUE(log.contains("sky grid 45 x 50, half grid 22 x 25")) << log.text();
}

TEST_P(EnvironmentOnScreen, TheViewportsNamePicksThePlayersSky) {
  SkyValues green = sky;
  green.upperColour = {0.0f, 1.0f, 0.0f, 1.0f};
  green.backgroundColour = {0.0f, 1.0f, 0.0f, 1.0f};
  // Slot 2 is the one green sky, so a green pixel proves that this slot was picked. "main_lower"
  // is a leading part of the matching name and must not match.
  renderer.setSkyValues(2, green);
  const KtRenderPipelineCamera camera = makeCamera("camera0", {0, 0, 0, 1}, 40.0f, 90.0f);
  const struct {
    const char* viewport;
    bool green;
  } cases[] = {{"main_lower_left", true}, {"main_lower", false}, {"full", false}, {nullptr, false}};
  for (const auto& c : cases) {
    scene.viewport = c.viewport;
    const KtGfxTestColour middle = at(draw(camera), kSize / 2, kSize / 2);
    EXPECT_EQ(middle.g > 200, c.green) << (c.viewport ? c.viewport : "none") << " " << middle;
  }
}

TEST_P(EnvironmentOnScreen, ThreeLocalPlayersUseTheHalfGrid) {
  const KtRenderPipelineCamera camera = makeCamera("camera0", {0, 0, 0, 1}, 40.0f, 90.0f);
  // The count is set before beginFrame, so the frame that starts there already knows of three
  // players.
  renderer.localPlayerCount = 3;
  renderer.beginFrame();
  const std::vector<uint8_t> rgba = draw(camera);
  EXPECT_TRUE(renderer.drawCounts().halfGrid);
  // A pixel near the top right corner, to show that the coarser grid still reaches the edge of the
  // view.
  EXPECT_GT(at(rgba, kSize - 4, kSize - 2).b, 150) << "still a sky";
}

// Rain along a straight: the kart stands on it at (0, 0, 50), the camera behind it looking on.
class RainOnScreen : public EnvironmentOnScreen {
protected:
  void SetUp() override {
    EnvironmentOnScreen::SetUp();
    // ASSERT in the base SetUp ends that function alone; without this test the rain set-up would
    // go on with a device that may not be open.
    if (HasFatalFailure()) return;
    ASSERT_EQ(tracks.create(&trackPool, &trackPool), 0);
    space = std::make_unique<TrackSpace>(&trackPool, &tracks, 0);
    TrackSpaceVolumeList* route = space->addRoute(TrackSpaceVolumeList::kMain, 0);
    Extents e;
    // Two volumes 100 apart, both facing +z, make the straight; the kart placed further down
    // stands halfway between them.
    space->addVolume(route, 0, track_test::frame(point(0, 0, 0), point(0, 0, 1)), e.width, e.trackWidth, e.height);
    space->addVolume(route, 1, track_test::frame(point(0, 0, 100), point(0, 0, 1)), e.width, e.trackWidth, e.height);
    ASSERT_EQ(space->finalise(), 0);
    RainSettings& r = renderer.rainSettings();
    r.dropCount = 1500;
    r.extent = 20.0f;
    r.height = 15.0f;
    r.dropWidth = 0.15f;
    r.dropLength = 1.5f;
    r.cutoff = 1.0f;
    r.falloff = 2.0f;
    // With a channel attached, meshes are asked for through commands, and nothing reaches the
    // device until runCommands has played them.
    ASSERT_EQ(renderer.attachChannel(&render.channel, &render.services), 0);
    ASSERT_EQ(renderer.buildRainCells(*space), 0);
    // Takes one cell a call and returns true while more are left, so the empty loop works through
    // them to the end.
    while (renderer.updateRain()) {
    }
    ASSERT_TRUE(renderer.rainReady());
    runCommands();
    KtMatrix4 kart;
    kart.col[3] = {0.0f, 0.0f, 50.0f, 1.0f};
    renderer.setViewKart(0, kart, 0.0f);
    renderer.setViewRain(0, true);
    sky.sunColour.w = 0.0f;  // no sun in the way
    // The alpha was changed in this fixture's copy after the base SetUp had handed the sky out, so
    // the slots are set again.
    for (uint32_t v = 0; v < EnvironmentRenderer::kViews; ++v) renderer.setSkyValues(v, sky);
  }
  void TearDown() override {
    renderer.freeRainMeshes();
    // freeRainMeshes merely queues the destroys. They have to run before the count is checked and
    // before the channel is detached, or the buffers would outlive the test.
    runCommands();
    EXPECT_EQ(renderer.rainMeshStore().count(), 0u) << "every mesh's destroy carried out";
    renderer.detachChannel();
    // The track space goes before the system it was built on is shut down; the device closes last,
    // in the base.
    space.reset();
    (void)tracks.shutdown();
    EnvironmentOnScreen::TearDown();
  }

  // Pixels that differ from the dry frame's.
  int changed(const std::vector<uint8_t>& wet, const std::vector<uint8_t>& dry) {
    int n = 0;
    // Compares the blue byte of a pixel alone, and lets differences up to 8 pass as rounding.
    for (size_t i = 0; i < wet.size(); i += 4) n += std::abs(int(wet[i + 2]) - int(dry[i + 2])) > 8;
    return n;
  }

  // Two draw lists and the command memory their items' commands go to.
  struct SceneLists {
    std::vector<uint8_t> memory = std::vector<uint8_t>(16384);
    KtRnSceneSCB commands;
    KtRnDrawItem items[2][EnvironmentRenderer::kListItems] = {};
    KtRnDrawItemList lists[2];
    SceneLists() {
      commands.block = memory.data();
      commands.capacity = uint32_t(memory.size());
      for (uint32_t l = 0; l < 2; ++l) {
        lists[l].items = items[l];
        lists[l].capacity = EnvironmentRenderer::kListItems;
        lists[l].countAddress = &lists[l].count;
      }
    }
  };

  void runCommands() { render.run(); }

  RenderCommands render;
  KtFailingPool trackPool{KtMemorySystem::getDefault()};
  TrackSpaceSystem tracks;
  std::unique_ptr<TrackSpace> space;
  // 10 behind the kart and 3 above the road, pitched up slightly so that the streaks show against
  // the sky.
  const KtRenderPipelineCamera camera = makeCamera("camera0", {0, 3, 40, 1}, 5.0f, 180.0f);  // looking along +z
};

TEST_P(RainOnScreen, RainFallsOnceItIsWetAndItsIndicesFollowTheWetness) {
  renderer.wetness = 0.0f;
  const std::vector<uint8_t> dry = draw(camera);
  EXPECT_EQ(renderer.drawCounts().rain, 0u) << "never at 0";
  renderer.wetness = 1.0f;
  const std::vector<uint8_t> wet = draw(camera);
  const uint32_t cells = renderer.drawCounts().rain;
  EXPECT_GE(cells, 3u) << "the kart's cell and its neighbours along the track";
  EXPECT_GT(changed(wet, dry), 40) << "streaks over the sky";
  // rainIndices is the sum over the cells drawn; they hold the same mesh, so dividing gives one
  // cell's share: 1500 drops of two triangles, 9000 indices.
  const uint32_t full = renderer.drawCounts().rainIndices / cells;
  EXPECT_EQ(full, 1500u * 6u);
  const struct {
    float wetness;
    bool forced;
    uint32_t indices;  // a cell's, whole triangles
  } cases[] = {{1.1920929e-7f, false, 0}, {2.0e-7f, false, 0}, {0.5f, false, 4500}, {0.25f, false, 2250 / 3 * 3},
               {0.0f, true, 9000},        {0.1f, true, 9000}};
  for (const auto& c : cases) {
    renderer.wetness = c.wetness;
    renderer.forcedRain = c.forced;
    (void)draw(camera);
    // With no rain drawn there is no cell to divide by, so 0 stands in for the share.
    EXPECT_EQ(renderer.drawCounts().rain != 0 ? renderer.drawCounts().rainIndices / renderer.drawCounts().rain : 0u, c.indices)
        << c.wetness << (c.forced ? " forced" : "");
  }
}

TEST_P(RainOnScreen, EachCellGetsItsDropMeshOneUpdateAtATime) {
  const uint32_t cells = renderer.rainCellCount();
  ASSERT_GE(cells, 3u);
  EXPECT_EQ(renderer.rainMeshCount(), cells);
  // made on the render side, on the device it knew: every mesh the same drops
  EXPECT_EQ(renderer.rainMeshStore().buffersMade(), cells);
  EXPECT_EQ(renderer.rainMeshStore().indicesMade(), uint64_t(cells) * 1500 * 6);
  // A drop is 4 vertices of 24 bytes and 6 indices of 2 bytes, 108 bytes, so a cell's mesh takes
  // 162000. Two-byte indices suffice, since 1500 drops have just 6000 vertices.
  EXPECT_EQ(renderer.rainMeshStore().bytesMade(), uint64_t(cells) * 1500 * (4 * 24 + 6 * 2));
  renderer.wetness = 1.0f;
  (void)draw(camera);
  const uint32_t all = renderer.drawCounts().rain;
  // a new track: no cell has a mesh until its turn comes
  renderer.freeRainMeshes();
  ASSERT_EQ(renderer.buildRainCells(*space), 0);
  EXPECT_FALSE(renderer.rainReady());
  (void)draw(camera);
  EXPECT_EQ(renderer.drawCounts().rain, 0u);
  uint32_t calls = 0;
  while (renderer.updateRain()) ++calls;
  // The last cell is handled by the call that returns false, which the loop does not count: 3
  // cells give 2 counted calls.
  EXPECT_EQ(calls + 1, cells) << "one cell a call, the last one reporting none left";
  EXPECT_TRUE(renderer.rainReady());
  EXPECT_FALSE(renderer.updateRain());
  (void)draw(camera);
  EXPECT_EQ(renderer.drawCounts().rain, 0u) << "asked for, not yet made on the render side";
  runCommands();
  // The destroys of the old meshes were queued too, so a count equal to the cells shows that both
  // halves ran.
  EXPECT_EQ(renderer.rainMeshStore().count(), cells);
  (void)draw(camera);
  EXPECT_EQ(renderer.drawCounts().rain, all);
}

TEST_P(RainOnScreen, ItemsCarryTheirKeysAndAFullListOrCommandBufferLosesThem) {
  renderer.wetness = 1.0f;
  SceneLists scenes;
  auto& [memory, commands, items, lists] = scenes;
  KtRnSceneRecord record;
  record.scb = &commands;
  record.sortMode = 2;
  record.layerMask = ~0u;
  EnvironmentRenderer::SceneView view = scene;
  view.camera = &camera;
  // Sky and sun go to the first list and rain to the second. The sun is submitted although its
  // alpha is 0 here, hence the two items expected.
  renderer.submit(view, viewProjectionOf(camera), lists[0], lists[1], record);
  auto keyOf = [](uint16_t group) {
    KtDrawSortDesc d;
    d.mode = 2;
    d.depth = 2.0f;
    d.group = group;
    d.layer = 1;
    return KtDrawItem::sortKey(d);
  };
  ASSERT_EQ(lists[0].size(), 2u);
  EXPECT_EQ(items[0][0].key(), keyOf(144)) << "the sky";
  EXPECT_EQ(items[0][1].key(), keyOf(244)) << "the sun";
  EXPECT_EQ(items[0][0].keyLow, 512u) << "depth 2.0 front to back";
  ASSERT_GE(lists[1].size(), 3u);
  for (uint32_t i = 0; i < lists[1].size(); ++i) EXPECT_EQ(items[1][i].key(), keyOf(0)) << i;
  for (uint32_t l = 0; l < 2; ++l)
    for (uint32_t i = 0; i < lists[l].size(); ++i) {
      const auto* at = static_cast<const uint8_t*>(items[l][i].commands);
      // Both ends are checked: an item's commands must start inside the shared block and also
      // finish there.
      EXPECT_TRUE(at >= memory.data() && at + items[l][i].size <= memory.data() + memory.size()) << l << " " << i;
    }
  // a list of one keeps the sky alone; a command buffer without room leaves the item empty
  for (KtRnDrawItemList& list : lists) list.count.store(0);
  lists[0].capacity = 1;
  commands.capacity = 64;
  commands.offset.store(0);
  renderer.submit(view, viewProjectionOf(camera), lists[0], lists[1], record);
  ASSERT_EQ(lists[0].size(), 1u);
  EXPECT_EQ(items[0][0].key(), keyOf(144));
  // The item keeps its key and its place in the list; a null pointer with size 0 marks that it has
  // nothing to play.
  EXPECT_EQ(items[0][0].commands, nullptr);
  EXPECT_EQ(items[0][0].size, 0u);
}

TEST_P(RainOnScreen, AsAFrameParticipantItsItemsGoToTheScenesOfItsLayerAndDrawThere) {
  renderer.wetness = 1.0f;
  SceneLists sceneLists;
  auto& [memory, commands, items, lists] = sceneLists;
  KtRnDrawItemList* listOf[2] = {&lists[0], &lists[1]};
  KtRnSceneRecord records[2];
  // A copy, because the scene wants a pointer to a camera it may change and the fixture's is
  // const.
  KtRenderPipelineCamera sceneCamera = camera;
  KtRenderPipelineScene scenes[2];
  KtRenderPipelineScene* sceneOf[2] = {&scenes[0], &scenes[1]};
  for (uint32_t l = 0; l < 2; ++l) {
    records[l].scb = &commands;
    scenes[l].camera = &sceneCamera;
  }
  // the first scene draws the materials' layer, the second another
  records[0].layerMask = EffectMaterial(materials.material(EffectMaterial::kSky)).layerMask();
  ASSERT_NE(records[0].layerMask, 0u);
  // The complement shares no bit with the first mask, so an item can match one scene but not both,
  // and the second list must stay empty.
  records[1].layerMask = ~records[0].layerMask;
  KtRnViewBlock block;
  block.viewProjection = viewProjectionOf(camera);
  KtRnVisibilityRequest request;
  request.view = &block;
  request.lists = listOf;
  request.sceneRecords = records;
  request.sceneRecordCount = 2;
  request.scenes = sceneOf;
  request.sceneCount = 2;
  // submitVisibility has no scene argument; the light and the rest of the scene's values reach it
  // through frameScene.
  renderer.frameScene = scene;
  renderer.submitVisibility(request);
  EXPECT_TRUE(renderer.submittedThisFrame());
  EXPECT_EQ(renderer.drawCounts().sky, 1u);
  EXPECT_GE(renderer.drawCounts().rain, 3u);
  EXPECT_EQ(lists[0].size(), 2u + renderer.drawCounts().rain);
  EXPECT_EQ(lists[1].size(), 0u);
  // sorted as the renderer sorts a list, then played: the sky under the rain, as render draws it
  KtRnDrawItemSort::sortWithHeap(items[0], lists[0].size());
  EXPECT_EQ(items[0][0].key(), [] {
    KtDrawSortDesc d;
    d.depth = 2.0f;
    d.group = 144;
    d.layer = 1;
    return KtDrawItem::sortKey(d);
  }()) << "the sky first";
  const uint32_t black = ktGfxPackColour(0, 0, 0, 255);
  ASSERT_EQ(device->clear(kGfxClearColour, &black, 1.0f, 0), 0);
  KtRnSceneDrawRecord play;
  play.device = device;
  play.lists = items[0];
  play.listCount = lists[0].size();
  play.execute();
  ASSERT_EQ(device->present(), 0);
  const std::vector<uint8_t> listed = frame();
  const std::vector<uint8_t> rendered = draw(camera);
  // Rain and sky drawn by the two routes may differ in a few pixels; 40 of the 4096 is the same
  // limit that rain must exceed against a dry sky.
  EXPECT_LT(changed(listed, rendered), 40) << "the same frame";
  renderer.endFrame();
  EXPECT_FALSE(renderer.submittedThisFrame());
  EXPECT_EQ(renderer.drawCounts().sky, 0u);
  // without command memory the scene's items are empty: the pass is left to draw
  commands.capacity = 0;
  // The counts go back to 0 so that the second request starts with empty lists.
  for (KtRnDrawItemList& list : lists) list.count.store(0);
  renderer.submitVisibility(request);
  EXPECT_FALSE(renderer.submittedThisFrame());
}

TEST_P(RainOnScreen, ViewsPastTheFourSlotsAndFlaglessViewsGetNoRain) {
  renderer.wetness = 1.0f;
  // Slots run from camera0 to camera3, so camera4 is the first number past them, and cameraX has
  // no number at all.
  for (const char* name : {"camera4", "cameraX"}) {
    const KtRenderPipelineCamera other = makeCamera(name, {0, 3, 40, 1}, 5.0f, 180.0f);
    (void)draw(other);
    EXPECT_EQ(renderer.drawCounts().rain, 0u) << name;
    EXPECT_EQ(renderer.drawCounts().sky, 1u) << name << " still has its sky";
  }
  renderer.setViewRain(0, false);
  (void)draw(camera);
  EXPECT_EQ(renderer.drawCounts().rain, 0u);
}

TEST_P(RainOnScreen, AKartOffTheTrackHasNoRainAroundIt) {
  renderer.wetness = 1.0f;
  KtMatrix4 kart;
  // 200 to the side of the straight, while the camera stays where it was: rain follows the kart's
  // cell and not the viewer.
  kart.col[3] = {200.0f, 0.0f, 50.0f, 1.0f};
  renderer.setViewKart(0, kart, 0.0f);
  (void)draw(camera);
  EXPECT_EQ(renderer.drawCounts().rain, 0u);
}

INSTANTIATE_TEST_SUITE_P(Devices, EnvironmentOnScreen, ::testing::Values(3, 2), ktGfxEsName);
INSTANTIATE_TEST_SUITE_P(Devices, RainOnScreen, ::testing::Values(3, 2), ktGfxEsName);

} // namespace
} // namespace track_test

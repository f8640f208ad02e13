// The environment renderer's device side: its meshes and materials, and the sky, sun and rain
// draws of each pass.
#include "track/environment/environment_renderer.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/core/memory/kt_pool_new.h"
#include "gamevalues/game_value.h"
#include "gamevalues/game_value_database.h"
#include "gfx/kt_gfx.h"
#include "gfx/kt_gfx_types.h"
#include "render/kt_draw_item.h"
#include "render/kt_render_pipeline.h"
#include "render/kt_rn_draw_item_sort.h"
#include "render/kt_rn_render_commands.h"
#include "render/kt_rn_scene_draw_record.h"
#include "render/kt_rn_services.h"
#include "render/kt_rn_visibility_job.h"
#include "track/environment/environment_system.h"
#include "track/environment/simple_mesh.h"

#include <algorithm>
#include <cmath>

namespace {

// The eleven are one sky, one sun and the nine rain cells around the kart.
constexpr uint32_t kCommandBytes = 16384;  // room for render's eleven items at most

// The position in this list ties a name to its value: the first eleven follow the order
// skyConstants fills, and the last takes the camera's world matrix.
const char* const kSkyParameters[EnvironmentRenderer::kSkyConstants + 1] = {
    "rectangles", "backgrColour", "darkspotColour", "hazeSunColour",  "hazeOppColour",  "angles",
    "fogHazeRanges", "sunDir",    "sunspotColourC", "sunspotColourM", "sunspotColourO", "g_cameraWorld"};
// "sunColour" is not listed because useMaterials looks it up with a further argument, into slot 6.
const char* const kSunParameters[6] = {"p1", "p2", "p3", "p4", "g_viewProjection", "g_cameraPosition"};
const char* const kRainParameters[7] = {"g_instanceModel", "m_direction",      "m_rainParameters", "m_kartPosition",
                                        "m_rainAngle",     "g_viewProjection", "g_cameraRight"};
const char* const kShaderFiles[EnvironmentRenderer::kMaterialCount] = {"env_sky", "env_sun", "env_rain"};

// A plain number answers for index 0 only, and a list for the entries it has; anything else gets
// the fallback. If "rain_fx.grid_x" is the single number 30, the extent becomes 30 and the height
// keeps its default of 15.
float value(const char* key, float fallback, uint32_t index = 0) {
  const GameValueEntry* entry = GameValueDatabase::findValue(key);
  if (entry == nullptr || entry->value == nullptr) return fallback;
  if (const KtVector<float>* list = GameValueFloatList::getList(entry->value))
    return index < list->count() ? (*list)[index] : fallback;
  return index == 0 ? EnvironmentValue::number(entry) : fallback;
}

} // namespace

void RainSettings::read() {
  // The fallbacks come from a fresh object, not from the current fields, so a value that has gone
  // since the last read returns to its default.
  const RainSettings d;
  // Clamped while still a float, since converting a negative or oversized float to an unsigned
  // integer is undefined.
  dropCount = uint32_t(std::clamp(value("rain_fx.drop_count", float(d.dropCount)), 0.0f, 10000.0f));
  extent = value("rain_fx.grid_x", d.extent, 0);
  height = value("rain_fx.grid_x", d.height, 1);
  dropWidth = value("rain_fx.drop_size", d.dropWidth, 0);
  dropLength = value("rain_fx.drop_size", d.dropLength, 1);
  rainSpeed = value("rain_fx.rain_speed", d.rainSpeed);
  angleSpeed = value("rain_fx.angle_speed", d.angleSpeed);
  angleLimit = value("rain_fx.angle_limit", d.angleLimit);
  revLimit = value("rain_fx.rev_limit", d.revLimit);
  initAngle = value("rain_fx.init_ang", d.initAngle);
  cameraSwing = value("rain_fx.camera_swing", d.cameraSwing);
  falloff = value("rain_fx.rain_falloff", d.falloff);
  angleSwitch = value("rain_fx.rain_angle_switch", d.angleSwitch);
  cutoff = value("rain_fx.rain_cutoff", d.cutoff);
}

// The cells and the mesh store are built with m_allocator, so that member has to stay declared
// before them in the class: members are initialised in declaration order.
EnvironmentRenderer::EnvironmentRenderer(const KtRenderPipeline* pipeline, EnvironmentSystem* environment, KtIAllocPool* allocator)
    : m_environment(environment), m_allocator(allocator != nullptr ? allocator : &KtMemorySystem::getDefault()),
      m_cells(m_allocator), m_rainStore(m_allocator) {
  static const char* const kNames[4] = {"PLAYER_1", "PLAYER_2", "PLAYER_3", "PLAYER_4"};
  for (uint32_t i = 0; i < 4; ++i) m_playerBits[i] = pipeline != nullptr ? pipeline->sceneMask(kNames[i]) : 0u;
}

EnvironmentRenderer::~EnvironmentRenderer() {
  // the render side drops the meshes' destroys once the factory is gone; the store frees them
  detachChannel();
  // The block is reached through m_commands and has to go first. render keeps m_commands only when
  // it also got a block.
  if (m_commands != nullptr) ktPoolFree(m_allocator, m_commands->block);
  destroy(m_commands);
  freeRainMeshes();
  releaseMaterials();
  release();
}

// Takes the pointer by reference and clears it, so a second call on the same member does nothing.
template <class T>
void EnvironmentRenderer::destroy(T*& object) {
  if (object != nullptr) ktPoolDelete(m_allocator, object);
  object = nullptr;
}

void EnvironmentRenderer::preRender() {
  if (m_environment != nullptr && m_environment->enabled != 0) m_environment->applyPostProcessChains();
}

void EnvironmentRenderer::setDevice(KtGfx* device, int32_t tier, uint32_t width, uint32_t height) {
  // After a change of device nothing is drawn until both initialise and useMaterials have run
  // again. With the same device the meshes stay, so a new tier or size reaches the sky grid only
  // at the next initialise.
  if (device != m_device) {
    // the objects belong to the device they were made on: made again on the new one
    releaseMaterials();
    release();
  }
  m_rainStore.setDevice(device);
  m_device = device;
  m_tier = tier;
  m_width = width;
  m_height = height;
}

KtErrorCode EnvironmentRenderer::initialise() {
  // Success here does not mean that meshes exist; isInitialised tells that, and the draws test it.
  if (m_device == nullptr) return 0;  // made at the first pass, once the device is known
  release();
  uint32_t across = 0, down = 0;
  skyGridSize(m_tier, m_width, m_height, across, down);
  across = std::max(across, 1u);
  down = std::max(down, 1u);
  SimpleMeshData data(m_allocator);
  // The quad comes last on purpose: isInitialised looks at m_quad alone, and this order makes it
  // imply that both sky grids exist too.
  SimpleMesh** meshes[3] = {&m_sky, &m_skyHalf, &m_quad};
  for (uint32_t i = 0; i < 3; ++i) {
    KtErrorCode code = i == 0   ? data.buildGrid(across, down)
                       : i == 1 ? data.buildGrid(std::max(across / 2, 1u), std::max(down / 2, 1u))
                                : data.buildQuad();
    // A mesh is stored in its member only after create succeeded. On a failure the unfinished one
    // is deleted here and release drops the earlier ones, so the renderer holds all three or none.
    SimpleMesh* mesh = code == 0 ? ktPoolNew<SimpleMesh>(m_allocator, *m_device) : nullptr;
    if (code == 0 && mesh == nullptr) code = KT_FAIL(KtErr::kNoMemory, "EnvironmentRenderer: no room for a mesh");
    if (code == 0) code = mesh->create(data);
    if (code != 0) {
      if (mesh != nullptr) ktPoolDelete(m_allocator, mesh);
      release();
      return code;
    }
    *meshes[i] = mesh;
  }
  KtLog::outputArgs("GAME", "EnvironmentRenderer: sky grid %u x %u, half grid %u x %u\n", across, down,
                    std::max(across / 2, 1u), std::max(down / 2, 1u));
  return 0;
}

// Clearing m_quad also turns isInitialised false, which stops render, submit and submitVisibility
// from reaching the missing meshes.
void EnvironmentRenderer::release() {
  destroy(m_sky);
  destroy(m_skyHalf);
  destroy(m_quad);
}

KtErrorCode EnvironmentRenderer::useMaterials(KtRnResourceRegistry& registry) {
  releaseMaterials();
  for (uint32_t m = 0; m < kMaterialCount; ++m) {
    // The cast relies on EffectMaterial's kinds for sky, sun and rain being consecutive and in the
    // order of this class's Material.
    m_materials[m].use(EffectMaterial::find(registry, EffectMaterial::Kind(EffectMaterial::kSky + m)));
    if (!m_materials[m].ready()) KtLog::outputArgs("GAME", "EnvironmentRenderer: no %s material; it is not drawn\n", kShaderFiles[m]);
  }
  // a parameter the shader does not have stays -1 and is not written
  for (uint32_t i = 0; i <= kSkyConstants; ++i) m_skyParameters[i] = m_materials[kSky].location(kSkyParameters[i]);
  for (uint32_t i = 0; i < 6; ++i) m_sunParameters[i] = m_materials[kSun].location(kSunParameters[i]);
  m_sunParameters[6] = m_materials[kSun].location("sunColour", 1);
  for (uint32_t i = 0; i < 7; ++i) m_rainParameters[i] = m_materials[kRain].location(kRainParameters[i]);
  // One material is enough to go on; submit tests each for itself and leaves out the draws of the
  // others.
  materialsReady = m_materials[kSky].ready() || m_materials[kSun].ready() || m_materials[kRain].ready();
  KT_FAIL_IF(!materialsReady, KtErr::kMissingObject, "EnvironmentRenderer: no sky, sun or rain material");
  return 0;
}

KtErrorCode EnvironmentRenderer::createMaterials(KtRnResourceRegistry& registry) {
  if (KtErrorCode code = EffectMaterial::loadPack(registry, m_allocator)) return code;
  return useMaterials(registry);
}

void EnvironmentRenderer::releaseMaterials() {
  for (EffectMaterial& material : m_materials) material.use(nullptr);
  materialsReady = false;
}

// Uses the extent as it is now, so readRainSettings has to come first. With cells present the call
// changes nothing; a different extent needs freeRainMeshes before it.
KtErrorCode EnvironmentRenderer::buildRainCells(const TrackSpace& space) {
  if (m_cells.count() != 0) return 0;
  const KtErrorCode code = m_cells.build(space, m_rain.extent);
  // the meshes follow, one cell an update
  m_rainReady = false;
  m_rainCursor = 0;
  // A failed build must leave no cells, or the count test above would take the next attempt for
  // already done.
  if (code != 0) m_cells.clear();
  KtLog::outputArgs("GAME", "EnvironmentRenderer: %u rain cells of %.1f m\n", m_cells.count(), double(m_rain.extent));
  return code;
}

void EnvironmentRenderer::freeRainMeshes() {
  // The cells hold the only pointers to their meshes, so the meshes go before the cells are
  // cleared.
  destroyRainMeshes();
  m_cells.clear();
}

KtErrorCode EnvironmentRenderer::attachChannel(KtRnCommandChannel* channel, KtRnServices* services) {
  detachChannel();
  KT_FAIL_IF(channel == nullptr || services == nullptr, KtErr::kMissingObject, "EnvironmentRenderer: no command channel");
  // The members are set only once the factory is registered. A set m_services therefore means
  // there is a factory for detachChannel to take back.
  if (KtErrorCode code = services->registerFactory(&RainMeshInterface::s_typeInfo, &m_rainStore)) return code;
  m_channel = channel;
  m_services = services;
  return 0;
}

void EnvironmentRenderer::detachChannel() {
  destroyRainMeshes();  // their destroys go out while the factory still takes them
  if (m_services != nullptr) m_services->unregisterFactory(&m_rainStore);
  m_services = nullptr;
  m_channel = nullptr;
}

void EnvironmentRenderer::destroyRainMeshes() {
  for (uint32_t i = 0; i < m_cells.count(); ++i) destroy(m_cells.at(i)->mesh);  // posts each destroy
  // Progress starts over, so with a channel still attached updateRain asks again from the first
  // cell. m_nextRainMeshId is not reset, so the new requests do not reuse the ids of the destroyed
  // meshes.
  m_rainMeshes = 0;
  m_rainCursor = 0;
  m_rainReady = false;
}

// Handles one cell a call to spread the requests over updates. With three cells the first two
// calls return true and the third returns false with rainReady set. With no cells it returns false
// and rainReady stays false, so the two results are not opposites.
bool EnvironmentRenderer::updateRain() {
  if (m_channel == nullptr || m_rainReady) return false;
  if (RainCell* cell = m_cells.at(m_rainCursor)) {
    // Advanced before the request, so a cell whose mesh fails is passed over and not tried again
    // at every update. A drop count of 0 also walks through the cells, without asking for a mesh.
    ++m_rainCursor;
    // a mesh without room leaves its cell dry (logged); the others go on
    if (m_rain.dropCount != 0 && requestRainMesh(*cell)) ++m_rainMeshes;
  }
  m_rainReady = m_cells.count() != 0 && m_rainCursor >= m_cells.count();
  return !m_rainReady && m_cells.count() != 0;
}

bool EnvironmentRenderer::requestRainMesh(RainCell& cell) {
  // The id is used up even if the request fails, so no later mesh shares the one in the log.
  const uint32_t id = m_nextRainMeshId++;
  RainMeshDesc desc;
  desc.id = id;
  desc.dropCount = m_rain.dropCount;
  desc.extent = m_rain.extent;
  desc.height = m_rain.height;
  RainMeshInterface* mesh = ktPoolNew<RainMeshInterface>(m_allocator, m_channel, desc);
  // destroy clears the pointer, so the next test covers both failures: no room for the object, and
  // an object without a proxy.
  if (mesh != nullptr && mesh->proxy() == nullptr) destroy(mesh);
  if (mesh == nullptr) {
    KtLog::outputArgs("GAME", "EnvironmentRenderer: no room to ask for rain mesh %08x; its cell stays dry\n", id);
    return false;
  }
  cell.mesh = mesh;
  return true;
}

// The values stay until the next call for the same view; a view past the slots is ignored.
void EnvironmentRenderer::setViewKart(uint32_t view, const KtMatrix4& transform, float speedValue) {
  if (view >= kViews) return;
  m_views[view].kart = transform;
  m_views[view].speed = speedValue;
}

void EnvironmentRenderer::setViewRain(uint32_t view, bool on) {
  if (view < kViews) m_views[view].rain = on;
}

void EnvironmentRenderer::setSkyValues(uint32_t view, const SkyValues& sky) {
  if (view < kViews) m_views[view].sky = sky;
}

// Draws at once from the renderer's own lists and memory, where submitVisibility only adds to the
// scenes' lists. The counts start again at each call.
void EnvironmentRenderer::render(const SceneView& scene, const KtMatrix4& viewProjection) {
  m_counts = DrawCounts{};
  if (!materialsReady || m_device == nullptr || scene.camera == nullptr || !isInitialised()) return;
  // The command memory is made at the first draw and kept until the destructor.
  if (m_commands == nullptr) {
    m_commands = ktPoolNew<KtRnSceneSCB>(m_allocator);
    uint8_t* block = m_commands != nullptr ? static_cast<uint8_t*>(m_allocator->allocateAligned(kCommandBytes, 16)) : nullptr;
    if (block == nullptr) {
      KtLog::outputArgs("GAME", "EnvironmentRenderer: no room for the draw commands; nothing is drawn\n");
      destroy(m_commands);
      // Keeps the failed allocation and its log line from repeating at every pass; useMaterials
      // can switch drawing on again.
      materialsReady = false;
      return;
    }
    m_commands->block = block;
    m_commands->capacity = kCommandBytes;
  }
  // Each call writes over the previous call's commands. That works because both lists are executed
  // before render returns.
  m_commands->offset.store(0, std::memory_order_relaxed);
  for (uint32_t l = 0; l < 2; ++l) {
    m_lists[l].items = m_items[l];
    m_lists[l].capacity = kListItems;
    m_lists[l].countAddress = &m_lists[l].count;
    m_lists[l].count.store(0, std::memory_order_relaxed);
  }
  KtRnSceneRecord record;
  record.scb = m_commands;
  record.layerMask = ~0u;  // every material's layer
  submit(scene, viewProjection, m_lists[0], m_lists[1], record);
  // the sky and sun first, then the rain over them and the scene
  KtRnDrawItem scratch[kListItems];
  // Each list is sorted and played by itself, so no sort key can bring the rain in front of the
  // sky or the sun.
  for (KtRnDrawItemList& list : m_lists) {
    KtRnSceneDrawRecord draw;
    draw.device = m_device;
    draw.lists = list.items;
    draw.listCount = list.size();
    KtRnDrawItemSort::sort(list.items, draw.listCount, scratch, kListItems);
    draw.execute();
  }
}

// Two different names pick the views. A camera "camera2" in viewport "main_upper_right" takes its
// rain from view 2 but its sky and sun from view 1.
void EnvironmentRenderer::submit(const SceneView& scene, const KtMatrix4& viewProjection, KtRnDrawItemList& skyList,
                                 KtRnDrawItemList& rainList, const KtRnSceneRecord& record) {
  if (!materialsReady || scene.camera == nullptr || !isInitialised()) return;
  // the camera's name ends in its view's digit ("camera0"); one past the slots gets no rain
  const int32_t rainView = rainViewIndex(scene.camera->name.c_str());
  // Slot 0 only gives the reference something to bind to when the camera has no rain slot; the
  // rain test below still turns that case away.
  const View& view = m_views[rainView >= 0 ? uint32_t(rainView) : 0u];
  // the sky and the sun are the split screen's: its viewport names the player
  const View& skyView = m_views[viewportPlayerIndex(scene.viewport)];
  auto inScene = [&record](const EffectMaterial& m) { return m.ready() && (m.layerMask() & record.layerMask) != 0; };
  if (inScene(m_materials[kSky])) writeSky(scene, skyView, skyList, record);
  if (inScene(m_materials[kSun])) writeSun(scene, skyView, viewProjection, skyList, record);
  if (inScene(m_materials[kRain]) && rainView >= 0 && view.rain && rainShows(wetness, forcedRain))
    writeRain(scene, view, viewProjection, rainList, record);
}

void EnvironmentRenderer::submitVisibility(const KtRnVisibilityRequest& request) {
  if (!materialsReady || !isInitialised() || request.view == nullptr || request.lists == nullptr ||
      request.sceneRecords == nullptr || request.scenes == nullptr)
    return;
  // m_placedItems is never reset, so a difference after the loop shows that some scene of this
  // request took commands, whatever earlier requests did.
  const uint32_t before = m_placedItems;
  // Scenes and records are parallel arrays with their own counts, so the loop stops at the shorter
  // one.
  for (uint32_t s = 0; s < request.sceneCount && s < request.sceneRecordCount; ++s) {
    const KtRenderPipelineScene* pipelineScene = request.scenes[s];
    if (request.lists[s] == nullptr || pipelineScene == nullptr || pipelineScene->camera == nullptr) continue;
    SceneView scene = frameScene;
    scene.camera = pipelineScene->camera;
    // The scene's one list serves as both, so here the items' sort keys alone decide how sky, sun
    // and rain are ordered.
    submit(scene, request.view->viewProjection, *request.lists[s], *request.lists[s], request.sceneRecords[s]);
  }
  // scenes without command memory draw nothing: the pass draws the sky then
  if (m_placedItems != before) m_submitted = true;
}

bool EnvironmentRenderer::emit(KtRnDrawItemList& list, const KtRnSceneRecord& record, uint16_t group, bool inverted,
                               KtRnRenderCommandWriter& w, bool written) {
  // Tested before placing the commands, so an item the list cannot take uses up none of the
  // record's command buffer.
  if (list.size() >= list.capacity) return false;
  KtRnDrawItem item{};
  KtDrawSortDesc key;
  key.mode = record.sortMode;
  key.inverted = inverted ? 1 : 0;
  key.depth = 2.0f;
  key.group = group;
  key.layer = 1;
  KtDrawItem::setSortKey(item, key);
  // commands that ran out of the local block leave the item empty, as a full command buffer does
  if (written) KtRnVisibilityJob::placeBlock(item, record, w.base, w.end());
  if (!list.append(item)) return false;
  // Only items that received memory count. An empty item still returns true, because the list has
  // room for more.
  if (item.commands != nullptr) ++m_placedItems;
  return true;
}

void EnvironmentRenderer::writeSky(const SceneView& scene, const View& view, KtRnDrawItemList& list,
                                   const KtRnSceneRecord& record) {
  const KtRenderPipelineCamera& camera = *scene.camera;
  KtVector4 constants[kSkyConstants];
  skyConstants(view.sky, camera.projection.col[0].x, camera.projection.col[1].y, scene.aspect, scene.mainLight, constants);
  alignas(16) uint8_t block[kBlockBytes];
  KtRnRenderCommandWriter w{block, 0, kBlockBytes};
  // Each later step runs only if the ones before it fitted, so one flag tells whether the block
  // holds the complete draw.
  bool written = m_materials[kSky].record(w);
  for (uint32_t i = 0; i < kSkyConstants; ++i) written = written && EffectMaterial::record(w, m_skyParameters[i], &constants[i], 1);
  written = written && EffectMaterial::record(w, m_skyParameters[kSkyConstants], &camera.world, 4);
  // three or more players each see a small view: the half grid is enough
  m_counts.halfGrid = m_frameLocalPlayers >= 3;
  // The player count is the one beginFrame stored, so a change of localPlayerCount during a frame
  // cannot mix the two grids between its views.
  const SimpleMesh* grid = m_counts.halfGrid ? m_skyHalf : m_sky;
  written = written && grid->record(w, grid->indexCount());
  if (emit(list, record, 144, (m_materials[kSky].transparentLayerMask() & record.layerMask) != 0, w, written)) ++m_counts.sky;
}

void EnvironmentRenderer::writeSun(const SceneView& scene, const View& view, const KtMatrix4& viewProjection,
                                   KtRnDrawItemList& list, const KtRnSceneRecord& record) {
  KtVector4 corners[4];
  // Uses the sun's own elevation even where the sky is turned to the haze elevation, as sunInView
  // does.
  sunCorners(sunDirection(view.sky.sunElevation, scene.mainLight), view.sky.sunSize, corners);
  alignas(16) uint8_t block[kBlockBytes];
  KtRnRenderCommandWriter w{block, 0, kBlockBytes};
  bool written = m_materials[kSun].record(w);
  for (uint32_t i = 0; i < 4; ++i) written = written && EffectMaterial::record(w, m_sunParameters[i], &corners[i], 1);
  written = written && EffectMaterial::record(w, m_sunParameters[4], &viewProjection, 4);
  // The corners are offsets from the camera, so its position goes along with them.
  written = written && EffectMaterial::record(w, m_sunParameters[5], &scene.camera->world.col[3], 1);
  // The last argument matches the one given when this location was looked up.
  written = written && EffectMaterial::record(w, m_sunParameters[6], &view.sky.sunColour, 1, 1);
  written = written && m_quad->record(w, m_quad->indexCount());
  if (emit(list, record, 244, (m_materials[kSun].transparentLayerMask() & record.layerMask) != 0, w, written)) ++m_counts.sun;
}

bool EnvironmentRenderer::sunInView(const SceneView& scene, const KtMatrix4& viewProjection, uint32_t view, float& across,
                                    float& down) const {
  if (scene.camera == nullptr || view >= kViews) return false;
  const KtVector4 d = sunDirection(m_views[view].sky.sunElevation, scene.mainLight);
  const KtVector4& eye = scene.camera->world.col[3];
  // The same 3000 units as in sunCorners, so the tested point is the centre of the drawn quad.
  KtVector4 clip = {eye.x + 3000.0f * d.x, eye.y + 3000.0f * d.y, eye.z + 3000.0f * d.z, 1.0f};
  KtMatrix4::transformVector4(clip, viewProjection, clip);
  // Written as a negated comparison so that a w that is not a number is refused too. The outputs
  // are left untouched on every false return.
  if (!(clip.w > 0.0f) || std::fabs(clip.x) > clip.w || std::fabs(clip.y) > clip.w) return false;
  // A point halfway to the right and upper edges, x = y = w / 2, gives 0.75 across and 0.25 down;
  // y is flipped because clip space points up.
  across = 0.5f + 0.5f * clip.x / clip.w;
  down = 0.5f - 0.5f * clip.y / clip.w;
  return true;
}

void EnvironmentRenderer::writeRain(const SceneView& scene, const View& view, const KtMatrix4& viewProjection,
                                    KtRnDrawItemList& list, const KtRnSceneRecord& record) {
  if (m_rainMeshes == 0) return;  // no cells or none made yet: the track is not loaded
  const RainSettings& r = m_rain;
  const float e = r.extent, h = r.height;
  const RainLean lean = rainLean(view.speed, r.angleLimit, r.angleSpeed, r.initAngle, r.revLimit, r.angleSwitch, r.cameraSwing);
  const KtVector4 direction = rainDirection(scene.camera->world.col[2], lean.swing, h, e, r.falloff);
  const KtVector4 parameters = {r.dropWidth, r.dropLength, r.rainSpeed, e};
  // Leaning back with speed is negative, so the sign is turned: a lean of -25 degrees gives about
  // 0.42.
  const float s = std::sin(-lean.lean * 0.017453292f);
  const KtVector4 angle = {s, s, s, r.cutoff};
  const KtVector4 kart = view.kart.col[3];
  KtVector4 right = scene.camera->world.col[0];
  // The time travels in the unused fourth component of the camera's right vector.
  right.w = scene.time;
  // every cell's item carries the whole draw: items are sorted and may be played apart
  alignas(16) uint8_t block[kBlockBytes];
  // Holds what all cells have in common, recorded once; each cell continues from a copy of this
  // writer.
  KtRnRenderCommandWriter shared{block, 0, kBlockBytes};
  const bool inverted = (m_materials[kRain].transparentLayerMask() & record.layerMask) != 0;
  bool written = m_materials[kRain].record(shared) && EffectMaterial::record(shared, m_rainParameters[1], &direction, 1) &&
                 EffectMaterial::record(shared, m_rainParameters[2], &parameters, 1) &&
                 EffectMaterial::record(shared, m_rainParameters[3], &kart, 1) &&
                 EffectMaterial::record(shared, m_rainParameters[4], &angle, 1) &&
                 EffectMaterial::record(shared, m_rainParameters[5], &viewProjection, 4) &&
                 EffectMaterial::record(shared, m_rainParameters[6], &right, 1);
  // The nine cells around the kart are looked up by a point one extent apart, so the rain moves
  // with the kart cell by cell.
  for (int32_t z = -1; z <= 1; ++z) {
    for (int32_t x = -1; x <= 1; ++x) {
      const KtVector4 at = {kart.x + float(x) * e, kart.y - 0.3f * h, kart.z + float(z) * e, 1.0f};
      const RainCell* cell = m_cells.find(at.x, at.z);
      // A cell may have been asked for while the render side has no mesh for it yet; it is then
      // left out of this pass.
      const SimpleMesh* mesh = cell != nullptr && cell->mesh != nullptr ? m_rainStore.meshOf(cell->mesh->proxy()) : nullptr;
      if (mesh == nullptr || !RainCells::selects(*cell, kart)) continue;
      const uint32_t count = rainIndexCount(mesh->indexCount(), wetness, forcedRain);
      // Returns instead of going on because the drop meshes share one layout, so the other cells
      // would come to 0 as well.
      if (count == 0) return;
      // the cell's box: its corner on the cell grid, its floor just below the kart
      KtMatrix4 model;
      // The same rounding as rainCellKey, so the box lies on the cell that find looked up: with
      // extent 20, x = 30 gives a corner at 20. With height 15 the floor is 4.5 below the kart.
      model.col[3] = {std::round(at.x / e - 0.4999971f) * e, at.y, std::round(at.z / e - 0.4999971f) * e, 1.0f};
      KtRnRenderCommandWriter w = shared;
      // The copied writer appends the model and the draw after the shared part, over those of the
      // previous cell. That is possible only because emit has placed the previous commands in the
      // record's buffer by then.
      const bool cellWritten = written && EffectMaterial::record(w, m_rainParameters[0], &model, 4) && mesh->record(w, count);
      // False means that the list is full, so the remaining cells could not be added either.
      if (!emit(list, record, 0, inverted, w, cellWritten)) return;
      ++m_counts.rain;
      // Counts whole triangles only: 100 indices add 99.
      m_counts.rainIndices += count / 3 * 3;
    }
  }
}

// The environment's render side: a render plug-in drawing the sky, the sun and the rain with the
// values the environment blended for each view, telling shaders which player a view belongs to
// and mapping the split-screen viewport names to players.
#pragma once

#include "base/math/kt_matrix4.h"
#include "base/math/kt_vector4.h"
#include "render/kt_rn_services.h"
#include "render/kt_rn_visibility.h"
#include "track/effects/effect_material.h"
#include "track/environment/rain_cells.h"
#include "track/environment/rain_mesh_interface.h"
#include "track/environment/rendering_values.h"

#include <cstdint>

class EnvironmentParameterScope;
class EnvironmentSystem;
class KtGfx;
class KtRenderPipeline;
class KtRnCommandChannel;
class KtRnParameterScopeManager;
class KtRnServices;
class KtRnResourceRegistry;
class SimpleMesh;
struct KtRnRenderCommandWriter;
struct KtRnSceneSCB;
class TrackSpace;
struct KtRenderPipelineCamera;

// The "rain_fx" game values (defaults where a value is missing).
struct RainSettings {
  uint32_t dropCount = 200;
  float extent = 20.0f;  // the rain box along x and z, and the rain cells' size
  float height = 15.0f;
  float dropWidth = 0.05f;
  float dropLength = 0.8f;
  float rainSpeed = 1.0f;
  float angleSpeed = 30.0f;
  float angleLimit = 25.0f;
  float revLimit = 10.0f;
  float initAngle = 2.0f;
  float cameraSwing = 4.0f;
  float falloff = 0.8f;
  float angleSwitch = 5.0f;
  float cutoff = 0.6f;
  void read();
};

class EnvironmentRenderer : public KtRnPlugin, public KtRnFrameParticipant {
public:
  static constexpr uint32_t kViews = 4;
  enum Material : uint32_t { kSky, kSun, kRain, kMaterialCount };
  // What a pass draws relative to: its camera (whose name's last character picks the view), the
  // view's width over height and the scene's main light direction.
  struct SceneView {
    const KtRenderPipelineCamera* camera = nullptr;
    float aspect = 1.0f;
    KtVector4 mainLight = {0.0f, -1.0f, 0.0f, 0.0f};
    float time = 0.0f;  // seconds, for the falling drops
    const char* viewport = nullptr;  // its name picks the view whose sky it shows (null: the first)
  };
  // Draws and indices of the last render, for logs and tests.
  struct DrawCounts {
    uint32_t sky = 0, sun = 0, rain = 0, rainIndices = 0;
    bool halfGrid = false;
  };

  // The PLAYER_1 ... PLAYER_4 bits of pipeline (0 for a missing name or no pipeline).
  explicit EnvironmentRenderer(const KtRenderPipeline* pipeline, EnvironmentSystem* environment = nullptr,
                               KtIAllocPool* allocator = nullptr);
  ~EnvironmentRenderer() override;
  EnvironmentRenderer(const EnvironmentRenderer&) = delete;
  EnvironmentRenderer& operator=(const EnvironmentRenderer&) = delete;

  // Plug-in slots: start builds the meshes once a device is known, stop releases them; a
  // command batch begins the frame and runs the pre-render step.
  [[nodiscard]] KtErrorCode start() override { return initialise(); }
  [[nodiscard]] KtErrorCode stop() override {
    release();
    return 0;
  }
  void scheduleFrameJobs() override {
    beginFrame();
    preRender();
  }
  // Each scene the renderer draws: its player's "p_playerIDAsFlag" and "p_playerIDAsCount"
  // (setupView of the scene's PLAYER_n groups) into the scene's parameter set.
  void setSceneParameters(KtRnSceneCommandBuffer& buffer, KtRenderPipelineScene& scene) override;
  // The render side's parameter scopes that setSceneParameters writes; null writes nothing.
  void setParameterScopes(KtRnParameterScopeManager* scopes) { m_scopes = scopes; }
  // The slots this renderer adds to the base's.
  virtual void beginFrame() { m_frameLocalPlayers = localPlayerCount; }
  virtual void preRender();
  // Sky, then sun, then rain into the current pass, with its view-projection: their draw items
  // go to the renderer's own two lists (sky and sun, then rain), sorted by key and played.
  virtual void render(const SceneView& scene, const KtMatrix4& viewProjection);

  // As a frame participant: the items of every scene of a view whose layers hold the materials'
  // go into the scene's list, drawn relative to frameScene (its camera the scene's); the counts
  // gather over the frame's views and start again after it.
  void setViewCount(uint32_t, uint32_t) override {}
  void submitVisibility(const KtRnVisibilityRequest& request) override;
  void endFrame() override {
    m_counts = DrawCounts{};
    m_submitted = false;
  }
  // Whether this frame's scenes took items with their commands: render then has nothing left to draw.
  bool submittedThisFrame() const { return m_submitted; }
  SceneView frameScene;

  // The draw items of a scene: the sky and the sun (groups 144 and 244) into skyList, the rain's
  // cells (group 0) into rainList, each keyed by the record's sort mode at depth 2.0 in layer 1,
  // its commands placed in the record's command buffer (an item whose commands do not fit is
  // left empty; a full list ends that list's items). A material is drawn only in scenes whose
  // layer mask holds its layer, and sorts as inverted where its layer there blends.
  static constexpr uint32_t kListItems = 16;
  static constexpr uint32_t kBlockBytes = 2048;
  void submit(const SceneView& scene, const KtMatrix4& viewProjection, KtRnDrawItemList& skyList,
              KtRnDrawItemList& rainList, const KtRnSceneRecord& record);

  // The device the meshes and materials go to, its tier and back-buffer size (the grid's).
  void setDevice(KtGfx* device, int32_t tier, uint32_t width, uint32_t height);
  KtGfx* device() const { return m_device; }
  // The sky grid (full and half) and the unit quad; 14 without a device or when it refuses one.
  [[nodiscard]] KtErrorCode initialise();
  void release();
  bool isInitialised() const { return m_quad != nullptr; }
  // The three materials ("env_sky", "env_sun", "env_rain") of the plain-material pack in
  // registry; a missing one is logged and skipped (its draw with it). 14 when none is there.
  [[nodiscard]] KtErrorCode useMaterials(KtRnResourceRegistry& registry);
  // Loads the pack (data/materials/effect_materials.pack) into registry first.
  [[nodiscard]] KtErrorCode createMaterials(KtRnResourceRegistry& registry);
  // Forgets the materials (the registry owns them).
  void releaseMaterials();
  bool materialsReady = false;

  // The update side asks for the rain meshes through channel; the render side's services make
  // them (the "RainMeshInterface" factory). 17 when that type already has a factory.
  [[nodiscard]] KtErrorCode attachChannel(KtRnCommandChannel* channel, KtRnServices* services);
  void detachChannel();
  RainMeshStore& rainMeshStore() { return m_rainStore; }

  // The rain cells of the track (once per track load: nothing while cells exist); their drop
  // meshes (all of one layout) are asked for through the channel, one cell a call of
  // updateRain, which is true while cells remain; rainReady once every cell had its turn.
  // Without a channel no mesh is asked for.
  void readRainSettings() { m_rain.read(); }
  const RainSettings& rainSettings() const { return m_rain; }
  RainSettings& rainSettings() { return m_rain; }
  [[nodiscard]] KtErrorCode buildRainCells(const TrackSpace& space);
  void freeRainMeshes();
  bool updateRain();
  bool rainReady() const { return m_rainReady; }
  uint32_t rainMeshCount() const { return m_rainMeshes; }
  uint32_t rainCellCount() const { return m_cells.count(); }
  // The kart a view follows and its signed speed (forward positive); rain falls only in views
  // whose flag is set.
  void setViewKart(uint32_t view, const KtMatrix4& transform, float speedValue);
  void setViewRain(uint32_t view, bool on);
  void setSkyValues(uint32_t view, const SkyValues& sky);
  const DrawCounts& drawCounts() const { return m_counts; }
  // Where the sun's centre lands in a view of the scene (0 to 1 across, 0 to 1 down from the
  // top); false when it is behind the camera or outside the view.
  bool sunInView(const SceneView& scene, const KtMatrix4& viewProjection, uint32_t view, float& across, float& down) const;
  float wetness = 0.0f;
  bool forcedRain = false;
  uint32_t localPlayerCount = 1;

  // 0, raised to 1, 2 or 3 by the PLAYER_2, PLAYER_3 or PLAYER_4 bit of mask; the highest wins.
  uint32_t playerIndex(uint32_t mask) const;
  // Writes "p_playerIDAsFlag" (one-hot) and "p_playerIDAsCount" (index, mirror, index, index)
  // for the view of mask into scope, when the scope has them.
  void setupView(uint32_t mask, EnvironmentParameterScope* scope) const;
  // "main_lower" 1, "main_upper_right" 1, "main_lower_left" 2, "main_lower_right" 3; any other 0.
  static uint32_t viewportPlayerIndex(const char* viewportName);

  // The sky grid's cells: 45 x 50, or on tier 0 and 1 devices at most one cell per 32 pixels.
  static void skyGridSize(int32_t tier, uint32_t width, uint32_t height, uint32_t& across, uint32_t& down);
  // The main light's direction negated, turned to elevation angle when angle is not 0 and the
  // light is not straight down; normalised, fourth component 0 (a zero vector stays zero).
  static KtVector4 sunDirection(float angle, const KtVector4& mainLight);
  // The sky material's constants in its parameter order ("rectangles", "backgrColour",
  // "darkspotColour", "hazeSunColour", "hazeOppColour", "angles", "fogHazeRanges", "sunDir",
  // "sunspotColourC", "sunspotColourM", "sunspotColourO") for a camera whose projection scales
  // x by p00 and y by p11, on a view of aspect width / height.
  static constexpr uint32_t kSkyConstants = 11;
  static void skyConstants(const SkyValues& sky, float p00, float p11, float aspect, const KtVector4& mainLight,
                           KtVector4 out[kSkyConstants]);
  // The sun quad's corners p1 to p4 around 3000 x direction, size across.
  static void sunCorners(const KtVector4& direction, float size, KtVector4 out[4]);

  // The rain's settings ("rain_fx.*") that the lean uses.
  struct RainLean {
    float lean;   // degrees
    float w;      // 0 at rest .. 1 once the lean reaches the switch angle
    float swing;  // degrees about the camera's z axis
  };
  static RainLean rainLean(float speedValue, float angleLimit, float angleSpeed, float initAngle, float revLimit,
                           float angleSwitch, float cameraSwing);
  // The rain's fall (0, -height, 0) turned by swing degrees about axis (the camera's z axis),
  // fourth component extent x falloff.
  static KtVector4 rainDirection(const KtVector4& axis, float swingDegrees, float height, float extent, float falloff);
  // Rain shows above the smallest wetness, or when forced.
  static bool rainShows(float wetness, bool forced);
  // The indices of a drop mesh drawn at wetness: all while forced.
  static uint32_t rainIndexCount(uint32_t count, float wetness, bool forced);
  // The rain slot of a view from its camera name's last character ('0' to '3'); -1 for any
  // other, which no slot holds.
  static int32_t rainViewIndex(const char* cameraName);
  // The cell map key of a point: x and z cell coordinates biased by 32768, interleaved (x even bits).
  static uint32_t rainCellKey(float x, float z, float extent);

  uint32_t playerBit(uint32_t n) const { return n < 4 ? m_playerBits[n] : 0u; }
  bool mirrorMode = false;

private:
  struct View {
    SkyValues sky;
    KtMatrix4 kart;
    float speed = 0.0f;
    bool rain = false;
  };
  void writeSky(const SceneView& scene, const View& view, KtRnDrawItemList& list, const KtRnSceneRecord& record);
  void writeSun(const SceneView& scene, const View& view, const KtMatrix4& viewProjection, KtRnDrawItemList& list,
                const KtRnSceneRecord& record);
  void writeRain(const SceneView& scene, const View& view, const KtMatrix4& viewProjection, KtRnDrawItemList& list,
                 const KtRnSceneRecord& record);
  bool emit(KtRnDrawItemList& list, const KtRnSceneRecord& record, uint16_t group, bool inverted,
                   KtRnRenderCommandWriter& w, bool written);
  // The cell's mesh, under a new id; false (logged) without room.
  bool requestRainMesh(RainCell& cell);
  void destroyRainMeshes();
  template <class T>
  void destroy(T*& object);

  uint32_t m_playerBits[4] = {};
  EnvironmentSystem* m_environment = nullptr;
  KtIAllocPool* m_allocator = nullptr;
  KtGfx* m_device = nullptr;
  int32_t m_tier = 3;
  uint32_t m_width = 0, m_height = 0;
  SimpleMesh* m_sky = nullptr;
  SimpleMesh* m_skyHalf = nullptr;
  SimpleMesh* m_quad = nullptr;
  EffectMaterial m_materials[kMaterialCount];
  int32_t m_skyParameters[kSkyConstants + 1] = {};  // the sky constants, then g_cameraWorld
  int32_t m_sunParameters[7] = {};                  // p1 to p4, g_viewProjection, g_cameraPosition; sunColour
  int32_t m_rainParameters[7] = {};  // g_instanceModel, m_direction, m_rainParameters, m_kartPosition, m_rainAngle, g_viewProjection, g_cameraRight
  View m_views[kViews];
  // render's own lists and command memory
  KtRnDrawItem m_items[2][kListItems] = {};
  KtRnDrawItemList m_lists[2];
  KtRnSceneSCB* m_commands = nullptr;
  bool m_submitted = false;
  uint32_t m_placedItems = 0;  // items given command memory, ever
  uint32_t m_frameLocalPlayers = 1;
  RainSettings m_rain;
  RainCells m_cells;
  RainMeshStore m_rainStore;  // render side
  KtRnCommandChannel* m_channel = nullptr;
  KtRnServices* m_services = nullptr;
  KtRnParameterScopeManager* m_scopes = nullptr;
  bool m_rainReady = false;
  uint32_t m_rainCursor = 0;  // the next cell to get its mesh
  uint32_t m_rainMeshes = 0;  // asked for
  uint32_t m_nextRainMeshId = 1;
  DrawCounts m_counts;
};

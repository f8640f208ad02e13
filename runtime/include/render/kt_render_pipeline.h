// The renderer's pipeline: every record the pipeline description declares (cameras, viewports,
// scene lists and scenes, conditions, callbacks, techniques, sampler contexts, post-processes,
// render targets with their layout regions and groups, and render-target sets), each found by
// name, with the graphics objects made for them when the pipeline is finalised.
#pragma once

#include "base/containers/kt_delegate.h"
#include "base/containers/kt_hash_map.h"
#include "base/core/kt_error.h"
#include "base/core/kt_string_ref.h"
#include "base/math/kt_matrix4.h"
#include "render/kt_rn_scene_command_buffer.h"

#include <atomic>
#include <cstdint>

class KtGfx;
class KtGfxObject;
class KtGfxRenderTargetSetup;
class KtIAllocPool;
class KtRenderNameTables;
class KtRenderTargetDeviceAdapter;
class KtRnPostProcessManager;
struct KtRnPostProcessInstance;
class KtRnTextureResource;
struct KtRenderPipelineScene;
struct KtRnScopeSet;

using KtRenderPipelineName = KtFixedString<32>;

// A named camera: its lens ranges and values, its box for orthographic projection and the
// matrices brought up to date from them (column-major, translation in the last column).
struct alignas(16) KtRenderPipelineCamera {
  KtRenderPipelineName name;
  float nearMin = 0.0f;
  float nearMax = 1e20f;
  float farMin = 0.0f;
  float farMax = 1e20f;
  float fovMin = 0.0f;
  float fovMax = 175.0f;
  float fov = 45.0f;  // degrees, vertical; 0 means orthographic
  float pixelAspect = 1.0f;
  // Defined from creation, so a camera a scene names before anything sets it still projects.
  float near = 0.1f;
  float far = 1000.0f;
  uint8_t flag = 0;  // mirrored x: drawn with counter-clockwise front faces
  float top = 1.0f;
  float left = -1.0f;
  float bottom = -1.0f;
  float right = 1.0f;
  KtMatrix4 projection;
  KtMatrix4 view;
  KtMatrix4 world;
  int32_t viewpoint = -1;  // the renderer's frame: its viewpoint index, -1 until it has one
  uint8_t driven = 0;      // a render camera has bound it (logged the first time)
};

// Fractions of the target set, unless the pixel width is not 0.
struct KtRenderPipelineViewport {
  KtRenderPipelineName name;
  float left = 0.0f;
  float top = 0.0f;
  float width = 1.0f;
  float height = 1.0f;
  uint32_t x = 0;
  uint32_t y = 0;
  uint32_t pixelWidth = 0;
  uint32_t pixelHeight = 0;
};

struct KtRenderPipelineSceneList {
  KtRenderPipelineName name;
  KtRenderPipelineScene* first = nullptr;
};

// A switch: its scenes are drawn only while it is enabled.
struct KtRenderPipelineCondition {
  KtRenderPipelineName name;
  uint8_t enabled = 1;
};

using KtRenderSceneCallback = KtDelegate<void(KtGfx*, KtRenderPipelineScene*)>;

// A scene naming a callback runs its delegate in place of drawing.
struct KtRenderPipelineCallback {
  KtRenderPipelineName name;
  KtRenderSceneCallback delegate;
};

// The render-layer bit of its own name, taken when it is created (0 for an unknown layer).
struct KtRenderPipelineTechnique {
  KtRenderPipelineName name;
  uint32_t mask = 0;
};

struct KtRenderPipelineSamplerContext {
  KtRenderPipelineName name;
};

struct KtRenderPostProcessMapping {
  char key[32];
  char value[32];
};

struct KtRenderPipelinePostProcess {
  KtRenderPipelineName name;
  KtIAllocPool* allocator = nullptr;
  KtRenderPipelineName description;
  uint32_t mappingCount = 0;
  KtRenderPostProcessMapping* mapping = nullptr;
  KtRnPostProcessInstance* instance = nullptr;
  KtRnPostProcessInstance* bypass = nullptr;
};

struct KtRenderTargetLayoutRegion {
  KtRenderPipelineName name;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t pixelSize = 4;
  uint32_t memoryBudget = 0;  // bytes
  uint8_t autoSized = 0;
  class KtRenderPipeline* pipeline = nullptr;
};

struct KtRenderTargetLayoutGroup {
  KtRenderPipelineName name;
  KtRenderTargetLayoutRegion* region = nullptr;
  uint8_t autoMode = 0;
  uint8_t overlap = 0;  // kept, read by no layout
};

struct KtRenderTarget {
  enum Kind : int32_t {
    kDisplay = 0,
    k2D = 1,
    kVolume = 2,  // with a depth dimension
    kDepthTexture = 3,
    kCube = 4,
    kDepthStencil = 5,
    kMSAA = 6,
    kMSAADepthStencil = 7,
  };
  KtRenderPipelineName name;
  KtGfxObject* object = nullptr;
  int32_t kind = kDisplay;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t depth = 0;
  uint32_t mipCount = 1;
  uint32_t sampleCount = 1;
  uint32_t format = 0;  // the device's format code
  KtRenderPipelineName shaderSymbol;
  KtRenderTargetLayoutGroup* group = nullptr;
  uint8_t regionSlot = 0;
  int32_t left = 0;
  int32_t top = 0;
  KtRnTextureResource* resource = nullptr;  // the sampling adaptor, made on first use
  uint32_t scope = 0;
};

// What a scene draws into: up to four colour targets (only the first takes part in the device
// set-up) and a depth target; its size is the largest of theirs.
struct KtRenderTargetSet {
  KtRenderPipelineName name;
  KtRenderTarget* colour[4] = {};
  KtRenderTarget* depth = nullptr;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t clearColour = 0;  // packed, red in the low byte
  float clearDepth = 1.0f;
  uint32_t clearStencil = 0;
  uint8_t restoreColour[4] = {};
  uint8_t restoreDepth = 0;
  KtGfxRenderTargetSetup* setup = nullptr;
};

// The part of a scene's command buffer the frame fills.
struct KtRnSceneSCB {
  uint32_t leading = 0;
  uint8_t* block = nullptr;
  uint32_t used = 0;
  uint32_t capacity = 0;
  std::atomic<uint32_t> offset{0};
  std::atomic<uint32_t>* offsetAddress = nullptr;
};

struct alignas(16) KtRenderPipelineScene {
  static constexpr uint32_t kMaxTechniques = 4;
  KtRenderPipelineName name;
  KtRenderPipelineScene* next = nullptr;
  KtRenderPipelineCondition* condition = nullptr;
  KtRenderPipelineCallback* callback = nullptr;
  KtRenderPipelineCamera* camera = nullptr;
  KtRenderPipelineCamera* poi = nullptr;  // the point-of-interest camera
  KtRenderPipelineViewport* viewport = nullptr;
  KtRenderTargetSet* targetSet = nullptr;
  KtRenderTarget* resolveTarget = nullptr;
  KtRenderPipelineTechnique* layers[kMaxTechniques] = {};  // the technique records it draws
  uint32_t layerCount = 0;
  KtRenderPipelineSamplerContext* samplerContext = nullptr;
  KtRnScopeSet* scopeSet = nullptr;
  std::atomic<uint32_t> setupOffset{0};
  std::atomic<uint32_t>* setupOffsetAddress = nullptr;
  KtRnSceneCommandBuffer setup;  // the set-up block, from the command-buffer allocator
  KtRnSceneSCB scb;
  uint32_t scbSize = 0;  // 0: the renderer's default
  int32_t rect[4] = {};  // the pixel viewport
  float aspect = 1.0f;
  uint32_t sortMode = 0;  // 0 MaterialStandard, 1 BackToFront, 2 FrontToBack, 3 and 4 the UI's
  uint32_t sceneMask = 0;     // the scene-flag bits ("MAIN_SCENE" ...)
  uint32_t groupMask[4] = {};  // the 128-bit mask of scene names
  uint32_t userData = 0;
  // Switches: clear colour 0 to 3, clear depth, clear stencil, begin (bind the set), end.
  uint8_t clearColour[4] = {1, 1, 1, 1};
  uint8_t clearDepth = 1;
  uint8_t clearStencil = 1;
  uint8_t rebind = 1;
  uint8_t end = 1;
  uint8_t reported = 0;  // its missing parts were logged once

  bool isActive() const { return condition == nullptr || condition->enabled != 0; }
  uint32_t firstLayerMask() const { return layerCount != 0 && layers[0] != nullptr ? layers[0]->mask : 0; }
};

// Everything setSceneDescription stores; null records are allowed.
struct KtRenderSceneDescription {
  KtRenderPipelineCondition* condition = nullptr;
  KtRenderPipelineCallback* callback = nullptr;
  KtRenderPipelineCamera* camera = nullptr;
  KtRenderPipelineCamera* poi = nullptr;  // null: the camera
  KtRenderPipelineViewport* viewport = nullptr;
  KtRenderTargetSet* targetSet = nullptr;
  KtRenderTarget* resolveTarget = nullptr;
  KtRenderPipelineTechnique* const* techniques = nullptr;
  uint32_t techniqueCount = 0;  // at most four are kept
  uint32_t scbSize = 0;
  uint32_t flagMask = 0;
  uint32_t sceneMask[4] = {};
  KtRenderPipelineSamplerContext* samplerContext = nullptr;
  KtRnScopeSet* scopeSet = nullptr;
  uint32_t sortType = 0;
  uint32_t userData = 0;
  uint8_t switches[8] = {1, 1, 1, 1, 1, 1, 1, 1};
};

class KtRenderPipeline {
public:
  template <class R>
  using Table = KtHashMap<const char*, R*>;
  static constexpr uint32_t kSceneNames = 128;
  static constexpr uint32_t kFlagNames = 32;
  static constexpr uint32_t kGroupNames = 128;

  KtRenderPipeline(KtIAllocPool* records, KtIAllocPool* commandBuffers, KtGfx* device, uint32_t rendererWord,
                   uint32_t defaultBufferSize, KtRenderNameTables* names, KtRnPostProcessManager* postProcess);
  ~KtRenderPipeline();
  KtRenderPipeline(const KtRenderPipeline&) = delete;
  KtRenderPipeline& operator=(const KtRenderPipeline&) = delete;

  // Regions reserved, targets and sets made, 2D targets registered with the post-process
  // manager, post-processes built. A graphics object the device refuses is logged and left null.
  [[nodiscard]] KtErrorCode finalise();
  // Undoes finalise in reverse; the records stay.
  void releaseGraphics();
  // Frees every record; the tables keep their buckets.
  void clear();

  // create: 22 for a known name (null), null when memory runs out (12 logged) or the table is
  // full (28); names are cut to 31 characters. find: the record or null.
  KtRenderPipelineCamera* createCamera(const char* name);
  KtRenderPipelineCamera* findCamera(const char* name) { return find(m_cameras, name); }
  KtRenderPipelineViewport* createViewport(const char* name);
  KtRenderPipelineViewport* findViewport(const char* name) { return find(m_viewports, name); }
  KtRenderPipelinePostProcess* createPostProcess(const char* name);
  KtRenderPipelinePostProcess* findPostProcess(const char* name) { return find(m_postProcesses, name); }
  KtRenderPipelineCallback* createCallback(const char* name);
  KtRenderPipelineCallback* findCallback(const char* name) { return find(m_callbacks, name); }
  KtRenderPipelineTechnique* createTechnique(const char* name);
  KtRenderPipelineTechnique* findTechnique(const char* name) { return find(m_techniques, name); }
  // A technique takes its layer's bit when made: layers named later (by a plug-in attached after
  // the pipeline was built) reach the techniques named after them here.
  void refreshTechniqueMasks();
  KtRenderPipelineCondition* createCondition(const char* name);
  KtRenderPipelineCondition* findCondition(const char* name) { return find(m_conditions, name); }
  KtRenderPipelineSceneList* createSceneList(const char* name);
  KtRenderPipelineSceneList* findSceneList(const char* name) { return find(m_sceneLists, name); }
  KtRenderPipelineSamplerContext* createGlobalSamplerContext(const char* name);
  KtRenderPipelineSamplerContext* findGlobalSamplerContext(const char* name) { return find(m_samplerContexts, name); }
  KtRenderTarget* createRenderTarget(const char* name);
  KtRenderTarget* findRenderTarget(const char* name) { return find(m_targets, name); }
  KtRenderTargetLayoutRegion* createLayoutRegion(const char* name);
  KtRenderTargetLayoutRegion* findLayoutRegion(const char* name) { return find(m_regions, name); }
  KtRenderTargetLayoutGroup* createLayoutGroup(const char* name);
  KtRenderTargetLayoutGroup* findLayoutGroup(const char* name) { return find(m_groups, name); }
  KtRenderTargetSet* createRenderTargetSet(const char* name);
  KtRenderTargetSet* findRenderTargetSet(const char* name) { return find(m_sets, name); }
  // Scenes of one name may coexist: they are kept by address and reached through their lists.
  KtRenderPipelineScene* createScene(const char* name);

  // The scene-name table: the entry's bit in the 128-bit scene mask is its position; -1 when
  // the table is full or the name empty.
  int32_t registerSceneName(const char* name);
  void clearSceneNames();
  // 1 << the name's entry among the first 32 (the visibility records' masks), 0 otherwise.
  uint32_t sceneMask(const char* name) const;
  // The group names: a name's position is its bit in the 128-bit group masks. 28 when full.
  [[nodiscard]] KtErrorCode addGroupName(const char* name);
  // The position of name among the group names, -1 when absent.
  int32_t groupIndex(const char* name) const;
  // Player views on screen, stored each frame by the split-screen view code.
  uint32_t splitCount = 1;
  // 1 << index of the preset name, 0 when absent.
  uint32_t sceneFlagBit(const char* name) const;
  uint32_t materialTypeBit(const char* name) const;

  static KtRenderPipelineScene* firstScene(const KtRenderPipelineSceneList* list) {
    return list != nullptr ? list->first : nullptr;
  }
  static KtRenderPipelineScene* lastScene(const KtRenderPipelineSceneList* list);
  // After `after`, or at the head when after is null.
  static void insertSceneAfter(KtRenderPipelineSceneList* list, KtRenderPipelineScene* scene,
                               KtRenderPipelineScene* after);
  void setSceneDescription(KtRenderPipelineScene* scene, const KtRenderSceneDescription& description);
  static void updateScenePixelViewport(KtRenderPipelineScene* scene);
  // Resolves a multisample first colour target into the scene's resolve target.
  void resolveScene(KtRenderPipelineScene* scene);
  static uint32_t getTechniqueLayerMask(const KtRenderPipelineTechnique* technique) {
    return technique != nullptr ? technique->mask : 0;
  }

  static void setFarRange(KtRenderPipelineCamera* camera, float min, float max);
  // fov, near and far clamped to the camera's ranges; 22 (camera unchanged) for a fov at or
  // below 0, which would otherwise turn it orthographic.
  [[nodiscard]] static KtErrorCode setPerspective(KtRenderPipelineCamera* camera, float fov, float near, float far,
                                                  float pixelAspect, uint8_t flag);
  static void setOrthographic(KtRenderPipelineCamera* camera, float left, float top, float right, float bottom,
                              float near, float far);
  static void setCameraWorldMatrix(KtRenderPipelineCamera* camera, const KtMatrix4& world) { camera->world = world; }
  static void updateCameraMatrices(KtRenderPipelineCamera* camera);
  static void getCameraProjection(KtMatrix4& out, const KtRenderPipelineCamera* camera, float aspect);

  static void setViewportEdges(KtRenderPipelineViewport* viewport, float left, float top, float right, float bottom);
  static void setViewportRect(KtRenderPipelineViewport* viewport, float left, float top, float width, float height);

  // Copies the description name and the pairs (count may be 0); 12 when the pairs get no memory.
  [[nodiscard]] KtErrorCode setPostProcessDescription(KtRenderPipelinePostProcess* postProcess, const char* description,
                                                      const KtRenderPostProcessMapping* pairs, uint32_t count);
  // 13 when built already; else the instance and its ".bypass" twin.
  [[nodiscard]] KtErrorCode buildPostProcess(KtRenderPipelinePostProcess* postProcess, KtRnPostProcessManager* manager);
  static KtRnPostProcessInstance* getPostProcessEffect(const KtRenderPipelinePostProcess* p) { return p->instance; }
  static KtRnPostProcessInstance* getPostProcessBypassEffect(const KtRenderPipelinePostProcess* p) { return p->bypass; }

  // Render targets, regions, groups and sets.
  static void setRegionDescription(KtRenderTargetLayoutRegion* region, uint32_t width, uint32_t height,
                                   uint32_t pixelSize, uint32_t memoryBudget);
  static void setGroupDescription(KtRenderTargetLayoutGroup* group, KtRenderTargetLayoutRegion* region,
                                  uint8_t autoMode, uint8_t overlap);
  static void setRenderTargetDescription(KtRenderTarget* target, int32_t kind, uint32_t width, uint32_t height,
                                         uint32_t depth, uint32_t format, uint32_t sampleCount, uint32_t mipCount,
                                         const char* shaderSymbol, uint32_t scope);
  static void setRenderTargetPlacement(KtRenderTarget* target, KtRenderTargetLayoutGroup* group, int32_t left,
                                       int32_t top);
  static void setSetColour(KtRenderTargetSet* set, KtRenderTarget* target, uint32_t index, uint8_t restore);
  static void setSetDepth(KtRenderTargetSet* set, KtRenderTarget* target, uint8_t restore);
  static KtRenderTarget* getSetDepth(const KtRenderTargetSet* set) { return set->depth; }
  static uint32_t getSetWidth(const KtRenderTargetSet* set) { return set->width; }
  static uint32_t getSetHeight(const KtRenderTargetSet* set) { return set->height; }

  void createRenderTargetGraphics(KtRenderTarget* target, KtRenderTargetDeviceAdapter* adapter);
  void createSetGraphics(KtRenderTargetSet* set, KtGfx* device);
  // 22 (nothing bound) for a kind that cannot be sampled.
  [[nodiscard]] KtErrorCode bindRenderTargetTexture(KtRenderTarget* target, KtGfx* device, uint32_t unit);

  // "backbuffer" and "backbuffer2" over the device's displays.
  void createDisplayTargets();
  void setDisplayTargetSize(uint32_t display, uint32_t width, uint32_t height);
  // Resizes the targets' storage in place and re-attaches display set-ups after a display change.
  void resizeGraphics();

  uint32_t renderTargetCount() const { return m_targets.count(); }
  // Writes renderTargetCount() pointers in table order.
  void listRenderTargets(KtRenderTarget** out);
  void destroyLayoutGroup(KtRenderTargetLayoutGroup* group);
  void destroyRenderTarget(KtRenderTarget* target);
  // The sampling adaptor of a 2D, cube or depth-texture target with an object; null otherwise.
  KtRnTextureResource* getTextureResource(KtRenderTarget* target);

  // Packs the group's targets into its region (guillotine split). 12 with a log line for a
  // target that fits nowhere (left unplaced, its graphics not made) or when no size is found.
  [[nodiscard]] KtErrorCode layoutGroup(KtRenderTargetLayoutGroup* group, uint32_t alignX, uint32_t alignY,
                                        uint32_t sizeAlignX, uint32_t sizeAlignY, uint32_t widthStep);

  // Packs targets in this order into a width x height region with alignments {position x, y,
  // size x, y}; a target that fits nowhere is logged and gets left and top -1. True when all fit.
  bool packTargets(KtRenderTarget** targets, uint32_t count, uint32_t width, uint32_t height, const uint32_t align[4]) {
    uint32_t extent[2];
    return packAll(targets, count, width, height, align, true, extent);
  }

  KtGfx* device() const { return m_device; }
  KtRnPostProcessManager* postProcessManager() const { return m_postProcess; }
  KtRenderNameTables* nameTables() const { return m_names; }
  KtRenderTargetDeviceAdapter* adapter() const { return m_adapter; }
  // The tables the renderer walks.
  KtHashMap<KtRenderPipelineScene*, KtRenderPipelineScene*>& scenes() { return m_scenes; }
  Table<KtRenderTarget>& renderTargets() { return m_targets; }
  // Record counts, for the log.
  uint32_t cameraCount() const { return m_cameras.count(); }
  uint32_t sceneCount() const { return m_scenes.count(); }
  uint32_t setCount() const { return m_sets.count(); }
  // Writes one "RENDER" line per record kind with the names it holds.
  void logRecords() const;

private:
  // Defined here: the inline finders above use it from other areas' objects.
  template <class R>
  R* find(Table<R>& table, const char* name) {
    if (name == nullptr) return nullptr;
    // names are kept cut to 31 characters: look them up the same way
    const KtRenderPipelineName key(name);
    R** found = table.find(key.c_str());
    return found != nullptr ? *found : nullptr;
  }
  template <class R>
  R* create(Table<R>& table, const char* name, const char* what);
  template <class R>
  void freeAll(Table<R>& table);
  template <class R>
  void logNames(const Table<R>& table, const char* what) const;
  void freeScene(KtRenderPipelineScene* scene);
  void freeTarget(KtRenderTarget* target);
  void freePostProcess(KtRenderPipelinePostProcess* postProcess);
  struct PackNode;
  PackNode* packTarget(PackNode* node, KtRenderTarget* target, const uint32_t align[4]);
  bool packAll(KtRenderTarget** targets, uint32_t count, uint32_t width, uint32_t height, const uint32_t align[4],
               bool place, uint32_t* extent);
  void freeNodes(PackNode* node);

  KtIAllocPool* m_records;
  KtIAllocPool* m_commandBuffers;
  KtGfx* m_device;
  uint32_t m_rendererWord;
  uint32_t m_defaultBufferSize;
  KtRenderTargetDeviceAdapter* m_adapter = nullptr;
  KtRenderNameTables* m_names;
  KtRnPostProcessManager* m_postProcess;
  Table<KtRenderTargetLayoutRegion> m_regions;
  Table<KtRenderTargetLayoutGroup> m_groups;
  Table<KtRenderTarget> m_targets;
  Table<KtRenderTargetSet> m_sets;
  Table<KtRenderPipelineSamplerContext> m_samplerContexts;
  Table<KtRenderPipelineCamera> m_cameras;
  Table<KtRenderPipelineViewport> m_viewports;
  Table<KtRenderPipelinePostProcess> m_postProcesses;
  Table<KtRenderPipelineCallback> m_callbacks;
  Table<KtRenderPipelineTechnique> m_techniques;
  Table<KtRenderPipelineCondition> m_conditions;
  KtHashMap<KtRenderPipelineScene*, KtRenderPipelineScene*> m_scenes;
  Table<KtRenderPipelineSceneList> m_sceneLists;
  KtRenderPipelineName m_materialTypes[32];
  KtRenderPipelineName m_sceneFlags[kFlagNames];
  KtRenderPipelineName m_sceneNames[kSceneNames];
  KtRenderPipelineName m_groupNames[kGroupNames];
};

// Makes and destroys the targets' graphics objects on the device, by kind. Regions need no
// reservation on this device: reserve and release answer 0, placement and region are ignored.
class KtRenderTargetDeviceAdapter {
public:
  explicit KtRenderTargetDeviceAdapter(KtGfx* device) : m_device(device) {}
  virtual ~KtRenderTargetDeviceAdapter() = default;
  KtGfx* getDevice() const { return m_device; }
  // {width, height, bytes per row, 0}.
  virtual KtErrorCode reserveRegion(const uint32_t description[4], const char* region);
  virtual KtErrorCode releaseRegion(const char* region);
  // description: the words of the kind (see the pipeline's createRenderTargetGraphics);
  // placement {left, top}; region may be null.
  virtual KtGfxObject* create(int32_t kind, const uint32_t* description, const int32_t placement[2],
                              const char* region);
  virtual void destroy(int32_t kind, KtGfxObject* object);

private:
  KtGfx* m_device;
};

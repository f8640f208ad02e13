// Stand-in for the render pipeline that the pipeline scripts build: its scene and flag-name
// tables, and what the renderer's frame reads of it: cameras, render targets and target sets
// over real device objects, layers, conditions, post-process chains and the ordered scene list.
// The scripted pipeline replaces it.
#pragma once

#include "base/containers/kt_delegate.h"
#include "base/core/kt_error.h"
#include "base/math/kt_matrix4.h"
#include "render/kt_render_name_tables.h"
#include "render/kt_rn_scene_command_buffer.h"

#include <atomic>
#include <cstdint>

class KtGfx;
class KtGfxObject;
class KtGfxRenderTargetSetup;
class KtIAllocPool;
class KtRenderNameTables;
class KtRnTextureResource;
struct KtRenderPipelineScene;
struct KtRnScopeSet;

// The names a pipeline starts with; null arrays are allowed with a count of 0.
struct KtRenderPipelineDesc {
  const char* const* sceneNames = nullptr;
  uint32_t sceneCount = 0;
  const char* const* flagNames = nullptr;
  uint32_t flagCount = 0;
  KtIAllocPool* allocator = nullptr;  // scene buffers and adaptors; none: scenes cannot be added
  KtGfx* device = nullptr;            // none: targets and target sets cannot be made
  uint32_t sceneBufferSize = 2048;    // each scene's set-up command buffer
};

// A camera of the pipeline: its lens, its transform (camera to world) and the matrices
// brought up to date from them.
struct KtRnPipelineCamera {
  char name[32] = {};
  float nearBounds[2] = {0.0f, 1e20f};
  float farBounds[2] = {0.0f, 1e20f};
  float fovBounds[2] = {0.0f, 175.0f};
  float fov = 45.0f;  // degrees; 0 means orthographic
  float pixelAspect = 1.0f;
  uint8_t flag = 0;  // mirrored x: drawn with counter-clockwise front faces
  float nearClip = 0.1f;
  float farClip = 1000.0f;
  float top = 1.0f, left = -1.0f, bottom = -1.0f, right = 1.0f;
  KtMatrix4 transform;
  KtMatrix4 projection;
  KtMatrix4 view;
  int32_t viewpoint = -1;  // the frame's viewpoint index, -1 until it has one
  uint8_t driven = 0;      // a render camera has bound it (logged the first time)

  void setPerspective(float fovDegrees, float nearDistance, float farDistance, float aspect, uint8_t flagByte);
  void setOrthographic(float l, float r, float b, float t, float nearDistance, float farDistance);
  void setTransform(const KtMatrix4& m) { transform = m; }
  // Projection from the lens (x scale 1 / tan(fov / 2), to be divided by the view's aspect) and
  // view = inverse(transform).
  void update();
};

// A render target the pipeline made, published to shaders under its symbol in one scope.
struct KtRenderPipelineTarget {
  enum Kind : uint8_t { kNone, k2D, kCube, kDepth, kMSAA };
  char name[32] = {};
  char shaderSymbol[32] = {};
  uint32_t scope = 0;
  Kind kind = kNone;
  KtGfxObject* object = nullptr;
  KtRnTextureResource* adaptor = nullptr;
  int32_t width = 0;
  int32_t height = 0;

  // Made on first use for 2D, cube and depth targets; null for other kinds.
  KtRnTextureResource* getTextureAdaptor(KtIAllocPool* allocator);
};

// What a scene draws into: the device set-up over up to four colour targets and a depth target,
// what each keeps from the previous pass, and the clear values.
struct KtRenderTargetSet {
  char name[32] = {};
  KtGfxRenderTargetSetup* setup = nullptr;
  KtRenderPipelineTarget* colour[4] = {};
  KtRenderPipelineTarget* depth = nullptr;
  uint8_t restoreColour[4] = {};
  uint8_t restoreDepth = 0;
  bool backBuffer = false;
  uint32_t clearColour = 0;  // packed, red in the low byte
  float clearDepth = 1.0f;
  int32_t clearStencil = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// Absolute pixels when width is above 0, else fractions of the target set's size.
struct KtRnPipelineViewport {
  int32_t x = 0, y = 0, width = 0, height = 0;
  float fraction[4] = {0.0f, 0.0f, 1.0f, 1.0f};
};

struct KtRenderPipelineLayer {
  char name[32] = {};
  uint32_t mask = 0;  // the render layer's bit, set once the name tables know it
};

// A condition: its scene is drawn only while it is set.
struct KtRenderPipelineFlag {
  char name[32] = {};
  uint8_t value = 0;
};

using KtRenderSceneCallback = KtDelegate<void(KtGfx*, KtRenderPipelineScene*)>;
// A post-process chain's form: run on the device with the scene set's index and the time.
using KtRenderPostProcess = KtDelegate<void(KtGfx*, uint32_t, float)>;

struct KtRenderPostProcessChain {
  char name[32] = {};
  KtRenderPostProcess normal;
  KtRenderPostProcess bypass;  // may be empty
};

// The part of a scene's SCB the frame fills.
struct KtRnSceneSCB {
  uint32_t leading = 0;
  uint8_t* block = nullptr;
  uint32_t used = 0;
  uint32_t capacity = 0;
  std::atomic<uint32_t> offset{0};
  std::atomic<uint32_t>* offsetAddress = nullptr;
};

struct KtRenderPipelineScene {
  static constexpr uint32_t kMaxLayers = 4;
  char name[32] = {};
  KtRenderPipelineFlag* condition = nullptr;
  KtRenderSceneCallback callback;
  KtRnPipelineCamera* camera = nullptr;
  KtRnPipelineCamera* poi = nullptr;
  KtRnPipelineViewport viewport;
  KtRenderTargetSet* targetSet = nullptr;
  KtRenderPipelineTarget* resolveTarget = nullptr;
  KtRenderPipelineLayer* layers[kMaxLayers] = {};
  uint32_t layerCount = 0;
  uint32_t scbSize = 0;  // 0: the renderer's default
  KtRnSceneCommandBuffer setup;
  std::atomic<uint32_t> setupOffset{0};
  KtRnSceneSCB scb;
  int32_t rect[4] = {};
  float aspect = 1.0f;
  uint32_t sortMode = 0;
  uint32_t sceneMask = 0;
  uint32_t groupMask[4] = {};
  uint8_t clearColour[4] = {};
  uint8_t clearDepth = 0;
  uint8_t clearStencil = 0;
  uint8_t rebind = 0;
  uint8_t end = 0;
  KtRnScopeSet* scopeSet = nullptr;
  uint8_t reported = 0;  // its missing parts were logged once

  bool isActive() const { return condition == nullptr || condition->value != 0; }
  uint32_t firstLayerMask() const { return layerCount != 0 && layers[0] != nullptr ? layers[0]->mask : 0; }
};

class KtRenderPipeline {
public:
  static constexpr uint32_t kTableSize = KtRenderNameTables::kCapacity;
  static constexpr uint32_t kMaxScenes = 32;
  static constexpr uint32_t kMaxCameras = 16;
  static constexpr uint32_t kMaxTargets = 32;
  static constexpr uint32_t kMaxTargetSets = 16;
  static constexpr uint32_t kMaxLayers = 32;
  static constexpr uint32_t kMaxFlags = 32;
  static constexpr uint32_t kMaxChains = 8;
  static constexpr uint32_t kMaxGroupNames = 128;

  // Names past 32, empty or too long are left out with a log line.
  explicit KtRenderPipeline(const KtRenderPipelineDesc& desc);
  ~KtRenderPipeline();
  KtRenderPipeline(const KtRenderPipeline&) = delete;
  KtRenderPipeline& operator=(const KtRenderPipeline&) = delete;

  [[nodiscard]] KtErrorCode start();
  [[nodiscard]] KtErrorCode stop();
  bool isStarted() const { return m_started; }

  // 1 << index of the first scene / flag name equal to name, 0 when absent.
  uint32_t sceneMask(const char* name) const { return KtRenderNameTables::maskOf(m_sceneNames, m_sceneNameCount, name); }
  uint32_t flagMask(const char* name) const { return KtRenderNameTables::maskOf(m_flags, m_flagCount, name); }
  // Adds a name to the scene table (the script's scene masks name them); 28 when full.
  [[nodiscard]] KtErrorCode addSceneName(const char* name);
  // The group names: a name's position is its bit in the 128-bit group masks. 28 when full.
  [[nodiscard]] KtErrorCode addGroupName(const char* name);
  // The position of name among the group names, -1 when absent.
  int32_t groupIndex(const char* name) const;
  // Player views on screen, stored each frame by the split-screen view code.
  uint32_t splitCount = 1;

  // Declarations, as the pipeline scripts make them. Each answers null (logged) when its table
  // is full, the name is taken or too long, or the device or memory refuses.
  KtRnPipelineCamera* addCamera(const char* name);
  KtRenderPipelineTarget* addTarget(const char* name, KtRenderPipelineTarget::Kind kind, int32_t width,
                                    int32_t height);
  // The device set-up over the named targets; the back buffer when backBuffer is set.
  KtRenderTargetSet* addTargetSet(const char* name, KtRenderPipelineTarget* const colour[4],
                                  KtRenderPipelineTarget* depth, bool backBuffer);
  KtRenderPipelineLayer* declareLayer(const char* name);
  KtRenderPipelineFlag* addCondition(const char* name, uint8_t value);
  KtRenderPipelineScene* addScene(const char* name);
  KtRenderPostProcessChain* addPostProcessChain(const char* name);

  KtRnPipelineCamera* findCamera(const char* name);
  KtRenderPipelineTarget* findTarget(const char* name);
  KtRenderTargetSet* findTargetSet(const char* name);
  KtRenderPipelineLayer* findLayer(const char* name);
  KtRenderPipelineFlag* findCondition(const char* name);
  KtRenderPostProcessChain* findPostProcessChain(const char* name);
  // The index of the scene called name, -1 when there is none.
  int32_t findScene(const char* name) const;

  uint32_t sceneCount() const { return m_sceneCount; }
  KtRenderPipelineScene* scene(uint32_t index) { return index < m_sceneCount ? m_scenes[index] : nullptr; }
  const char* sceneName(uint32_t index) const { return index < m_sceneCount ? m_scenes[index]->name : nullptr; }
  uint32_t targetCount() const { return m_targetCount; }
  KtRenderPipelineTarget* target(uint32_t index) { return index < m_targetCount ? &m_targets[index] : nullptr; }
  uint32_t cameraCount() const { return m_cameraCount; }

  // Each layer takes its bit from the name tables (0 for a name they lack).
  void refreshLayerMasks(const KtRenderNameTables& tables);
  // The scene's viewport rectangle and aspect ratio, from its viewport and target set.
  static void updateViewport(KtRenderPipelineScene& scene);
  // Resolves the scene's colour target 0 into its resolve target when both are multisampled / 2D.
  void resolve(KtRenderPipelineScene& scene);
  // Destroys the targets and target sets (the scene set-up is unloaded); scenes stay.
  void releaseTargets();
  KtGfx* device() const { return m_device; }

private:
  static uint32_t fill(char (*table)[KtRenderNameTables::kNameLength], const char* const* names, uint32_t count);
  static bool nameFits(const char* name, const char* what);

  KtIAllocPool* m_allocator;
  KtGfx* m_device;
  uint32_t m_sceneBufferSize;
  char m_sceneNames[kTableSize][KtRenderNameTables::kNameLength] = {};
  char m_flags[kTableSize][KtRenderNameTables::kNameLength] = {};
  uint32_t m_sceneNameCount = 0;
  uint32_t m_flagCount = 0;
  char m_groupNames[kMaxGroupNames][KtRenderNameTables::kNameLength] = {};
  uint32_t m_groupNameCount = 0;
  bool m_started = false;

  KtRenderPipelineScene* m_scenes[kMaxScenes] = {};
  uint32_t m_sceneCount = 0;
  KtRnPipelineCamera m_cameras[kMaxCameras];
  uint32_t m_cameraCount = 0;
  KtRenderPipelineTarget m_targets[kMaxTargets];
  uint32_t m_targetCount = 0;
  KtRenderTargetSet m_targetSets[kMaxTargetSets];
  uint32_t m_targetSetCount = 0;
  KtRenderPipelineLayer m_layers[kMaxLayers];
  uint32_t m_layerCount = 0;
  KtRenderPipelineFlag m_conditions[kMaxFlags];
  uint32_t m_conditionCount = 0;
  KtRenderPostProcessChain m_chains[kMaxChains];
  uint32_t m_chainCount = 0;
};

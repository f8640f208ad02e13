// The renderer's post-process service: the registries descriptions and instances resolve names
// against, the pooled intermediate targets, the screen meshes, and the instances with their passes.
#pragma once

#include "base/containers/kt_hash_map.h"
#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "render/kt_rn_post_process_description.h"

#include <cstdint>

class KtGfx;
class KtGfxBoundVertexShader;
class KtGfxIndexBuffer;
class KtGfxObject;
class KtGfxRenderTargetSetup;
class KtGfxSamplerState;
class KtGfxVertexBuffer;
class KtGfxVertexLayout;
class KtGfxVertexShader;
class KtIAllocPool;
class KtRenderPipeline;
class KtRnParameterScopeManager;
class KtRnResourceRegistry;
struct KtGfxSamplerDesc;
struct KtRenderPostProcessMapping;

struct KtRnPostProcessSampler {
  char name[32];
  KtGfxSamplerState* state;
};

struct KtRnPostProcessBoundShader {
  KtGfxBoundVertexShader* bound;
  KtGfxVertexShader* key;
  uint32_t uses;
};

// A render target passes sample or draw into by name. Kind 0 is the back buffer, whose second
// set-up is the one passes draw through; kind 5 a 2D render target.
struct KtRnPostProcessNamedTarget {
  char name[32];
  uint32_t kind;
  KtGfxObject* target;
  KtGfxRenderTargetSetup* setup;
  KtGfxRenderTargetSetup* backBufferSetup;
};

// The size and format intermediate targets scale from.
struct KtRnPostProcessTargetInfo {
  char name[32];
  uint32_t width, height, depth, format;
};

// An intermediate target shared by every instance that needs its size, depth and format.
struct KtRnPostProcessTarget {
  static constexpr uint32_t kHeld = 1u << 31;  // taken by the instance being built
  const KtRnPostProcessTargetDesc* description;
  uint32_t width, height, depth, format;
  uint32_t kind;  // 5 2D, 6 3D, 0 until made
  KtGfxObject* target;
  uint32_t uses;  // count in 31 bits, kHeld
  KtGfxRenderTargetSetup** setups;  // one per slice
  uint32_t group;  // 0 rgba8, 1 rgba16, 2 rgba32
  uint8_t pending;  // objects still to make
  uint32_t useCount() const { return uses & ~kHeld; }
};

// Two f32 per vertex in clip space, u16 indices.
struct KtRnPostProcessGrid {
  KtGfxVertexBuffer* vertices = nullptr;
  KtGfxIndexBuffer* indices = nullptr;
  uint32_t stride = 8;
  uint32_t triangles = 0;

  // (columns + 1) x (rows + 1) cells; 88 (reported) when a buffer cannot be made.
  [[nodiscard]] KtErrorCode build(KtGfx* device, KtIAllocPool* allocator, uint32_t columns, uint32_t rows);
  void destroy(KtGfx* device);
};

struct KtRnPostProcessInputSource {
  const KtRnPostProcessInputBinding* binding;
  KtRnPostProcessTarget* target;
  KtRnPostProcessNamedTarget* named;
};

// A pass record: game code finds it by name and switches it with enabled.
struct KtRnPostProcessPass {
  const KtRnPostProcessPassDesc* description;  // null for a script-declared pass, which draws nothing
  char name[32];
  KtRnPostProcessInputSource* inputs;
  KtRnPostProcessTarget* output;
  KtRnPostProcessNamedTarget* namedOutput;
  uint8_t enabled;
};

struct KtRnPostProcessInstance {
  static constexpr uint16_t kNoPass = 0xFFFFu;
  explicit KtRnPostProcessInstance(KtIAllocPool* pool) : allocator(pool), passNames(pool) {}

  KtIAllocPool* allocator;
  char name[32] = {};
  char description[64] = {};
  uint32_t mappingCount = 0;
  uint32_t targetCount = 0;
  KtRnPostProcessTarget** targets = nullptr;
  uint32_t passCount = 0;
  KtRnPostProcessPass* passes = nullptr;
  KtHashMap<const char*, uint16_t> passNames;  // a name given twice finds the first pass

  // The index of the pass called passName (exact), kNoPass when absent.
  uint16_t findPass(const char* passName);
  KtRnPostProcessPass* getPass(uint16_t index) { return index < passCount ? &passes[index] : nullptr; }
};

class KtRnPostProcessManager {
public:
  static constexpr uint32_t kMaxCalls = 64;
  // The manager's trace of registry and instance calls, for the log and tests.
  enum Op : uint8_t { kRegisterTarget, kRegisterInfo, kUnregisterTarget, kUnregisterInfo, kCreate, kDestroy, kRun };
  struct Call {
    Op op;
    char name[64];
  };

  // device and resources may be null (headless: nothing is made or drawn); tier sets the grids.
  explicit KtRnPostProcessManager(KtIAllocPool* allocator, KtGfx* device = nullptr,
                                  KtRnResourceRegistry* resources = nullptr, int32_t tier = 0);
  ~KtRnPostProcessManager();
  KtRnPostProcessManager(const KtRnPostProcessManager&) = delete;
  KtRnPostProcessManager& operator=(const KtRnPostProcessManager&) = delete;

  // False when a registry's table could not be had at construction.
  bool isComplete() const {
    return m_infos.tableEntries() != 0 && m_named.tableEntries() != 0 && m_bound.tableEntries() != 0 &&
           m_instances.tableEntries() != 0 && m_samplers.tableEntries() != 0;
  }

  void setPipeline(KtRenderPipeline* pipeline) { m_pipeline = pipeline; }
  KtRenderPipeline* pipeline() const { return m_pipeline; }
  void setParameterScope(KtRnParameterScopeManager* scope) { m_scope = scope; }
  KtRnParameterScopeManager* parameterScope() const { return m_scope; }
  KtGfx* device() const { return m_device; }
  KtRnResourceRegistry* resources() const { return m_resources; }

  // Null with 22 when the name is present.
  KtRnPostProcessNamedTarget* registerNamedTarget(const char* name, uint32_t kind, KtGfxObject* target);
  [[nodiscard]] KtErrorCode unregisterNamedTarget(const char* name);
  KtRnPostProcessNamedTarget* findNamedTarget(const char* name);
  // A present name reports 22 and answers the existing record unchanged.
  KtRnPostProcessTargetInfo* registerTargetInfo(const char* name, uint32_t width, uint32_t height, uint32_t depth,
                                                uint32_t format);
  [[nodiscard]] KtErrorCode unregisterTargetInfo(const char* name);
  KtRnPostProcessTargetInfo* findTargetInfo(const char* name);
  // Null with 22 when the name is present or the device makes no sampler state.
  KtRnPostProcessSampler* registerSampler(const char* name, const KtGfxSamplerDesc& desc);
  [[nodiscard]] KtErrorCode unregisterSampler(const char* name);
  KtRnPostProcessSampler* findSampler(const char* name);

  // The vertex shader bound to the screen-grid layout, shared and counted; null when the
  // device cannot bind it.
  KtRnPostProcessBoundShader* acquireBoundVertexShader(KtGfxVertexShader* shader);
  void releaseBoundVertexShader(KtRnPostProcessBoundShader* record);

  // The descriptions its factory made, given back when the manager goes first. 12 when full.
  [[nodiscard]] KtErrorCode rememberDescription(KtRnPostProcessDescriptionResource* description);
  void forgetDescription(KtRnPostProcessDescriptionResource* description);

  // A name in use reports 22 and answers the existing instance. A description that is no "PP"
  // resource gives an instance of the passes the script declared for it (drawing nothing).
  KtRnPostProcessInstance* createInstance(const char* name, const char* description,
                                          const KtRenderPostProcessMapping* mapping, uint32_t count);
  KtRnPostProcessInstance* findInstance(const char* name);
  [[nodiscard]] KtErrorCode destroyInstance(KtRnPostProcessInstance* instance);
  [[nodiscard]] KtErrorCode destroyInstanceByName(const char* name);

  // Runs the enabled passes, constants and textures read from row of the global scope.
  void run(KtRnPostProcessInstance* instance, uint32_t row = 0);
  // Fractions of the back buffer that back-buffer passes draw into.
  void setScissorRect(float left, float top, float right, float bottom);
  const float* outputArea() const { return m_scissor; }
  // Grids rebuilt, back-buffer set-ups made again over the current back buffer.
  [[nodiscard]] KtErrorCode rebuildForDisplay();

  // A pass name the script declares for a description that has no "PP" resource: instances of
  // it hold those passes enabled. 12 when the tables are full, 22 for a bad name.
  [[nodiscard]] KtErrorCode addDescriptionPass(const char* description, const char* passName);

  const KtRnPostProcessGrid& grid(uint32_t index) const { return m_grids[index]; }  // quad, full, half
  uint32_t pooledTargets() const { return m_targets.count(); }
  const KtRnPostProcessTarget* pooledTarget(uint32_t index) const { return m_targets[index]; }
  uint32_t callCount() const { return m_callCount < kMaxCalls ? m_callCount : kMaxCalls; }
  const Call& call(uint32_t index) const { return m_calls[(m_callCount - callCount() + index) % kMaxCalls]; }
  void clearCalls() { m_callCount = 0; }
  uint32_t liveInstances() const { return m_instances.count(); }
  // Named targets beyond the back buffer.
  uint32_t registeredTargets() const { return m_named.count(); }
  uint32_t passesDrawn() const { return m_passesDrawn; }
  uint32_t boundShaders() const { return m_bound.count(); }

  uint32_t gridDetailLevel = 0;  // written by game code; above 2 the half-density grid

private:
  struct Declared {
    char name[64];
    char passes[16][32];
    uint32_t passCount;
  };
  static constexpr uint32_t kMaxDeclared = 8;

  void record(Op op, const char* name);
  void buildGrids();
  [[nodiscard]] KtErrorCode makeSetups(KtRnPostProcessNamedTarget* named);
  void destroySetups(KtRnPostProcessNamedTarget* named);
  const char* mapName(const char* name) const;
  KtRnPostProcessInstance* makeInstance(const char* name, const char* description);
  [[nodiscard]] KtErrorCode fillFromDescription(KtRnPostProcessInstance* instance,
                                                const KtRnPostProcessDescriptionResource* description);
  KtRnPostProcessTarget* acquireTarget(const KtRnPostProcessTargetDesc& t, uint32_t group,
                                       const KtRnPostProcessTargetInfo* ref);
  void createTargetObjects(KtRnPostProcessTarget* target);
  void releaseTarget(KtRnPostProcessTarget* target);
  void freeInstance(KtRnPostProcessInstance* instance);
  void runPass(const KtRnPostProcessPass& pass, KtGfxRenderTargetSetup* setup, uint32_t slice, uint32_t slices,
               uint32_t row);

  KtIAllocPool* m_allocator;
  KtGfx* m_device;
  KtRnResourceRegistry* m_resources;
  KtRnPostProcessFactory m_factory;
  KtRnParameterScopeManager* m_scope = nullptr;
  KtHashMap<const char*, KtRnPostProcessTargetInfo*> m_infos;
  KtVector<KtRnPostProcessTarget*> m_targets;
  KtHashMap<const char*, KtRnPostProcessNamedTarget*> m_named;
  KtRnPostProcessNamedTarget m_backBuffer = {};  // "backbuffer", kind 0: kept in place, never allocated
  KtHashMap<KtGfxVertexShader*, KtRnPostProcessBoundShader*> m_bound;
  KtHashMap<const char*, KtRnPostProcessInstance*> m_instances;
  KtHashMap<const char*, KtRnPostProcessSampler*> m_samplers;
  KtVector<KtRnPostProcessDescriptionResource*> m_descriptions;
  KtRnPostProcessGrid m_grids[3];
  KtGfxVertexLayout* m_layout = nullptr;
  float m_scissor[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  KtRenderPipeline* m_pipeline = nullptr;
  int32_t m_tier;
  const KtRenderPostProcessMapping* m_mapping = nullptr;  // of the instance being built
  uint32_t m_mappingCount = 0;
  Declared m_declared[kMaxDeclared] = {};
  uint32_t m_declaredCount = 0;
  Call m_calls[kMaxCalls] = {};
  uint32_t m_callCount = 0;
  uint32_t m_passesDrawn = 0;
  bool m_factoryRegistered = false;
};

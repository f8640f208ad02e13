// Stand-in for the renderer's post-process service until post-processing runs its passes: it
// keeps the instances the pipeline builds and records every register, create, destroy and run
// call, so the pipeline's finalise and release can be followed (and logged).
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class KtGfxObject;
class KtIAllocPool;
class KtRenderPipeline;
struct KtRenderPostProcessMapping;

// A named step of an instance; game code switches it by index.
struct KtRnPostProcessPass {
  char name[32];
  uint8_t enabled;
};

struct KtRnPostProcessInstance {
  static constexpr uint32_t kMaxPasses = 16;
  static constexpr uint16_t kNoPass = 0xFFFFu;
  char name[32];
  char description[64];
  uint32_t mappingCount;
  KtRnPostProcessPass passes[kMaxPasses];
  uint32_t passCount;

  // The index of the pass called passName (exact), kNoPass when absent.
  uint16_t findPass(const char* passName) const;
  KtRnPostProcessPass* getPass(uint16_t index) { return index < passCount ? &passes[index] : nullptr; }
};

class KtRnPostProcessManager {
public:
  static constexpr uint32_t kMaxCalls = 64;
  enum Op : uint8_t {
    kRegisterTarget,
    kRegisterInfo,
    kUnregisterTarget,
    kUnregisterInfo,
    kCreate,
    kDestroy,
    kRun,
  };
  struct Call {
    Op op;
    char name[64];
  };

  explicit KtRnPostProcessManager(KtIAllocPool* allocator) : m_allocator(allocator) {}
  ~KtRnPostProcessManager();
  KtRnPostProcessManager(const KtRnPostProcessManager&) = delete;
  KtRnPostProcessManager& operator=(const KtRnPostProcessManager&) = delete;

  void setPipeline(KtRenderPipeline* pipeline) { m_pipeline = pipeline; }
  KtRenderPipeline* pipeline() const { return m_pipeline; }

  void registerNamedTarget(const char* name, uint32_t kind, KtGfxObject* object);
  void registerTargetInfo(const char* name, uint32_t width, uint32_t height, uint32_t depth, uint32_t format);
  void unregisterNamedTarget(const char* name);
  void unregisterTargetInfo(const char* name);
  // Null (12 recorded) when memory runs out.
  KtRnPostProcessInstance* createInstance(const char* name, const char* description,
                                          const KtRenderPostProcessMapping* mapping, uint32_t count);
  void destroyInstance(KtRnPostProcessInstance* instance);
  void run(KtRnPostProcessInstance* instance);
  // The live instance of that name, null when none.
  KtRnPostProcessInstance* findInstance(const char* name) const;

  // Until descriptions are loaded, a description is its list of pass names: each instance made
  // from it starts with those passes enabled. 12 when the tables are full, 22 for a bad name.
  KtErrorCode addDescriptionPass(const char* description, const char* passName);

  // The calls in order; the oldest are dropped past kMaxCalls.
  uint32_t callCount() const { return m_callCount < kMaxCalls ? m_callCount : kMaxCalls; }
  const Call& call(uint32_t index) const { return m_calls[(m_callCount - callCount() + index) % kMaxCalls]; }
  void clearCalls() { m_callCount = 0; }
  uint32_t liveInstances() const { return m_live; }
  // Where the post-processed picture lands on the screen (four fractions); debug views shrink it.
  void setOutputArea(const float area[4]) {
    for (int i = 0; i < 4; ++i) m_outputArea[i] = area[i];
  }
  const float* outputArea() const { return m_outputArea; }
  uint32_t registeredTargets() const { return m_targets; }

private:
  void record(Op op, const char* name);

  static constexpr uint32_t kMaxDescriptions = 8;
  static constexpr uint32_t kMaxInstances = 32;
  struct Description {
    char name[64];
    char passes[KtRnPostProcessInstance::kMaxPasses][32];
    uint32_t passCount;
  };

  KtIAllocPool* m_allocator;
  KtRenderPipeline* m_pipeline = nullptr;
  Description m_descriptions[kMaxDescriptions] = {};
  uint32_t m_descriptionCount = 0;
  KtRnPostProcessInstance* m_instances[kMaxInstances] = {};
  Call m_calls[kMaxCalls] = {};
  uint32_t m_callCount = 0;
  uint32_t m_live = 0;
  uint32_t m_targets = 0;
  float m_outputArea[4] = {0.0f, 0.0f, 1.0f, 1.0f};
};

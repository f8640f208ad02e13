// Stand-in for the renderer core's renderer object: it records the scene life cycle, scene
// lists, resizes and frames as commands, keeps the debug option table, the pipeline cameras
// and the PVS flags. The renderer core replaces it.
#pragma once

#include "base/core/kt_error.h"
#include "world/render/standin/kt_render_proxies.h"

#include <cstdint>

class KtSignal;
class KtStandInBlitter;

// The record the renderer module builds from a scene-settings asset (296 bytes).
struct KtSceneSettings {
  uint8_t flags[6] = {};  // A0, A1, B0, B1, B value, list flag
  uint8_t count8 = 0;
  uint8_t count28 = 0;
  uint8_t items8[8][8] = {};
  uint8_t items28[8][28] = {};
};
static_assert(sizeof(KtSceneSettings) == 296);

// The renderer's debug options: kept in insertion order, found by name.
class KtRnDebugOptions {
public:
  static constexpr uint32_t kMaxOptions = 64;
  static constexpr uint32_t kMaxChoices = 32;
  enum Kind : uint8_t { kBool = 0, kEnum = 1, kInt = 2, kFloat = 3 };
  struct Choice {
    char name[32];
    int32_t index;
  };
  struct Option {
    char name[32];
    char help[64];
    char shaderGlobal[32];
    uint8_t kind;
    uint32_t value;  // float options keep float bits
    uint32_t defaultValue;
    Choice choices[kMaxChoices];
    uint32_t choiceCount;
  };

  // 17 for a name taken, 28 when full.
  [[nodiscard]] KtErrorCode addBool(const char* name, const char* help, const char* shaderGlobal, bool value);
  [[nodiscard]] KtErrorCode addFloat(const char* name, const char* help, float value);
  [[nodiscard]] KtErrorCode addInt(const char* name, const char* help, int32_t value);
  // choices split at "|"; a text without "|" makes no option (22).
  [[nodiscard]] KtErrorCode addEnum(const char* name, const char* help, const char* shaderGlobal, const char* choices);
  // The first option of that name, compared without regard to case; null when none.
  Option* find(const char* name);
  // "name", "name:value" or "name@value": see the renderer module's "dv" command.
  void setFromText(const char* text);
  bool isOn(const char* name);
  float getFloat(const char* name);
  uint32_t count() const { return m_count; }
  uint32_t shaderGlobalBools() const { return m_shaderBools; }
  uint32_t shaderGlobalOthers() const { return m_shaderOthers; }

private:
  Option* add(const char* name, const char* help, const char* shaderGlobal, uint8_t kind, KtErrorCode& code);
  Option m_options[kMaxOptions] = {};
  uint32_t m_count = 0;
  uint32_t m_shaderBools = 0;
  uint32_t m_shaderOthers = 0;
};

class KtRenderer : public KtRenderProxy {
public:
  enum : uint32_t {
    kApplySceneSettings = 2,
    kPrepareScene = 3,
    kFinishSetup = 4,
    kUnloadScene = 5,
    kSelectSceneList = 6,
    kResize = 7,
    kSyncFrame = 8,
    kUpdate = 9,
    kClearPipeline = 10,
    kRebuildTargets = 11,
  };
  // Every PLAYER_n LOD-group bit, and nobody.
  static constexpr uint32_t kAllPlayersMask = 0x0000000Fu;
  static constexpr uint32_t kHiddenMask = 0u;
  static constexpr uint32_t kPipelineCameraCount = 5;
  // Process-wide values read by the renderer: the forced shader LOD (-1 off) and LOD ranges (0 default).
  static int32_t s_forcedShaderLod;
  static float s_forcedLodRange[4];

  KtRenderer(KtRenderCommandChannel& channel, KtSignal* fence, KtStandInBlitter* blitter);

  void applySceneSettings(const KtSceneSettings& settings);
  void prepareScene() { post(kPrepareScene, nullptr, 0); }
  void finishSetup() { post(kFinishSetup, nullptr, 0); }
  void unloadScene() { post(kUnloadScene, nullptr, 0); }
  void clearPipeline() { post(kClearPipeline, nullptr, 0); }
  void rebuildRenderTargets() { post(kRebuildTargets, nullptr, 0); }
  void selectSceneList(const char* name);
  void onResize(uint32_t width, uint32_t height, uint32_t value);
  void syncFrame();
  void update(uint64_t a, uint64_t b);
  // "camera0".."camera3", "camera0Ex": their index; -1 for any other name.
  static int32_t findCamera(const char* name);

  KtRnDebugOptions& getDebugOptions() { return m_options; }
  KtSignal* getFenceSignal() const { return m_fence; }
  KtStandInBlitter* getBlitter() const { return m_blitter; }
  uint32_t getSyncedFrames() const { return m_syncedFrames; }

  bool usePvs = true;
  bool invertPvs = false;
  bool blankOnMissingPvs = false;
  bool debugShadowing = false;
  bool particleWireframe = false;

private:
  KtRnDebugOptions m_options;
  KtSignal* m_fence;
  KtStandInBlitter* m_blitter;
  uint32_t m_syncedFrames = 0;
};

// The render-pipeline script vocabulary: the Lua objects renderTarget, renderTargetLayoutRegion,
// renderTargetLayoutGroup, renderTargetSet, globalSamplerContext, camera, viewport, postProcess,
// scene and scope, whose methods declare the pipeline's records, with the format class tables and
// the "backbuffer", "backbuffer2" and "platform" globals.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class KtGfx;
class KtRenderPipeline;
class KtRnParameterScopeManager;
class KtScriptContext;
struct KtShadowDescriptorSet;

// One row a script names by its number as a render target's format.
struct KtRenderTargetFormat {
  int32_t kind;  // KtRenderTarget::Kind
  const char* classTable;
  const char* name;
  uint32_t code;  // the device's format code
};

struct KtRenderTargetFormatTable {
  static constexpr uint32_t kRows = 35;
  static const KtRenderTargetFormat kFormats[kRows];
  // The first row of that code, or -1.
  static int32_t findRow(uint32_t code);
  // The OpenGL ES device makes only the codes without a platform byte (bits 24 to 31 clear).
  static bool isSupported(const KtGfx* device, uint32_t row);
};

// The shadow maps' description the scripts read (filled by the shadow system).
struct KtRnShadowScriptDescription {
  struct Map {
    uint8_t valid = 0;
    char name[32] = {};
    char symbolName[32] = {};
    uint32_t width = 0, height = 0, format = 0;
    uint8_t isDepth = 0;
    char techniqueName[32] = {};
    uint8_t preFiltered = 0;
    uint32_t preFilWidth = 0, preFilHeight = 0, preFilFormat = 0;
    char preFilSymbolName[32] = {};
  };
  struct Intermediate {
    char name[32] = {};
    char symbolName[32] = {};
    uint32_t width = 0, height = 0, format = 0;
    uint8_t exclusive = 0;
  };
  Map maps[4];
  Intermediate intermediates[16];
  uint32_t cascadeCount = 0;
  uint8_t packedShadowMap = 0;
  uint8_t usesShadowMask = 0;
  char maskName[32] = {};
  char maskSymbolName[32] = {};

  // From the shadow system's descriptors: the enabled maps, the intermediates and the mask.
  void describe(const KtShadowDescriptorSet& set);
};

class KtRendererSceneScript {
public:
  // What each script object's userdata points at.
  struct Binding {
    KtRenderPipeline* pipeline = nullptr;
    KtRnParameterScopeManager* parameters = nullptr;
    uint8_t reloading = 0;
  };
  enum Object : uint32_t {
    kRenderTarget,
    kRegion,
    kGroup,
    kSet,
    kSamplerContext,
    kCamera,
    kViewport,
    kPostProcess,
    kScene,
    kScope,
    kObjectCount
  };

  void setPipeline(KtRenderPipeline* pipeline);
  void setParameterSystem(KtRnParameterScopeManager* parameters);
  void setReloading(bool reloading);
  // The metatables, the object globals, the format class tables of the rows the device makes,
  // "backbuffer", "backbuffer2" and "platform"; 12 when the state runs out of memory.
  [[nodiscard]] KtErrorCode registerScriptTypes(KtScriptContext& context, KtGfx* device);
  // "systemShadowMapTable", "systemShadowPreFilterInterRtTable" and "systemShadowSetupTable";
  // nothing without a description.
  [[nodiscard]] KtErrorCode publishShadowSetup(KtScriptContext& context, const KtRnShadowScriptDescription* shadows);
  // backbuffer (display 0) or backbuffer2 (display 1) = {width, height}.
  [[nodiscard]] KtErrorCode publishDisplaySize(KtScriptContext& context, uint32_t display, uint32_t width,
                                               uint32_t height);

  const Binding& binding(Object object) const { return m_bindings[object]; }

private:
  Binding m_bindings[kObjectCount];
};

// Post-process descriptions ("PP" resources): the intermediate targets of one screen effect and
// its full-screen passes, with every shader slot, unit and global parameter resolved at load.
#pragma once

#include "render/kt_rn_resource.h"
#include "render/kt_rn_resource_kind.h"

#include <cstdint>

class KtGfxRasteriserState;
class KtRnPostProcessManager;
struct KtRnPostProcessBoundShader;
struct KtRnPostProcessSampler;

// count zero-filled records of size bytes; null for a count of 0, a size past 32 bits or when
// the allocator refuses.
void* ktRnPostProcessZeroed(KtIAllocPool* allocator, uint32_t count, uint32_t size, uint32_t alignment);
// The same for count records of type T.
template <class T>
T* ktRnPostProcessZeroedArray(KtIAllocPool* allocator, uint32_t count) {
  return static_cast<T*>(ktRnPostProcessZeroed(allocator, count, uint32_t(sizeof(T)), uint32_t(alignof(T))));
}

// Format codes of the description's format names; 0 takes the reference target's format.
enum : uint32_t {
  kRnPostFormatRgba8 = 0x2000,
  kRnPostFormatRgba16F = 0x2001,
  kRnPostFormatRgba32F = 0x2002,
  kRnPostFormatRgb10A2 = 0x2004,
};

// Pass flag bits.
enum : uint32_t {
  kRnPostPassGrid = 1u << 0,     // the screen grid instead of the quad
  kRnPostPassBind = 1u << 1,     // bind the output before drawing
  kRnPostPassDiscard = 1u << 3,  // discard the output after drawing
  kRnPostPassEnabled = 1u << 4,  // enabled when an instance is made
};

struct KtRnPostProcessTargetDesc {
  float width, height, depth;
  uint32_t format;
  uint32_t flags;  // bits 0-2: width, height, depth relative to the reference
  char reference[32];
  uint32_t index;
};

struct KtRnPostProcessConstantBinding {
  int32_t handle;  // the global parameter, -1 when the scope could take none
  int32_t vertexSlot;
  int32_t pixelSlot;
  float defaultValue[4];  // what the pass draws with when the scope has no value
};

struct KtRnPostProcessTextureBinding {
  char name[32];
  const KtRnPostProcessSampler* sampler;
  int32_t pixelUnit;
  int32_t vertexUnit;
  int32_t handle;
};

struct KtRnPostProcessInputBinding {
  const KtRnPostProcessTargetDesc* source;  // null when named
  char sourceName[32];
  uint8_t sourceNamed;
  const KtRnPostProcessSampler* sampler;
  int32_t pixelUnit, vertexUnit;
  int32_t vertexDim, pixelDim;              // "<texture>Dim"
  int32_t vertexOutputDim, pixelOutputDim;  // "s_outputDim"
  int32_t pixelStepsH, pixelStepsV;         // "<texture>StepsH", "<texture>StepsV"
};

struct KtRnPostProcessPassDesc {
  char name[16];
  KtRnShaderResource* shader;
  KtGfxRasteriserState* backBufferRasteriser;  // the shader's state with the scissor test on
  KtRnPostProcessBoundShader* bound;
  uint32_t flags;
  uint32_t inputCount, textureCount, constantCount;
  KtRnPostProcessInputBinding* inputs;
  KtRnPostProcessTextureBinding* textures;
  KtRnPostProcessConstantBinding* constants;
  const KtRnPostProcessTargetDesc* output;  // null when named
  char outputName[32];
  uint8_t outputNamed;
  int32_t vertexSliceDim, pixelSliceDim;  // "g_sliceDim"
};

class KtRnPostProcessDescriptionResource final : public KtRnResource {
  KT_DECLARE_TYPE()

public:
  KtRnPostProcessDescriptionResource(KtIAllocPool* allocator, KtRnPostProcessManager* manager)
      : KtRnResource(allocator), m_allocator(allocator), m_manager(manager) {}
  ~KtRnPostProcessDescriptionResource() override;
  // Gives back every pass's bound shader, back-buffer state and shader user.
  void release(KtGfx* device) override;

  // Builds from the asset bytes; 88 (reported) for data the bounds refuse or a pass whose
  // shader is missing, 12 without memory. On failure whatever was taken is given back.
  [[nodiscard]] KtErrorCode build(const uint8_t* data, uint32_t size, KtGfx* device);

  // The manager going first gives back what the passes hold and is forgotten.
  void detach(KtGfx* device) {
    release(device);
    m_manager = nullptr;
  }

  const char* name() const { return m_name; }
  uint32_t targetCount() const { return m_targetCount; }
  const KtRnPostProcessTargetDesc* targets() const { return m_targets; }
  uint32_t passCount() const { return m_passCount; }
  const KtRnPostProcessPassDesc* passes() const { return m_passes; }

private:
  [[nodiscard]] KtErrorCode setupPass(KtRnPostProcessPassDesc& pass, const char* name, const char* shader, uint32_t a,
                                      uint32_t b, uint32_t c);
  void readPass(KtRnPostProcessPassDesc& pass, const uint8_t* entry, KtGfx* device);
  void releasePasses(KtGfx* device, uint32_t count);

  KtIAllocPool* m_allocator;
  KtRnPostProcessManager* m_manager;
  char m_name[33] = {};
  uint32_t m_targetCount = 0;
  KtRnPostProcessTargetDesc* m_targets = nullptr;
  uint32_t m_passCount = 0;
  KtRnPostProcessPassDesc* m_passes = nullptr;
  uint32_t m_passesSetUp = 0;
};

// The "PP" kind; a member of its manager, which registers it.
class KtRnPostProcessFactory final : public KtRnResourceKind {
public:
  explicit KtRnPostProcessFactory(KtRnPostProcessManager* manager) : m_manager(manager) {}
  KtRnResource* create(const KtRnCreationContext& context) override;
  uint32_t getAlignment() const override { return 4; }
  void getCode(uint16_t* code) const override { *code = 0x5050; }
  uint32_t getStagingMode() const override { return 1; }

private:
  KtRnPostProcessManager* m_manager;
};

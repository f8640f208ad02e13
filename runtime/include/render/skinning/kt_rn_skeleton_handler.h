// The render side of the render skeletons: one double-buffered palette per skeleton, kept as
// the shader constants "g_skinningMatrices" in memory (mode 2, the only mode the GLES device
// offers: it makes no buffer objects for palettes), and the handler that creates them from
// commands, flips their buffers once a frame and decides the mode from the shaders in use.
#pragma once

#include "base/containers/kt_pooled_list.h"
#include "base/core/kt_error.h"
#include "render/kt_rn_object_factory.h"
#include "render/kt_rn_services.h"

#include <cstdint>

class KtGfx;
class KtGfxPixelShader;
class KtGfxVSConstantBlock;
class KtGfxVertexShader;
class KtIAllocPool;

namespace KtRnPaletteMode {
inline constexpr uint32_t kUndecided = 0;
inline constexpr uint32_t kDeviceBuffer = 1;  // not offered here
inline constexpr uint32_t kConstants = 2;
inline constexpr uint32_t kMaxConstantBones = 45;  // 135 rows: the size of "g_skinningMatrices"
} // namespace KtRnPaletteMode

// One palette buffer: room for capacity bones, three rows each.
struct KtRnPaletteBuffer {
  uint32_t capacity = 0;
  float (*rows)[4] = nullptr;
  KtGfxVSConstantBlock* constants = nullptr;
};

// What a mesh group drawn with a skeleton keeps: the mode and, through it, the current buffer.
struct KtRnPaletteBinding {
  uint32_t mode = 0;
  const KtRnPaletteBuffer* current = nullptr;
};

// A pass of a material type as the mode detection sees it.
struct KtRnShaderPass {
  const KtGfxVertexShader* vertex;
  const KtGfxPixelShader* pixel;
};

class KtRnSkeleton final : public KtRnRenderObject {
public:
  KtRnSkeleton(KtGfx* device, uint32_t mode) : m_device(device) { m_binding.mode = mode; }
  // Command 2: a palette; the first lands in both buffers, later ones in the current one.
  void execute(const KtRnCommandHeader* header, const void* payload) override;
  // Rows at most the mode's limit; payloadSize bounds what is read.
  void writePalette(const void* payload, uint32_t payloadSize);
  void flip();

  const KtRnPaletteBinding* getPaletteBinding() const { return &m_binding; }
  const KtRnPaletteBuffer& buffer(uint32_t index) const { return m_buffers[index & 1u]; }
  uint32_t currentIndex() const { return m_current; }
  bool hasPalette() const { return m_written; }

private:
  friend class KtRnSkeletonHandler;
  KtGfx* m_device;
  KtRnPaletteBinding m_binding;
  KtRnPaletteBuffer m_buffers[2];
  uint32_t m_current = 0;
  bool m_written = false;
};

class KtRnSkeletonHandler final : public KtRnPlugin, public KtRnObjectFactory {
public:
  // Registers as a plug-in and as the factory of "RISkeleton"; registered() keeps the code.
  KtRnSkeletonHandler(KtRnServices& services, KtIAllocPool* allocator, KtGfx* device);
  ~KtRnSkeletonHandler() override;
  KtErrorCode registered() const { return m_registered; }

  // Makes the constant set "g_skinningMatrices" of 135 rows.
  [[nodiscard]] KtErrorCode start() override;
  // Destroys every live skeleton, forgets the mode and destroys the constant set.
  [[nodiscard]] KtErrorCode stop() override;
  // Payload: u32 bone count. Null (12) when memory runs out.
  KtRnRenderObject* create(const void* description) override;
  // 2 when the object is not a live skeleton of this handler.
  void destroy(KtRnRenderObject* object) override;

  // Once a frame: every live skeleton's current buffer becomes the other one.
  void flipBuffers();
  // From a new material type's passes, until decided: "g_skinningMatrices" in either stage
  // gives mode 2; a later pass overrides an earlier one.
  void detectPaletteMode(const KtRnShaderPass* passes, uint32_t count);
  uint32_t getPaletteMode() const { return m_mode; }
  uint32_t liveCount() const { return m_live.count(); }
  KtGfxVSConstantBlock* constantSet() const { return m_constants; }

private:
  void destroySkeleton(KtRnSkeleton* skeleton);

  KtRnServices& m_services;
  KtIAllocPool* m_allocator;
  KtGfx* m_device;
  KtGfxVSConstantBlock* m_constants = nullptr;
  KtPooledList<KtRnSkeleton*> m_live;
  uint32_t m_mode = KtRnPaletteMode::kUndecided;
  KtErrorCode m_registered = 0;
};

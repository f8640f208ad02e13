// The resource base, the seven texture classes, the buffers and the shader pair.
#include "render/kt_rn_resource.h"

#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "gfx/kt_gfx.h"
#include "gfx/kt_gfx_object.h"

#include <cstring>

KT_DEFINE_TYPE(KtRnResource, "KtRnResource", &KtOtiNullClass);
KT_DEFINE_TYPE(KtRnTextureResource, "RnTexRes", &KtRnResource::s_typeInfo);
KT_DEFINE_TYPE(KtRnTexture1DResource, "RnTex1DRes", &KtRnTextureResource::s_typeInfo);
KT_DEFINE_TYPE(KtRnTexture2DResource, "RnTex2DRes", &KtRnTextureResource::s_typeInfo);
KT_DEFINE_TYPE(KtRnTexture3DResource, "RnTex3DRes", &KtRnTextureResource::s_typeInfo);
KT_DEFINE_TYPE(KtRnTextureCubeResource, "RnTexCubeRes", &KtRnTextureResource::s_typeInfo);
KT_DEFINE_TYPE(KtRnTextureRenderTarget2DResource, "RnTexRT2DRes", &KtRnTextureResource::s_typeInfo);
KT_DEFINE_TYPE(KtRnTextureRenderTargetCubeResource, "RnTexRTCubeRes", &KtRnTextureResource::s_typeInfo);
KT_DEFINE_TYPE(KtRnTextureRenderTargetDepthResource, "RnTexRTDepthRes", &KtRnTextureResource::s_typeInfo);
KT_DEFINE_TYPE(KtRnIndexBufferResource, "RnIBResource", &KtRnResource::s_typeInfo);
KT_DEFINE_TYPE(KtRnVertexBufferResource, "RnVBResource", &KtRnResource::s_typeInfo);
KT_DEFINE_TYPE(KtRnShaderResource, "RnShaderRes", &KtRnResource::s_typeInfo);

KtRnResource::~KtRnResource() {
  if (m_linked != nullptr) m_linked->onResourceReleased();
}

KtErrorCode KtRnResource::writeBindingCommand(KtRnCommandContext& context, uint32_t slot, const KtRnBinding& binding) {
  if (binding.kind < 1 || binding.kind > 8) return 0;
  KT_FAIL_IF(context.used > context.capacity || context.capacity - context.used < kBindingCommandSize, KtErr::kNoRoom,
             "render: no room for a binding command");
  uint8_t* at = context.base + context.used;
  const uint16_t opcode = uint16_t(28 + binding.kind);
  std::memcpy(at, &opcode, 2);
  std::memcpy(at + 4, &slot, 4);
  std::memcpy(at + 8, &binding.object, sizeof(binding.object));
  context.used += kBindingCommandSize;
  return 0;
}

void KtRnTextureResource::release(KtGfx* device) {
  if (m_object == nullptr || device == nullptr) return;
  // tear-down: the device's destroys answer 0 for its own objects
  switch (m_kind) {
  case 1: (void)device->destroyTexture1D(static_cast<KtGfxTexture1D*>(m_object)); break;
  case 2: (void)device->destroyTexture2D(static_cast<KtGfxTexture2D*>(m_object)); break;
  case 3: (void)device->destroyTexture3D(static_cast<KtGfxTexture3D*>(m_object)); break;
  case 4: (void)device->destroyTextureCube(static_cast<KtGfxTextureCube*>(m_object)); break;
  case 5: (void)device->destroyRenderTarget2D(static_cast<KtGfxRenderTarget2D*>(m_object)); break;
  case 7: (void)device->destroyRenderTargetCube(static_cast<KtGfxRenderTargetCube*>(m_object)); break;
  case 8: (void)device->destroyRenderTargetDepth(static_cast<KtGfxRenderTargetDepth*>(m_object)); break;
  default: break;
  }
  m_object = nullptr;
}

void KtRnIndexBufferResource::release(KtGfx* device) {
  if (m_buffer != nullptr && device != nullptr) (void)device->destroyIndexBuffer(m_buffer);  // always 0
  m_buffer = nullptr;
  m_systemData = nullptr;
  m_systemSize = 0;
}

KtRnVertexBufferResource::~KtRnVertexBufferResource() {
  if (m_streams != nullptr) ktPoolFree(m_allocator, m_streams);
  if (m_layout != nullptr) ktPoolFree(m_allocator, m_layout);
}

KtErrorCode KtRnVertexBufferResource::setStreams(const StreamPair* pairs, uint32_t count, const uint32_t* layout,
                                                 uint32_t layoutCount) {
  if (count != 0) {
    m_streams = static_cast<StreamPair*>(m_allocator->allocateAligned(count * uint32_t(sizeof(StreamPair)), 4));
    KT_FAIL_IF(m_streams == nullptr, KtErr::kNoMemory, "render: no memory for %u vertex streams", count);
    std::memcpy(m_streams, pairs, count * sizeof(StreamPair));
    m_streamCount = count;
  }
  if (layoutCount != 0) {
    m_layout = static_cast<uint32_t*>(m_allocator->allocateAligned(layoutCount * 4u, 4));
    KT_FAIL_IF(m_layout == nullptr, KtErr::kNoMemory, "render: no memory for a vertex layout");
    std::memcpy(m_layout, layout, layoutCount * 4u);
    m_layoutCount = layoutCount;
  }
  return 0;
}

void KtRnVertexBufferResource::setBuffers(KtGfxVertexBuffer* buffer, KtGfxVertexBuffer* second, void* staging,
                                          const void* systemData, uint32_t systemSize) {
  m_buffer = buffer;
  m_second = second;
  m_staging = staging;
  m_systemData = systemData;
  m_systemSize = systemSize;
}

void KtRnVertexBufferResource::release(KtGfx* device) {
  if (device != nullptr) {
    (void)device->destroyVertexBuffer(m_buffer);  // null is accepted; always 0
    (void)device->destroyVertexBuffer(m_second);
  }
  if (m_staging != nullptr) ktPoolFree(m_allocator, m_staging);
  m_buffer = m_second = nullptr;
  m_staging = nullptr;
  m_systemData = nullptr;
  m_systemSize = 0;
}

KtRnShaderResource::~KtRnShaderResource() {
  if (m_samplers != nullptr) ktPoolFree(m_allocator, m_samplers);
}

KtErrorCode KtRnShaderResource::reserveSamplers(uint32_t count) {
  if (count == 0) return 0;
  KT_FAIL_IF(count > 0xFFFFu, KtErr::kNoMemory, "render: %u samplers", count);
  m_samplers = static_cast<Sampler*>(m_allocator->allocateAligned(count * uint32_t(sizeof(Sampler)), 8));
  KT_FAIL_IF(m_samplers == nullptr, KtErr::kNoMemory, "render: no memory for %u samplers", count);
  m_samplerCapacity = count;
  return 0;
}

void KtRnShaderResource::addSampler(int32_t shaderRegister, KtGfxSamplerState* state) {
  if (m_samplerCount < m_samplerCapacity) m_samplers[m_samplerCount++] = {shaderRegister, state};
}

void KtRnShaderResource::release(KtGfx* device) {
  if (device != nullptr) {
    // every destroy accepts null and answers 0
    (void)device->destroyVertexShader(vertexShader);
    (void)device->destroyPixelShader(pixelShader);
    (void)device->destroyRasteriserState(rasteriser);
    (void)device->destroyDepthStencilState(depthStencil);
    (void)device->destroyBlendState(blend);
    for (uint32_t i = 0; i < m_samplerCount; ++i) (void)device->destroySamplerState(m_samplers[i].state);
  }
  vertexShader = nullptr;
  pixelShader = nullptr;
  rasteriser = nullptr;
  depthStencil = nullptr;
  blend = nullptr;
  m_samplerCount = 0;
}

// Render resources: the render-side owners of device objects made from asset data (textures,
// index and vertex buffers, shader pairs), counted by their users and released through the device.
#pragma once

#include "base/core/kt_error.h"
#include "base/core/kt_object_type_info.h"

#include <cstdint>

class KtGfx;
class KtGfxBlendState;
class KtGfxDepthStencilState;
class KtGfxIndexBuffer;
class KtGfxObject;
class KtGfxPixelShader;
class KtGfxRasteriserState;
class KtGfxSamplerState;
class KtGfxVertexBuffer;
class KtGfxVertexShader;
class KtIAllocPool;

// Released together with the resource (the asset object that owns it).
class KtRnLinkedObject {
public:
  virtual ~KtRnLinkedObject() = default;
  virtual void onResourceReleased() = 0;
};

// Two words naming what a shader slot binds: kinds 1-8 (6 unused), 0 for nothing.
struct KtRnBinding {
  uint32_t kind = 0;
  KtGfxObject* object = nullptr;
};

// A command stream being written: the binding command appends to it.
struct KtRnCommandContext {
  uint8_t* base = nullptr;
  uint32_t used = 0;
  uint32_t capacity = 0;
};

class KtRnResource {
  KT_DECLARE_ROOT_TYPE()

public:
  // owner is the pool the resource is freed to.
  explicit KtRnResource(KtIAllocPool* owner) : m_owner(owner) {}
  // Releases the linked object.
  virtual ~KtRnResource();
  KtRnResource(const KtRnResource&) = delete;
  KtRnResource& operator=(const KtRnResource&) = delete;

  // Destroys the device objects through device and clears them; safe to call twice.
  virtual void release(KtGfx* device) = 0;

  void addUser() { ++m_users; }
  // Never below 0.
  void removeUser() {
    if (m_users != 0) --m_users;
  }
  uint32_t getUserCount() const { return m_users; }
  void setLinkedObject(KtRnLinkedObject* object) { m_linked = object; }
  KtRnLinkedObject* getLinkedObject() const { return m_linked; }
  KtIAllocPool* getOwnerData() const { return m_owner; }
  // Set by the registry when it registers the resource by name.
  const char* getName() const { return m_name; }
  void setName(const char* name) { m_name = name; }

  // {u16 28 + kind, 2 bytes kept, u32 slot, device object}: the object word is pointer-wide.
  static constexpr uint32_t kBindingCommandSize = 8 + sizeof(void*);

  // Appends a binding command for kinds 1 to 8; nothing for other kinds. 28 when the stream
  // has no room for it.
  [[nodiscard]] static KtErrorCode writeBindingCommand(KtRnCommandContext& context, uint32_t slot,
                                                       const KtRnBinding& binding);

private:
  uint32_t m_users = 0;
  KtRnLinkedObject* m_linked = nullptr;
  const char* m_name = nullptr;
  KtIAllocPool* m_owner;
};

class KtRnTextureResource : public KtRnResource {
  KT_DECLARE_TYPE()

public:
  KtRnTextureResource(KtIAllocPool* owner, KtGfxObject* object, uint32_t bindingKind)
      : KtRnResource(owner), m_object(object), m_kind(bindingKind) {}
  void release(KtGfx* device) override;
  void getBinding(KtRnBinding* out) const { *out = {m_object != nullptr ? m_kind : 0, m_object}; }
  KtGfxObject* getGfxObject() const { return m_object; }
  uint32_t bindingKind() const { return m_kind; }

private:
  KtGfxObject* m_object;
  uint32_t m_kind;
};

// The seven texture classes differ only in their binding kind, which also picks the destroy.
#define KT_RN_TEXTURE_CLASS(Class, kind)                                                         \
  class Class final : public KtRnTextureResource {                                              \
    KT_DECLARE_TYPE()                                                                           \
                                                                                                \
  public:                                                                                       \
    static constexpr uint32_t kBindingKind = kind;                                              \
    Class(KtIAllocPool* owner, KtGfxObject* object) : KtRnTextureResource(owner, object, kind) {} \
  };
KT_RN_TEXTURE_CLASS(KtRnTexture1DResource, 1)
KT_RN_TEXTURE_CLASS(KtRnTexture2DResource, 2)
KT_RN_TEXTURE_CLASS(KtRnTexture3DResource, 3)
KT_RN_TEXTURE_CLASS(KtRnTextureCubeResource, 4)
KT_RN_TEXTURE_CLASS(KtRnTextureRenderTarget2DResource, 5)
KT_RN_TEXTURE_CLASS(KtRnTextureRenderTargetCubeResource, 7)
KT_RN_TEXTURE_CLASS(KtRnTextureRenderTargetDepthResource, 8)
#undef KT_RN_TEXTURE_CLASS

// A device index buffer, or (system kind) the data block it lies in, used where it lies.
class KtRnIndexBufferResource final : public KtRnResource {
  KT_DECLARE_TYPE()

public:
  KtRnIndexBufferResource(KtIAllocPool* owner, KtGfxIndexBuffer* buffer, const void* systemData, uint32_t systemSize)
      : KtRnResource(owner), m_buffer(buffer), m_systemData(systemData), m_systemSize(systemSize) {}
  void release(KtGfx* device) override;
  KtGfxIndexBuffer* getBuffer() const { return m_buffer; }
  const void* getSystemData() const { return m_systemData; }
  uint32_t getSystemSize() const { return m_systemSize; }

private:
  KtGfxIndexBuffer* m_buffer;
  const void* m_systemData;
  uint32_t m_systemSize;
};

class KtRnVertexBufferResource final : public KtRnResource {
  KT_DECLARE_TYPE()

public:
  // Per stream the pair read from the header's stream record.
  struct StreamPair {
    uint32_t first;
    uint32_t second;
  };

  // The arrays and the layout copy come from allocator; 12 when it refuses.
  KtRnVertexBufferResource(KtIAllocPool* owner, KtIAllocPool* allocator) : KtRnResource(owner), m_allocator(allocator) {}
  ~KtRnVertexBufferResource() override;
  [[nodiscard]] KtErrorCode setStreams(const StreamPair* pairs, uint32_t count, const uint32_t* layout,
                                       uint32_t layoutCount);
  // buffer and second may be null (system kind, or no second buffer); staging is freed to allocator.
  void setBuffers(KtGfxVertexBuffer* buffer, KtGfxVertexBuffer* second, void* staging, const void* systemData,
                  uint32_t systemSize);
  void release(KtGfx* device) override;

  KtGfxVertexBuffer* getBuffer() const { return m_buffer; }
  KtGfxVertexBuffer* getSecondBuffer() const { return m_second; }
  const void* getSystemData() const { return m_systemData; }
  uint32_t getStreamCount() const { return m_streamCount; }
  const StreamPair* getStreams() const { return m_streams; }
  const uint32_t* getLayout() const { return m_layout; }
  uint32_t getLayoutCount() const { return m_layoutCount; }

private:
  KtIAllocPool* m_allocator;
  KtGfxVertexBuffer* m_buffer = nullptr;
  StreamPair* m_streams = nullptr;
  uint32_t m_streamCount = 0;
  uint32_t* m_layout = nullptr;
  uint32_t m_layoutCount = 0;
  void* m_staging = nullptr;
  KtGfxVertexBuffer* m_second = nullptr;
  const void* m_systemData = nullptr;
  uint32_t m_systemSize = 0;
};

class KtRnShaderResource final : public KtRnResource {
  KT_DECLARE_TYPE()

public:
  struct Sampler {
    int32_t shaderRegister;
    KtGfxSamplerState* state;
  };

  KtRnShaderResource(KtIAllocPool* owner, KtIAllocPool* allocator) : KtRnResource(owner), m_allocator(allocator) {}
  ~KtRnShaderResource() override;
  void release(KtGfx* device) override;

  // Room for count samplers; 12 when the allocator refuses.
  [[nodiscard]] KtErrorCode reserveSamplers(uint32_t count);
  void addSampler(int32_t shaderRegister, KtGfxSamplerState* state);

  KtGfxVertexShader* vertexShader = nullptr;
  KtGfxPixelShader* pixelShader = nullptr;
  KtGfxRasteriserState* rasteriser = nullptr;
  KtGfxDepthStencilState* depthStencil = nullptr;
  KtGfxBlendState* blend = nullptr;
  uint32_t stencilReference = 0;
  uint32_t blendColour = 0;

  const Sampler* samplers() const { return m_samplers; }
  uint32_t samplerCount() const { return m_samplerCount; }

private:
  KtIAllocPool* m_allocator;
  Sampler* m_samplers = nullptr;
  uint32_t m_samplerCount = 0;
  uint32_t m_samplerCapacity = 0;
};

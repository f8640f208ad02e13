// The resource kinds of the renderer core: textures, device and system index and vertex
// buffers, and shaders, each making its resources from blobs into its own slot pools.
#pragma once

#include "base/core/kt_error.h"
#include "render/kt_rn_object_pool.h"
#include "render/kt_rn_resource.h"
#include "render/kt_rn_resource_kind.h"

#include <cstdint>

class KtRnResourceRegistry;

// The nine limits in the order the set takes them (default 16 each).
struct KtRnResourceLimits {
  uint32_t maxTexture1D = 16;
  uint32_t maxTexture2D = 16;
  uint32_t maxTexture3D = 16;
  uint32_t maxTextureCube = 16;
  uint32_t maxVertexBuffer = 16;
  uint32_t maxIndexBuffer = 16;
  uint32_t maxSystemVertexBuffer = 16;
  uint32_t maxSystemIndexBuffer = 16;
  uint32_t maxShader = 16;
};

// Texture header: 32 bytes {u32 unread, dimension 1-4, format, width (cube: edge), height,
// depth, mip levels, u16 2D flags, u16 unread}; the data block holds the levels.
class KtRnTextureKind final : public KtRnResourceKind {
public:
  KtRnTextureKind(KtIAllocPool* allocator, const KtRnResourceLimits& limits);
  KtRnResource* create(const KtRnCreationContext& context) override;
  uint32_t getAlignment() const override { return 4096; }
  void getCode(uint16_t* code) const override { *code = ktRnResourceCode("TX"); }
  uint32_t getStagingMode() const override { return 1; }

  KtRnSlotPool& pool(uint32_t dimension) { return *m_pools[dimension - 1]; }

private:
  KtRnObjectPool<KtRnTexture1DResource> m_pool1D;
  KtRnObjectPool<KtRnTexture2DResource> m_pool2D;
  KtRnObjectPool<KtRnTexture3DResource> m_pool3D;
  KtRnObjectPool<KtRnTextureCubeResource> m_poolCube;
  KtRnSlotPool* m_pools[4];
};

// Header of at least 16 bytes: the words at 8 and 12 are the byte size and the index format.
class KtRnIndexBufferKind final : public KtRnResourceKind {
public:
  // system: the resource keeps the data where it lies ("SI"), else a device buffer ("IB").
  KtRnIndexBufferKind(KtIAllocPool* allocator, uint32_t capacity, bool system);
  KtRnResource* create(const KtRnCreationContext& context) override;
  uint32_t getAlignment() const override { return 4; }
  void getCode(uint16_t* code) const override { *code = ktRnResourceCode(m_system ? "SI" : "IB"); }
  uint32_t getStagingMode() const override { return m_system ? 0 : 1; }
  KtRnSlotPool& pool() { return m_pool; }

private:
  KtRnObjectPool<KtRnIndexBufferResource> m_pool;
  bool m_system;
};

// Header of at least 20 bytes: u32 byte size at 8, u16 stream count N at 12, u16 second-buffer
// flag at 14, u16 layout word count L at 16; from 20 the word table: N stream records of four
// words (words 3 and 2 are the stream's pair), with a second buffer its {offset, size} in the
// data block, then the L layout words.
class KtRnVertexBufferKind final : public KtRnResourceKind {
public:
  KtRnVertexBufferKind(KtIAllocPool* allocator, uint32_t capacity, bool system);
  KtRnResource* create(const KtRnCreationContext& context) override;
  uint32_t getAlignment() const override { return 4; }
  void getCode(uint16_t* code) const override { *code = ktRnResourceCode(m_system ? "SV" : "VB"); }
  uint32_t getStagingMode() const override { return m_system ? 0 : 1; }
  KtRnSlotPool& pool() { return m_pool; }

private:
  KtRnObjectPool<KtRnVertexBufferResource> m_pool;
  bool m_system;
};

// The data block holds the shader pair: see the reader in the source for its layout.
class KtRnShaderKind final : public KtRnResourceKind {
public:
  KtRnShaderKind(KtIAllocPool* allocator, uint32_t capacity);
  KtRnResource* create(const KtRnCreationContext& context) override;
  uint32_t getAlignment() const override { return 4; }
  void getCode(uint16_t* code) const override { *code = ktRnResourceCode("SH"); }
  uint32_t getStagingMode() const override { return 1; }
  KtRnSlotPool& pool() { return m_pool; }

private:
  KtRnObjectPool<KtRnShaderResource> m_pool;
};

class KtRnResourceSet {
public:
  KtRnResourceSet(KtIAllocPool* allocator, const KtRnResourceLimits& limits);

  // Textures, index buffers, vertex buffers, system index and vertex buffers, shaders; the
  // first refusal is returned and the kinds registered before it stay.
  [[nodiscard]] KtErrorCode registerAll(KtRnResourceRegistry& registry);
  void unregisterAll(KtRnResourceRegistry& registry);
  // One pool line each: 1D, 2D, 3D and cube textures, index, vertex, system index, system
  // vertex buffers, shaders.
  void appendStatistics(char* sink, uint32_t capacity);

  KtRnTextureKind& textures() { return m_textures; }
  KtRnShaderKind& shaders() { return m_shaders; }

private:
  KtRnResourceKind* kinds(uint32_t index);

  KtRnTextureKind m_textures;
  KtRnIndexBufferKind m_indexBuffers;
  KtRnVertexBufferKind m_vertexBuffers;
  KtRnIndexBufferKind m_systemIndexBuffers;
  KtRnVertexBufferKind m_systemVertexBuffers;
  KtRnShaderKind m_shaders;
};

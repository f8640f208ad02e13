// The rain's drop meshes across the command channel: the update side asks for one per rain
// cell through a "RainMeshInterface" proxy, the render side makes its device buffers and keeps
// them by mesh id until the destroy command comes.
#pragma once

#include "base/containers/kt_hash_map.h"
#include "base/core/kt_error.h"
#include "render/kt_i_rn_interface.h"
#include "render/kt_rn_object_factory.h"

#include <cstdint>

class KtGfx;
class KtRnCommandChannel;
class SimpleMesh;

// The create command's description; the command carries exactly these 208 bytes.
struct RainMeshDesc {
  uint32_t id = 0;  // one mesh per id: a track reload's meshes come before the old ones' destroys ran
  uint32_t dropCount = 0;
  float extent = 0.0f;  // drops fall in [0, extent] along x and z
  float height = 0.0f;
  uint8_t reserved[192] = {};  // zero
};
static_assert(sizeof(RainMeshDesc) == 208, "the create command's size");

class RainMeshInterface : public KtIRnInterface {
  KT_DECLARE_TYPE()

public:
  // Posts create with desc; without proxy room nothing is posted (proxy() is null).
  RainMeshInterface(KtRnCommandChannel* channel, const RainMeshDesc& desc)
      : KtIRnInterface(channel, &s_typeInfo, &desc, sizeof(desc)) {}
};

// Render side: the factory of "RainMeshInterface" proxies and the map from mesh id to buffers.
class RainMeshStore : public KtRnObjectFactory {
public:
  explicit RainMeshStore(KtIAllocPool* allocator) : m_allocator(allocator), m_meshes(allocator) {}
  ~RainMeshStore() override;
  RainMeshStore(const RainMeshStore&) = delete;
  RainMeshStore& operator=(const RainMeshStore&) = delete;

  // A mesh for a valid description with an unused id (its buffers made at once when the device
  // is known, else at its first use); null, logged, for a bad description, a taken id or no memory.
  KtRnRenderObject* create(const void* description) override;
  // Drops the mesh from the map and frees its buffers.
  void destroy(KtRnRenderObject* object) override;

  // Meshes made on another device are freed and made again on this one when next used.
  void setDevice(KtGfx* device);
  // The drawable mesh of a proxy's render object; null while it has none or the device refused it.
  SimpleMesh* meshOf(const KtRnProxyObject* proxy);
  bool contains(uint32_t id) { return m_meshes.find(id) != nullptr; }
  uint32_t count() const { return m_meshes.count(); }
  // Meshes ever given buffers, their bytes and indices.
  uint32_t buffersMade() const { return m_made; }
  uint64_t bytesMade() const { return m_bytes; }
  uint64_t indicesMade() const { return m_indices; }

private:
  class Mesh;
  [[nodiscard]] KtErrorCode build(Mesh& mesh);
  void free(Mesh* mesh);
  // Frees the mesh's buffers; the next use makes them again.
  void dropBuffers(Mesh& mesh);

  KtIAllocPool* m_allocator;
  KtGfx* m_device = nullptr;
  KtHashMap<uint32_t, Mesh*> m_meshes;
  uint32_t m_made = 0;
  uint64_t m_bytes = 0, m_indices = 0;
};

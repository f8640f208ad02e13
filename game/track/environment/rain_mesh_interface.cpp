// Rain meshes made on the render side from the update side's descriptions.
#include "track/environment/rain_mesh_interface.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "track/environment/simple_mesh.h"

#include <cmath>
#include <cstring>

KT_DEFINE_TYPE(RainMeshInterface, "RainMeshInterface", &KtIRnInterface::s_typeInfo);

// The render side's record of one mesh. It keeps its own copy of the description, so the buffers
// can be built late, or again after a device change, without another create command.
class RainMeshStore::Mesh final : public KtRnRenderObject {
public:
  explicit Mesh(const RainMeshDesc& desc) : desc(desc) {}
  void execute(const KtRnCommandHeader*, const void*) override {}  // create and destroy only
  RainMeshDesc desc;
  SimpleMesh* buffers = nullptr;
  bool refused = false;  // the device said no: not asked again on this device
};

// Frees the meshes directly, without destroy, because erasing entries would change the map during
// the walk.
RainMeshStore::~RainMeshStore() {
  // meshes whose destroy never came (the store goes before the channel is drained)
  for (auto& pair : m_meshes) free(pair.value);
  m_meshes.clear();
}

KtRnRenderObject* RainMeshStore::create(const void* description) {
  RainMeshDesc desc;
  // The description arrives as untyped bytes, so it is copied into a local and not read through a
  // cast pointer.
  std::memcpy(&desc, description, sizeof(desc));
  // drops past 0x4000 do not fit 16-bit indices
  if (desc.dropCount == 0 || desc.dropCount > 0x4000u || !(desc.extent > 0.0f) || !std::isfinite(desc.extent) ||
      !std::isfinite(desc.height)) {
    KtLog::outputArgs("GAME", "RainMeshStore: mesh %08x refused: %u drops, extent %g, height %g\n", desc.id,
                      desc.dropCount, double(desc.extent), double(desc.height));
    return nullptr;
  }
  // The mesh already stored under the id stays untouched; only the second request gets null.
  if (m_meshes.find(desc.id) != nullptr) {
    KtLog::outputArgs("GAME", "RainMeshStore: mesh %08x made twice; the second has no drops\n", desc.id);
    return nullptr;
  }
  Mesh* mesh = ktPoolNew<Mesh>(m_allocator, desc);
  // A mesh that could not be inserted is in no map, so it has to be deleted here.
  if (mesh == nullptr || m_meshes.insert(desc.id, mesh) != 0) {
    KtLog::outputArgs("GAME", "RainMeshStore: no room for mesh %08x\n", desc.id);
    if (mesh != nullptr) ktPoolDelete(m_allocator, mesh);
    return nullptr;
  }
  // Without a device the build waits until meshOf is called. A failed build still returns the
  // mesh, with no buffers.
  if (m_device != nullptr) (void)build(*mesh);  // logged; the cell stays dry
  return mesh;
}

void RainMeshStore::destroy(KtRnRenderObject* object) {
  Mesh* mesh = static_cast<Mesh*>(object);
  if (mesh == nullptr) return;
  (void)m_meshes.erase(mesh->desc.id);
  // The erase has to come first, as it reads the id out of the mesh that is deleted here.
  free(mesh);
}

void RainMeshStore::free(Mesh* mesh) {
  dropBuffers(*mesh);
  ktPoolDelete(m_allocator, mesh);
}

void RainMeshStore::dropBuffers(Mesh& mesh) {
  if (mesh.buffers != nullptr) ktPoolDelete(m_allocator, mesh.buffers);
  mesh.buffers = nullptr;
  // A refusal holds for one device only; clearing it lets the next one be asked.
  mesh.refused = false;
}

// Old buffers go before the new device is stored, and meshOf rebuilds each on demand. A null
// device leaves the meshes without buffers until another is set.
void RainMeshStore::setDevice(KtGfx* device) {
  if (device == m_device) return;
  for (auto& pair : m_meshes) dropBuffers(*pair.value);
  m_device = device;
}

SimpleMesh* RainMeshStore::meshOf(const KtRnProxyObject* proxy) {
  Mesh* mesh = proxy != nullptr ? static_cast<Mesh*>(proxy->renderObject) : nullptr;
  if (mesh == nullptr) return nullptr;
  if (mesh->buffers == nullptr && !mesh->refused && m_device != nullptr) (void)build(*mesh);
  return mesh->buffers;
}

// Needs a device, which both callers check. Each step runs only while code is 0, and a failure at
// any of them deletes the partial buffers and marks the mesh refused, so meshOf does not repeat
// the attempt on every use.
KtErrorCode RainMeshStore::build(Mesh& mesh) {
  KtVector<float> vertices(m_allocator);
  KtVector<uint16_t> indices(m_allocator);
  KtErrorCode code = RainDropLayout::build(mesh.desc.dropCount, mesh.desc.extent, mesh.desc.height, vertices, indices);
  SimpleMesh* buffers = code == 0 ? ktPoolNew<SimpleMesh>(m_allocator, *m_device) : nullptr;
  if (code == 0 && buffers == nullptr) code = KT_FAIL(KtErr::kNoMemory, "RainMeshStore: no room for mesh %08x", mesh.desc.id);
  const uint32_t bytes = vertices.count() * uint32_t(sizeof(float));
  if (code == 0)
    code = buffers->create(vertices.begin(), bytes, RainDropLayout::kFloatsPerVertex * uint32_t(sizeof(float)),
                           indices.begin(), indices.count());
  if (code != 0) {
    if (buffers != nullptr) ktPoolDelete(m_allocator, buffers);
    mesh.refused = true;
    return code;
  }
  mesh.buffers = buffers;
  // The totals only grow: dropping buffers takes nothing off, and a rebuild on another device
  // counts again.
  ++m_made;
  m_bytes += bytes + indices.count() * uint64_t(sizeof(uint16_t));
  m_indices += indices.count();
  return 0;
}

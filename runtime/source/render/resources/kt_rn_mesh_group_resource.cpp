// Mesh groups: buffers and materials checked before anything is held, the sphere kept in range,
// the instance-parameter layout as the union of the materials' type parameters, and per mesh a
// command list binding them, setting the buffers and drawing, recorded at its measured size.
#include "render/resources/kt_rn_mesh_group_resource.h"

#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "render/kt_rn_resource_registry.h"

#include "../kt_rn_blob_reader.h"

#include <cstring>
#include <new>

// Turns a mesh-group blob into command lists that are ready to run, one per mesh. load() first
// resolves the ids through the registry and checks them, and only then lets setBuffers() and
// setMesh() take users on the buffers and materials. buildParameters() must follow, since it reads
// the materials' types, and buildCommandLists() comes last because its lists hold the register
// offsets, buffer pointers and draw words the earlier steps stored. release() gives the users
// back, while the destructor frees memory alone.
KT_DEFINE_TYPE(KtRnMeshGroupResource, "RnMeshGroupRes", &KtRnResource::s_typeInfo);

namespace {

// The header holds the index buffer id at 8, the vertex buffer id at 16, the mesh count at 24 and
// the sphere's four floats at 32. A mesh entry holds its material id at 0, two draw words at 8 and
// 12, and the stream key at 16.
constexpr uint32_t kHeaderSize = 48, kMeshSize = 24;
constexpr float kSphereLimit = 10000.0f;

// An id that belongs to a resource of another type gives null, just like an unknown id, so callers
// need a single check.
template <class T>
T* findOfType(KtRnResourceRegistry& registry, uint64_t id) {
  KtRnResource* r = registry.findById(id);
  return r != nullptr && KtObjectTypeInfo::isA(r->getType(), &T::s_typeInfo) ? static_cast<T*>(r) : nullptr;
}

// Not a number counts as out of range.
bool within(float v, float low) { return v >= low && v <= kSphereLimit; }

} // namespace

KtRnMeshGroupResource::KtRnMeshGroupResource(KtIAllocPool* owner, KtIAllocPool* allocator,
                                             KtIAllocPool* commandAllocator)
    : KtRnResource(owner), m_allocator(allocator), m_commandAllocator(commandAllocator), m_parameters(allocator) {}

// The lists come from the command allocator and the two arrays from the general one, so each goes
// back to its own. Records were built in raw memory and need their destructors called by hand.
KtRnMeshGroupResource::~KtRnMeshGroupResource() {
  for (uint32_t i = 0; m_records != nullptr && i < m_meshCount; ++i) {
    const uint8_t* data = m_records[i].commands.buffer.data;
    if (data != nullptr) ktPoolFree(m_commandAllocator, const_cast<uint8_t*>(data));
    m_records[i].~KtRnMeshDrawRecord();
  }
  if (m_records != nullptr) ktPoolFree(m_allocator, m_records);
  if (m_materials != nullptr) ktPoolFree(m_allocator, m_materials);
}

// Every pointer is cleared once its user is given back, so a second call removes nothing twice.
void KtRnMeshGroupResource::release(KtGfx*) {
  if (m_indices != nullptr) m_indices->removeUser();
  if (m_vertices != nullptr) m_vertices->removeUser();
  m_indices = nullptr;
  m_vertices = nullptr;
  for (uint32_t i = 0; m_materials != nullptr && i < m_meshCount; ++i) {
    if (m_materials[i] != nullptr) m_materials[i]->removeUser();
    m_materials[i] = nullptr;
  }
}

KtErrorCode KtRnMeshGroupResource::load(const uint8_t* data, uint32_t size, KtRnResourceRegistry& registry, KtGfx*) {
  KT_FAIL_IF(data == nullptr || size < kHeaderSize, KtErr::kWrongType, "mesh group: %u bytes hold no header", size);
  const uint32_t meshes = ktRnReadU32(data + 24);
  // Dividing the remaining bytes avoids a product that could wrap in 32 bits: 100 bytes leave 52
  // after the header, room for 2 meshes.
  KT_FAIL_IF(meshes > (size - kHeaderSize) / kMeshSize, KtErr::kWrongType, "mesh group: %u meshes past %u bytes",
             meshes, size);
  const uint64_t indexId = ktRnReadU64(data + 8), vertexId = ktRnReadU64(data + 16);
  auto* indices = findOfType<KtRnIndexBufferResource>(registry, indexId);
  KT_FAIL_IF(indices == nullptr, KtErr::kFailed, "mesh group: no index buffer %llx", (unsigned long long)indexId);
  auto* vertices = findOfType<KtRnVertexBufferResource>(registry, vertexId);
  KT_FAIL_IF(vertices == nullptr, KtErr::kFailed, "mesh group: no vertex buffer %llx", (unsigned long long)vertexId);
  const uint8_t* entries = data + kHeaderSize;
  for (uint32_t i = 0; i < meshes; ++i) {
    const uint64_t id = ktRnReadU64(entries + i * kMeshSize);
    KT_FAIL_IF(findOfType<KtRnMaterialResource>(registry, id) == nullptr, KtErr::kFailed,
               "mesh group: mesh %u has no material %llx", i, (unsigned long long)id);
    // the key indexes the vertex buffer's streams: one past them would read beyond its table
    const uint32_t key = ktRnReadU32(entries + i * kMeshSize + 16);
    KT_FAIL_IF(key >= vertices->getStreamCount(), KtErr::kFailed, "mesh group: mesh %u has no stream %u", i, key);
  }
  float sphere[4];
  std::memcpy(sphere, data + 32, 16);
  // A bad sphere is reported but does not fail the load; m_sphere simply keeps the value it had.
  if (within(sphere[0], -kSphereLimit) && within(sphere[1], -kSphereLimit) && within(sphere[2], -kSphereLimit) &&
      within(sphere[3], 0.0f)) {
    std::memcpy(m_sphere, sphere, 16);
  } else {
    (void)KT_FAIL(KtErr::kFailed, "mesh group: bounding sphere out of range, radius %g used", double(kDefaultRadius));
  }
  if (meshes != 0) {
    m_records = static_cast<KtRnMeshDrawRecord*>(m_allocator->allocateAligned(meshes * sizeof(KtRnMeshDrawRecord), 16));
    m_materials = static_cast<KtRnMaterialResource**>(
        m_allocator->allocateAligned(meshes * sizeof(KtRnMaterialResource*), 16));
    KT_FAIL_IF(m_records == nullptr || m_materials == nullptr, KtErr::kNoMemory, "mesh group: no room for %u meshes",
               meshes);
    for (uint32_t i = 0; i < meshes; ++i) {
      KtRnMeshDrawRecord* record = new (&m_records[i]) KtRnMeshDrawRecord();
      // The record points into itself here, so it must stay where it was constructed: a bytewise
      // copy would still refer to the old record's offset.
      record->commands.writeOffsetAddress = &record->commands.writeOffset;
      m_materials[i] = nullptr;
    }
  }
  // Set only once every record is constructed and every material slot is null, because release()
  // and the destructor walk this many of them.
  m_meshCount = meshes;
  setBuffers(indices, vertices);
  for (uint32_t i = 0; i < meshes; ++i) {
    const uint8_t* e = entries + i * kMeshSize;
    const uint32_t key = ktRnReadU32(e + 16);
    const KtRnVertexBufferResource::StreamPair& stream = vertices->getStreams()[key];
    // The material is not checked for null again: the first pass over the entries already found
    // each one.
    setMesh(i, key, findOfType<KtRnMaterialResource>(registry, ktRnReadU64(e)), ktRnReadU32(e + 8), ktRnReadU32(e + 12),
            stream.first, stream.second, 0);
  }
  if (KtErrorCode code = buildParameters()) return code;
  return buildCommandLists();
}

// New users are added before old ones are removed, so setting the same buffer again never lets its
// count dip in between. Lists already recorded keep the pointers they were written with.
void KtRnMeshGroupResource::setBuffers(KtRnIndexBufferResource* indices, KtRnVertexBufferResource* vertices) {
  indices->addUser();
  vertices->addUser();
  if (m_indices != nullptr) m_indices->removeUser();
  if (m_vertices != nullptr) m_vertices->removeUser();
  m_indices = indices;
  m_vertices = vertices;
  m_buffers = {indices->getBuffer(), vertices->getBuffer(), vertices->getLayout()};
}

void KtRnMeshGroupResource::setMesh(uint32_t i, uint32_t streamIndex, KtRnMaterialResource* material,
                                    uint32_t drawWord1, uint32_t drawWord2, uint32_t streamWordA,
                                    uint32_t streamWordB, uint32_t zero) {
  KtRnMeshDrawRecord& r = m_records[i];
  material->addUser();
  if (m_materials[i] != nullptr) m_materials[i]->removeUser();
  m_materials[i] = material;
  r.parameterBlock = &material->getParameterBlock();
  r.drawWord1 = drawWord1;
  r.drawWord2 = drawWord2;
  r.streamWordA = streamWordA;
  r.streamWordB = streamWordB;
  r.zero = zero;
  r.streamIndex = streamIndex;
}

// The compare is bounded by the field's size, so a name that fills it without a terminator is
// still handled.
int32_t KtRnMeshGroupResource::findParameter(const char* name) const {
  for (uint32_t i = 0; i < m_parameters.count(); ++i)
    if (std::strncmp(m_parameters[i].name, name, sizeof(m_parameters[i].name)) == 0) return int32_t(i);
  return -1;
}

// Parameters are laid out in order of first appearance, and a name already present is skipped. If
// one type has x of 4 registers and y of 1, and the next has y and z of 2, then x lies at 0, y at
// 4, z at 5 and the block takes 7.
KtErrorCode KtRnMeshGroupResource::buildParameters() {
  KT_FAIL_IF(m_parameters.setCapacity(0, KtVector<KtRnInstanceParameter>::kUnbounded) != 0, KtErr::kNoMemory,
             "mesh group: no room for its parameters");
  uint32_t offset = 0;
  for (uint32_t i = 0; i < m_meshCount; ++i) {
    const KtRnMaterialTypeResource* type = m_materials[i]->getMaterialType();
    for (uint32_t k = 0; k < type->getParameterCount(); ++k) {
      const KtRnMaterialParameter& p = type->getParameter(k);
      KtRnInstanceParameter entry{};
      std::memcpy(entry.name, p.name, sizeof(p.name));
      if (findParameter(entry.name) >= 0) continue;
      const uint32_t count = type->getParameterRegisterCount(k);
      // offsets are 16-bit: a block past them could not be addressed
      KT_FAIL_IF(offset + count > 0xFFFFu, KtErr::kFailed, "mesh group: instance block past %u registers", offset);
      entry.registerCount = uint16_t(count);
      entry.registerOffset = uint16_t(offset);
      KT_FAIL_IF(m_parameters.append(entry) != 0, KtErr::kNoMemory, "mesh group: no room for its parameters");
      offset += count;
    }
  }
  m_blockSize = offset;
  return 0;
}

uint32_t KtRnMeshGroupResource::recordBindings(uint32_t i, uint8_t* base) const {
  KtRnCommandWriter w{base};
  const KtRnMaterialTypeResource* type = m_materials[i]->getMaterialType();
  for (const KtRnInstanceParameter& entry : m_parameters) {
    const int32_t k = type->findParameter(entry.name);
    // The layout is shared by all meshes, so this mesh's type may lack a parameter that another
    // one brought in.
    if (k < 0) continue;
    const KtRnMaterialParameter& p = type->getParameter(uint32_t(k));
    const uint32_t byteOffset = uint32_t(entry.registerOffset) * 16u;
    auto bind = [&w, byteOffset](const KtRnMaterialSlot& slot, uint16_t samplerOp, uint16_t constantOp) {
      if (slot.kind == 2) {
        w.op(samplerOp);
        // Both halves are sign-extended, so a half of 0xFFFF is written as -1 and not as 65535.
        w.word(uint32_t(int32_t(int16_t(slot.value >> 16))));
        w.word(uint32_t(int32_t(int16_t(slot.value & 0xFFFFu))));
        w.word(byteOffset);
      } else if (slot.kind == 1) {
        w.op(constantOp);
        w.word(slot.value);
        w.word(byteOffset);
        w.word(slot.registerCount);
      }
    };
    bind(p.vertex, 56, 45);
    bind(p.pixel, 55, 46);
  }
  return w.at;
}

// Runs once with a null base to measure and once to write, so what it emits must depend only on
// state that stays the same between the two passes. Bindings are recorded ahead of the draw, and
// the writer carries on from where they end.
uint32_t KtRnMeshGroupResource::recordMesh(uint32_t i, uint8_t* base) const {
  KtRnCommandWriter w{base};
  const KtRnMeshDrawRecord& r = m_records[i];
  w.at = recordBindings(i, base);
  w.op(9);
  w.word(r.streamWordA << 8);
  w.word(r.streamWordB);
  w.word(0);
  w.pointer(m_buffers.vertexBuffer);
  w.op(10);
  w.pointer(m_buffers.indexBuffer);
  w.op(6);
  w.word(r.drawWord1);
  w.word(r.drawWord2);
  w.word(0);
  w.op(39);
  return w.at;
}

KtErrorCode KtRnMeshGroupResource::buildCommandLists() {
  for (uint32_t i = 0; i < m_meshCount; ++i) {
    // measured first: the list is as long as the parameters make it
    const uint32_t size = recordMesh(i, nullptr);
    auto* data = static_cast<uint8_t*>(m_commandAllocator->allocateAligned(size, 16));
    // Lists recorded for earlier meshes stay in their records, where the destructor finds and
    // frees them.
    KT_FAIL_IF(data == nullptr, KtErr::kNoMemory, "mesh group: no room for mesh %u's list", i);
    (void)recordMesh(i, data);
    m_records[i].commands.buffer = {0, data, 0, size};
    m_records[i].commands.writeOffset.store(size);
  }
  return 0;
}

// Models from "MD" assets: every table bounded against the asset, the packed-word limits checked
// before anything is held, then the node and joint skeletons and the grid flattened into LOD
// records, draw items, mesh records and technique entries in one block.
#include "render/kt_rn_model_resource.h"

#include "base/core/memory/kt_ialloc_pool.h"
#include "render/kt_rn_resource_registry.h"
#include "render/resources/kt_rn_mesh_group_resource.h"

#include "../kt_rn_blob_reader.h"

#include <cstring>
#include <new>

namespace {

// Flattens a model asset into tables that refer to each other by pointer, all inside one allocated
// block. load() makes a counting pass over the grid of nodes and levels to size that block, then
// buildSkeletons() fills the node and joint skeletons, and buildTables() walks the same cells
// again to write the records. Both passes must accept the same cells, or the tables would not
// match their counted sizes. The draw records borrow command lists from the mesh groups and
// materials, so those have to be loaded first, and load() takes a user on each group until
// release().
constexpr uint32_t kModelHeaderSize = 44, kNameSize = 32, kMatrixSize = 64, kNoSlot = KtRnModelEntry::kNoSlot;

// Whether count records of size bytes at offset lie within the asset.
bool within(uint32_t size, uint32_t offset, uint64_t count, uint32_t recordSize) {
  // The offset is tested first so that the subtraction cannot wrap. With 100 bytes and an offset
  // of 80, two records of 8 bytes fit in the remaining 20 but three do not.
  return offset <= size && count * recordSize <= size - offset;
}

KtMatrix4 readMatrix(const uint8_t* p) {
  KtMatrix4 m;
  // Copied bytewise because an offset taken from the asset promises no alignment.
  std::memcpy(static_cast<void*>(&m), p, kMatrixSize);
  return m;
}

// The three special parameters are looked up by name, and a group without one gets the reserved
// slot value in place of an offset.
uint32_t specialSlot(const KtRnMeshGroupResource& group, const char* name) {
  const int32_t p = group.findParameter(name);
  return p < 0 ? kNoSlot : group.getParameterOffset(uint32_t(p));
}

// Sections of the one block a loaded model keeps, each 16-byte aligned.
struct ModelLayout {
  // Offsets are summed in 64 bits so that an oversized model shows up in size instead of wrapping.
  // A section of 40 bytes at 0 makes the next one start at 48. The constructor only computes
  // offsets; the caller allocates and fills the block.
  uint64_t techniques, draws, entries, lods, spheres, views, parameters, viewGrid, groups, boneMap, distances, names,
      size;
  ModelLayout(uint64_t techniqueCount, uint32_t meshes, uint32_t items, uint32_t levels, uint32_t parameterCount,
              uint32_t nodes) {
    uint64_t at = 0;
    auto take = [&at](uint64_t bytes) {
      const uint64_t here = at;
      at = (at + bytes + 15) & ~uint64_t(15);
      return here;
    };
    techniques = take(uint64_t(techniqueCount) * sizeof(KtRnTechniqueEntry));
    draws = take(uint64_t(meshes) * sizeof(KtRnModelDraw));
    entries = take(uint64_t(items) * sizeof(KtRnModelEntry));
    lods = take(uint64_t(levels) * sizeof(KtRnModelLod));
    spheres = take(uint64_t(items) * sizeof(KtBoundingSphere));
    views = take(uint64_t(items) * sizeof(KtRnModelMeshGroup));
    parameters = take(uint64_t(parameterCount) * sizeof(KtRnMeshGroupParameter));
    viewGrid = take(uint64_t(nodes) * levels * sizeof(void*));
    groups = take(uint64_t(nodes) * levels * sizeof(void*));
    boneMap = take(uint64_t(nodes) * 4);
    distances = take(uint64_t(levels) * 4);
    names = take(uint64_t(nodes) * kNameSize);
    size = at;
  }
};

} // namespace

KtRnModelResource::KtRnModelResource(KtIAllocPool* owner, KtIAllocPool* allocator)
    : KtRnResource(owner), m_allocator(allocator), m_skeleton(allocator), m_joints(allocator) {}

// Frees the skeletons and the block but gives back no users; that is left to release(), which
// needs the block still in place because m_groups lies inside it.
KtRnModelResource::~KtRnModelResource() {
  m_skeleton.release();
  m_joints.release();
  if (m_block != nullptr) ktPoolFree(m_allocator, m_block);
}

void KtRnModelResource::release(KtGfx*) {
  for (uint32_t i = 0; m_groups != nullptr && i < m_groupCount; ++i) {
    if (m_groups[i] != nullptr) m_groups[i]->removeUser();
    m_groups[i] = nullptr;
  }
}

// A node that exists but has no mesh group at any level gives -1, the same as an unknown name.
int32_t KtRnModelResource::findNodeMeshGroup(const char* name) const {
  const int32_t node = name != nullptr ? m_skeleton.findBone(name, true) : -1;
  if (node < 0) return -1;
  for (uint32_t level = 0; level < header.lodCount; ++level)
    if (getMeshGroup(level, uint32_t(node)) != nullptr) return node;
  return -1;
}

KtRnMeshGroupResource* KtRnModelResource::getMeshGroup(uint32_t level, uint32_t node) const {
  const uint64_t at = uint64_t(node) * header.lodCount + level;
  // The level needs its own test, because one too high would land in the next node's row: with 3
  // levels, node 0 level 3 is the cell of node 1 level 0. The 64-bit index keeps a huge node
  // number from wrapping back into range.
  return m_groups != nullptr && level < header.lodCount && at < m_groupCount ? m_groups[at] : nullptr;
}

KtErrorCode KtRnModelResource::load(const uint8_t* data, uint32_t size, KtRnResourceRegistry& registry) {
  KT_FAIL_IF(data == nullptr || size < kModelHeaderSize, KtErr::kWrongType, "model: %u bytes hold no header", size);
  // An object loads once. A load that fails after the block was allocated also leaves it set, so a
  // retry needs a new object.
  KT_FAIL_IF(m_allocator == nullptr || m_block != nullptr, KtErr::kInvalid, "model: nowhere to load into");
  const uint32_t nodes = ktRnReadU32(data + 4), joints = ktRnReadU32(data + 8), levels = ktRnReadU32(data + 12);
  // The grid comes last on purpose: by then the names and distances have bounded nodes and levels
  // by the asset's size, so nodes * levels * 8 cannot overflow 64 bits.
  const struct {
    uint32_t offset;
    uint64_t count;
    uint32_t size;
    const char* what;
  } tables[] = {{ktRnReadU32(data + 16), nodes, kNameSize, "node names"},
                {ktRnReadU32(data + 20), nodes, 4, "node parents"},
                {ktRnReadU32(data + 24), nodes, kMatrixSize, "node matrices"},
                {ktRnReadU32(data + 28), joints, 4, "joint nodes"},
                {ktRnReadU32(data + 32), joints, kMatrixSize, "joint matrices"},
                {ktRnReadU32(data + 36), levels, 4, "distances"},
                {ktRnReadU32(data + 40), uint64_t(nodes) * levels, 8, "mesh-group grid"}};
  for (const auto& t : tables)
    KT_FAIL_IF(!within(size, t.offset, t.count, t.size), KtErr::kWrongType, "model: %s run past %u bytes", t.what,
               size);
  KT_FAIL_IF(nodes > kMaxNodes, KtErr::kFailed, "model: %u nodes, at most %u", nodes, kMaxNodes);
  KT_FAIL_IF(levels > kMaxLevels, KtErr::kFailed, "model: %u levels, at most %u", levels, kMaxLevels);
  KT_FAIL_IF(joints > 0xFFFFu, KtErr::kFailed, "model: %u joints", joints);
  // buildSkeletons() uses these node numbers to index the names and matrices without checking them
  // again.
  for (uint32_t j = 0; j < joints; ++j) {
    const uint32_t node = ktRnReadU32(data + tables[3].offset + j * 4);
    KT_FAIL_IF(node >= nodes, KtErr::kWrongType, "model: joint %u names node %u of %u", j, node, nodes);
  }
  // the grid's cells and what they add up to, checked against the packed words before any use
  const uint8_t* grid = data + tables[6].offset;
  // An id that is unknown or names another type of resource makes the cell empty; it does not fail
  // the load. Cells are stored node by node, with all levels of a node side by side.
  auto cell = [&](uint32_t node, uint32_t level) -> KtRnMeshGroupResource* {
    KtRnResource* r = registry.findById(ktRnReadU64(grid + (uint64_t(node) * levels + level) * 8));
    return r != nullptr && KtObjectTypeInfo::isA(r->getType(), &KtRnMeshGroupResource::s_typeInfo)
               ? static_cast<KtRnMeshGroupResource*>(r)
               : nullptr;
  };
  uint32_t items = 0, meshes = 0, parameterCount = 0, block = 0;
  uint64_t techniqueTotal = 0;
  for (uint32_t n = 0; n < nodes; ++n)
    for (uint32_t t = 0; t < levels; ++t) {
      const KtRnMeshGroupResource* g = cell(n, t);
      if (g == nullptr) continue;
      KT_FAIL_IF(++items > kMaxItems, KtErr::kFailed, "model: more than %u draw items", kMaxItems);
      KT_FAIL_IF(g->getMeshCount() > kMaxMeshes, KtErr::kFailed, "model: node %u level %u has %u meshes", n, t,
                 g->getMeshCount());
      // within 255 registers every special offset also stays below 0x3FF, which reads as absent
      KT_FAIL_IF(g->getParameterBlockSize() > kMaxGroupRegisters, KtErr::kFailed,
                 "model: node %u level %u has a block of %u registers", n, t, g->getParameterBlockSize());
      // Registers are 16 bytes each. Testing the sum after every group, whose size was just
      // limited, stops it long before it could wrap.
      block += g->getParameterBlockSize() * 16;
      KT_FAIL_IF(block > kMaxInstanceBytes, KtErr::kFailed, "model: instance block past %u bytes", kMaxInstanceBytes);
      meshes += g->getMeshCount();
      parameterCount += g->getParameterCount();
      for (uint32_t k = 0; k < g->getMeshCount(); ++k)
        techniqueTotal += g->getMaterial(k)->getMaterialType()->getTechniqueCount();
    }
  const ModelLayout layout(techniqueTotal, meshes, items, levels, parameterCount, nodes);
  // types of many techniques could take the tables past what one block can hold
  KT_FAIL_IF(layout.size > 0x7FFFFFFFu, KtErr::kFailed, "model: tables of %llu bytes", (unsigned long long)layout.size);
  // A model with no nodes and no levels still gets 16 bytes, so that a null pointer can only mean
  // a failed allocation.
  m_block = m_allocator->allocateAligned(layout.size != 0 ? uint32_t(layout.size) : 16, 16);
  KT_FAIL_IF(m_block == nullptr, KtErr::kNoMemory, "model: no room for %llu bytes of tables",
             (unsigned long long)layout.size);
  auto* base = static_cast<uint8_t*>(m_block);
  // buildTables() writes nothing for empty cells, so their view pointers are null only because of
  // this clearing.
  std::memset(base, 0, layout.size);
  auto* names = reinterpret_cast<char*>(base + layout.names);
  std::memcpy(names, data + tables[0].offset, size_t(nodes) * kNameSize);
  for (uint32_t n = 0; n < nodes; ++n) names[n * kNameSize + kNameSize - 1] = 0;  // 31 characters at most
  m_names = names;
  auto* distances = reinterpret_cast<float*>(base + layout.distances);
  std::memcpy(distances, data + tables[5].offset, size_t(levels) * 4);
  m_distances = distances;
  techniques = reinterpret_cast<KtRnTechniqueEntry*>(base + layout.techniques);
  draws = reinterpret_cast<KtRnModelDraw*>(base + layout.draws);
  entries = reinterpret_cast<KtRnModelEntry*>(base + layout.entries);
  header.lods = reinterpret_cast<KtRnModelLod*>(base + layout.lods);
  localSpheres = reinterpret_cast<KtBoundingSphere*>(base + layout.spheres);
  meshGroups = reinterpret_cast<const KtRnModelMeshGroup**>(base + layout.viewGrid);
  boneMap = reinterpret_cast<int32_t*>(base + layout.boneMap);
  // m_groups is still unset if this fails, so release() finds no users to give back. The names and
  // the bone map must already point into the block, as the skeletons are built from them.
  if (KtErrorCode code = buildSkeletons(data, nodes, joints)) return code;
  // the last step that can fail is behind: the users are taken now
  m_groups = reinterpret_cast<KtRnMeshGroupResource**>(base + layout.groups);
  m_groupCount = nodes * levels;
  // One user is taken per cell, so a group placed in two cells holds two, matching the one per
  // cell that release() removes.
  for (uint32_t n = 0; n < nodes; ++n)
    for (uint32_t t = 0; t < levels; ++t)
      if ((m_groups[n * levels + t] = cell(n, t)) != nullptr) m_groups[n * levels + t]->addUser();
  header.lodCount = levels;
  entryCount = items;
  drawCount = meshes;
  techniqueCount = uint32_t(techniqueTotal);
  meshGroupCount = nodes * levels;
  buildTables(nodes, levels, reinterpret_cast<KtRnModelMeshGroup*>(base + layout.views),
              reinterpret_cast<KtRnMeshGroupParameter*>(base + layout.parameters));
  return 0;
}

KtErrorCode KtRnModelResource::buildSkeletons(const uint8_t* data, uint32_t nodes, uint32_t joints) {
  const char* nameBase = m_names;
  const uint8_t* parents = data + ktRnReadU32(data + 20);
  const uint8_t* matrices = data + ktRnReadU32(data + 24);
  const uint8_t* jointNodes = data + ktRnReadU32(data + 28);
  const uint8_t* jointMatrices = data + ktRnReadU32(data + 32);
  // Any parent number outside the node table, such as 0xFFFFFFFF, marks a root and becomes -1.
  auto parentOf = [&](uint32_t node) {
    const uint32_t p = ktRnReadU32(parents + node * 4);
    return p < nodes ? int32_t(p) : -1;
  };
  if (KtErrorCode code = m_skeleton.resize(nodes)) return code;
  for (uint32_t n = 0; n < nodes; ++n) {
    m_skeleton.setBone(n, nameBase + n * kNameSize, int16_t(parentOf(n)));
    m_skeleton.setLocalMatrix(n, readMatrix(matrices + n * kMatrixSize));
  }
  if (KtErrorCode code = m_joints.resize(joints)) return code;
  auto* map = const_cast<int32_t*>(boneMap);
  for (uint32_t j = 0; j < joints; ++j) {
    const uint32_t n = ktRnReadU32(jointNodes + j * 4);
    // the joint skeleton's parents are joints: a node parent is taken to its joint, -1 when none
    const int32_t parentNode = parentOf(n);
    int32_t parent = -1;
    // With joints naming nodes 4 and 7, and node 4 the parent of node 7, joint 1 gets parent 0. If
    // several joints name the parent node, the lowest one wins.
    for (uint32_t k = 0; parentNode >= 0 && k < joints && parent < 0; ++k)
      if (ktRnReadU32(jointNodes + k * 4) == uint32_t(parentNode)) parent = int32_t(k);
    m_joints.setBone(j, nameBase + n * kNameSize, int16_t(parent));
    m_joints.setLocalMatrix(j, readMatrix(matrices + n * kMatrixSize));
    m_joints.setBoneMatrix(j, readMatrix(jointMatrices + j * kMatrixSize));
  }
  // Joints carry the names of their nodes, so a lookup by name takes each node to its joint, or to
  // -1 when it has none.
  for (uint32_t n = 0; n < nodes; ++n) map[n] = joints != 0 ? m_joints.findBone(nameBase + n * kNameSize, true) : -1;
  poseBoneCount = nodes;
  skin = {joints != 0 ? m_joints.getBoneMatrices() : nullptr, joints};
  return 0;
}

// Levels form the outer loop so that each level's items lie in one run, which lod.first and
// lod.entryCount describe. The grid itself is ordered by node, hence the index n * levels + t.
void KtRnModelResource::buildTables(uint32_t nodes, uint32_t levels, KtRnModelMeshGroup* views,
                                    KtRnMeshGroupParameter* parameters) {
  auto* lods = const_cast<KtRnModelLod*>(header.lods);
  auto* items = const_cast<KtRnModelEntry*>(entries);
  auto* records = const_cast<KtRnModelDraw*>(draws);
  auto* entryOut = const_cast<KtRnTechniqueEntry*>(techniques);
  auto* spheres = const_cast<KtBoundingSphere*>(localSpheres);
  auto** viewGrid = const_cast<const KtRnModelMeshGroup**>(meshGroups);
  float running = 0.0f;
  uint32_t item = 0, mesh = 0, entry = 0, parameter = 0, block = 0, layers = 0;
  for (uint32_t t = 0; t < levels; ++t) {
    KtRnModelLod& lod = lods[t];
    // Each range starts where the last one ended and never runs backwards. Distances of 10, 5 and
    // 40 give 0 to 10, an empty 10 to 10, and 10 to 40.
    lod.nearest = running;
    if (m_distances[t] > running) running = m_distances[t];  // not a number keeps the running far
    lod.farthest = running;
    lod.entryCount = 0;
    lod.first = items + item;
    for (uint32_t n = 0; n < nodes; ++n) {
      const KtRnMeshGroupResource* g = m_groups[n * levels + t];
      if (g == nullptr) continue;
      ++lod.entryCount;
      const uint32_t first = mesh;
      for (uint32_t k = 0; k < g->getMeshCount(); ++k) {
        const KtRnMaterialResource* material = g->getMaterial(k);
        const KtRnMaterialTypeResource* type = material->getMaterialType();
        const KtRnCommandBlock* lists = material->getParameterBlock().blocks.load();
        KtRnModelDraw& d = records[mesh++];
        const KtRnCommandBlock& own = g->getDrawRecord(k).commands;
        // Only the address is copied. The bytes stay with the mesh group, so they must not be
        // freed or recorded anew while this model uses them.
        d.stream = own.buffer.data;
        d.streamSize = own.buffer.size;
        d.techniques = entryOut + entry;
        d.techniqueCount = type->getTechniqueCount();
        // These are the low 16 bits of the type's address in units of 16 bytes: 0x12345670 gives
        // 0x4567. Types a multiple of 1 MiB apart share a key, so an equal key does not prove an
        // equal type.
        d.materialKey = uint16_t(reinterpret_cast<uintptr_t>(type) / 16);
        d.flagLayerMask = type->getTransparentLayerMask();
        d.hasBlendLOD = type->hasBlendLOD() ? 1 : 0;
        d.forwardLit = type->isForwardLit() ? 1 : 0;
        d.techniqueBits = 0;
        for (uint32_t i = 0; i < d.techniqueCount; ++i) {
          const KtRnMaterialTechnique& technique = type->getTechnique(i);
          KtRnTechniqueEntry& e = entryOut[entry++];
          e.layerMask = technique.layerBit;
          // Index 1 maps to bit 0 and index 32 to bit 31. Anything else gets no bit, which also
          // keeps the shift within the word.
          e.techniqueBit = technique.techniqueIndex >= 1 && technique.techniqueIndex <= 32
                               ? 1u << (technique.techniqueIndex - 1)
                               : 0u;
          // The material's lists are read with the technique's own index, so they must follow the
          // order of the type's techniques. Without lists the program is null with size 0.
          e.program = lists != nullptr ? lists[i].buffer.data : nullptr;
          e.programSize = lists != nullptr ? lists[i].buffer.size : 0;
          d.techniqueBits |= e.techniqueBit;
        }
        layers |= type->getTechniqueSet().layerMask;
      }
      KtRnModelEntry::Fields f;
      f.drawCount = g->getMeshCount();
      f.lod = t;
      f.meshGroup = n;
      // Counted from one, unlike the array: item 0 stores 1 here while its sphere lies at
      // localSpheres[0].
      f.sphereIndex = item + 1;
      // The offset is in bytes but the size below is in registers. Groups of 10 and then 6
      // registers get offsets 0 and 160, and the whole block ends at 256.
      f.parameterOffset = block;
      f.parameterSize = g->getParameterBlockSize();
      f.instanceModelSlot = specialSlot(*g, "g_instanceModel");
      f.skinningSlot = specialSlot(*g, "g_skinningMatrices");
      f.probeSlot = specialSlot(*g, "g_shLightProbeCoef");
      items[item] = KtRnModelEntry::pack(records + first, f);
      std::memcpy(static_cast<void*>(&spheres[item].sphere), g->getBoundingSphere(), 16);
      // the render side's view of the group: its parameters, block, sphere and this item's meshes
      KtRnModelMeshGroup* view = new (&views[item]) KtRnModelMeshGroup();
      view->parameters = parameters + parameter;
      view->parameterCount = g->getParameterCount();
      for (uint32_t p = 0; p < g->getParameterCount(); ++p) {
        const KtRnInstanceParameter* source = g->getParameterEntry(p);
        KtRnMeshGroupParameter& out = parameters[parameter++];
        std::memcpy(out.name, source->name, sizeof(source->name));
        out.slot = source->registerOffset;
        out.size = source->registerCount;
      }
      view->parameterBlockSize = g->getParameterBlockSize();
      view->boundingSphere = spheres[item];
      view->meshes = records + first;
      view->meshCount = g->getMeshCount();
      // The mask has 32 bits, so meshes beyond the first 32 are not represented in it; their draw
      // records still carry forwardLit.
      for (uint32_t k = 0; k < view->meshCount && k < 32; ++k)
        if (records[first + k].forwardLit != 0) view->forwardLitMask |= 1u << k;
      viewGrid[n * levels + t] = view;
      block += g->getParameterBlockSize() * 16;
      ++item;
    }
  }
  // Collected from the types of all meshes at all levels, so a layer used at just one level is
  // included.
  header.layerMask = layers;
  parameterBlockSize = block;
}

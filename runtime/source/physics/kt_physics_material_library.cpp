// Physics materials from a "MATERIALS" document, and their four-character tags.
#include "physics/kt_physics_material_library.h"

#include "base/core/memory/kt_ialloc_pool.h"
#include "base/xml/kt_i_xml_tree_node.h"
#include "physics/collision/kt_collision_geometry.h"
#include "physics/collision/kt_physics_collision_system.h"
#include "physics/collision/kt_physics_material_table.h"
#include "physics/kt_physics_contact.h"
#include "physics/kt_physics.h"
#include "physics/kt_physics_world.h"
#include "physics/solver/kt_physics_simulation.h"

#include <cstring>
#include <new>

// Fills the simulation's material table from the MATERIAL children of a document root and hangs
// callbacks on materials by tag. A tag is four characters copied as they lie in memory into a
// 32-bit word; text of another length gives 0. Extensions must be registered before load, because
// their sizes fix the table's stride, and their parse functions then run on their own areas behind
// the base material. Callbacks travel as integers in the two user words, and setting the filter
// also walks the table's entries, so it belongs after load.
uint32_t KtPhysics::makeTag(const char* text) {
  if (text == nullptr || strnlen(text, 5) != 4) return 0;
  uint32_t tag;
  memcpy(&tag, text, 4);
  return tag;
}

KtPhysicsMaterialLibrary::KtPhysicsMaterialLibrary(KtIAllocPool* allocator, KtPhysicsWorld* world, int32_t capacity)
    : m_allocator(allocator), m_world(world) {
  // With no capacity the library still loads materials, but registerExtension refuses with -1.
  if (capacity <= 0) return;
  // The product is taken in 64 bits, so a large capacity fails the limit below instead of wrapping
  // to a small block.
  const uint64_t bytes = static_cast<uint64_t>(capacity) * sizeof(KtPhysicsMaterialExtension);
  void* memory = allocator != nullptr && bytes <= 0x7fffffffu
                     ? allocator->allocateAligned(static_cast<uint32_t>(bytes), 16)
                     : nullptr;
  if (memory == nullptr) {
    m_initResult = KT_FAIL(KtErr::kNoMemory, "no room for %d material extensions", capacity);
    return;
  }
  memset(memory, 0, static_cast<size_t>(bytes));
  m_extensions = static_cast<KtPhysicsMaterialExtension*>(memory);
  m_capacity = capacity;
}

KtPhysicsMaterialLibrary::~KtPhysicsMaterialLibrary() {
  if (m_extensions != nullptr) (void)m_allocator->deallocate(m_extensions);  // the pool reports its own faults
}

// The offset counts from the start of an entry. With a base size of E, extensions of 20 and 8
// bytes get offsets E and E + 32, and m_extraSize ends at 48. The index returned is what
// getExtension takes.
int32_t KtPhysicsMaterialLibrary::registerExtension(uint32_t size, KtPhysicsMaterialParse parse, uintptr_t userWord) {
  // After load the stride is settled, so a late extension would have no room in the entries.
  if (m_loaded != 0 || m_count >= m_capacity) return -1;
  if (size > 0x1000000u) return -1;  // an entry of that size could never be allocated
  KtPhysicsMaterialExtension& e = m_extensions[m_count];
  e.offset = m_extraSize + KtPhysicsMaterialTable::getEntrySize(16);
  e.parse = parse;
  e.userWord = userWord;
  m_extraSize += KtPhysics::roundUpSize(size, 16);
  return m_count++;
}

const KtPhysicsMaterialExtension* KtPhysicsMaterialLibrary::getExtension(int32_t index) const {
  return index >= 0 && index < m_count ? &m_extensions[index] : nullptr;
}

namespace {
void readMaterialFloat(const KtIXmlTreeNode* e, const char* name, float& out) {
  float value;
  // On failure out is not written, so the default set by the material's constructor stays.
  if (e->getAttributeFloat(name, value) == KtErr::kOk) out = value;
}

// Absent or unreadable channels keep their default; others are clamped to 0..255.
uint32_t readChannel(const KtIXmlTreeNode* e, const char* name, uint32_t fallback) {
  int32_t value;
  if (e->getAttributeInt32(name, value) != KtErr::kOk) return fallback;
  return static_cast<uint32_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
}

uint32_t countMaterials(const KtIXmlTreeNode* root) {
  uint32_t n = 0;
  // This test must match the one in load's fill loop, or the index there would run past the count
  // used to size the table.
  for (const KtIXmlTreeNode* c = root->getFirstChild(); c != nullptr; c = c->getNextSibling())
    if (c->getNodeType() == KtIXmlTreeNode::kElement && strcmp(c->getName(), "MATERIAL") == 0) ++n;
  return n;
}
} // namespace

void KtPhysicsMaterialLibrary::readMaterial(void* entry, const KtIXmlTreeNode* e) const {
  // Constructing in place sets the defaults that stay when an attribute is missing from the
  // element.
  KtPhysicsMaterial& m = *new (entry) KtPhysicsMaterial();
  if (const char* name = e->getAttributeValue("name")) m.name = KtPhysics::makeTag(name);
  readMaterialFloat(e, "restitution", m.restitution);
  readMaterialFloat(e, "friction", m.friction);
  readMaterialFloat(e, "cfm", m.cfm);
  readMaterialFloat(e, "correctionVel", m.correctionVel);
  readMaterialFloat(e, "minBounceVel", m.minBounceVel);
  readMaterialFloat(e, "minSoftK", m.minSoftK);
  readMaterialFloat(e, "minSoftS", m.minSoftS);
  readMaterialFloat(e, "maxSoftK", m.maxSoftK);
  readMaterialFloat(e, "maxSoftS", m.maxSoftS);
  readMaterialFloat(e, "speedForMaxSoftness", m.speedForMaxSoftness);
  readMaterialFloat(e, "dynamicScale", m.dynamicScale);
  readMaterialFloat(e, "dynamicThreshold", m.dynamicThreshold);
  bool sheet;
  if (e->getAttributeBool("sheet", sheet) == KtErr::kOk) m.sheet = sheet ? 1 : 0;
  const uint32_t red = readChannel(e, "red", 255);
  const uint32_t green = readChannel(e, "green", 255);
  const uint32_t blue = readChannel(e, "blue", 255);
  const uint32_t alpha = readChannel(e, "alpha", 180);
  // Red takes the lowest byte. With no channel given, 255, 255, 255 and 180 pack to 0xB4FFFFFF.
  m.colour = red | (green << 8) | (blue << 16) | (alpha << 24);
  for (int32_t i = 0; i < m_count; ++i)
    if (m_extensions[i].parse != nullptr) m_extensions[i].parse(static_cast<uint8_t*>(entry) + m_extensions[i].offset, e);
}

KtErrorCode KtPhysicsMaterialLibrary::load(const KtIXmlTreeNode* root) {
  // A second load succeeds without looking at the new document.
  if (m_loaded != 0) return KtErr::kOk;
  KT_FAIL_IF(root == nullptr || root->getNodeType() != KtIXmlTreeNode::kElement ||
                 strcmp(root->getName(), "MATERIALS") != 0,
             KtErr::kMalformed, "physics materials: root <%s> is not <MATERIALS>", root != nullptr ? root->getName() : "");
  KT_FAIL_IF(m_world == nullptr || m_world->getSimulation() == nullptr, KtErr::kInvalid, "physics materials without a world");
  const uint32_t count = countMaterials(root);
  const KtErrorCode code = m_world->initMaterialTable(count, m_extraSize, 16);
  if (code != KtErr::kOk) return code;  // reported by the table
  const KtPhysicsMaterialTable& table = m_world->getSimulation()->getMaterialTable();
  // A table set up earlier by someone else keeps its size: never write past it.
  const uint32_t needed = KtPhysics::roundUpSize(KtPhysicsMaterialTable::getEntrySize(16) + m_extraSize, 16);
  // Count and stride are both checked before the first entry is filled, so a refusal here writes
  // no material.
  KT_FAIL_IF(table.getCount() < count || table.getStride() < needed, KtErr::kNoRoom,
             "physics materials: table of %u entries x %u bytes cannot take %u x %u", table.getCount(),
             table.getStride(), count, needed);
  uint32_t i = 0;
  for (const KtIXmlTreeNode* c = root->getFirstChild(); c != nullptr; c = c->getNextSibling())
    if (c->getNodeType() == KtIXmlTreeNode::kElement && strcmp(c->getName(), "MATERIAL") == 0)
      readMaterial(table.get(i++), c);
  // Set last, so a load that failed can be tried again.
  m_loaded = 1;
  return KtErr::kOk;
}

void KtPhysicsMaterialLibrary::setUserWordA(uint32_t name, uintptr_t value) {
  if (m_world != nullptr && m_world->getSimulation() != nullptr) m_world->getSimulation()->getMaterialTable().setUserWordA(name, value);
}

void KtPhysicsMaterialLibrary::setUserWordB(uint32_t name, uintptr_t value) {
  if (m_world != nullptr && m_world->getSimulation() != nullptr) m_world->getSimulation()->getMaterialTable().setUserWordB(name, value);
}

// Without a world or simulation the callback is dropped silently. getContactCallback makes the
// reverse cast.
void KtPhysicsMaterialLibrary::setMaterialContactCallback(uint32_t tag, KtPhysicsMaterialContactCallback callback) {
  setUserWordA(tag, reinterpret_cast<uintptr_t>(callback));
}

namespace {
// A material's filter seen by the swept pass (userWordB holds the filter): a non-zero answer
// drops the pair's swept contacts of the step. It may run on a collision worker.
int32_t sweptThroughFilter(const KtPhysicsBroadphasePair* pair, uintptr_t user) {
  // Just these four fields come from the pair; the filter learns nothing else about the contact.
  KtPhysicsContact contact;
  contact.geometryA = pair->first->handle;
  contact.geometryB = pair->second->handle;
  contact.materialA = pair->first->material;
  contact.materialB = pair->second->material;
  return reinterpret_cast<KtPhysicsMaterialFilterCallback>(user)(contact);
}
} // namespace

// The filter lives in two places: the callback itself in user word B, and sweptVeto as the hook by
// which the swept pass reaches it. Passing null clears both. Table entries are matched by tag, and
// several with the same tag all get the hook.
void KtPhysicsMaterialLibrary::setMaterialFilterCallback(uint32_t tag, KtPhysicsMaterialFilterCallback callback) {
  setUserWordB(tag, reinterpret_cast<uintptr_t>(callback));
  if (m_world == nullptr || m_world->getSimulation() == nullptr) return;
  const KtPhysicsMaterialTable& table = m_world->getSimulation()->getMaterialTable();
  for (uint32_t i = 0; i < table.getCount(); ++i)
    if (KtPhysicsMaterial* m = table.get(i); m != nullptr && m->name == tag) m->sweptVeto = callback != nullptr ? &sweptThroughFilter : nullptr;
}

// A null material and a user word of 0 both come out as no callback.
KtPhysicsMaterialContactCallback KtPhysicsMaterialLibrary::getContactCallback(const KtPhysicsMaterial* material) {
  return material != nullptr ? reinterpret_cast<KtPhysicsMaterialContactCallback>(material->userWordA) : nullptr;
}

KtPhysicsMaterialFilterCallback KtPhysicsMaterialLibrary::getFilterCallback(const KtPhysicsMaterial* material) {
  return material != nullptr ? reinterpret_cast<KtPhysicsMaterialFilterCallback>(material->userWordB) : nullptr;
}

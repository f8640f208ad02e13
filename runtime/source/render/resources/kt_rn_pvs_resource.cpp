// The visibility set: reading the asset with every section bounded by its size, the cell
// look-up on the grid, and the current set's id.
#include "render/resources/kt_rn_pvs_resource.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "render/kt_rn_resource_registry.h"

#include <atomic>
#include <cmath>
#include <cstring>

KT_DEFINE_TYPE(KtRnPVSResource, "RnPvsRes", &KtRnResource::s_typeInfo);

namespace {
// The set loaded last, by asset id; 0 for none.
std::atomic<uint64_t> g_currentId{0};

constexpr uint32_t kPvsHeaderSize = 16;     // 12 unread bytes and the object count
constexpr uint32_t kGridSize = 52;       // two corners, three counts, the grid vector, the cell count
constexpr uint32_t kCellHeadSize = 24;   // index, cell vector, copy size, stored size
constexpr uint32_t kMapLimit = 0xFFFF;

uint32_t readU32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

KtVector4 readVector(const uint8_t* p, float w) {
  float f[3];
  std::memcpy(f, p, 12);
  return {f[0], f[1], f[2], w};
}

// The cell of one axis: floor((p - b) / s) as an unsigned, negative (and NaN) to 0, the far face
// to the last cell; beyond that the value is kept (and later found past the grid).
uint64_t axisCell(float p, float b, float a, uint32_t count) {
  const float scaled = (p - b) * (float(count) / (a - b));
  const float cell = std::floor(scaled);
  if (!(cell >= 0.0f)) return 0;
  const uint64_t i = cell >= 4294967296.0f ? 0xFFFFFFFFull : uint64_t(cell);
  return i == count ? count - 1 : i;
}
} // namespace

KtRnPVSResource::KtRnPVSResource(KtIAllocPool* owner, KtIAllocPool* allocator, uint64_t id)
    : KtRnResource(owner), m_allocator(allocator), m_id(id), m_objects(allocator), m_cells(allocator) {
  const float big = 3.402823466e38f;
  m_cornerB = {big, big, big, 1.0f};
  m_cornerA = {-big, -big, -big, 1.0f};
  m_objects.setMaxCount(kMapLimit);
  m_cells.setMaxCount(kMapLimit);
}

KtRnPVSResource::~KtRnPVSResource() {
  for (auto& pair : m_objects) ktPoolFree(m_allocator, const_cast<char*>(pair.key));
  m_objects.clear();
  m_cells.clear();
  if (m_block != nullptr) ktPoolFree(m_allocator, m_block);
  if (m_records != nullptr) ktPoolFree(m_allocator, m_records);
  // an older set going must not forget the newer current one
  uint64_t own = m_id;
  (void)g_currentId.compare_exchange_strong(own, 0);
}

uint64_t KtRnPVSResource::getCurrentId() { return g_currentId.load(); }

KtRnPVSResource* KtRnPVSResource::findCurrent(KtRnResourceRegistry& registry) {
  const uint64_t id = getCurrentId();
  if (id == 0) return nullptr;
  KtRnResource* resource = registry.findById(id);
  if (resource == nullptr || !KtObjectTypeInfo::isA(resource->getType(), &s_typeInfo)) return nullptr;
  return static_cast<KtRnPVSResource*>(resource);
}

KtErrorCode KtRnPVSResource::load(const uint8_t* data, uint32_t size) {
  KT_FAIL_IF(data == nullptr || size < kPvsHeaderSize, KtErr::kWrongType, "PVS: %u bytes hold no header", size);
  uint32_t offset = kPvsHeaderSize;
  if (KtErrorCode code = readObjects(data, size, &offset)) return code;
  KT_FAIL_IF(size - offset < kGridSize, KtErr::kWrongType, "PVS: the grid at %u lies past %u bytes", offset, size);
  const uint8_t* grid = data + offset;
  m_cornerA = readVector(grid, 1.0f);
  m_cornerB = readVector(grid + 12, 1.0f);
  for (int i = 0; i < 3; ++i) m_counts[i] = readU32(grid + 24 + 4 * i);
  // a zero count would divide the extent by zero in every look-up
  KT_FAIL_IF(m_counts[0] == 0 || m_counts[1] == 0 || m_counts[2] == 0, KtErr::kFailed,
             "PVS: cell counts %u x %u x %u", m_counts[0], m_counts[1], m_counts[2]);
  if (KtErrorCode code = readCells(data, size, offset)) return code;
  g_currentId.store(m_id);
  return 0;
}

KtErrorCode KtRnPVSResource::readObjects(const uint8_t* data, uint32_t size, uint32_t* offset) {
  const uint32_t count = readU32(data + 12);
  // every object takes at least 16 bytes: a count past that cannot be there
  KT_FAIL_IF(count > (size - kPvsHeaderSize) / 16, KtErr::kWrongType, "PVS: %u objects in %u bytes", count, size);
  uint32_t at = *offset;
  for (uint32_t i = 0; i < count; ++i) {
    KT_FAIL_IF(size - at < 8, KtErr::kWrongType, "PVS: object %u past the data", i);
    const uint32_t area = readU32(data + at);
    const uint32_t length = readU32(data + at + 4);
    KT_FAIL_IF(area > size - at - 8 || size - at - 8 - area < 8, KtErr::kWrongType,
               "PVS: object %u's name area of %u bytes runs past the data", i, area);
    KT_FAIL_IF(length > area, KtErr::kWrongType, "PVS: object %u's name of %u bytes in an area of %u", i, length, area);
    const KtRnPVSObject object = {readU32(data + at + 12 + area), readU32(data + at + 8 + area)};
    auto* name = static_cast<char*>(m_allocator->allocateAligned(length + 1, 1));
    KT_FAIL_IF(name == nullptr, KtErr::kNoMemory, "PVS: no room for object %u's name", i);
    std::memcpy(name, data + at + 8, length);
    name[length] = '\0';
    // a refused insertion (duplicate, full map) leaves the object out
    if (m_objects.insert(name, object) != 0) ktPoolFree(m_allocator, name);
    at += 16 + area;
  }
  *offset = at;
  return 0;
}

KtErrorCode KtRnPVSResource::readCells(const uint8_t* data, uint32_t size, uint32_t offset) {
  const uint8_t* grid = data + offset;
  const KtVector4 gridVector = readVector(grid + 36, 0.0f);
  const uint32_t count = readU32(grid + 48);
  uint32_t at = offset + kGridSize;
  if (count == 0) return 0;
  KT_FAIL_IF(size - at < kCellHeadSize, KtErr::kWrongType, "PVS: %u cells past the data", count);
  const uint32_t copySize = readU32(data + at + 16);
  const uint32_t storedSize = readU32(data + at + 20);
  KT_FAIL_IF(copySize > storedSize, KtErr::kFailed, "PVS: %u bytes copied of %u stored", copySize, storedSize);
  const uint64_t record = uint64_t(kCellHeadSize) + storedSize;
  KT_FAIL_IF(uint64_t(count) * record > size - at, KtErr::kWrongType, "PVS: %u cells of %llu bytes past the data",
             count, (unsigned long long)record);
  const uint32_t padded = (storedSize + 15u) & ~15u;  // stored sizes fit the data, so this cannot wrap
  m_records = static_cast<KtRnPVSBits*>(m_allocator->allocateAligned(count * uint32_t(sizeof(KtRnPVSBits)), 16));
  KT_FAIL_IF(m_records == nullptr, KtErr::kNoMemory, "PVS: no room for %u cell records", count);
  if (padded != 0) {
    KT_FAIL_IF(uint64_t(count) * padded > 0xFFFFFFF0u, KtErr::kNoMemory, "PVS: %u cells of %u bytes", count, padded);
    m_block = static_cast<uint8_t*>(m_allocator->allocateAligned(count * padded, 16));
    KT_FAIL_IF(m_block == nullptr, KtErr::kNoMemory, "PVS: no room for %u bit strings", count);
    std::memset(m_block, 0, size_t(count) * padded);
  }
  for (uint32_t k = 0; k < count; ++k, at += uint32_t(record)) {
    KtRnPVSBits& bits = m_records[k];
    bits = {0, m_block != nullptr ? m_block + size_t(k) * padded : nullptr, 8 * padded, padded};
    if (copySize != 0) std::memcpy(m_block + size_t(k) * padded, data + at + kCellHeadSize, copySize);
    const KtRnPVSCell cell = {readVector(data + at + 4, 0.0f), gridVector, readU32(data + at), &bits};
    (void)m_cells.insert(cell.index, cell);  // a refused insertion leaves the cell out
  }
  return 0;
}

const KtRnPVSCell* KtRnPVSResource::findCell(float x, float y, float z) {
  if (m_counts[0] == 0 || m_counts[1] == 0 || m_counts[2] == 0) return nullptr;
  const uint64_t ix = axisCell(x, m_cornerB.x, m_cornerA.x, m_counts[0]);
  const uint64_t iy = axisCell(y, m_cornerB.y, m_cornerA.y, m_counts[1]);
  const uint64_t iz = axisCell(z, m_cornerB.z, m_cornerA.z, m_counts[2]);
  // positions far beyond the box give indices past 64 bits: 128-bit arithmetic keeps them apart
  using Wide = unsigned __int128;
  const Wide index = (Wide(iy) * m_counts[2] + iz) * m_counts[0] + ix;
  const Wide total = Wide(m_counts[0]) * m_counts[1] * m_counts[2];
  if (index > total || index > 0xFFFFFFFFu) return nullptr;
  return m_cells.find(uint32_t(index));
}

KtRnPVSObject KtRnPVSResource::findObject(const char* name) {
  if (name == nullptr) return {0, 0};
  const KtRnPVSObject* found = m_objects.find(name);
  return found != nullptr ? *found : KtRnPVSObject{0, 0};
}

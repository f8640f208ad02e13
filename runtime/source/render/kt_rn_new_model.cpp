// The render-side model's commands: transforms with skinning and light probes, shader values,
// masks, techniques, state queries and the LOD range.
#include "render/kt_rn_new_model.h"

#include "base/core/kt_log.h"
#include "base/math/kt_bounding_box.h"
#include "base/math/kt_matrix4.h"
#include "render/kt_rn_command_queue.h"
#include "render/kt_rn_model_resource.h"
#include "render/kt_rn_new_model_manager.h"

#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t kCommandHeaderSize = sizeof(KtRnCommandHeader);
// Three rows of four floats.
constexpr uint32_t kBoneBytes = 48;
// The two weights add up to 1, so the probe light glides towards a new cell instead of jumping;
// after ten transforms about 48% of the old value is left.
constexpr float kProbeKeep = 0.93f;
constexpr float kProbeTake = 0.07f;

// A bone of the payload: three rows of four floats, the last row taken as 0, 0, 0, 1.
KtMatrix4 boneMatrix(const uint8_t* bones, uint32_t index) {
  float rows[3][4];
  std::memcpy(rows, bones + index * kBoneBytes, sizeof(rows));
  KtMatrix4 m;
  // Turns the payload's rows into the matrix's columns; the translation, the fourth float of each
  // row, lands in col[3].
  for (int c = 0; c < 4; ++c) m.col[c] = {rows[0][c], rows[1][c], rows[2][c], c == 3 ? 1.0f : 0.0f};
  return m;
}

// The parameter at slot (16-byte units) of an entry, when size bytes of it lie in the block.
uint8_t* entrySlot(const KtRnTransformContext& c, const KtRnModelEntry& e, uint32_t slot, uint32_t size) {
  if (slot == KtRnModelEntry::kNoSlot) return nullptr;
  // For an entry at byte 64 and slot 3 the parameter starts at 64 + 48 = 112. A null result tells
  // the caller to skip the write.
  const uint64_t at = uint64_t(e.parameterOffset()) + uint64_t(slot) * 16;
  return at + size <= c.parameterSize ? c.parameters + at : nullptr;
}

} // namespace

// Nothing is changed here: the manager takes the command, and record, run and finish carry it out
// in that order.
void KtRnNewModel::execute(const KtRnCommandHeader* header, const void* payload) {
  m_manager->defer(*this, header, payload);
}

// Captures what a transform needs, so that run can work from the context. The palette is chosen
// here but switched in finish, so transforms recorded before that finish write to the same
// palette.
KtRnDeferredCommand KtRnNewModel::record(uint32_t kind, uint32_t size, const void* payload) {
  KtRnDeferredCommand r{kind, size, payload, this, {}};
  if (kind != KtRnNewModelCommand::kTransform) return r;
  KtRnTransformContext& c = r.transform;
  const KtRnModelResource& model = *m_model;
  // Stays null for an unskinned model, which makes transform leave out writeSkin and finish leave
  // out the switch.
  if (m_skin->skinned != 0) c.palette = m_skin->palette[m_skin->index];
  c.skinBindMatrices = model.skin.bindMatrices;
  c.skinBoneCount = model.skin.boneCount;
  c.boneMap = model.boneMap;
  c.poseBoneCount = model.poseBoneCount;
  c.entryCount = model.entryCount;
  c.entries = model.entries;
  c.localSpheres = model.localSpheres;
  c.spheres = m_spheres;
  c.parameters = m_parameters;
  c.parameterSize = model.parameterBlockSize;
  // With no coefficients or no volumes the count stays 0, and transform then skips the probes.
  if (m_shCoefficients != nullptr && m_gi != nullptr && m_gi->volumeCount != 0) {
    c.probeVolumeCount = m_gi->volumeCount;
    c.probeVolumes = m_gi->volumes;
  }
  return r;
}

void KtRnNewModel::run(const KtRnDeferredCommand& command) {
  const auto* p = static_cast<const uint8_t*>(command.payload);
  const uint32_t payloadSize = command.size > kCommandHeaderSize ? command.size - kCommandHeaderSize : 0;
  // Group and mask for kMeshGroupMask; zero when the payload is too short, in which case that
  // command does nothing.
  uint32_t words[2] = {0, 0};
  if (payloadSize >= 8) std::memcpy(words, p, 8);
  switch (command.kind) {
  case KtRnNewModelCommand::kTransform:
    transform(command.transform, p, payloadSize);
    break;
  case KtRnNewModelCommand::kShaderValues:
    copyValues(command.size, p);
    break;
  case KtRnNewModelCommand::kSceneMask:
    // m_masks[0] belongs to the scene; the entries follow from index 1, hence the i + 1 below.
    if (payloadSize >= 4) std::memcpy(&m_masks[0], p, 4);
    break;
  case KtRnNewModelCommand::kMeshGroupMask:
    for (uint32_t i = 0; payloadSize >= 8 && i < m_model->entryCount; ++i)
      if (m_model->entries[i].meshGroup() == words[0]) m_masks[i + 1] = words[1];
    break;
  case KtRnNewModelCommand::kGroup:
    setGroup(p, payloadSize);
    break;
  case KtRnNewModelCommand::kAllGroups:
    std::memset(m_groupMask, 0xff, 16);
    break;
  case KtRnNewModelCommand::kNoGroups:
    std::memset(m_groupMask, 0, 16);
    break;
  case KtRnNewModelCommand::kTechniques: {
    const char* first = reinterpret_cast<const char*>(p);
    // The payload is two terminated names in a row. Both are checked before either bit is stored,
    // so a malformed command leaves both techniques as they were.
    const size_t firstLength = strnlen(first, payloadSize);
    if (firstLength >= payloadSize) break;  // names not terminated within the payload
    const char* second = first + firstLength + 1;
    if (strnlen(second, payloadSize - firstLength - 1) >= payloadSize - firstLength - 1) break;
    m_techniques[0] = m_manager->techniqueBit(first);
    m_techniques[1] = m_manager->techniqueBit(second);
    break;
  }
  case KtRnNewModelCommand::kQueryState: {
    if (payloadSize < 2 * sizeof(void*)) break;
    // The payload holds two addresses to write to, which must stay valid until this command runs.
    // They receive pointers to the live state, not copies; a null address skips that answer.
    void* out[2];
    std::memcpy(out, p, sizeof(out));
    if (out[0] != nullptr) *static_cast<KtRnSkinState**>(out[0]) = m_skin;
    if (out[1] != nullptr) *static_cast<float**>(out[1]) = m_shCoefficients;
    break;
  }
  case KtRnNewModelCommand::kLodRange:
    if (payloadSize >= 2) std::memcpy(m_lodRange, p, 2);
    break;
  default:
    break;
  }
}

// Runs after run, since it uses the new sphere. Switching the index makes the palette just written
// the one left untouched by the next transform.
void KtRnNewModel::finish(const KtRnDeferredCommand& command) {
  if (command.kind != KtRnNewModelCommand::kTransform) return;
  if (command.transform.palette != nullptr && m_skin->skinned != 0) m_skin->index ^= 1u;
  // Only a model in a LOD group at level 0 or below enlarges the group's sphere.
  if (m_lodGroup >= 1 && m_lodLevel <= 0 && m_manager->lodGroups() != nullptr)
    m_manager->lodGroups()->growSphere(m_lodGroup, m_spheres[0]);
}

void KtRnNewModel::copyValues(uint32_t size, const void* payload) {
  // The size includes the 16-byte header and the 4-byte offset behind the values: 52 bytes hold
  // (52 - 20) / 16 = 2 values, with the offset at payload byte 32.
  const uint32_t count = size >= 20 ? (size - 20) / 16 : 0;
  if (count == 0) return;  // less than one whole value
  uint32_t offset = 0;
  std::memcpy(&offset, static_cast<const uint8_t*>(payload) + count * 16, 4);
  // Summed in 64 bits, so a huge offset cannot wrap to a small end and pass the test.
  const uint64_t end = uint64_t(offset) + uint64_t(count) * 16;
  if (end > m_model->parameterBlockSize) {
    KtLog::outputArgs("RENDER", "new model: %u shader values at byte %u pass the %u-byte block; refused\n", count,
                      offset, m_model->parameterBlockSize);
    return;
  }
  std::memcpy(m_parameters + offset, payload, count * 16);
}

// The payload is a terminated name followed by one byte, nonzero for on. An unknown name or an
// index past the 128 bits of the mask changes nothing.
void KtRnNewModel::setGroup(const void* payload, uint32_t payloadSize) {
  const char* name = static_cast<const char*>(payload);
  const size_t length = strnlen(name, payloadSize);
  if (length + 1 >= payloadSize) return;  // no room for the switch byte
  const int32_t bit = m_manager->groupIndex(name);
  if (bit < 0 || bit >= 128) return;
  // Bit 70 is bit 6 of word 2.
  const uint32_t word = uint32_t(bit) >> 5;
  const uint32_t mask = 1u << (uint32_t(bit) & 31u);
  if (static_cast<const uint8_t*>(payload)[length + 1] != 0) m_groupMask[word] |= mask;
  else m_groupMask[word] &= ~mask;
}

// Multiplies pose bones by their bind matrices into the palette, then copies the palette to the
// entries that have a skinning slot. Rows no pose bone maps to keep what this palette held before.
void KtRnNewModel::writeSkin(const KtRnTransformContext& c, const uint8_t* bones) {
  for (uint32_t i = 0; i < c.poseBoneCount; ++i) {
    const int32_t m = c.boneMap != nullptr ? c.boneMap[i] : -1;
    // bones past the upload or the skin skeleton have no palette row
    if (m < 0 || m >= int32_t(KtRnSkinState::kUploadBones) || uint32_t(m) >= c.skinBoneCount) continue;
    const KtMatrix4 bone = boneMatrix(bones, i);
    KtMatrix4 skinned;
    KtMatrix4::multiply(skinned, bone, c.skinBindMatrices[m]);
    // Twelve floats per bone, written back as rows: the inverse of what boneMatrix does on
    // reading.
    float* row = c.palette + m * 12;
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 4; ++k) row[r * 4 + k] = (&skinned.col[k].x)[r];
  }
  const uint32_t uploaded = c.poseBoneCount < KtRnSkinState::kUploadBones ? c.poseBoneCount : KtRnSkinState::kUploadBones;
  const uint32_t bytes = uploaded * kBoneBytes;
  for (uint32_t i = 0; i < c.entryCount; ++i)
    if (uint8_t* to = entrySlot(c, c.entries[i], c.entries[i].skinningSlot(), bytes)) std::memcpy(to, c.palette, bytes);
}

// Places the entries, computes their spheres and the model's, and refreshes skin and probe light.
void KtRnNewModel::transform(const KtRnTransformContext& c, const uint8_t* payload, uint32_t payloadSize) {
  // The payload is a 64-byte matrix and 48 bytes per bone, so 3 bones need 208 bytes. Dividing the
  // remainder instead of multiplying the bone count avoids an overflow.
  if (payloadSize < 64 || (payloadSize - 64) / kBoneBytes < c.poseBoneCount) {
    KtLog::outputArgs("RENDER", "new model: transform of %u bytes lacks the %u bones; ignored\n", payloadSize,
                      c.poseBoneCount);
    return;
  }
  KtMatrix4 world;
  std::memcpy(&world, payload, sizeof(world));
  const uint8_t* bones = payload + 64;
  if (c.palette != nullptr) writeSkin(c, bones);
  KtBoundingBox box{{1e38f, 1e38f, 1e38f, 0.0f}, {-1e38f, -1e38f, -1e38f, 0.0f}};
  for (uint32_t i = 0; i < c.entryCount; ++i) {
    const KtRnModelEntry& e = c.entries[i];
    // mesh group k follows pose bone k; a group without a bone keeps the world matrix
    KtMatrix4 placed = world;
    if (e.meshGroup() < c.poseBoneCount) KtMatrix4::multiply(placed, world, boneMatrix(bones, e.meshGroup()));
    KtBoundingSphere s = c.localSpheres != nullptr ? c.localSpheres[i] : KtBoundingSphere{};
    s.transform(placed);
    // spheres[0] is the whole model's, so entry i has its sphere at i + 1.
    c.spheres[i + 1] = s;
    if (uint8_t* to = entrySlot(c, e, e.instanceModelSlot(), sizeof(placed))) std::memcpy(to, &placed, sizeof(placed));
    const float r = s.sphere.w;
    box.min = {std::fmin(box.min.x, s.sphere.x - r), std::fmin(box.min.y, s.sphere.y - r),
               std::fmin(box.min.z, s.sphere.z - r), 0.0f};
    box.max = {std::fmax(box.max.x, s.sphere.x + r), std::fmax(box.max.y, s.sphere.y + r),
               std::fmax(box.max.z, s.sphere.z + r), 0.0f};
  }
  // An empty model would leave the box inverted, so it gets a point at the world position instead.
  // This must be done before sampleProbes, which looks up the centre of spheres[0].
  if (c.entryCount != 0) c.spheres[0].setFromBox(box);
  else c.spheres[0].set({world.col[3].x, world.col[3].y, world.col[3].z, 0.0f}, 0.0f);
  if (c.probeVolumeCount != 0) sampleProbes(c);
}

// The first volume that contains the model's centre decides. Outside all of them, the coefficients
// and the entries' copies stay as they are.
void KtRnNewModel::sampleProbes(const KtRnTransformContext& c) {
  const KtVector4 centre{c.spheres[0].sphere.x, c.spheres[0].sphere.y, c.spheres[0].sphere.z, 1.0f};
  for (uint32_t v = 0; v < c.probeVolumeCount; ++v) {
    const KtRnProbeVolume& volume = c.probeVolumes[v];
    if (volume.cellIndex == nullptr || volume.cells == nullptr) continue;
    KtVector4 local;
    KtMatrix4::transformVector4(local, volume.toLocal, centre);
    const float at[3] = {local.x, local.y, local.z};
    bool inside = true;
    for (int a = 0; a < 3; ++a) inside = inside && at[a] >= 0.0f && at[a] <= volume.size[a];
    if (!inside) continue;
    uint32_t cell[3];
    for (int a = 0; a < 3; ++a) {
      // On the far face the division reaches the cell count, so the index is clamped: with size
      // 10, cells of 2.5 and a grid of 4, position 6 gives cell 2, and position 10 gives 4, cut to
      // 3.
      const float f = volume.cellSize[a] > 0.0f ? std::floor(at[a] / volume.cellSize[a]) : 0.0f;
      const float last = volume.grid[a] != 0 ? float(volume.grid[a] - 1) : 0.0f;
      cell[a] = uint32_t(f < 0.0f ? 0.0f : (f > last ? last : f));
    }
    // x runs fastest, then y, then z: in a grid of 4 by 3 by 2, cell (1, 2, 1) is at 1 + 4 * (2 +
    // 3 * 1) = 21.
    const uint16_t index = volume.cellIndex[cell[0] + volume.grid[0] * (cell[1] + volume.grid[1] * cell[2])];
    // A cell without a record ends the search: the old light is kept and later volumes are not
    // tried.
    if (index == 0xffff) return;
    // the first four coefficients per colour channel: three vectors, red, green, blue
    const float* record = volume.cells[index];
    for (int channel = 0; channel < 3; ++channel)
      for (int k = 0; k < 4; ++k) {
        // The record is grouped by coefficient and the output by channel: green's coefficient 2
        // comes from record[9] and goes to element 6.
        float& value = m_shCoefficients[channel * 4 + k];
        value = kProbeKeep * value + kProbeTake * record[k * 4 + channel];
      }
    for (uint32_t i = 0; i < c.entryCount; ++i)
      if (uint8_t* to = entrySlot(c, c.entries[i], c.entries[i].probeSlot(), 48)) std::memcpy(to, m_shCoefficients, 48);
    return;
  }
}

// The pose, node-matrix and camera adapters.
#include "logic/animation/kt_anim_targets.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "logic/animation/kt_anim_binding.h"
#include "logic/animation/kt_anim_curve.h"
#include "world/render/kt_model_component.h"
#include "render/skinning/kt_skeleton_instance.h"

#include <cmath>
#include <cstring>

namespace {
// These numbers are compared with what getSlotSemantic returns, so they must agree with the target
// set's data. Each adapter handles some of them and skips the rest.
enum Semantic : uint32_t { kAngles = 0, kRotation = 1, kScale = 2, kTranslation = 3, kFov = 6, kNear = 8, kFar = 9 };

// The rotation part of m from q, keeping the translation.
void setRotation(KtMatrix4& m, const KtQuaternion& q) {
  KtBoneTransform t;
  t.rotation = q;
  // Unit scale makes the first three columns a pure rotation, so whatever scale m held is lost.
  // Column 3, the translation, is not touched.
  t.scale = {1.0f, 1.0f, 1.0f, 0.0f};
  const KtMatrix4 r = KtBoneMath::toMatrix(t);
  for (int c = 0; c < 3; ++c) m.col[c] = r.col[c];
}
} // namespace

// Angles are in radians, and each quaternion takes half of its angle. With x and y at 0 and z at
// pi the result is {0, 0, 1, 0}, half a turn about z.
KtQuaternion KtAnimTargetMath::fromAngles(float x, float y, float z) {
  const KtQuaternion qx{std::sin(x * 0.5f), 0.0f, 0.0f, std::cos(x * 0.5f)};
  const KtQuaternion qy{0.0f, std::sin(y * 0.5f), 0.0f, std::cos(y * 0.5f)};
  const KtQuaternion qz{0.0f, 0.0f, std::sin(z * 0.5f), std::cos(z * 0.5f)};
  // each further rotation multiplies from the left: y acts first
  return KtBoneMath::multiply(qz, KtBoneMath::multiply(qx, qy));
}

KtAnimPoseTarget::KtAnimPoseTarget(KtIAllocPool* allocator) : m_allocator(allocator), m_rows(allocator), m_pose(allocator) {}

// Each pointer is tested because rebuild can stop in the middle of a row. The names binding is
// shared and gives up a reference, while bones and semantics belong to the row and are freed.
void KtAnimPoseTarget::release() {
  for (Row& r : m_rows) {
    if (r.names != nullptr) r.names->release();
    if (r.bones != nullptr) ktPoolFree(m_allocator, r.bones);
    if (r.semantics != nullptr) ktPoolFree(m_allocator, r.semantics);
  }
  m_rows.clear();
  m_set = nullptr;
  m_container = nullptr;
}

// The old rows go first, so refused arguments leave an empty target on which apply does nothing. A
// later failure keeps the rows built so far for the next release. Neither set nor container is
// owned, and both must outlive their use here.
KtErrorCode KtAnimPoseTarget::rebuild(const KtAnimTargetSet* set, KtIPoseContainer* container) {
  release();
  if (set == nullptr || container == nullptr) return KtError::setLast(KtErr::kNotAllowed);
  KtSkeletonInstance* skeleton = container->getPose();
  if (KtErrorCode code = m_pose.bind(skeleton)) return code;
  m_pose.resetToBindPose();
  m_set = set;
  m_container = container;
  if (KtErrorCode code = m_rows.setCapacity(set->getRowCount(), set->getRowCount())) return code;
  for (uint32_t r = 0; r < set->getRowCount(); ++r) {
    (void)ktAnimAppend(m_rows, Row{});  // room reserved above
    Row& row = m_rows[r];
    const uint32_t slots = set->getSlotCount(r);
    row.slotCount = slots;
    int32_t* first = slots != 0 ? static_cast<int32_t*>(m_allocator->allocateAligned(slots * 4, 16)) : nullptr;
    row.semantics = slots != 0 ? static_cast<uint32_t*>(m_allocator->allocateAligned(slots * 4, 16)) : nullptr;
    row.bones = slots != 0 ? static_cast<int32_t*>(m_allocator->allocateAligned(slots * 4, 16)) : nullptr;
    if (slots != 0 && (first == nullptr || row.semantics == nullptr || row.bones == nullptr)) {
      // Only first is local. The row already holds the other two arrays, and release frees them.
      if (first != nullptr) ktPoolFree(m_allocator, first);
      return KtError::setLast(KtErr::kNoMemory);
    }
    // a slot whose name came before takes that name's index
    for (uint32_t s = 0; s < slots; ++s) {
      row.semantics[s] = set->getSlotSemantic(r, s);
      const KtAnimName* name = set->getSlotAnimName(r, s);
      // Starts as the index a new name would get and is replaced if an earlier slot has the same
      // name. Slots named a, b, a give 0, 1, 0 and leave nameCount at 2.
      first[s] = static_cast<int32_t>(row.nameCount);
      for (uint32_t p = 0; p < s; ++p)
        if (*set->getSlotAnimName(r, p) == *name) {
          first[s] = first[p];
          break;
        }
      // Still equal to nameCount means no earlier slot matched, as the index of a known name is
      // always smaller. Each bone is thus looked up once per distinct name, and bones, sized for
      // all slots, cannot overflow.
      if (first[s] == static_cast<int32_t>(row.nameCount)) {
        row.bones[row.nameCount++] =
            skeleton != nullptr ? skeleton->findBone(name->text(), false) : -1;
      }
    }
    // The binding takes the slot-to-name map, which getBone and apply read back through getSlots,
    // so first can be freed right after.
    const KtErrorCode code = KtAnimBinding::intern(row.names, first, slots);
    if (first != nullptr) ktPoolFree(m_allocator, first);
    if (code != 0) return code;
  }
  return 0;
}

int32_t KtAnimPoseTarget::getBone(uint32_t row, uint32_t slot) const {
  if (row >= m_rows.count() || slot >= m_rows[row].slotCount || m_rows[row].names == nullptr) return -1;
  // Two steps: the slot gives a name index, and the name index gives the bone. With slots a, b, a,
  // slot 2 maps to name 0 and so shares its bone with slot 0.
  return m_rows[row].bones[m_rows[row].names->getSlots()[slot]];
}

// Writes the row's curve values into the local transforms, composes the pose, then passes it to
// the model's skeleton. Bones without a written slot keep their values from earlier calls or from
// the bind pose.
void KtAnimPoseTarget::apply(const KtAnimCurveOutput& output, uint32_t row) {
  if (row >= m_rows.count() || m_container == nullptr || m_pose.getBoneCount() == 0) return;
  const Row& r = m_rows[row];
  KtBoneTransform* locals = m_pose.getLocalTransforms();
  const uint32_t slots = r.slotCount < output.slotCount ? r.slotCount : output.slotCount;
  bool changed = false;
  for (uint32_t s = 0; s < slots; ++s) {
    // A zero weight means the slot has no value this time. Any other weight only lets the value
    // through; it does not scale it.
    if (output.weights[s] == 0.0f) continue;
    const int32_t bone = r.bones[r.names->getSlots()[s]];
    if (bone < 0 || static_cast<uint32_t>(bone) >= m_pose.getBoneCount()) continue;
    // Every slot takes four floats whatever its semantic, so slot 3 starts at float 12.
    const float* v = output.values + 4 * s;
    KtBoneTransform& t = locals[bone];
    switch (r.semantics[s]) {
      case kTranslation: t.translation = {v[0], v[1], v[2], 0.0f}; break;
      case kRotation: t.rotation = {v[0], v[1], v[2], v[3]}; break;
      case kScale: t.scale = {v[0], v[1], v[2], 0.0f}; break;
      case kAngles: t.rotation = KtAnimTargetMath::fromAngles(v[0], v[1], v[2]); break;
      // This continue belongs to the for loop, so an unhandled semantic also skips the two lines
      // below and does not mark the pose as changed.
      default: continue;  // semantics the pose does not take
    }
    // The locals are written directly through a pointer, so the flag has to be cleared by hand
    // before updateWorldMatrices runs.
    m_pose.flags &= ~KtSkeletonPose::kModelValid;
    changed = true;
  }
  if (!changed) return;
  m_pose.updateWorldMatrices();
  // the model's skeleton keeps matrices: hand it the composed locals
  KtSkeletonInstance* skeleton = m_container->getPose();
  // The same bone number is used on both sides, so the transfer runs only when the bone counts
  // agree. All locals are sent, not just the changed ones.
  if (skeleton != nullptr && skeleton->getBoneCount() == m_pose.getBoneCount()) {
    for (uint32_t b = 0; b < m_pose.getBoneCount(); ++b) skeleton->setLocalMatrix(b, KtBoneMath::toMatrix(locals[b]));
    skeleton->updateWorldMatrices();
  }
  m_container->markPoseDirty();
}

void KtAnimHierModelTarget::release() {
  // Handles go back through the store, so this has to run before m_store is cleared.
  for (Node& n : m_nodes)
    if (n.handle.isValid() && m_store != nullptr) (void)m_store->releaseHandle(n.handle);  // a removed object is fine
  m_nodes.clear();
  for (KtVector<Slot>* r : m_rows) ktPoolDelete(m_allocator, r);
  m_rows.clear();
  m_store = nullptr;
}

// Nodes are shared by all rows: a name used in several rows gets one handle and one matrix. On
// failure the parts already built stay in the members until the next release.
KtErrorCode KtAnimHierModelTarget::rebuild(const KtAnimTargetSet* set, KtPropertyStore* store, const char* objectName) {
  release();
  if (set == nullptr || store == nullptr || objectName == nullptr) return KtError::setLast(KtErr::kNotAllowed);
  m_store = store;
  // Runs parallel to m_nodes, names[i] belonging to m_nodes[i], so both must grow together. It
  // borrows pointers from the set and is needed only during this call.
  KtVector<const KtAnimName*> names(m_allocator);
  for (uint32_t r = 0; r < set->getRowCount(); ++r) {
    auto* slots = ktPoolNew<KtVector<Slot>>(m_allocator, m_allocator);
    if (slots == nullptr) return KtError::setLast(KtErr::kNoMemory);
    if (KtErrorCode code = ktAnimAppend(m_rows, slots)) {
      // Until the append succeeds nobody else owns the vector; afterwards release deletes it
      // through m_rows.
      ktPoolDelete(m_allocator, slots);
      return code;
    }
    for (uint32_t s = 0; s < set->getSlotCount(r); ++s) {
      const KtAnimName* name = set->getSlotAnimName(r, s);
      int32_t node = -1;
      for (uint32_t i = 0; i < names.count(); ++i)
        if (*names[i] == *name) node = static_cast<int32_t>(i);
      if (node < 0) {
        char path[64];
        (void)KtString::format(path, sizeof(path), "HierModel.%s", name->text());  // cut at 63 characters
        Node n;
        // A missing property is logged but is not an error. The node is added all the same, so
        // later slots with that name find it and the message is not repeated.
        if (store->getHandle(n.handle, objectName, path, KtPropertyHandle::kWrite) != 0)
          KtLog::outputArgs("ENGINE", "animation: %s has no node property %s\n", objectName, path);
        if (KtErrorCode code = ktAnimAppend(m_nodes, n)) return code;
        if (KtErrorCode code = ktAnimAppend(names, name)) return code;
        node = static_cast<int32_t>(m_nodes.count() - 1);
      }
      if (KtErrorCode code = ktAnimAppend(*slots, Slot{node, set->getSlotSemantic(r, s)})) return code;
    }
  }
  return 0;
}

// Works in three passes: read every node's matrix, change the parts that the row's slots drive,
// and write the matrices back.
void KtAnimHierModelTarget::apply(const KtAnimCurveOutput& output, uint32_t row) {
  if (row >= m_rows.count() || m_store == nullptr) return;
  for (Node& n : m_nodes) {
    n.rotated = false;
    // The current matrix is needed because a slot replaces only some columns and the rest must
    // survive the write. The 64 bytes are four columns of four floats.
    if (n.handle.isValid() && m_store->getProperty(n.handle, &n.matrix, 64) != 0) n.handle.slot = -1;
  }
  const KtVector<Slot>& slots = *m_rows[row];
  for (uint32_t s = 0; s < slots.count() && s < output.slotCount; ++s) {
    if (output.weights[s] == 0.0f || slots[s].node < 0) continue;
    Node& n = m_nodes[slots[s].node];
    const float* v = output.values + 4 * s;
    KtMatrix4& m = n.matrix;
    switch (slots[s].semantic) {
      case kTranslation: m.col[3] = {v[0], v[1], v[2], 1.0f}; break;
      case kRotation:
        setRotation(m, KtQuaternion{v[0], v[1], v[2], v[3]});
        n.rotated = true;
        break;
      case kAngles:
        setRotation(m, KtAnimTargetMath::fromAngles(v[0], v[1], v[2]));
        n.rotated = true;
        break;
      case kScale:
        // After a rotation in this same call the columns are unit axes, so they are multiplied:
        // v[0] = 2 doubles column 0. Otherwise the axes are replaced, because the matrix read back
        // still holds the last scale, and multiplying by 2 on two calls would give 4. A row that
        // drives both needs its rotation slot before its scale slot, since setRotation resets the
        // columns.
        if (n.rotated) {
          for (int c = 0; c < 3; ++c) {
            m.col[c].x *= v[c];
            m.col[c].y *= v[c];
            m.col[c].z *= v[c];
          }
        } else {
          m.col[0] = {v[0], 0.0f, 0.0f, 0.0f};
          m.col[1] = {0.0f, v[1], 0.0f, 0.0f};
          m.col[2] = {0.0f, 0.0f, v[2], 0.0f};
        }
        break;
      default: break;
    }
  }
  // Nodes that no slot of this row touched are written too, with the matrix that was just read.
  for (Node& n : m_nodes)
    if (n.handle.isValid()) (void)m_store->setProperty(n.handle, &n.matrix, 64);  // a removed node skips
}

namespace {
// The position in this list is the shared key: m_handles, kCameraSizes and the values in apply use
// the same five indices, so a change of order must be made in all of them.
const char* const kCameraProperties[5] = {"AnimCamera.position", "AnimCamera.rotation", "AnimCamera.fov",
                                          "AnimCamera.near_clip", "AnimCamera.far_clip"};
// Sizes in bytes: 16 for four floats, 4 for a single one.
const uint32_t kCameraSizes[5] = {16, 16, 4, 4, 4};
} // namespace

void KtAnimCameraTarget::release() {
  for (KtPropertyHandle& h : m_handles) {
    if (h.isValid() && m_store != nullptr) (void)m_store->releaseHandle(h);  // a removed object is fine
    // Resetting the handle keeps a second release, or an apply, from using it after it was given
    // back.
    h = KtPropertyHandle{};
  }
  m_store = nullptr;
}

// rebuild succeeds even when the object has none of the camera properties, so this is how a caller
// learns whether any was found.
bool KtAnimCameraTarget::hasHandles() const {
  for (const KtPropertyHandle& h : m_handles)
    if (h.isValid()) return true;
  return false;
}

KtErrorCode KtAnimCameraTarget::rebuild(const KtAnimTargetSet* set, KtPropertyStore* store, const char* objectName) {
  release();
  // Stored without a check: a null set is accepted here, and apply then does nothing. The set is
  // borrowed and must stay alive while apply is in use.
  m_set = set;
  if (store == nullptr || objectName == nullptr) return KtError::setLast(KtErr::kNotAllowed);
  m_store = store;
  for (uint32_t i = 0; i < 5; ++i)
    (void)store->getHandle(m_handles[i], objectName, kCameraProperties[i], KtPropertyHandle::kWrite);  // absent: left out
  return 0;
}

void KtAnimCameraTarget::apply(const KtAnimCurveOutput& output, uint32_t row) {
  if (m_store == nullptr || m_set == nullptr) return;
  // Filled from the store first, so a property that no slot drives is written back with the value
  // it had.
  float values[5][4] = {};
  for (uint32_t i = 0; i < 5; ++i)
    if (m_handles[i].isValid()) (void)m_store->getProperty(m_handles[i], values[i], kCameraSizes[i]);
  const uint32_t slots = m_set->getSlotCount(row);
  for (uint32_t s = 0; s < slots && s < output.slotCount; ++s) {
    if (output.weights[s] == 0.0f) continue;
    const float* v = output.values + 4 * s;
    switch (m_set->getSlotSemantic(row, s)) {
      // All four floats are copied, so the fourth value of the curve reaches the position too,
      // unlike the node matrices, where it is fixed at 1.
      case kTranslation: std::memcpy(values[0], v, 16); break;
      case kRotation: std::memcpy(values[1], v, 16); break;
      case kFov: values[2][0] = v[0]; break;
      case kNear: values[3][0] = v[0]; break;
      case kFar: values[4][0] = v[0]; break;
      default: break;  // angles and scale are consumed
    }
  }
  for (uint32_t i = 0; i < 5; ++i)
    if (m_handles[i].isValid()) (void)m_store->setProperty(m_handles[i], values[i], kCameraSizes[i]);  // a removed one skips
}

// The animation slots of a visual element: their clips from the UI system's animation source,
// their players in the animation manager, the control the sequence commands use, and what a
// slot does to the element's matrices and colours.
#include "ui/kt_ui_element_base.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/text/kt_hash.h"
#include "ui/kt_ui_animation_player.h"
#include "ui/kt_ui_node_record.h"
#include "ui/kt_ui_services.h"
#include "ui/kt_ui_system.h"

#include <new>

// Gives a visual element its animation slots, from the package record to the matrices and colours
// used in drawing. Loading only notes each slot's asset id; resolving later fetches the clip,
// allocates its channel buffer, sets up the player and adds it to the animation manager. A clip
// without parameters drives the element's matrix, while one with parameters writes named values
// into colours or text state. Playback commands act on slot 0 alone, whereas drawing goes through
// the whole list. Releasing undoes the steps in order: the player leaves the manager before its
// clip and buffer go.
struct KtUIElementAnimationSlot {
  uint64_t asset = 0;
  KtIUIAnimationSource* source = nullptr;  // the one that resolved the clip
  KtUIResolvedClip clip;
  KtUIAnimationPlayer player;
  KtUIChannelBuffer buffer;
  void* block = nullptr;  // the buffer's values and pointers, then the parameters
  KtUIAnimationParameter* parameters = nullptr;
  uint32_t parameterCount = 0;

  // A non-null clip pointer is the one sign of a resolved slot, so each failure path has to clear
  // the clip again.
  bool resolved() const { return clip.clip != nullptr; }
  bool isTransform() const { return resolved() && parameterCount == 0; }
};

namespace {

KtUIAnimationManager* managerOf(KtIUIServices* services) {
  KtUISystem* system = services != nullptr ? services->getUISystem() : nullptr;
  return system != nullptr ? system->getAnimationManager() : nullptr;
}

// T(translation) x R(rotation) x S(scale) of the player's current frame.
void animationMatrix(KtMatrix4& out, const KtUIAnimationPlayer& player) {
  // The products below form a rotation matrix only for a quaternion of unit length; another length
  // would add scale of its own.
  const KtVector4& q = player.getRotation();
  const KtVector4& t = player.getTranslation();
  const KtVector4& s = player.getScale();
  const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  // Each column is a rotated axis times its scale. A quarter turn about z has q.z = q.w = 0.7071,
  // so zz and wz are 0.5; with s.x = 2 this column is (0, 2, 0), and the x axis points along y at
  // double length.
  out.col[0] = {(1.0f - 2.0f * (yy + zz)) * s.x, 2.0f * (xy + wz) * s.x, 2.0f * (xz - wy) * s.x, 0.0f};
  out.col[1] = {2.0f * (xy - wz) * s.y, (1.0f - 2.0f * (xx + zz)) * s.y, 2.0f * (yz + wx) * s.y, 0.0f};
  out.col[2] = {2.0f * (xz + wy) * s.z, 2.0f * (yz - wx) * s.z, (1.0f - 2.0f * (xx + yy)) * s.z, 0.0f};
  out.col[3] = {t.x, t.y, t.z, 1.0f};
}

// The buffer and parameter table of a resolved clip, in one block from the pool; false (12
// reported) without room.
bool makeSlotStorage(KtUIElementAnimationSlot& slot, KtIAllocPool* pool) {
  const KtUIResolvedClip& clip = slot.clip;
  const uint32_t values = clip.valueCount * uint32_t(sizeof(KtVector4));
  // Rounded up to 16 so that the parameters after the pointers start aligned. With 8-byte
  // pointers, 3 values need 24 bytes and take 32.
  const uint32_t pointers = (clip.valueCount * uint32_t(sizeof(void*)) + 15) & ~15u;
  const uint32_t parameters = clip.parameterCount * uint32_t(sizeof(KtUIAnimationParameter));
  // A clip with neither channels nor parameters needs no block; the slot keeps its empty buffer
  // and counts as resolved.
  if (values + pointers + parameters == 0) return true;
  slot.block = pool->allocateAligned(values + pointers + parameters, 16);
  if (slot.block == nullptr) {
    (void)KT_FAIL(KtErr::kNoMemory, "UI: no room for the channels of animation 0x%016llx",
                  static_cast<unsigned long long>(slot.asset));
    return false;
  }
  auto* bytes = static_cast<uint8_t*>(slot.block);
  slot.buffer.count = clip.valueCount;
  slot.buffer.values = reinterpret_cast<KtVector4*>(bytes);
  slot.buffer.pointers = reinterpret_cast<const KtVector4**>(bytes + values);
  // Each pointer starts at its own zeroed value in the same block, so the buffer holds no unset
  // pointer before the player first uses it.
  for (uint32_t i = 0; i < clip.valueCount; ++i)
    slot.buffer.pointers[i] = new (&slot.buffer.values[i]) KtVector4{0, 0, 0, 0};
  slot.parameterCount = clip.parameterCount;
  slot.parameters = reinterpret_cast<KtUIAnimationParameter*>(bytes + values + pointers);
  for (uint32_t i = 0; i < clip.parameterCount; ++i) {
    // A missing name table or a missing entry still yields a non-null string to hash and store.
    const char* name = clip.parameterNames != nullptr && clip.parameterNames[i] != nullptr ? clip.parameterNames[i] : "";
    new (&slot.parameters[i]) KtUIAnimationParameter{name, KtHash::djb2(name), 0, {0, 0, 0, 0}};
  }
  return true;
}

// The pointers into the block are cleared along with it, so a second call finds nothing to free.
void freeSlotStorage(KtUIElementAnimationSlot& slot, KtIAllocPool* pool) {
  if (slot.block != nullptr) ktPoolFree(pool, slot.block);
  slot.block = nullptr;
  slot.buffer = {};
  slot.parameters = nullptr;
  slot.parameterCount = 0;
}
} // namespace

// Only the asset ids are read here; the clips come with resolveAnimations. Running out of memory
// is no error to the caller, but an unreadable item or one without an asset is.
KtErrorCode KtUIElementBase::loadAnimations(const KtUINodeRecord& description) {
  KtValuePackageSection list;
  uint32_t count = 0;
  if (KtErrorCode code = openItems(description, "anims", list, count)) return code;
  if (count == 0) return 0;
  // The old slots must go before m_animations is overwritten, or their players would stay listed
  // in the manager with no owner left to remove them.
  releaseAnimations();
  KtIAllocPool* pool = m_services->getUIPool();
  void* block = pool->allocateAligned(count * uint32_t(sizeof(KtUIElementAnimationSlot)), 16);
  if (block == nullptr) return 0;  // goes on without animations
  m_animations = static_cast<KtUIElementAnimationSlot*>(block);
  for (uint32_t i = 0; i < count; ++i) {
    KtUINodeRecord record;
    uint64_t asset = 0;
    if (KtUINodeRecord::itemOf(list, i, record) != 0 || record.readU64("asset", asset) != 0) return kBadItem;
    new (&m_animations[i]) KtUIElementAnimationSlot();
    m_animations[i].asset = asset;
    // The count follows each constructed slot, so after a bad item releaseAnimations destroys the
    // slots built so far and leaves the raw memory behind them alone.
    m_animationCount = static_cast<uint8_t>(i + 1);
  }
  return 0;
}

// May be called again when more assets have arrived: resolved slots are skipped and the others
// tried anew. Without a source the slots stay as they are.
void KtUIElementBase::resolveAnimations() {
  KtUISystem* system = m_services != nullptr ? m_services->getUISystem() : nullptr;
  KtIUIAnimationSource* source = system != nullptr ? system->getAnimationSource() : nullptr;
  if (source == nullptr) return;
  KtIAllocPool* pool = m_services->getUIPool();
  for (uint32_t i = 0; i < m_animationCount; ++i) {
    KtUIElementAnimationSlot& slot = m_animations[i];
    if (slot.resolved()) continue;
    if (!source->resolve(slot.asset, slot.clip) || slot.clip.clip == nullptr) {
      slot.clip = {};
      continue;  // absent or not a clip: the slot takes no part
    }
    // Remembered per slot because the clip has to be released to the source that gave it, even if
    // the system uses another one by then.
    slot.source = source;
    // A clip whose channels the player's walk cannot read is refused for the slot (logged).
    if (!makeSlotStorage(slot, pool) ||
        slot.player.setClip(slot.clip.clip, slot.clip.evaluate, slot.clip.channels, &slot.buffer) != 0) {
      freeSlotStorage(slot, pool);
      // The clip was already acquired, so it is given back before the slot is cleared to
      // unresolved.
      source->release(slot.clip);
      slot.clip = {};
      slot.source = nullptr;
      continue;
    }
    // The player starts at the clip's own start, which need not be 0.
    slot.player.setTime(slot.clip.start);
    slot.player.setEndTime(slot.clip.end);
    slot.player.setParameters(slot.parameters, slot.parameterCount);
    // From here on getLocalMatrix takes the animated matrix in place of the layout.
    if (slot.parameterCount == 0) m_hasTransformAnimation = true;
    // A full list is reported there; the player then waits, unadvanced, for a later add.
    (void)system->getAnimationManager()->add(&slot.player);
  }
}

void KtUIElementBase::releaseAnimations() {
  if (m_animations == nullptr) return;
  KtIAllocPool* pool = m_services->getUIPool();
  KtUIAnimationManager* manager = managerOf(m_services);
  for (uint32_t i = 0; i < m_animationCount; ++i) {
    KtUIElementAnimationSlot& slot = m_animations[i];
    if (slot.resolved()) {
      // The manager holds a pointer to the player inside the slot, so it must let go before the
      // clip, the buffer and the slot itself disappear.
      if (manager != nullptr) manager->remove(&slot.player);
      slot.source->release(slot.clip);
    }
    freeSlotStorage(slot, pool);
    // The slots were built with placement new in a pool block, so each needs its destructor called
    // before the block is freed.
    slot.~KtUIElementAnimationSlot();
  }
  ktPoolFree(pool, m_animations);
  m_animations = nullptr;
  m_animationCount = 0;
  m_hasTransformAnimation = false;
}

uint64_t KtUIElementBase::getAnimationAsset(uint32_t index) const {
  return index < m_animationCount ? m_animations[index].asset : 0;
}

bool KtUIElementBase::isAnimationResolved(uint32_t index) const {
  return index < m_animationCount && m_animations[index].resolved();
}

// Looks at slot 0 alone. When that is unresolved the playback methods do nothing, even if a later
// slot has a clip.
KtUIElementAnimationSlot* KtUIElementBase::firstResolvedSlot() const {
  return m_animationCount != 0 && m_animations[0].resolved() ? &m_animations[0] : nullptr;
}

KtUIAnimationPlayer* KtUIElementBase::getAnimationPlayer() const {
  KtUIElementAnimationSlot* slot = firstResolvedSlot();
  return slot != nullptr ? &slot->player : nullptr;
}

void KtUIElementBase::playAnimation() {
  KtUIElementAnimationSlot* slot = firstResolvedSlot();
  if (slot == nullptr) return;
  // Clears the looping that an earlier playAnimationLoop may have left on.
  slot->player.setLooping(false);
  if (KtUIAnimationManager* manager = managerOf(m_services)) manager->start(&slot->player);
}

void KtUIElementBase::playAnimationLoop(float start, float end) {
  KtUIElementAnimationSlot* slot = firstResolvedSlot();
  if (slot == nullptr) return;
  // The range is set before the start, so the manager never starts the player with looping on and
  // an old range.
  slot->player.setLoopStart(start);
  slot->player.setEndTime(end);
  slot->player.setLooping(true);
  if (KtUIAnimationManager* manager = managerOf(m_services)) manager->start(&slot->player);
}

float KtUIElementBase::getAnimationTime() const {
  const KtUIElementAnimationSlot* slot = firstResolvedSlot();
  return slot != nullptr ? slot->player.getTime() : 0.0f;
}

// Read from the clip, not the player, so setAnimationEnd and playAnimationLoop do not change the
// answer.
float KtUIElementBase::getAnimationLength() const {
  const KtUIElementAnimationSlot* slot = firstResolvedSlot();
  return slot != nullptr ? slot->clip.end : 0.0f;
}

void KtUIElementBase::setAnimationTime(float time) {
  if (KtUIElementAnimationSlot* slot = firstResolvedSlot()) slot->player.setTime(time);
}

void KtUIElementBase::setAnimationTimeAndEnd(float time, float end) {
  if (KtUIElementAnimationSlot* slot = firstResolvedSlot()) {
    slot->player.setTime(time);
    slot->player.setEndTime(end);
  }
}

void KtUIElementBase::setAnimationEnd(float end) {
  if (KtUIElementAnimationSlot* slot = firstResolvedSlot()) slot->player.setEndTime(end);
}

// An element without a usable clip counts as finished, so a caller waiting for the end is not held
// up.
bool KtUIElementBase::isAnimationFinished() const {
  const KtUIElementAnimationSlot* slot = firstResolvedSlot();
  return slot == nullptr || !slot->player.isMoving();
}

void KtUIElementBase::getLocalMatrix(KtMatrix4& out, int32_t display) const {
  if (!m_hasTransformAnimation) {
    out = getOwnLayoutMatrix(display);
    return;
  }
  // Every transform slot, in slot order; the layout does not apply to an animated element.
  out = KtMatrix4{};
  for (uint32_t i = 0; i < m_animationCount; ++i) {
    if (!m_animations[i].isTransform()) continue;
    KtMatrix4 a;
    animationMatrix(a, m_animations[i].player);
    // The product grows on the right: two slots give A0 x A1, so a point is moved by slot 1 first
    // and by slot 0 after it.
    KtMatrix4::multiply(out, out, a);
  }
}

// Returns true only if at least one parameter was known to the text table and written to the
// state. The same parameter hashes are looked up in a separate table for colours in
// applyAnimations.
bool KtUIElementBase::applyTextParameters(void* state) const {
  KtUIAnimationManager* manager = managerOf(m_services);
  if (manager == nullptr) return false;
  bool written = false;
  for (uint32_t i = 0; i < m_animationCount; ++i) {
    const KtUIElementAnimationSlot& slot = m_animations[i];
    if (!slot.resolved()) continue;
    for (uint32_t p = 0; p < slot.parameterCount; ++p)
      if (const auto* entry = manager->getTextParameters().find(slot.parameters[p].hash)) {
        KtUIAnimatedParameterTable::write(*entry, state, slot.parameters[p].value);
        written = true;
      }
  }
  return written;
}

// Must follow computeDrawMatrices, whose results the transform slots overwrite. Parameter slots
// leave the matrices alone and only write into the colours passed in.
void KtUIElementBase::applyAnimations(const KtUIDrawContext& context, KtUIColourSet& colours) {
  KtUIAnimationManager* manager = managerOf(m_services);
  static const KtMatrix4 kIdentity;
  const KtMatrix4& parent = context.parentMatrix != nullptr ? *context.parentMatrix : kIdentity;
  for (uint32_t i = 0; i < m_animationCount; ++i) {
    KtUIElementAnimationSlot& slot = m_animations[i];
    if (!slot.resolved()) continue;
    if (slot.parameterCount != 0) {
      // The parameter table belongs to the manager; transform slots go on working without one.
      if (manager == nullptr) continue;
      for (uint32_t p = 0; p < slot.parameterCount; ++p)
        if (const auto* entry = manager->getElementParameters().find(slot.parameters[p].hash))
          KtUIAnimatedParameterTable::write(*entry, &colours, slot.parameters[p].value);
      continue;
    }
    // Each transform slot replaces the draw matrices: the last one wins.
    KtMatrix4 a;
    animationMatrix(a, slot.player);
    KtMatrix4::multiply(m_drawMatrix, parent, a);
    if (context.parentMatrix1 != nullptr) {
      KtMatrix4::multiply(m_drawMatrix1, *context.parentMatrix1, a);
      m_hasSecondDrawMatrix = true;
    } else if (m_hasSecondDrawMatrix) {
      // Without a second parent matrix both displays share the animated placement; otherwise
      // display 1 would keep the layout matrix computed earlier.
      m_drawMatrix1 = m_drawMatrix;
    }
    // A player that is not idle moves the element, so the cached boxes up to the root have to be
    // rebuilt.
    if (!slot.player.isIdle()) markBoundsDirty();
  }
}

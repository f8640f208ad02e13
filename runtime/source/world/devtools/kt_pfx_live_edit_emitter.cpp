// Emitter wrappers: parameter tables, value decoders, behaviour slots and resource users.
#include "world/devtools/kt_pfx_live_edit_emitter.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "render/kt_rn_resource.h"
#include "render/particles/kt_pfx_effect_instance.h"
#include "render/particles/kt_pfx_gradient_builder.h"
#include "render/particles/kt_rn_asset_lookup.h"

#include <cstring>

namespace {

// How a parameter's value lands in the description.
enum class Form : uint8_t { kAsIs, kSquared, kComplexity, kResource, kFlag0, kFlag1, kBehaviour, kGradient };

// One row per parameter number: the value type the host must send, which also indexes the sizes in
// valueSize, and the way setParameter stores it.
struct Parameter {
  int8_t type;
  Form form;
};

constexpr Parameter P(int type, Form form = Form::kAsIs) { return Parameter{static_cast<int8_t>(type), form}; }

// Indexed directly by parameter number, so the order of rows is the protocol. Counting from 0, row
// 4 is the complexity check, rows 10 and 11 are squared and row 17 is the resource. A row left out
// at the end would silently become type 0, stored as is.
const Parameter kSimpleParameters[KtPfxSimpleEmitterDescription::kSettingCount] = {
    P(4),  P(2),  P(1), P(1), P(1, Form::kComplexity), P(4), P(4), P(2), P(2), P(2),
    P(2, Form::kSquared), P(2, Form::kSquared), P(2), P(2), P(2), P(2), P(2), P(7, Form::kResource),
    P(0, Form::kFlag0), P(4), P(4), P(0, Form::kFlag1), P(2), P(2), P(2), P(2),
};

// Same scheme with its own numbering: the complexity check is row 9 here, not row 4. Only this
// table has behaviour and gradient rows, which is why those cases in setParameter can use the
// advanced description without testing it.
const Parameter kAdvancedParameters[KtPfxAdvancedEmitterDescription::kSettingCount] = {
    P(5, Form::kBehaviour), P(5, Form::kBehaviour), P(4), P(2), P(1), P(1), P(4), P(4), P(6, Form::kGradient),
    P(1, Form::kComplexity), P(2), P(2), P(1), P(1), P(2), P(2), P(2), P(2), P(2),
    P(2, Form::kSquared), P(2, Form::kSquared), P(5, Form::kBehaviour), P(2), P(2), P(2), P(2), P(2), P(2), P(2),
    P(2), P(5, Form::kBehaviour), P(7, Form::kResource), P(0, Form::kFlag0), P(5, Form::kBehaviour),
    P(5, Form::kBehaviour), P(2), P(2), P(4), P(4), P(2), P(2), P(0, Form::kFlag1), P(2), P(2), P(2),
    P(5, Form::kBehaviour),
};

// Words 0 to 3 hold the two swapped factors, the weight and the value; knot positions start at
// word 4, knot values at word 9, then word 14 is the curve parameter and word 15 the knot count.
constexpr uint32_t kBehaviourWords = 16;
constexpr uint32_t kGradientWords = 34;

// Copies the bits rather than casting the pointer, which would break the aliasing rules.
float floatOf(uint32_t word) {
  float out;
  std::memcpy(&out, &word, sizeof(out));
  return out;
}

uint32_t wordOf(float value) {
  uint32_t out;
  std::memcpy(&out, &value, sizeof(out));
  return out;
}

} // namespace

// Bytes taken by each value type; a behaviour is 64 and a gradient 136, the largest. An unknown
// type gives 0.
uint32_t KtPfxLiveEditEmitter::valueSize(int32_t type) {
  static constexpr uint32_t kSizes[] = {1, 4, 4, 8, 12, kBehaviourWords * 4, kGradientWords * 4, 8};
  return type >= 0 && type < 8 ? kSizes[type] : 0;
}

KtPfxLiveEditEmitter::KtPfxLiveEditEmitter(KtRnAssetLookup* lookup, KtIAllocPool* pool)
    : m_lookup(lookup), m_slots(pool) {
  // Set before prepareSlots makes the first allocation, so the storage is obtained with this
  // alignment.
  m_slots.setAlignment(16);
}

// Kept out of the constructor because the reservation can fail and the caller has to know. All
// slots are appended at once, so any slot number below kBehaviourSlots can be indexed, and the
// array does not grow afterwards; descriptions keep a pointer to its start.
bool KtPfxLiveEditEmitter::prepareSlots() {
  if (m_slots.setCapacity(kBehaviourSlots, KtVector<KtPfxBehaviourEntry>::kUnbounded) != 0) return false;
  KtPfxBehaviourEntry fresh{};
  fresh.a = 1.0f;
  fresh.b = 1.0f;
  for (uint32_t i = 0; i < kBehaviourSlots; ++i) (void)m_slots.append(fresh);  // the room is there
  return true;
}

// Null either when the wrapper is of the other kind or when it is aimed at nothing, so callers
// need just one test. The complexity check is what makes the cast from void valid.
KtPfxSimpleEmitterDescription* KtPfxLiveEditEmitter::simpleDescription() const {
  return getComplexity() == 0 ? static_cast<KtPfxSimpleEmitterDescription*>(description()) : nullptr;
}

KtPfxAdvancedEmitterDescription* KtPfxLiveEditEmitter::advancedDescription() const {
  return getComplexity() == 1 ? static_cast<KtPfxAdvancedEmitterDescription*>(description()) : nullptr;
}

KtPfxResourceReference* KtPfxLiveEditEmitter::resource() const {
  if (KtPfxSimpleEmitterDescription* simple = simpleDescription()) return &simple->resource;
  if (KtPfxAdvancedEmitterDescription* advanced = advancedDescription()) return &advanced->resource;
  return nullptr;
}

// Counts the wrapper as a user of the resource the description already names. The index is reset
// even when there is no resource.
void KtPfxLiveEditEmitter::takeResourceUser() {
  KtPfxResourceReference* reference = resource();
  if (reference == nullptr) return;
  if (reference->resource != nullptr) reference->resource->addUser();
  reference->index = KtPfxResourceReference::kUnsetIndex;
}

// Leaves the pointer in the reference, so a second call would release the same resource twice.
// Callers therefore overwrite the description next or are being destroyed.
void KtPfxLiveEditEmitter::dropResourceUser() {
  KtPfxResourceReference* reference = resource();
  if (reference != nullptr && reference->resource != nullptr) reference->resource->removeUser();
}

// An emitter cannot change kind in place, since the two kinds live in different lists and need
// different wrappers. Sending 1 to a simple emitter asks for a rebuild; sending 0 is accepted and
// changes nothing.
int32_t KtPfxLiveEditEmitter::checkComplexity(uint32_t value, int32_t type) const {
  if (type != kKtPfxUnsigned) return kKtPfxEditTypeMismatch;
  return value == getComplexity() ? kKtPfxEditOk : kKtPfxEditRequiresRebuild;
}

// Checks the number, then the exact type, then the size and target, and only after that decodes
// the value by the form in its table row. Each of these refusals happens before the description is
// touched.
int32_t KtPfxLiveEditEmitter::setParameter(int32_t parameter, int32_t type, const uint8_t* value, uint32_t size) {
  const bool advanced = getComplexity() == 1;
  const uint32_t count = advanced ? KtPfxAdvancedEmitterDescription::kSettingCount : KtPfxSimpleEmitterDescription::kSettingCount;
  if (parameter < 0 || static_cast<uint32_t>(parameter) >= count) return kKtPfxEditMissingParameter;
  const Parameter& entry = advanced ? kAdvancedParameters[parameter] : kSimpleParameters[parameter];
  if (type != entry.type) return kKtPfxEditTypeMismatch;
  // Extra bytes are accepted and ignored; too few are refused. A wrapper aimed at nothing is
  // refused here too, before its settings are dereferenced below.
  if (size < valueSize(type) || description() == nullptr) {
    KtLog::outputArgs("PFXLIVEEDIT", "parameter %d: %u value bytes, type %d takes %u", parameter, size, type,
                      valueSize(type));
    return kKtPfxEditTypeMismatch;
  }
  // Values arrive as bytes from the host: words are copied out, never read in place.
  uint32_t words[kGradientWords] = {};
  // The buffer fits the largest type and starts zeroed, so words beyond a short value read as 0.
  std::memcpy(words, value, valueSize(type) < sizeof(words) ? valueSize(type) : sizeof(words));
  KtPfxSetting* settings =
      advanced ? advancedDescription()->settings : simpleDescription()->settings;
  KtPfxSetting& setting = settings[parameter];
  uint32_t* flags = advanced ? &advancedDescription()->flags : &simpleDescription()->flags;
  switch (entry.form) {
    case Form::kAsIs:
      // Cleared first so that words the new value does not cover keep nothing from the old one; a
      // 4-byte value fills just the first.
      setting = KtPfxSetting{};
      std::memcpy(setting.words, words, valueSize(type));
      return kKtPfxEditOk;
    // The host sends the plain number and the description stores its square: 3 becomes 9, and so
    // does -3.
    case Form::kSquared:
      setting = KtPfxSetting{};
      setting.setFloat(floatOf(words[0]) * floatOf(words[0]));
      return kKtPfxEditOk;
    case Form::kComplexity:
      return checkComplexity(words[0], type);
    case Form::kResource: {
      uint64_t id = 0;
      // The id spans two 32-bit words, so it is copied out rather than read through a 64-bit
      // pointer.
      std::memcpy(&id, words, sizeof(id));
      return writeResource(*resource(), id);
    }
    // Changes one bit of the emitter's flags and leaves the setting record alone. Any nonzero byte
    // sets the bit.
    case Form::kFlag0:
    case Form::kFlag1: {
      const uint32_t bit = entry.form == Form::kFlag0 ? KtPfxEmitterFlags::kBit0 : KtPfxEmitterFlags::kBit1;
      *flags = (words[0] & 0xFF) != 0 ? (*flags | bit) : (*flags & ~bit);
      return kKtPfxEditOk;
    }
    case Form::kBehaviour:
      return writeBehaviour(*advancedDescription(), setting, words);
    case Form::kGradient:
      writeGradient(*advancedDescription(), words);
      return kKtPfxEditOk;
  }
  return kKtPfxEditMissingParameter;
}

// An id of 0 is accepted and keeps the current resource. An id the lookup does not find asks for a
// rebuild, also with the reference unchanged.
int32_t KtPfxLiveEditEmitter::writeResource(KtPfxResourceReference& reference, uint64_t id) {
  if (id == 0) return kKtPfxEditOk;
  KtRnResource* found = m_lookup != nullptr ? m_lookup->findAsset(id) : nullptr;
  if (found == nullptr) return kKtPfxEditRequiresRebuild;
  if (reference.resource != nullptr) reference.resource->removeUser();
  reference.resource = found;
  reference.resourceId = id;
  const KtRnTextureInfo* info = m_lookup->findTextureInfo(id);
  // Zeroed first, so a resource without texture info does not keep the previous one's frame count.
  reference.frameCount = 0;
  if (info != nullptr) {
    // Capped at kMaxFrames, which bounds the copy into the reference's frames.
    reference.frameCount = info->frameCount < KtRnTextureInfo::kMaxFrames ? info->frameCount : KtRnTextureInfo::kMaxFrames;
    for (uint32_t i = 0; i < reference.frameCount; ++i) reference.frames[i] = info->frames[i];
  }
  found->addUser();
  return kKtPfxEditOk;
}

// Finds the lowest clear bit of the mask: with slots 0, 1 and 3 taken it returns 2. A result of
// kBehaviourSlots means all are taken.
uint32_t KtPfxLiveEditEmitter::lowestFreeSlot() const {
  for (uint32_t slot = 0; slot < kBehaviourSlots; ++slot)
    if (!(m_behaviourMask & (1u << slot))) return slot;
  return kBehaviourSlots;
}

// Converts the host's layout to the stored one; readBehaviour is the inverse and must change along
// with it.
void KtPfxLiveEditEmitter::writeSlot(uint32_t slot, const uint32_t* words) {
  KtPfxBehaviourEntry& entry = m_slots[slot];
  const float w = floatOf(words[2]);
  entry.a = floatOf(words[1]);  // stored swapped
  entry.b = floatOf(words[0]);
  entry.weight = 1.0f - w;
  // Stored already multiplied by the weight: w 0.25 and value 8 give weight 0.75 and scaled value
  // 6.
  entry.scaledValue = (1.0f - w) * floatOf(words[3]);
  float positions[KtPfxKnotCurve::kMaxKnots];
  float values[KtPfxKnotCurve::kMaxKnots];
  for (uint32_t k = 0; k < KtPfxKnotCurve::kMaxKnots; ++k) {
    positions[k] = floatOf(words[4 + k]);
    values[k] = floatOf(words[9 + k]);
  }
  entry.curve.build(positions, values, words[15], floatOf(words[14]));
}

// The setting record says where the behaviour lives: word 0 is 1 when word 1 names a slot, and 0
// when word 1 holds a plain value. An edit can move the record between the two states, taking or
// freeing a slot on the way.
int32_t KtPfxLiveEditEmitter::writeBehaviour(KtPfxAdvancedEmitterDescription& description, KtPfxSetting& record,
                                             const uint32_t* words) {
  const uint32_t used = record.words[0];
  if (used > 1 || (used == 1 && record.words[1] >= kBehaviourSlots)) return 1;  // a damaged record
  // Fewer than two knots make no curve, so any slot is freed and the record keeps word 4 itself.
  if (words[15] < 2) {
    if (used == 1) {
      m_behaviourMask &= ~(1u << record.words[1]);
      --m_behaviourCount;
    }
    record.words[0] = 0;
    record.words[1] = words[4];
    return kKtPfxEditOk;
  }
  uint32_t slot = record.words[1];
  // A record that already has a slot is rewritten in place; only one without a slot claims a new
  // one.
  if (used == 0) {
    slot = lowestFreeSlot();
    if (slot == kBehaviourSlots) return kKtPfxEditRequiresRebuild;
    m_behaviourMask |= 1u << slot;
    ++m_behaviourCount;
    record.words[0] = 1;
    record.words[1] = slot;
    // The description's count only grows here. With slots 0, 1 and 2 in use, freeing slot 0 leaves
    // it at 3, so slot 2 stays covered, and the next new curve takes slot 0 again.
    if (description.behaviourCount < m_behaviourCount) {
      description.behaviours = m_slots.begin();
      description.behaviourCount = m_behaviourCount;
      description.behaviourCapacity = kBehaviourSlots;
    }
  }
  writeSlot(slot, words);
  return kKtPfxEditOk;
}

// Turns a stored entry back into host words so that bind can pass it through writeSlot. Weight
// 0.75 and scaled value 6 give back w 0.25 and value 8.
void KtPfxLiveEditEmitter::readBehaviour(const KtPfxBehaviourEntry& entry, uint32_t* words) {
  words[0] = wordOf(entry.b);  // swapped back
  words[1] = wordOf(entry.a);
  words[2] = wordOf(1.0f - entry.weight);
  // A weight near 0 cannot be divided out, so the value comes back as 0.
  words[3] = wordOf(entry.weight > 0.0001f ? entry.scaledValue / entry.weight : 0.0f);
  for (uint32_t k = 0; k < KtPfxKnotCurve::kMaxKnots; ++k) {
    words[4 + k] = wordOf(entry.curve.positions[k]);
    words[9 + k] = wordOf(entry.curve.values[k]);
  }
  words[14] = wordOf(entry.curve.parameter);
  // A count above the knot limit is read as no knots.
  words[15] = entry.curve.count <= KtPfxKnotCurve::kMaxKnots ? entry.curve.count : 0;
}

// Weights and values get the same treatment as in writeSlot: stored as 1 - w, with the value
// multiplied by it. Points take three words each from word 12, the third kept as a raw integer.
void KtPfxLiveEditEmitter::writeGradient(KtPfxAdvancedEmitterDescription& description, const uint32_t* words) {
  KtPfxGradientRecord& record = description.gradient;
  record.header0 = words[0];
  record.header1 = words[1];
  record.header2 = words[2];  // widened
  record.header3 = words[3];
  record.header4 = words[4];
  record.header5 = words[5];  // widened
  for (uint32_t c = 0; c < 3; ++c) {
    const float w = floatOf(words[6 + c]);
    record.channelWeights[c] = 1.0f - w;
    record.channelValues[c] = (1.0f - w) * floatOf(words[9 + c]);
  }
  KtPfxGradientPoint points[KtPfxGradientRecord::kPointCount];
  for (uint32_t i = 0; i < KtPfxGradientRecord::kPointCount; ++i)
    points[i] = KtPfxGradientPoint{floatOf(words[12 + 3 * i]), floatOf(words[13 + 3 * i]), words[14 + 3 * i]};
  KtPfxGradientBuilder::build(record, words[27], points, words[32], words[33]);
}

// Pack effect wrappers.

KtPfxEditSimpleEmitter::~KtPfxEditSimpleEmitter() {
  if (m_bound) dropResourceUser();
}

void KtPfxEditSimpleEmitter::pointAt(void* record, uint32_t position) {
  m_record = record;
  m_position = position;
}

// Takes the resource user that unbind or the destructor later drops; m_bound records that one is
// owed. An unaimed wrapper returns 0 and owes nothing.
int KtPfxEditSimpleEmitter::bind() {
  if (description() == nullptr) return 0;
  takeResourceUser();
  m_bound = true;
  return 1;
}

void KtPfxEditSimpleEmitter::unbind() {
  if (!m_bound) return;
  // Must come before the description is reset, because the reference to release is read from it.
  dropResourceUser();
  m_bound = false;
  if (KtPfxSimpleEmitterDescription* simple = simpleDescription()) *simple = KtPfxSimpleEmitterDescription{};
}

// Builds the wrapper and its slot storage as one step, so callers get either a usable emitter or
// null. If the slots are refused, the new object is destroyed and its block returned.
template <class T>
T* KtPfxLiveEditEmitter::createWithSlots(KtRnAssetLookup* lookup, KtIAllocPool* pool) {
  void* block = pool->allocateAligned(sizeof(T), alignof(T));
  if (block == nullptr) return nullptr;
  T* emitter = new (block) T(lookup, pool);
  if (emitter->prepareSlots()) return emitter;
  ktPoolDelete(pool, emitter);
  return nullptr;
}

KtPfxEditAdvancedEmitter* KtPfxEditAdvancedEmitter::create(KtRnAssetLookup* lookup, KtIAllocPool* pool) {
  return createWithSlots<KtPfxEditAdvancedEmitter>(lookup, pool);
}

// Without this the description would go on pointing at slots that are freed with the wrapper.
KtPfxEditAdvancedEmitter::~KtPfxEditAdvancedEmitter() {
  if (m_bound) giveBehavioursBack();
}

// Moves the description's behaviours into the wrapper's slots so that edits have room to add more,
// and remembers the original list for giveBehavioursBack.
int KtPfxEditAdvancedEmitter::bind() {
  KtPfxAdvancedEmitterDescription* advanced = advancedDescription();
  if (advanced == nullptr) return 0;
  takeResourceUser();
  m_bound = true;
  m_ownList = advanced->behaviours;
  m_ownCapacity = advanced->behaviourCapacity;
  const uint32_t count = advanced->behaviours != nullptr ? advanced->behaviourCount : 0;
  advanced->behaviourCount = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t words[kBehaviourWords];
    readBehaviour(advanced->behaviours[i], words);
    // Slots fill from 0 upwards on an empty mask, so entry i lands in slot i and setting records
    // that name it by number still match.
    uint32_t slot = lowestFreeSlot();
    if (slot == kBehaviourSlots) {
      slot = 0;  // all taken: the first slot is written again
    } else {
      m_behaviourMask |= 1u << slot;
      ++m_behaviourCount;
    }
    writeSlot(slot, words);
  }
  // Switched only after the loop, which still reads the original list through this pointer.
  advanced->behaviours = m_slots.begin();
  advanced->behaviourCount = m_behaviourCount;
  advanced->behaviourCapacity = kBehaviourSlots;
  return 1;
}

// Copies the edited slots into the list the description had before bind. That list cannot grow:
// with room for 4 and 6 entries counted, the first 4 are copied. A description that no longer
// points at these slots is left alone.
void KtPfxEditAdvancedEmitter::giveBehavioursBack() {
  KtPfxAdvancedEmitterDescription* advanced = advancedDescription();
  if (advanced == nullptr || advanced->behaviours != m_slots.begin()) return;
  const uint32_t count = advanced->behaviourCount < m_ownCapacity ? advanced->behaviourCount : m_ownCapacity;
  for (uint32_t i = 0; i < count; ++i) m_ownList[i] = m_slots[i];
  advanced->behaviours = m_ownList;
  advanced->behaviourCount = count;
  advanced->behaviourCapacity = m_ownCapacity;
}

// Resets the description completely, unlike the destructor, which keeps the edits. Clearing
// m_bound also keeps the destructor from copying behaviours back later.
void KtPfxEditAdvancedEmitter::unbind() {
  if (!m_bound) return;
  dropResourceUser();
  m_bound = false;
  if (KtPfxAdvancedEmitterDescription* advanced = advancedDescription()) *advanced = KtPfxAdvancedEmitterDescription{};
  m_behaviourCount = 0;
  m_behaviourMask = 0;
}

// Preview wrappers.

void* KtPfxPreviewSimpleEmitter::description() const {
  const KtPfxEmitterInstance* emitter = instance();
  if (emitter == nullptr) return nullptr;
  return getComplexity() == 0 ? static_cast<void*>(emitter->simple) : static_cast<void*>(emitter->advanced);
}

void KtPfxPreviewSimpleEmitter::pointAt(void* record, uint32_t position) {
  m_record = record;
  m_position = position;
}

int KtPfxPreviewSimpleEmitter::bind() {
  if (description() == nullptr) return 0;
  takeResourceUser();
  return 1;
}

// Puts the transform columns back to their default and stops the instance, so a removed emitter
// does not keep running.
void KtPfxPreviewSimpleEmitter::clearInstance() {
  KtPfxEmitterInstance* emitter = instance();
  if (emitter == nullptr) return;
  for (KtVector4& column : emitter->transform.col) column = KtVector4{};
  emitter->running = 0;
}

void KtPfxPreviewSimpleEmitter::unbind() {
  // Released while the description still holds the reference; the next line overwrites it.
  dropResourceUser();
  if (KtPfxSimpleEmitterDescription* simple = simpleDescription()) *simple = KtPfxSimpleEmitterDescription{};
  clearInstance();
}

void KtPfxPreviewSimpleEmitter::setEnabled(int32_t value) {
  if (KtPfxEmitterInstance* emitter = instance()) emitter->enabled = static_cast<uint8_t>(value != 0);
}

KtPfxPreviewAdvancedEmitter* KtPfxPreviewAdvancedEmitter::create(KtRnAssetLookup* lookup, KtIAllocPool* pool) {
  return createWithSlots<KtPfxPreviewAdvancedEmitter>(lookup, pool);
}

// Starts with no behaviours instead of copying existing ones as the pack wrapper does. With the
// count at 0, the first curve written makes writeBehaviour point the description at the slots.
int KtPfxPreviewAdvancedEmitter::bind() {
  KtPfxAdvancedEmitterDescription* advanced = advancedDescription();
  if (advanced == nullptr) return 0;
  takeResourceUser();
  m_behaviourCount = 0;
  m_behaviourMask = 0;
  advanced->behaviourCount = 0;
  return 1;
}

void KtPfxPreviewAdvancedEmitter::unbind() {
  dropResourceUser();
  if (KtPfxAdvancedEmitterDescription* advanced = advancedDescription()) *advanced = KtPfxAdvancedEmitterDescription{};
  clearInstance();
  // Frees all slots in the wrapper's own bookkeeping, to match the emptied description.
  m_behaviourCount = 0;
  m_behaviourMask = 0;
}

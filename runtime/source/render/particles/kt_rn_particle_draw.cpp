// The Vis and Fill bodies: per view the emitters seen, their particles culled and sorted far to
// near into draw records and draw items; then the records' quads written into the mapped buffers.
#include "render/particles/kt_rn_particle_data.h"
#include "render/particles/kt_rn_particle_plugin.h"

#include "base/core/kt_error.h"
#include "render/kt_draw_item.h"
#include "render/kt_rn_visibility.h"
#include "render/particles/kt_rn_particle_effect_instance.h"
#include "render/particles/kt_rn_particle_effect_template.h"
#include "render/resources/kt_rn_material_resources.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// Turns live particles into draw work in two stages. Visibility goes through the emitters of one
// view, culls and sorts their particles, stores the surviving indices in a draw record and appends
// draw items that point to a command list not yet filled. Fill then reserves vertex and index
// space, writes that command list, and builds a view-space quad for each index in the record.
// Records, command lists and buffer space come from bump buffers claimed atomically, and running
// out is reported as kNoMemory. Particle blocks are read again in Fill through the stored indices,
// so particles must not be reordered between the stages.
uint32_t floatBits(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  return bits;
}

float dot3(const KtVector4& a, const KtVector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

KtVector4 worldPoint(const float position[3], const KtMatrix4& world, bool localSpace) {
  KtVector4 p{position[0], position[1], position[2], 1.0f};
  // World-space particles went through the effect's transform at birth, so applying it here would
  // move them twice.
  if (localSpace) KtMatrix4::transformVector4(p, world, p);
  return p;
}

uint32_t testPoint(const KtRnParticleViewContext& view, const KtVector4& p, float radius, uint32_t* key) {
  // A particle is dropped when its whole sphere lies behind a plane: with radius 2, a distance of
  // -2 is out and -1.9 stays.
  for (const KtVector4& plane : view.planes)
    if (dot3(plane, p) + plane.w <= -radius) return 0;
  // The bits of non-negative floats order like the floats themselves, so depths can be compared as
  // integers: 1.0 is 0x3F800000 and 2.0 is 0x40000000. fabs clears the sign bit that would break
  // this.
  KtVector4 v;
  KtMatrix4::transformVector4(v, view.view, p);
  *key = floatBits(std::fabs(v.z));
  return 1;
}

float speedOf(const float velocity[3]) {
  return std::sqrt(velocity[0] * velocity[0] + velocity[1] * velocity[1] + velocity[2] * velocity[2]);
}

// Larger depth first gives far to near. The comparison is strict, as the standard heap functions
// require.
bool keyBefore(const KtRnParticleSortEntry& a, const KtRnParticleSortEntry& b) { return a.key > b.key; }

// A median of three keeps already sorted input from giving lopsided partitions. For keys 9, 5 and
// 7 it picks 7.
void medianToFirst(KtRnParticleSortEntry* first, KtRnParticleSortEntry* last) {
  KtRnParticleSortEntry *a = first + 1, *b = first + (last - first) / 2, *c = last - 1;
  KtRnParticleSortEntry* median;
  if (keyBefore(*a, *b)) median = keyBefore(*b, *c) ? b : (keyBefore(*a, *c) ? c : a);
  else median = keyBefore(*a, *c) ? a : (keyBefore(*b, *c) ? c : b);
  std::swap(*first, *median);
}

// Partition around the pivot at first, without a branch per entry (random depths mispredict
// half of a compared partition's branches): larger keys (kEqual: larger or equal) collect on
// the left; the pivot lands between and its place is answered.
template <bool kEqual>
KtRnParticleSortEntry* partitionAtFirst(KtRnParticleSortEntry* first, KtRnParticleSortEntry* last) {
  const uint32_t pivot = first->key;
  KtRnParticleSortEntry* lo = first + 1;
  // Entries from first + 1 up to lo belong left, those from lo to i belong right. Each step swaps
  // the entry with *lo and moves lo on just when it belongs left. With pivot 5, the entries 3, 8,
  // 1 become 8, 1, 3.
  for (KtRnParticleSortEntry* i = first + 1; i < last; ++i) {
    const KtRnParticleSortEntry value = *i;
    const bool left = kEqual ? value.key >= pivot : value.key > pivot;
    *i = *lo;
    *lo = value;
    lo += left;
  }
  // lo - 1 is the last entry on the left, or the pivot itself when nothing was larger, and then
  // the swap changes nothing.
  std::swap(*first, *(lo - 1));
  return lo - 1;
}

// Every entry before a range is at least as large as the range's. When the one just before
// equals the pivot, nothing in the range is larger: the pivot's equals are put in place at
// once, so many equal depths (a burst at one point) cost one pass rather than a heap sort.
void introsort(KtRnParticleSortEntry* begin, KtRnParticleSortEntry* first, KtRnParticleSortEntry* last, int32_t limit,
               uint32_t* partitions) {
  // Ranges of up to 16 entries stay unsorted here; the insertion sorts in
  // KtRnParticleSortEntry::sort finish them.
  while (last - first > 16) {
    // Too many uneven partitions used up the limit, so a heap sort takes over and the cost stays
    // within n log n.
    if (limit == 0) {
      std::make_heap(first, last, keyBefore);
      std::sort_heap(first, last, keyBefore);
      return;
    }
    --limit;
    if (partitions != nullptr) ++*partitions;
    medianToFirst(first, last);
    // The check against begin comes first because there is no entry before the very first range.
    if (first != begin && !keyBefore(*(first - 1), *first)) {
      first = partitionAtFirst<true>(first, last) + 1;
      continue;
    }
    KtRnParticleSortEntry* cut = partitionAtFirst<false>(first, last);
    // Recurses into the right part and loops on the left one. The pivot at cut is already in place
    // and serves as the entry before the right range.
    introsort(begin, cut + 1, last, limit, partitions);
    last = cut;
  }
}

void insertionSort(KtRnParticleSortEntry* first, KtRnParticleSortEntry* last) {
  for (KtRnParticleSortEntry* i = first + 1; i < last; ++i) {
    const KtRnParticleSortEntry value = *i;
    if (value.key > first->key) {
      // a new front: everything before moves up one, no bound check needed below
      std::move_backward(first, i, i + 1);
      *first = value;
      continue;
    }
    KtRnParticleSortEntry* j = i;
    // The first entry is at least as large as value, so the loop stops there at the latest.
    for (; value.key > (j - 1)->key; --j) *j = *(j - 1);
    *j = value;
  }
}

// The first 16 hold the largest key after the partitions (the leftmost range, or the pivot
// at first when it is empty), so the rest needs no bound check.
void unguardedInsertionSort(KtRnParticleSortEntry* first, KtRnParticleSortEntry* last) {
  for (KtRnParticleSortEntry* i = first; i < last; ++i) {
    const KtRnParticleSortEntry value = *i;
    KtRnParticleSortEntry* j = i;
    for (; value.key > (j - 1)->key; --j) *j = *(j - 1);
    *j = value;
  }
}

// Writes a u16 opcode at a 4-byte position and its words; pointers as two words, low first.
struct Stream {
  uint32_t* words;
  uint32_t capacity;
  uint32_t used = 0;
  bool ok = true;
  void op(uint32_t opcode) { put(opcode); }
  void put(uint32_t word) {
    // Words that don't fit are dropped and ok stays false, so a caller can tell a cut stream from
    // a complete one.
    if (used >= capacity) ok = false;
    else words[used++] = word;
  }
  void pointer(const void* p) {
    const uint64_t v = reinterpret_cast<uintptr_t>(p);
    put(uint32_t(v));
    put(uint32_t(v >> 32));
  }
};

template <typename Particle, typename Def>
uint32_t collect(const KtRnParticleViewContext& view, const Def& d, const KtRnParticleEmitterInstance& e,
                 KtRnParticleSortEntry* entries, uint32_t capacity,
                 uint32_t (*test)(const KtRnParticleViewContext&, const Def&, const KtMatrix4&, const Particle&,
                                  uint32_t*)) {
  const uint32_t count = e.blocks.particleCount();
  uint32_t visible = 0;
  // Stops when the scratch space is full; visible particles further on in the blocks are then left
  // out.
  for (uint32_t i = 0; i < count && visible < capacity; ++i) {
    // The index i refers to the emitter's blocks, not to the sorted order, and is how Fill finds
    // the particle again.
    const auto& p = *reinterpret_cast<const Particle*>(e.blocks.at(i, sizeof(Particle)));
    uint32_t key = 0;
    if (test(view, d, e.matrix, p, &key) != 0) entries[visible++] = {key, i};
  }
  return visible;
}

struct EmitterView {
  float fadeEnd;  // squared
  const KtRnTechniqueSnapshot* techniques;
  const KtRnCommandBlock* stateLists;  // the material's recorded technique lists, null before
};

const KtRnCommandBlock* stateListsOf(const KtRnMaterialParameterBlock* parameters) {
  // The acquire load pairs with a releasing store, so whoever sees the pointer also sees the lists
  // it points to.
  return parameters != nullptr ? parameters->blocks.load(std::memory_order_acquire) : nullptr;
}

EmitterView emitterView(const KtRnParticleVisEntry& entry) {
  // The advanced flag decides how the untyped definition is cast, so it must match the
  // definition's real type.
  if (entry.advanced != 0) {
    const auto* d = static_cast<const KtRnAdvancedEmitterDef*>(entry.definition);
    return {d->record.fadeEnd, &d->techniques, stateListsOf(d->parameters)};
  }
  const auto* d = static_cast<const KtRnSimpleEmitterDef*>(entry.definition);
  return {d->record.fadeEnd, &d->techniques, stateListsOf(d->parameters)};
}

// One draw item per sink, each with the technique stream around the emitter's command list.
void emitItems(const KtRnParticleViewContext& view, const EmitterView& ev, KtRnParticleDrawRecord& record,
               float depth, uint8_t priority) {
  // A technique takes 8 words and the end one more, so 11 techniques need 89 words and fit, while
  // 12 would need 97.
  uint32_t stream[96];
  const uint32_t words = KtRnParticlePlugin::recordEmitterDraw(*ev.techniques, ev.stateLists, view.techniqueBits, view.layerMask, record.commandList,
                                               record.commandSize, stream, 96);
  // The items keep a pointer to the stream, so it must leave the stack. One copy serves all sinks.
  void* copy = view.commandLists.take(words * 4);
  if (copy != nullptr) std::memcpy(copy, stream, words * 4);
  for (uint32_t s = 0; s < view.sinkCount; ++s) {
    KtRnDrawItem item{0, 0, copy, copy != nullptr ? words * 4 : 0};  // {0, 0}: nothing drawn
    KtDrawSortDesc key;
    key.mode = view.sinkModes != nullptr ? view.sinkModes[s] : 1;
    key.inverted = 1;
    key.depth = depth;
    key.priority = priority;
    KtDrawItem::setSortKey(item, key);
    (void)view.sinks[s]->append(item);  // a full sink gets no item; the others still do
  }
}

} // namespace

void* KtRnBumpBuffer::take(uint32_t bytes) const {
  if (used == nullptr) return nullptr;
  // Rounding keeps the offsets multiples of 4: 5 bytes take 8. Near the top of the range the sum
  // wraps, which the test for rounded < bytes catches.
  const uint32_t rounded = (bytes + 3u) & ~3u;
  uint32_t at = used->load(std::memory_order_relaxed);
  do {
    // The test on at comes before the subtraction, which could otherwise wrap.
    if (rounded < bytes || at > capacity || rounded > capacity - at) return nullptr;
  } while (!used->compare_exchange_weak(at, at + rounded, std::memory_order_relaxed));
  return base + at;
}

void KtRnParticleSortEntry::sort(KtRnParticleSortEntry* first, KtRnParticleSortEntry* last, uint32_t* partitions) {
  const ptrdiff_t count = last - first;
  if (count < 2) return;
  // Twice the whole part of log2: 1000 entries allow 18 partitions in a chain before the heap
  // sort.
  const int32_t limit = 2 * int32_t(std::floor(std::log2(double(count))));
  introsort(first, first, last, limit, partitions);
  if (count <= 16) return insertionSort(first, last);
  // These 16 must be sorted first, because the largest key at the front is what stops the
  // unguarded sort.
  insertionSort(first, first + 16);
  unguardedInsertionSort(first + 16, last);
}

uint32_t KtRnParticleVisContext::collectSimple(const KtRnParticleViewContext& view, const KtRnSimpleEmitterDef& d,
                                              const KtRnParticleEmitterInstance& e, KtRnParticleSortEntry* out, uint32_t capacity) {
  return collect<KtRnSimpleParticle, KtRnSimpleEmitterDef>(view, d, e, out, capacity, &testSimpleParticle);
}

uint32_t KtRnParticleVisContext::collectAdvanced(const KtRnParticleViewContext& view, const KtRnAdvancedEmitterDef& d,
                                                const KtRnParticleEmitterInstance& e, KtRnParticleSortEntry* out, uint32_t capacity) {
  return collect<KtRnAdvancedParticle, KtRnAdvancedEmitterDef>(view, d, e, out, capacity, &testAdvancedParticle);
}

uint32_t KtRnParticleVisContext::testSimpleParticle(const KtRnParticleViewContext& view, const KtRnSimpleEmitterDef& d,
                                                  const KtMatrix4& world, const KtRnSimpleParticle& p, uint32_t* key) {
  const KtVector4 at = worldPoint(p.position, world, (d.record.flags & kRnEmitterLocalSpace) != 0);
  // The corners lie at plus and minus the size, so the quad reaches size times the square root of
  // 2. Speed widens this: size 1, speed 3 and stretch 0.5 give about 3.54.
  const float radius = d.record.particleSize * 1.4142f * (1.0f + speedOf(p.velocity) * d.record.stretch);
  return testPoint(view, at, radius, key);
}

uint32_t KtRnParticleVisContext::testAdvancedParticle(const KtRnParticleViewContext& view, const KtRnAdvancedEmitterDef& d,
                                                    const KtMatrix4& world, const KtRnAdvancedParticle& p, uint32_t* key) {
  const uint32_t fade = d.record.slots[KtRnAdvancedEmitterDesc::kOpacity].kind;
  if (fade != KtRnParticleValueSlot::kConstant && fade != KtRnParticleValueSlot::kCurve) return 0;
  // Opacity is tested first, so a faded particle costs no width, height or plane work.
  if (d.evaluateSlot(KtRnAdvancedEmitterDesc::kOpacity, p.age, p.u) < 0.01f) return 0;  // faded out
  const float width = d.evaluateSlot(KtRnAdvancedEmitterDesc::kWidth, p.age, p.u);
  const float height = d.evaluateSlot(KtRnAdvancedEmitterDesc::kHeight, p.age, p.u);
  const KtVector4 at = worldPoint(p.position, world, (d.record.flags & kRnEmitterLocalSpace) != 0);
  const float radius = std::max(width, height) * 1.4142f * (1.0f + speedOf(p.velocity) * d.record.stretch);
  return testPoint(view, at, radius, key);
}

uint32_t KtRnParticlePlugin::recordEmitterDraw(const KtRnTechniqueSnapshot& techniques, const KtRnCommandBlock* stateLists,
                               uint32_t viewTechniques, uint32_t viewLayers, uint8_t* commandList, uint32_t commandSize, uint32_t* out, uint32_t capacityWords) {
  Stream s{out, capacityWords};
  // With no technique in common the stream is the closing opcode alone, which still counts as one
  // word.
  if ((techniques.techniqueBits & viewTechniques) == 0) {
    s.op(40);
    return s.used;
  }
  if (commandList != nullptr && commandSize >= 4) {
    const uint32_t end = 39;  // plays as nothing until Fill writes the list
    std::memcpy(commandList, &end, 4);
  }
  for (uint32_t k = 0; k < techniques.count; ++k) {
    if ((techniques.layerBits[k] & viewLayers) == 0) continue;
    // State lists are matched to techniques by index, so there must be one for each technique.
    // Before they are recorded an empty buffer is written instead.
    const KtRenderCommandBuffer state = stateLists != nullptr ? stateLists[k].buffer : KtRenderCommandBuffer{};
    s.op(41);
    s.pointer(state.data);
    s.put(state.size);
    s.op(37);
    s.pointer(commandList);
    s.put(commandSize);
  }
  s.op(40);
  // A stream that didn't fit gives 0 words, so a cut one is never played.
  return s.ok ? s.used : 0;
}

uint32_t ktRnParticleVisibility(const KtRnParticleViewContext& view, const KtRnParticleVisEntry* entries,
                                uint32_t count, const KtRnParticleRecordList& out, void* scratch,
                                uint32_t scratchSize) {
  auto* sortEntries = static_cast<KtRnParticleSortEntry*>(scratch);
  const uint32_t capacity = scratchSize / sizeof(KtRnParticleSortEntry);
  for (uint32_t k = 0; k < count; ++k) {
    const KtRnParticleVisEntry& entry = entries[k];
    const KtRnParticleEmitterInstance& e = *entry.emitter;
    // A layer mask of 0 means the emitter shows in every layer; otherwise it must share a bit with
    // the view.
    if (e.liveParticles == 0 || (e.layerMask != 0 && (e.layerMask & view.layerMask) == 0)) continue;
    const EmitterView ev = emitterView(entry);
    KtVector4 v;
    KtMatrix4::transformVector4(v, view.view, e.matrix.col[3]);
    const float distanceSquared = v.x * v.x + v.y * v.y + v.z * v.z;
    // Both sides are squared, so no root is needed: an emitter 30 units away compares as 900.
    if (distanceSquared > ev.fadeEnd) continue;
    const uint32_t visible =
        entry.advanced != 0
            ? KtRnParticleVisContext::collectAdvanced(view, *static_cast<const KtRnAdvancedEmitterDef*>(entry.definition), e,
                                                      sortEntries, capacity)
            : KtRnParticleVisContext::collectSimple(view, *static_cast<const KtRnSimpleEmitterDef*>(entry.definition), e,
                                                    sortEntries, capacity);
    if (visible == 0) continue;
    KtRnParticleSortEntry::sort(sortEntries, sortEntries + visible);
    // The indices follow the record directly at 2 bytes each, and the sum is rounded up to a
    // multiple of 16.
    const uint32_t recordSize = (uint32_t(sizeof(KtRnParticleDrawRecord)) + 2 * visible + 15u) & ~15u;
    // The buffer hands out multiples of 4, so up to 12 bytes can be lost when the record is
    // aligned to 16 below.
    auto* record = static_cast<KtRnParticleDrawRecord*>(view.records.take(recordSize + 12));
    auto* list = static_cast<uint8_t*>(view.commandLists.take(kRnEmitterCommandListSize));
    // A slot is claimed just when both blocks were obtained; otherwise slot takes the capacity
    // value and falls into the failure branch.
    const uint32_t slot = record != nullptr && list != nullptr && out.used != nullptr
                              ? out.used->fetch_add(1, std::memory_order_relaxed)
                              : out.capacity;
    if (slot >= out.capacity) {
      // Gives back the slot claimed past the end, so the count returns to the records that exist.
      if (out.used != nullptr && record != nullptr && list != nullptr) out.used->fetch_sub(1, std::memory_order_relaxed);
      return KtError::setLast(KtErr::kNoMemory);  // what was recorded stays
    }
    record = reinterpret_cast<KtRnParticleDrawRecord*>((reinterpret_cast<uintptr_t>(record) + 15u) & ~uintptr_t{15});
    new (record) KtRnParticleDrawRecord();
    record->view = view.view;
    record->effect = e.matrix;
    record->emitter = &e;
    record->definition = entry.definition;
    record->commandList = list;
    record->commandSize = kRnEmitterCommandListSize;
    record->visible = visible;
    record->cost = visible;
    record->advanced = entry.advanced;
    record->blocks = e.blocks;
    // The view sits above bit 20, so an emitter's order must stay below 1048576. View 2 with order
    // 5 gives 0x200005.
    record->order = view.viewIndex << 20 | entry.order;
    // Indices are narrowed to 16 bits, so an emitter's particle indices must stay below 65536.
    for (uint32_t i = 0; i < visible; ++i) record->indices()[i] = uint16_t(sortEntries[i].index);
    emitItems(view, ev, *record, distanceSquared, entry.priority);
    // The count was raised before this store, so readers of the list must wait until the
    // visibility work has finished.
    out.records[slot] = record;
  }
  return 0;
}

namespace {

KtVector4 toView(const KtMatrix4& view, const KtVector4& v) {
  KtVector4 out;
  KtMatrix4::transformVector4(out, view, v);
  return out;
}

KtVector4 unit(const KtVector4& v) {
  const float length = std::sqrt(dot3(v, v));
  // A zero vector has no direction; returning early avoids dividing by zero, and billboard
  // replaces such an up axis.
  return length > 0.0f ? KtVector4{v.x / length, v.y / length, v.z / length, 0.0f} : KtVector4{};
}

KtVector4 cross(const KtVector4& a, const KtVector4& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}

// The quad's side and up axes in view space for the definition's orientation mode and option.
struct Basis {
  KtVector4 side, up;
};

Basis billboard(uint32_t mode, uint32_t option, const KtMatrix4& view, const KtVector4& at, const KtVector4& velocity,
                const float axis0[3], const float axis1[3]) {
  const KtVector4 a0{axis0[0], axis0[1], axis0[2], 0.0f}, a1{axis1[0], axis1[1], axis1[2], 0.0f};
  // Odd modes take axis0 as the fixed normal; even ones face the eye, which is the origin of view
  // space. A particle at {0, 0, -10} gets the normal {0, 0, 1}.
  const KtVector4 normal = (mode & 1u) != 0 ? unit(toView(view, a0)) : unit(KtVector4{-at.x, -at.y, -at.z, 0.0f});
  KtVector4 up{0.0f, 1.0f, 0.0f, 0.0f};
  if (mode == 2 || mode == 3) up = unit(toView(view, velocity));
  else if (mode == 4 || mode == 5) up = unit(toView(view, a1));
  // nearly parallel axes (or none): another up, the view's X when the normal is near the view's Y
  if (std::fabs(dot3(up, normal)) > 0.999f || dot3(up, up) == 0.0f)
    up = std::fabs(normal.y) < 0.9f ? KtVector4{0.0f, 1.0f, 0.0f, 0.0f} : KtVector4{1.0f, 0.0f, 0.0f, 0.0f};
  const KtVector4 side = unit(cross(up, normal));
  // Option 1 squares up against the normal. Otherwise up keeps its direction, such as the
  // velocity's, even when it leans towards the viewer.
  if (option == 1) up = cross(normal, side);
  return {side, up};
}

void corner(float* out, const KtVector4& at, const Basis& b, float sx, float sy, float u, float v) {
  out[0] = at.x + b.side.x * sx + b.up.x * sy;
  out[1] = at.y + b.side.y * sx + b.up.y * sy;
  out[2] = at.z + b.side.z * sx + b.up.z * sy;
  out[3] = 1.0f;
  out[4] = u;
  out[5] = v;
}

float hue(float p, float q, float t) {
  // One wrap is enough, as the callers shift a hue by at most a third.
  if (t < 0.0f) t += 1.0f;
  if (t > 1.0f) t -= 1.0f;
  if (6.0f * t < 1.0f) return p + (q - p) * 6.0f * t;
  if (2.0f * t < 1.0f) return q;
  if (3.0f * t < 2.0f) return p + (q - p) * (0.6666667f - t) * 6.0f;
  return p;
}

void writeIndices(uint16_t* out, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    const uint16_t b = uint16_t(4 * i);
    // Corners are numbered top left, top right, bottom left, bottom right. The second quad gives
    // 4, 5, 7 and 4, 7, 6. With 16-bit indices a record can hold up to 16384 quads.
    const uint16_t quad[6] = {b, uint16_t(b + 1), uint16_t(b + 3), b, uint16_t(b + 3), uint16_t(b + 2)};
    std::memcpy(out + 6 * i, quad, sizeof(quad));
  }
}

void fillSimple(const KtRnParticleDrawRecord& r, float* out) {
  const auto& d = *static_cast<const KtRnSimpleEmitterDef*>(r.definition);
  const KtRnSimpleEmitterDesc& rec = d.record;
  const bool local = (rec.flags & kRnEmitterLocalSpace) != 0;
  const float s = rec.particleSize;
  for (uint32_t i = 0; i < r.visible; ++i, out += 24) {
    const auto& p = *reinterpret_cast<const KtRnSimpleParticle*>(r.blocks.at(r.indices()[i], sizeof(KtRnSimpleParticle)));
    const KtVector4 at = toView(r.view, worldPoint(p.position, r.effect, local));
    KtVector4 velocity{p.velocity[0], p.velocity[1], p.velocity[2], 0.0f};
    // toView is used here just as a matrix product: it takes the local velocity through the
    // effect's transform. Its w of 0 keeps the translation out.
    if (local) velocity = toView(r.effect, velocity);
    const Basis b = billboard(rec.orientationMode, rec.orientationOption, r.view, at, velocity, rec.axis0, rec.axis1);
    corner(out, at, b, -s, s, 0.0f, 0.0f);
    corner(out + 6, at, b, s, s, 1.0f, 0.0f);
    corner(out + 12, at, b, -s, -s, 0.0f, 1.0f);
    corner(out + 18, at, b, s, -s, 1.0f, 1.0f);
  }
}

void fillAdvanced(const KtRnParticleDrawRecord& r, float* out) {
  const auto& d = *static_cast<const KtRnAdvancedEmitterDef*>(r.definition);
  const KtRnAdvancedEmitterDesc& rec = d.record;
  const bool local = (rec.flags & kRnEmitterLocalSpace) != 0;
  // Four vertices of 12 floats, which matches the 48-byte stride set in ktRnParticleFill.
  for (uint32_t i = 0; i < r.visible; ++i, out += 48) {
    const auto& p =
        *reinterpret_cast<const KtRnAdvancedParticle*>(r.blocks.at(r.indices()[i], sizeof(KtRnAdvancedParticle)));
    const KtVector4 at = toView(r.view, worldPoint(p.position, r.effect, local));
    KtVector4 velocity{p.velocity[0], p.velocity[1], p.velocity[2], 0.0f};
    if (local) velocity = toView(r.effect, velocity);
    Basis b = billboard(rec.orientationMode, rec.orientationOption, r.view, at, velocity, rec.axis0, rec.axis1);
    const float c = std::cos(p.angle), sn = std::sin(p.angle);
    // Both old axes are copied first, because the new up still needs the unrotated side.
    const KtVector4 side = b.side, up = b.up;
    b.side = {side.x * c + up.x * sn, side.y * c + up.y * sn, side.z * c + up.z * sn, 0.0f};
    b.up = {up.x * c - side.x * sn, up.y * c - side.y * sn, up.z * c - side.z * sn, 0.0f};
    const float w = d.evaluateSlot(KtRnAdvancedEmitterDesc::kWidth, p.age, p.u);
    const float h = d.evaluateSlot(KtRnAdvancedEmitterDesc::kHeight, p.age, p.u);
    float hsl[4];
    ktRnParticleVectorCurveEvaluate(d.vectorCurve, p.age, hsl);
    float rgb[4];
    ktRnParticleHslToRgb(hsl[0], hsl[1], hsl[2], rgb);
    const float distance = dot3(at, at), span = rec.fadeEnd - rec.fadeStart;
    // Distances are squared here as well. A start of 100, an end of 400 and a distance of 250 give
    // 0.5, so opacity is halved. An empty span means no fading.
    float f = span > 0.0f ? (distance - rec.fadeStart) / span : 0.0f;
    f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
    const float alpha = d.evaluateSlot(KtRnAdvancedEmitterDesc::kOpacity, p.age, p.u) * (1.0f - f);
    const float corners[4][4] = {{-w, h, 0, 0}, {w, h, 1, 0}, {-w, -h, 0, 1}, {w, -h, 1, 1}};
    for (uint32_t k = 0; k < 4; ++k) {
      float* v = out + 12 * k;
      corner(v, at, b, corners[k][0], corners[k][1], corners[k][2], corners[k][3]);
      const float tail[6] = {p.age, p.u, rgb[0], rgb[1], rgb[2], alpha};
      std::memcpy(v + 6, tail, sizeof(tail));
    }
  }
}

} // namespace

void ktRnParticleVectorCurveEvaluate(const KtRnParticleVectorCurve& curve, float t, float out[4]) {
  out[3] = 0.0f;
  for (uint32_t c = 0; c < 3; ++c) {
    const KtXYCurveData& knots = curve.knots[c];
    // Lightness 1 with no hue or saturation comes out of the HSL conversion as white.
    if (knots.count == 0) out[c] = c == 2 ? 1.0f : 0.0f;  // no knots: white
    else out[c] = KtXYCurve::evaluate(knots, t);
  }
}

void ktRnParticleHslToRgb(float h, float s, float l, float out[4]) {
  // Hue 0 with saturation 1 and lightness 0.5 gives q = 1 and p = 0, which is red.
  const float q = l < 0.5f ? l * (1.0f + s) : l + s - l * s;
  const float p = 2.0f * l - q;
  out[0] = hue(p, q, h + 0.3333333f);
  out[1] = hue(p, q, h);
  out[2] = hue(p, q, h - 0.3333333f);
  out[3] = 0.0f;
}

uint32_t ktRnParticleReserve(const KtRnParticleFillContext& fill, KtRnParticleDrawRecord& record) {
  const uint32_t n = record.visible, stride = record.advanced != 0 ? 48u : 24u;
  // A quad needs 6 indices of 2 bytes, hence 12 bytes per particle. Vertices are taken just when
  // the indices fit.
  auto* indices = static_cast<uint16_t*>(fill.indexData.take(n * 12));
  auto* vertices = indices != nullptr ? static_cast<uint8_t*>(fill.vertexData.take(n * 4 * stride)) : nullptr;
  if (vertices == nullptr) {
    record.visible = 0;  // not drawn in this view
    return KtError::setLast(KtErr::kNoMemory);
  }
  record.vertices = vertices;
  record.indexOut = indices;
  record.vertexOffset = uint32_t(vertices - fill.vertexData.base);
  // Counted in indices rather than bytes. The division is exact because the buffer hands out
  // multiples of 4.
  record.firstIndex = uint32_t(reinterpret_cast<uint8_t*>(indices) - fill.indexData.base) / 2;
  return 0;
}

uint32_t ktRnParticleFill(const KtRnParticleFillContext& fill, KtRnParticleDrawRecord& record) {
  // Space may have been reserved earlier; a record without vertices reserves it now. On failure
  // the command list keeps the end opcode from recordEmitterDraw and so draws nothing.
  if (record.vertices == nullptr)
    if (KtErrorCode code = ktRnParticleReserve(fill, record)) return code;
  const uint32_t n = record.visible, stride = record.advanced != 0 ? 48u : 24u;
  // Writes into the list the draw items already point to, so its address must stay the same.
  Stream s{reinterpret_cast<uint32_t*>(record.commandList), record.commandSize / 4};
  s.op(11);
  s.put(4);
  s.op(9);
  s.put(stride << 8);
  s.put(record.vertexOffset);
  s.put(0);
  s.pointer(fill.vertexBuffer);
  s.op(10);
  s.pointer(fill.indexBuffer);
  s.op(6);
  s.put(record.firstIndex);
  // Two triangles per quad, matching the six indices that writeIndices stores for each.
  s.put(2 * n);
  s.put(0);
  s.op(39);
  writeIndices(record.indexOut, n);
  if (record.advanced != 0) fillAdvanced(record, reinterpret_cast<float*>(record.vertices));
  else fillSimple(record, reinterpret_cast<float*>(record.vertices));
  return 0;
}

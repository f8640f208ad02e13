// Target sets (per animated object, the base names a clip animates, grouped by semantic) and
// bindings (one curve's channels mapped to a row's slots), shared process-wide by reference count.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "logic/animation/kt_anim_name.h"

#include <atomic>
#include <cstdint>

class KtAnimClip;
class KtAnimCurve;
class KtIAllocPool;

class KtAnimTargetSet {
public:
  struct Group {
    explicit Group(KtIAllocPool* pool) : names(pool) {}
    uint32_t semantic = 0;
    KtVector<KtAnimName> names;
  };
  struct Row {
    explicit Row(KtIAllocPool* pool) : groups(pool) {}
    KtVector<Group*> groups;
  };

  explicit KtAnimTargetSet(KtIAllocPool* allocator);
  ~KtAnimTargetSet();
  KtAnimTargetSet(const KtAnimTargetSet&) = delete;
  KtAnimTargetSet& operator=(const KtAnimTargetSet&) = delete;

  // Rows past n are dropped, new rows are empty; 12 when the row array cannot grow.
  [[nodiscard]] KtErrorCode setRowCount(uint32_t n);
  uint32_t getRowCount() const { return m_rows.count(); }
  // Every channel's base name under its semantic, then the groups in the order 3, 1, 0, 2, 4,
  // 6, 8, 9, 10, 11 (others after, as they came).
  [[nodiscard]] KtErrorCode addClip(uint32_t row, const KtAnimClip& clip);
  // Adds the name to the group of that semantic (a new group at the end); once per group.
  [[nodiscard]] KtErrorCode addName(uint32_t row, const KtAnimName& name, uint32_t semantic);
  uint32_t getSlotCount(uint32_t row) const;
  // Null past the end.
  const char* getSlotName(uint32_t row, uint32_t slot) const;
  const KtAnimName* getSlotAnimName(uint32_t row, uint32_t slot) const;
  // The semantic of the slot's group; ~0u past the end.
  uint32_t getSlotSemantic(uint32_t row, uint32_t slot) const;
  // The slot of name in the group of semantic; -1 when absent.
  int32_t findSlot(uint32_t row, const KtAnimName& name, uint32_t semantic) const;
  int32_t findSlot(uint32_t row, const char* baseName, uint32_t semantic) const;
  // The first slot of that name in any group; -1 when absent.
  int32_t findFirstSlot(uint32_t row, const char* baseName) const;
  const Row* getRow(uint32_t row) const { return row < m_rows.count() ? m_rows[row] : nullptr; }
  uint32_t getSerial() const { return m_serial; }

  // The channel name cut at its last "[" (the whole name without one), interned.
  static KtAnimName baseNameOf(const KtAnimName& channelName);

private:
  void destroyRow(Row* row);

  KtIAllocPool* m_allocator;
  KtVector<Row*> m_rows;
  uint32_t m_serial;
};

// Slot indices (one per channel of a curve, -1 unbound), interned: equal index lists share one
// binding. The list of bindings is guarded by the binding lock; counts change atomically.
class KtAnimBinding {
public:
  // The binding of curve's channels to the row's slots, shared with any equal one; 12 when it
  // cannot be made (out null).
  [[nodiscard]] static KtErrorCode create(KtAnimBinding*& out, const KtAnimCurve& curve, const KtAnimTargetSet& set,
                                          uint32_t row);
  // The shared binding holding these indices.
  [[nodiscard]] static KtErrorCode intern(KtAnimBinding*& out, const int32_t* slots, uint32_t count);
  void addRef() { m_refCount.fetch_add(1, std::memory_order_relaxed); }
  // At 0 the binding unlinks itself and is freed.
  void release();

  int32_t getRefCount() const { return m_refCount.load(std::memory_order_relaxed); }
  uint32_t getSlotCount() const { return m_slots.count(); }
  const int32_t* getSlots() const { return m_slots.begin(); }
  // Bindings alive in the process.
  static uint32_t getLiveCount();

  // Made only through create and intern.
  explicit KtAnimBinding(KtIAllocPool* allocator) : m_allocator(allocator), m_slots(allocator) {}
  KtAnimBinding(const KtAnimBinding&) = delete;
  KtAnimBinding& operator=(const KtAnimBinding&) = delete;

private:
  std::atomic<int32_t> m_refCount{0};
  KtIAllocPool* m_allocator;
  KtVector<int32_t> m_slots;
  KtAnimBinding* m_next = nullptr;
};

// One binding per row and curve of a clip, row-major.
class KtAnimBindingSet {
public:
  explicit KtAnimBindingSet(KtIAllocPool* allocator) : m_allocator(allocator), m_bindings(allocator) {}
  ~KtAnimBindingSet() { clear(); }
  KtAnimBindingSet(const KtAnimBindingSet&) = delete;
  KtAnimBindingSet& operator=(const KtAnimBindingSet&) = delete;

  // Rows of the set times curves of the clip; 12 when a binding or the array cannot be had.
  [[nodiscard]] KtErrorCode build(const KtAnimClip& clip, const KtAnimTargetSet& set);
  // The row's first binding (curve count entries follow); null past the end.
  KtAnimBinding* const* getRow(uint32_t row) const;
  uint32_t getCount() const { return m_bindings.count(); }
  void clear();

private:
  KtIAllocPool* m_allocator;
  KtVector<KtAnimBinding*> m_bindings;
  uint32_t m_curveCount = 0;
  const KtAnimTargetSet* m_set = nullptr;
  const KtAnimClip* m_clip = nullptr;
};

// The pooled factory of one node, element or UI component class: room for a fixed number of
// objects reserved once from the UI pool, further objects from the UI pool itself.
#pragma once

#include "base/core/memory/kt_fixed_block_pool.h"
#include "ui/kt_ui_node_factory.h"

#include <new>

// The size answer under the name each factory base gives it.
template <class Base, uint32_t Size>
class KtUISizedFactory;

template <uint32_t Size>
class KtUISizedFactory<KtUINodeFactory, Size> : public KtUINodeFactory {
public:
  using KtUINodeFactory::KtUINodeFactory;
  uint32_t getObjectSize() override { return Size; }
};

template <uint32_t Size>
class KtUISizedFactory<KtUIElementFactory, Size> : public KtUIElementFactory {
public:
  using KtUIElementFactory::KtUIElementFactory;
  uint32_t getElementSize() override { return Size; }
};

// T is built with the factory's provider as its one argument. Owners build the factory in UI
// pool memory and end it with its destructor, returning the memory to that pool.
template <class T, class Base = KtUINodeFactory>
class KtComponentPool final : public KtUISizedFactory<Base, static_cast<uint32_t>(sizeof(T))> {
  using Sized = KtUISizedFactory<Base, static_cast<uint32_t>(sizeof(T))>;
  using Object = typename Base::Object;

public:
  // capacity 0 reserves nothing: every object then comes from and goes back to the UI pool, as
  // does every object when the UI pool could not give the area.
  KtComponentPool(KtIUIServices* provider, uint32_t typeCode, uint32_t capacity)
      : Sized(provider, typeCode), m_pool(provider->getUIPool(), static_cast<uint32_t>(sizeof(T)), capacity) {}

  Object* create() override {
    void* block = m_pool.takeSlot();
    if (block == nullptr) [[unlikely]] {
      ++m_liveOutside;  // counted whether or not memory came back
      block = m_pool.allocateAligned(m_pool.slotSize(), alignof(T));
      if (block == nullptr) return nullptr;
    }
    return new (block) T(this->getProvider());
  }
  void destroy(Object* object) override {
    if (object == nullptr) {
      --m_liveOutside;
      return;
    }
    // Made here, so exactly a T: its destructor runs without the virtual dispatch, and the
    // block starts at the T, not at its base.
    T* typed = static_cast<T*>(object);
    typed->T::~T();
    if (m_pool.giveBackSlot(typed)) [[likely]]
      return;
    --m_liveOutside;
    (void)m_pool.deallocate(typed);  // the UI pool's own report stands
  }
  // The area's slots in use count themselves; only the rest is counted here.
  int32_t getLiveCount() override { return static_cast<int32_t>(m_pool.usedSlots()) + m_liveOutside; }
  const KtFixedBlockPool* getBlockPool() const override { return &m_pool; }

private:
  int32_t m_liveOutside = 0;  // creates and destroys the area did not serve
  KtFixedBlockPool m_pool;
};

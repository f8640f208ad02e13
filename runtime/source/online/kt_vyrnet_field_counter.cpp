// The archive that counts a record's fields and keeps the shape of its objects and arrays.
#include "online/kt_vyrnet_field_counter.h"

#include "base/core/memory/kt_pool_new.h"
#include "base/value/kt_value_map.h"

#include <new>

KtVyrnetFieldCounter::KtVyrnetFieldCounter(KtIAllocPool* allocator) : m_allocator(allocator), m_shapes(allocator) {}

KtVyrnetFieldCounter::~KtVyrnetFieldCounter() {
  for (Shape& shape : m_shapes) destroyShape(shape);
}

void KtVyrnetFieldCounter::destroyShape(Shape& shape) {
  for (uint32_t i = 0; i < shape.count; ++i) shape.elements[i].~KtVyrnetFieldCounter();
  ktPoolFree(m_allocator, shape.elements);
}

uint32_t KtVyrnetFieldCounter::lowerBound(const KtShortName& name) const {
  uint32_t low = 0;
  uint32_t high = m_shapes.count();
  while (low < high) {
    uint32_t mid = low + (high - low) / 2;
    if (KtHashKey<KtShortName>::compare(m_shapes[mid].name, name) < 0) low = mid + 1;
    else high = mid;
  }
  return low;
}

KtVyrnetFieldCounter* KtVyrnetFieldCounter::findElement(const KtShortName& name, uint32_t index) const {
  uint32_t at = lowerBound(name);
  if (at == m_shapes.count() || m_shapes[at].name != name) return nullptr;
  const Shape& shape = m_shapes[at];
  return index < shape.count ? &shape.elements[index] : nullptr;
}

KtErrorCode KtVyrnetFieldCounter::addShape(const KtShortName& name, uint32_t count, KtVyrnetFieldCounter*& elements) {
  uint32_t at = lowerBound(name);
  if (at < m_shapes.count() && m_shapes[at].name == name) return KtError::setLast(KtErr::kAlreadyStarted);
  // The element counters come in one block; an array of none needs no block.
  KtVyrnetFieldCounter* block = nullptr;
  if (count != 0) {
    uint64_t bytes = uint64_t(count) * sizeof(KtVyrnetFieldCounter);
    if (bytes > 0xFFFFFFFFull) return KtError::setLast(KtErr::kNoMemory);
    block = static_cast<KtVyrnetFieldCounter*>(
        m_allocator->allocateAligned(static_cast<uint32_t>(bytes), alignof(KtVyrnetFieldCounter)));
    if (block == nullptr) return KtError::setLast(KtErr::kNoMemory);
    for (uint32_t i = 0; i < count; ++i) new (block + i) KtVyrnetFieldCounter(m_allocator);
  }
  Shape shape{name, block, count};
  KtErrorCode code = 0;
  if (m_shapes.count() == m_shapes.capacity()) {
    uint32_t grown = m_shapes.capacity() == 0 ? 4 : m_shapes.capacity() * 2;
    code = m_shapes.setCapacity(grown, KtVector<Shape>::kUnbounded);
  }
  if (code == 0) code = m_shapes.insert(at, shape);
  if (code != 0) {
    destroyShape(shape);
    return KtError::setLast(KtErr::kNoMemory);
  }
  elements = block;
  return 0;
}

void KtVyrnetFieldCounter::object(const KtVyrnetRecordDelegate& record, const KtShortName& name) {
  if (record.isEmpty()) return setError(KtError::setLast(KtErr::kInvalid));
  KtVyrnetFieldCounter* nested = nullptr;
  if (KtErrorCode code = addShape(name, 1, nested)) return setError(code);
  record(*nested);
  setError(nested->getError());
  ++m_count;
}

int KtVyrnetFieldCounter::arrayHeader(const KtVyrnetCountDelegate& count, const KtVyrnetResizeDelegate&,
                                      const KtShortName& name) {
  if (count.isEmpty()) {
    setError(KtError::setLast(KtErr::kInvalid));
    return 0;
  }
  uint32_t at = lowerBound(name);
  if (at < m_shapes.count() && m_shapes[at].name == name) {
    setError(KtError::setLast(KtErr::kAlreadyStarted));
    return 0;
  }
  KtVyrnetFieldCounter* elements = nullptr;
  if (KtErrorCode code = addShape(name, count(), elements)) {
    setError(code);
    return 0;
  }
  ++m_count;
  return 1;
}

void KtVyrnetFieldCounter::arrayElement(const KtVyrnetRecordDelegate& record, const KtShortName& name,
                                        uint32_t index) {
  uint32_t at = lowerBound(name);
  if (record.isEmpty() || at == m_shapes.count() || m_shapes[at].name != name) {
    return setError(KtError::setLast(KtErr::kInvalid));
  }
  KtVyrnetFieldCounter* element = findElement(name, index);
  if (element == nullptr) return setError(KtError::setLast(KtErr::kOverflow));
  record(*element);
  setError(element->getError());
}

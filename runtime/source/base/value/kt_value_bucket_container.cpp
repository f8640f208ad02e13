// Value containers over a value bucket store, filled by hand or from value package dictionaries.
#include "base/value/kt_value_bucket_container.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/value/kt_value.h"
#include "base/value/kt_value_bucket_store.h"
#include "base/value/kt_value_package.h"
#include "base/value/kt_value_type.h"

#include <new>

namespace {
// Maps short names to values and to child containers, keeping the values and the names themselves
// in a shared bucket store and only handles and pointers in its own arrays. Entries are added by
// hand within capacities fixed at creation, or loaded from a package dictionary. Loading sizes the
// arrays, then turns each entry into a store handle or a child container that is loaded the same
// way. The package's elements must already be attached to the store, and the store must outlive
// the containers.
constexpr uint32_t kMaxDictionaryDepth = 64;

const KtValueType& shortNameKind() { return *KtValueType::findByCode(ktValueTypeCode("shnm")); }

template <class T>
T* allocateArray(KtIAllocPool* pool, uint32_t count) {
  // Zero elements also give null, so callers must look at the count to tell an empty array from a
  // failure.
  if (count == 0) return nullptr;
  // The pool takes a 32-bit size. With 16-byte entries, a count of 0x10000000 would need exactly
  // 2^32 bytes and is refused.
  if (uint64_t(count) * sizeof(T) > 0xFFFFFFFFu) {
    KtError::setLast(KtErr::kNoMemory);
    return nullptr;
  }
  return static_cast<T*>(pool->allocateAligned(uint32_t(count * sizeof(T)), alignof(T)));
}

KtErrorCode badPackage(const char* what, uint32_t word) {
  KtLog::outputArgs("ValueBucketContainer", "package %s 0x%08x", what, word);
  return KtError::setLast(KtErr::kMissingObject);
}
} // namespace

KtErrorCode KtValueBucketContainer::create(KtIAllocPool* pool, KtValueBucketStore* store, uint32_t valueCapacity,
                                           uint32_t containerCapacity, KtValueBucketContainer*& out) {
  void* memory = pool->allocateAligned(sizeof(KtValueBucketContainer), alignof(KtValueBucketContainer));
  if (memory == nullptr) return KtError::setLast(KtErr::kNoMemory);
  auto* container = new (memory) KtValueBucketContainer(pool, store);
  container->m_values = allocateArray<ValueEntry>(pool, valueCapacity);
  container->m_containers = allocateArray<ContainerEntry>(pool, containerCapacity);
  if ((valueCapacity != 0 && container->m_values == nullptr) ||
      (containerCapacity != 0 && container->m_containers == nullptr)) {
    // destroy copes with a half-built container: no children are counted yet, and the destructor
    // frees whichever array was obtained.
    container->destroy();
    return KtError::setLast(KtErr::kNoMemory);
  }
  container->m_valueCapacity = valueCapacity;
  container->m_containerCapacity = containerCapacity;
  out = container;
  return KtErr::kOk;
}

// Children are owned and destroyed with their parent. Values and names are left alone because they
// live in the store.
KtValueBucketContainer::~KtValueBucketContainer() {
  for (uint32_t i = 0; i < m_containerCount; ++i) m_containers[i].container->destroy();
  if (m_values != nullptr) ktPoolFree(m_pool, m_values);
  if (m_containers != nullptr) ktPoolFree(m_pool, m_containers);
}

void KtValueBucketContainer::destroy() {
  // The pool is copied out first, since m_pool may not be read once the destructor has run.
  KtIAllocPool* from = m_pool;
  this->~KtValueBucketContainer();
  ktPoolFree(from, this);
}

// The first entry with the name wins; adding does not refuse duplicates, so a later one stays
// hidden. An entry with kNoHandle gives null, just like an unknown name.
KtValue* KtValueBucketContainer::findValue(const KtShortName& name) {
  for (uint32_t i = 0; i < m_valueCount; ++i) {
    if (*m_values[i].name != name) continue;
    return m_values[i].handle == KtValueBucketStore::kNoHandle ? nullptr : m_store->getValue(m_values[i].handle);
  }
  return nullptr;
}

KtIValueContainer* KtValueBucketContainer::findContainer(const KtShortName& name) {
  for (uint32_t i = 0; i < m_containerCount; ++i)
    if (*m_containers[i].name == name) return m_containers[i].container;
  return nullptr;
}

KtErrorCode KtValueBucketContainer::storeName(const KtShortName& name, const KtShortName*& out) {
  // The name may be the caller's temporary: reference a copy of it, through a copy of the words.
  KtShortName copy = name;
  KtValueRef value(shortNameKind(), &copy);
  uint32_t handle = 0;
  if (m_store->addValue(value, handle) != KtErr::kOk) return KtError::setLast(KtErr::kNoMemory);
  // The entry will point at the name inside the store, so that element must stay where it is for
  // as long as the container is used.
  out = static_cast<const KtShortName*>(m_store->getValue(handle)->getConstData());
  return KtErr::kOk;
}

// The entry is appended last, so a failure leaves the container unchanged, though the value may
// already be in the store. Any failure of the store is reported as kNoMemory.
KtErrorCode KtValueBucketContainer::addValueCopy(const KtShortName& name, const KtValue& value) {
  // Checked first: a value stored in a bucket cannot be taken back.
  if (m_valueCount >= m_valueCapacity) return KtError::setLast(KtErr::kNoMemory);
  uint32_t handle = 0;
  const KtShortName* stored = nullptr;
  if (m_store->addValue(value, handle) != KtErr::kOk || storeName(name, stored) != KtErr::kOk)
    return KtError::setLast(KtErr::kNoMemory);
  m_values[m_valueCount++] = {stored, handle};
  return KtErr::kOk;
}

KtErrorCode KtValueBucketContainer::addValueFromText(const KtShortName& name, const KtValueType& type,
                                                     const char* text) {
  if (m_valueCount >= m_valueCapacity) return KtError::setLast(KtErr::kNoMemory);
  uint32_t handle = 0;
  // Unlike addValueCopy, this passes the store's own error on, so a caller can tell a text that
  // was refused from a lack of room.
  if (KtErrorCode err = m_store->addValueFromText(type, handle, text); err != KtErr::kOk) return err;
  const KtShortName* stored = nullptr;
  if (storeName(name, stored) != KtErr::kOk) return KtError::setLast(KtErr::kNoMemory);
  m_values[m_valueCount++] = {stored, handle};
  return KtErr::kOk;
}

// On success the child belongs to this container and is destroyed with it. On failure it remains
// the caller's to destroy.
KtErrorCode KtValueBucketContainer::addContainer(const KtShortName& name, KtIValueContainer* child) {
  const KtShortName* stored = nullptr;
  if (m_containerCount >= m_containerCapacity || storeName(name, stored) != KtErr::kOk)
    return KtError::setLast(KtErr::kNoMemory);
  m_containers[m_containerCount++] = {stored, child};
  return KtErr::kOk;
}

// The child shares this pool and store but is not entered here; the caller adds it with
// addContainer or destroys it.
KtErrorCode KtValueBucketContainer::createContainer(uint32_t valueCapacity, uint32_t containerCapacity,
                                                    KtIValueContainer*& out) {
  KtValueBucketContainer* child = nullptr;
  KtErrorCode err = create(m_pool, m_store, valueCapacity, containerCapacity, child);
  if (err == KtErr::kOk) out = child;
  return err;
}

KtErrorCode KtValueBucketContainer::readPackageName(const KtValuePackageSection& dictionary, uint32_t index,
                                                    KtShortName& out) const {
  uint32_t nameHandle = 0, valueWord = 0;
  if (KtValuePackage::getEntryAt(dictionary, index, nameHandle, valueWord) != KtErr::kOk)
    return badPackage("entry", index);
  // The top byte of a handle is the bucket and the low 24 bits are the element. Bucket 0 is the
  // text bucket, so such a name is read as text; 0x03000002 would be element 2 of bucket 3.
  if (nameHandle >> 24 == 0) {
    if (KtValuePackage::getNameAt(dictionary, index, out) != KtErr::kOk) return badPackage("name", nameHandle);
    return KtErr::kOk;
  }
  // A name may also be an element of the package's own "shortname" bucket.
  const KtValueType* kind = dictionary.package->getBucketType(nameHandle >> 24);
  if (kind == nullptr || kind->getTypeCode() != ktValueTypeCode("shnm") ||
      dictionary.package->copyValue(nameHandle, &out, sizeof(out)) != KtErr::kOk)
    return badPackage("name", nameHandle);
  return KtErr::kOk;
}

// The package and the store may number their buckets differently, so the bucket is looked up again
// by kind while the element index is kept. If package bucket 2 corresponds to store bucket 4,
// 0x02000005 becomes 0x04000005.
KtErrorCode KtValueBucketContainer::rebaseHandle(const KtValuePackage& package, uint32_t word,
                                                 uint32_t& handle) const {
  const KtValueType* kind = package.getBucketType(word >> 24);
  if (kind == nullptr) return badPackage("handle", word);
  int32_t bucket = m_store->findBucket(*kind);
  if (bucket < 0) {
    KtLog::outputArgs("ValueBucketContainer", "no bucket holds %s values", kind->name.text);
    return KtError::setLast(KtErr::kNotFound);
  }
  uint32_t rebased = uint32_t(bucket) << 24 | (word & 0xFFFFFF);
  // The store must hold the element: attachPackage of this package comes first.
  if (m_store->getValue(rebased) == nullptr) return badPackage("handle the store does not hold", word);
  handle = rebased;
  return KtErr::kOk;
}

KtErrorCode KtValueBucketContainer::loadEntry(const KtValuePackageSection& dictionary, uint32_t index, uint32_t depth,
                                              uint32_t& budget) {
  uint32_t nameHandle = 0, word = 0;
  (void)KtValuePackage::getEntryAt(dictionary, index, nameHandle, word);  // index checked by the caller
  KtShortName name;
  if (KtErrorCode err = readPackageName(dictionary, index, name); err != KtErr::kOk) return err;
  const KtShortName* stored = nullptr;
  if (storeName(name, stored) != KtErr::kOk) return KtErr::kNoMemory;
  // The kPresent bit marks a word that leads to a child dictionary; without it the word is a value
  // handle.
  if ((word & KtValuePackage::kPresent) == 0) {
    uint32_t handle = 0;
    if (KtErrorCode err = rebaseHandle(*dictionary.package, word, handle); err != KtErr::kOk) return err;
    // No capacity test is needed, because load sized both arrays by counting entries with this
    // same bit.
    m_values[m_valueCount++] = {stored, handle};
    return KtErr::kOk;
  }
  KtValueBucketContainer* child = nullptr;
  // The child starts with no capacity, since its own load allocates arrays of the exact size.
  if (create(m_pool, m_store, 0, 0, child) != KtErr::kOk) return KtErr::kNoMemory;
  KtErrorCode err = child->load(dictionary.package->openSection(word), depth + 1, budget);
  if (err != KtErr::kOk) {
    // The child is not yet listed in m_containers, so the destructor of this container would not
    // reach it.
    child->destroy();
    return err;
  }
  m_containers[m_containerCount++] = {stored, child};
  return KtErr::kOk;
}

KtErrorCode KtValueBucketContainer::load(const KtValuePackageSection& section, uint32_t depth, uint32_t& budget) {
  // depth limits one chain of nesting, while budget is shared by reference across the whole load
  // and limits the total number of dictionaries. Depth alone would end a loop, but not before many
  // branches had been repeated. Depths 0 to 64 are accepted.
  if (depth > kMaxDictionaryDepth || budget == 0) return badPackage("dictionaries nested too deep or in a loop", depth);
  --budget;
  if (m_valueCount != 0 || m_containerCount != 0) {
    KtLog::outputArgs("ValueBucketContainer", "a package is loaded into an empty container only");
    return KtError::setLast(KtErr::kInvalid);
  }
  KtValuePackageSection dictionary;
  if (section.package == nullptr || KtValuePackage::getIdSection(section, dictionary) != KtErr::kOk)
    return badPackage("section is no dictionary", 0);
  // Children are counted first so that each array gets its exact size: 5 entries with 2 children
  // need 3 values and 2 containers.
  uint32_t count = KtValuePackage::getCount(dictionary), children = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t nameHandle = 0, word = 0;
    // i is below the count, so the entry is there
    (void)KtValuePackage::getEntryAt(dictionary, i, nameHandle, word);
    if ((word & KtValuePackage::kPresent) != 0) ++children;
  }
  // Both new arrays are obtained before the old ones are released, so running out of memory leaves
  // the container as it was. The old arrays hold no entries, as checked above.
  ValueEntry* values = allocateArray<ValueEntry>(m_pool, count - children);
  ContainerEntry* containers = allocateArray<ContainerEntry>(m_pool, children);
  if ((values == nullptr && count != children) || (containers == nullptr && children != 0)) {
    if (values != nullptr) ktPoolFree(m_pool, values);
    if (containers != nullptr) ktPoolFree(m_pool, containers);
    return KtError::setLast(KtErr::kNoMemory);
  }
  if (m_values != nullptr) ktPoolFree(m_pool, m_values);
  if (m_containers != nullptr) ktPoolFree(m_pool, m_containers);
  m_values = values;
  m_valueCapacity = count - children;
  m_containers = containers;
  m_containerCapacity = children;
  // An entry that fails ends the load, and the entries before it stay in place. If there are any,
  // another load into this container is refused; they are released when it is destroyed.
  for (uint32_t i = 0; i < count; ++i)
    if (KtErrorCode err = loadEntry(dictionary, i, depth, budget); err != KtErr::kOk) return err;
  return KtErr::kOk;
}

KtErrorCode KtValueBucketContainer::loadFromPackage(const KtValuePackageSection& section) {
  // The budget grows with the image: 800 bytes allow 101 dictionaries. A section without a package
  // still gets 1, so load passes the budget test and reports that the section is no dictionary.
  uint32_t budget = section.package != nullptr ? section.package->getImageSize() / 8 + 1 : 1;
  return load(section, 0, budget);
}

// A value container whose values and names live in a value bucket store; filled by hand or from
// a value package's dictionary. Its arrays are allocated at creation and never grow.
#pragma once

#include "base/value/kt_ivalue_container.h"

class KtIAllocPool;
class KtValueBucketStore;
class KtValuePackage;

class KtValueBucketContainer final : public KtIValueContainer {
public:
  struct ValueEntry {
    const KtShortName* name;  // inside the store's "shortname" bucket
    uint32_t handle;
  };
  struct ContainerEntry {
    const KtShortName* name;  // inside the store's "shortname" bucket
    KtIValueContainer* container;
  };

  // A container from pool with room for the given numbers of values and child containers.
  [[nodiscard]] static KtErrorCode create(KtIAllocPool* pool, KtValueBucketStore* store, uint32_t valueCapacity,
                                          uint32_t containerCapacity, KtValueBucketContainer*& out);
  ~KtValueBucketContainer() override;
  KtValueBucketContainer(const KtValueBucketContainer&) = delete;
  KtValueBucketContainer& operator=(const KtValueBucketContainer&) = delete;

  KtValue* findValue(const KtShortName& name) override;
  KtIValueContainer* findContainer(const KtShortName& name) override;
  // 12 when the array is full, the store cannot hold the value or the name.
  [[nodiscard]] KtErrorCode addValueCopy(const KtShortName& name, const KtValue& value) override;
  [[nodiscard]] KtErrorCode addValueFromText(const KtShortName& name, const KtValueType& type, const char* text) override;
  // The name is kept in the store, so a temporary name is fine; 12 when full.
  [[nodiscard]] KtErrorCode addContainer(const KtShortName& name, KtIValueContainer* child) override;
  [[nodiscard]] KtErrorCode createContainer(uint32_t valueCapacity, uint32_t containerCapacity, KtIValueContainer*& out) override;
  // Fills an empty container from a dictionary of the package the store was attached to:
  // arrays sized exactly, child dictionaries as child containers, handles re-based on the
  // store's buckets. 14 for a bad section or a handle the store does not hold, 2 for a kind
  // without a bucket, 22 when the container is not empty, 12 when memory runs out.
  [[nodiscard]] KtErrorCode loadFromPackage(const KtValuePackageSection& section) override;
  void destroy() override;

  uint32_t getValueCount() const { return m_valueCount; }
  uint32_t getContainerCount() const { return m_containerCount; }
  const ValueEntry& getValueEntry(uint32_t index) const { return m_values[index]; }
  const ContainerEntry& getContainerEntry(uint32_t index) const { return m_containers[index]; }

private:
  KtValueBucketContainer(KtIAllocPool* pool, KtValueBucketStore* store) : m_pool(pool), m_store(store) {}
  // The name's address inside the store's name bucket (added once per distinct name).
  [[nodiscard]] KtErrorCode storeName(const KtShortName& name, const KtShortName*& out);
  [[nodiscard]] KtErrorCode readPackageName(const KtValuePackageSection& dictionary, uint32_t index, KtShortName& out) const;
  [[nodiscard]] KtErrorCode load(const KtValuePackageSection& section, uint32_t depth, uint32_t& budget);
  [[nodiscard]] KtErrorCode loadEntry(const KtValuePackageSection& dictionary, uint32_t index, uint32_t depth, uint32_t& budget);
  [[nodiscard]] KtErrorCode rebaseHandle(const KtValuePackage& package, uint32_t word, uint32_t& handle) const;

  ValueEntry* m_values = nullptr;
  uint32_t m_valueCount = 0;
  uint32_t m_valueCapacity = 0;
  ContainerEntry* m_containers = nullptr;
  uint32_t m_containerCount = 0;
  uint32_t m_containerCapacity = 0;
  KtIAllocPool* m_pool;
  KtValueBucketStore* m_store;
};

// The content of an instances asset: the instance definitions of the objects a world places.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"

class KtIAllocPool;
class KtIXmlReader;
class KtValueBucketStore;
class KtValuePackage;
struct KtComponentInitContext;
struct KtWorldObjectId;

class KtGameObjectInstances {
public:
  explicit KtGameObjectInstances(KtIAllocPool* allocator) : m_allocator(allocator), m_definitions(allocator) {}
  ~KtGameObjectInstances();
  KtGameObjectInstances(const KtGameObjectInstances&) = delete;
  KtGameObjectInstances& operator=(const KtGameObjectInstances&) = delete;

  // An "instances" document; the first failing instance ends the read (what was read stays).
  [[nodiscard]] KtErrorCode readXml(KtIXmlReader& reader);
  // The same from a value package image of size bytes holding the list "instances" (read in
  // place, never written); the instances' overrides keep their values in this asset's store.
  [[nodiscard]] KtErrorCode readPackage(void* packageImage, uint32_t size);

  // Destroys every definition (and the package values they use).
  void clear();
  uint32_t getCount() const { return m_definitions.count(); }
  KtComponentInitContext* getDefinition(uint32_t index) const { return m_definitions[index]; }
  bool autoSpawn = true;

private:
  // Room reserved up front; a larger count grows the table only as instances really come.
  static constexpr uint32_t kReserveLimit = 64;

  KtErrorCode readInstance(KtIXmlReader& reader);
  KtErrorCode readPackageInstance(const KtValuePackage& package, uint32_t item);
  // Appends a definition with its name, template, id and flags; nothing is added when refused.
  [[nodiscard]] KtErrorCode addDefinition(const char* name, const char* templateName, const KtWorldObjectId& id,
                                          uint8_t flags, KtComponentInitContext*& out);

  KtIAllocPool* m_allocator;
  KtVector<KtComponentInitContext*> m_definitions;
  KtValueBucketStore* m_store = nullptr;
};

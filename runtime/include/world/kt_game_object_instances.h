// The content of an instances asset: the instance definitions of the objects a world places.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"

class KtIAllocPool;
class KtIXmlReader;
struct KtComponentInitContext;

class KtGameObjectInstances {
public:
  explicit KtGameObjectInstances(KtIAllocPool* allocator) : m_allocator(allocator), m_definitions(allocator) {}
  ~KtGameObjectInstances();
  KtGameObjectInstances(const KtGameObjectInstances&) = delete;
  KtGameObjectInstances& operator=(const KtGameObjectInstances&) = delete;

  // An "instances" document; the first failing instance ends the read (what was read stays).
  [[nodiscard]] KtErrorCode readXml(KtIXmlReader& reader);

  uint32_t getCount() const { return m_definitions.count(); }
  KtComponentInitContext* getDefinition(uint32_t index) const { return m_definitions[index]; }
  bool autoSpawn = true;

private:
  KtErrorCode readInstance(KtIXmlReader& reader);

  KtIAllocPool* m_allocator;
  KtVector<KtComponentInitContext*> m_definitions;
};

// The bases of the factories every UI node and element class is made and destroyed through,
// registered under the class's type code. Objects go back to the factory that made them.
#pragma once

#include "ui/kt_ui_services.h"

#include <cstdint>

class KtFixedBlockPool;
class KtUIElementBase;
class KtUINode;

// What node and element factories share: the host's services (not owned, outliving the
// factory), the type code and the operations on objects of the factory's base class.
template <class ObjectBase>
class KtUIObjectFactory {
public:
  using Object = ObjectBase;
  KtUIObjectFactory(KtIUIServices* provider, uint32_t typeCode) : m_provider(provider), m_typeCode(typeCode) {}
  virtual ~KtUIObjectFactory() = default;
  KtUIObjectFactory(const KtUIObjectFactory&) = delete;
  KtUIObjectFactory& operator=(const KtUIObjectFactory&) = delete;

  // A new object, or null when no memory could be had (the pool that refused has reported).
  virtual Object* create() = 0;
  // Null is allowed; an object goes back to where its memory came from.
  virtual void destroy(Object* object) = 0;
  // creates minus destroys, failed creates and null destroys included.
  virtual int32_t getLiveCount() = 0;
  // The block pool behind the factory, for its statistics line; null when it has none.
  virtual const KtFixedBlockPool* getBlockPool() const { return nullptr; }

  // The UI pool, asked anew at each call.
  KtIAllocPool* getAllocator() const { return m_provider->getUIPool(); }
  KtIUIServices* getProvider() const { return m_provider; }
  // Node codes are four letters in reading order in memory ("UISC" is 0x43534955); element
  // type ids are plain 32-bit identifiers.
  uint32_t getTypeCode() const { return m_typeCode; }

private:
  KtIUIServices* m_provider;
  uint32_t m_typeCode;
};

class KtUINodeFactory : public KtUIObjectFactory<KtUINode> {
public:
  using KtUIObjectFactory::KtUIObjectFactory;
  virtual uint32_t getObjectSize() = 0;
};

class KtUIElementFactory : public KtUIObjectFactory<KtUIElementBase> {
public:
  using KtUIObjectFactory::KtUIObjectFactory;
  virtual uint32_t getElementSize() = 0;
};

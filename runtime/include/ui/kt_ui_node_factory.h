// The bases of the factories every UI node and element class is made and destroyed through,
// registered under the class's type code. Objects go back to the factory that made them.
#pragma once

#include "ui/kt_ui_services.h"

#include <cstdint>

class KtFixedBlockPool;
class KtUIElementBase;
class KtUINode;

// What node and element factories share: the host's services (not owned, outliving the
// factory) and the type code.
class KtUIFactoryCore {
public:
  KtUIFactoryCore(KtIUIServices* provider, uint32_t typeCode) : m_provider(provider), m_typeCode(typeCode) {}
  KtUIFactoryCore(const KtUIFactoryCore&) = delete;
  KtUIFactoryCore& operator=(const KtUIFactoryCore&) = delete;

  // The UI pool, asked anew at each call.
  KtIAllocPool* getAllocator() const { return m_provider->getUIPool(); }
  KtIUIServices* getProvider() const { return m_provider; }
  // Node codes are four letters in reading order in memory ("UISC" is 0x43534955).
  uint32_t getTypeCode() const { return m_typeCode; }

protected:
  ~KtUIFactoryCore() = default;

private:
  KtIUIServices* m_provider;
  uint32_t m_typeCode;
};

class KtUINodeFactory : public KtUIFactoryCore {
public:
  using Object = KtUINode;
  using KtUIFactoryCore::KtUIFactoryCore;
  virtual ~KtUINodeFactory() = default;

  // A new node, or null when no memory could be had (the pool that refused has reported).
  virtual KtUINode* create() = 0;
  // Null is allowed; a node goes back to where its memory came from.
  virtual void destroy(KtUINode* node) = 0;
  // creates minus destroys, failed creates and null destroys included.
  virtual int32_t getLiveCount() = 0;
  virtual uint32_t getObjectSize() = 0;
  // The block pool behind the factory, for its statistics line; null when it has none.
  virtual const KtFixedBlockPool* getBlockPool() const { return nullptr; }
};

// The element twin of KtUINodeFactory; element type ids are plain 32-bit identifiers.
class KtUIElementFactory : public KtUIFactoryCore {
public:
  using Object = KtUIElementBase;
  using KtUIFactoryCore::KtUIFactoryCore;
  virtual ~KtUIElementFactory() = default;

  virtual KtUIElementBase* create() = 0;
  virtual void destroy(KtUIElementBase* element) = 0;
  virtual int32_t getLiveCount() = 0;
  virtual uint32_t getElementSize() = 0;
  virtual const KtFixedBlockPool* getBlockPool() const { return nullptr; }
};

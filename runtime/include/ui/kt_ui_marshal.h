// Typed adapters between values game code publishes in the property store and what UI nodes
// show and change: text, steps, and an index for list-like values. Kinds are made by name
// through KtUIMarshalRegistry; a binding (KtUIDataBinding) holds one marshal and its property.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "base/sync/kt_rw_lock.h"
#include "ui/kt_shared_string.h"

#include <cstdint>

class KtIUIServices;
class KtUIDataBinding;
class KtUIMarshalFactory;
struct KtUINodeRecord;

class KtUIMarshal {
public:
  explicit KtUIMarshal(KtIUIServices* owner) : m_owner(owner) {}
  virtual ~KtUIMarshal() = default;
  KtUIMarshal(const KtUIMarshal&) = delete;
  KtUIMarshal& operator=(const KtUIMarshal&) = delete;

  // Every operation reaches the value through the binding; a refused read leaves the outputs
  // alone and answers false.
  virtual void getText(KtSharedString& out, KtUIDataBinding& binding, uint32_t context);
  virtual void refreshCache(uint32_t& cache, KtUIDataBinding& binding, uint32_t context);
  virtual bool next(KtUIDataBinding& binding);
  virtual bool previous(KtUIDataBinding& binding);
  virtual bool advance(KtUIDataBinding& binding, uint32_t n);
  virtual bool retreat(KtUIDataBinding& binding, uint32_t n);
  virtual void applyEnabled(KtUIDataBinding& binding, uint32_t context, bool& enabled);
  virtual void applyVisible(KtUIDataBinding& binding, uint32_t context, bool& visible);
  virtual bool setIndex(KtUIDataBinding& binding, uint32_t n);
  // Makes item n the one the value's readers see, for a row or cell showing it; saved keeps
  // what leaveItem puts back so the index getIndex reports does not move. Whether item n
  // exists. By default setIndex, for kinds that answer per item there and keep their index.
  virtual bool enterItem(KtUIDataBinding& binding, uint32_t n, uint32_t& saved);
  virtual void leaveItem(KtUIDataBinding& binding, uint32_t saved);
  virtual bool selectItem(KtUIDataBinding& binding, uint32_t n);
  virtual bool getIndex(KtUIDataBinding& binding, uint32_t& out);
  virtual bool canStepForward(KtUIDataBinding& binding, uint32_t itemCount);
  virtual bool canStepBack(KtUIDataBinding& binding, uint32_t itemCount);
  virtual void getItemData(KtUIDataBinding& binding, uint32_t item, void*& data, uint32_t& extra);
  virtual void prepareList(KtUIDataBinding& binding, uint32_t arg);
  // The name the kind is registered under.
  virtual const char* getName() const = 0;
  // Reads the kind's keys from the node's "property" record; a missing key keeps its value.
  virtual KtErrorCode configure(const KtUINodeRecord& record);

  KtIUIServices* getOwner() const { return m_owner; }

private:
  KtIUIServices* m_owner;
};

// A list-like property: its elements, the current index and whether steps wrap.
class KtUIArrayValue {
public:
  virtual ~KtUIArrayValue() = default;
  virtual uint32_t getElementCount() const = 0;
  // The current element's address; false when there is none.
  virtual bool getCurrentElement(const void*& out) const = 0;

  // Index + 1; past the last: 0 with wrap, else the last (0 when empty). Whether it changed.
  bool next();
  // Index - 1; below 0: the last with wrap, else 0. Whether it changed.
  bool previous();
  // n, or the last element when n is at or past the count (0 when empty).
  void setIndex(uint32_t n);

  uint32_t index = 0;
  uint8_t wrap = 0;
};

// An array property over elements the publisher owns.
template <class T>
class KtUIArrayOf final : public KtUIArrayValue {
public:
  KtUIArrayOf(T* elements, uint32_t count, bool wraps) : m_elements(elements), m_count(count) { wrap = wraps; }
  uint32_t getElementCount() const override { return m_count; }
  bool getCurrentElement(const void*& out) const override {
    if (index >= m_count) return false;
    out = &m_elements[index];
    return true;
  }

private:
  T* m_elements;
  uint32_t m_count;
};

// The slider kind's storage: the current step and the number of steps.
struct KtUISliderValue {
  uint32_t value = 0;
  uint32_t stepCount = 0;
};

// A text object the string kinds read (the game's string type).
class KtUIStringValue {
public:
  virtual ~KtUIStringValue() = default;
  uint32_t capacity = 0;
  const char* text = nullptr;
};

// A named piece of text for markup templates: "[name]" is replaced by what writeText gives.
class KtUIMarkupItem {
public:
  virtual ~KtUIMarkupItem() = default;
  virtual void writeText(KtSharedString& out) const = 0;
  KtSharedString name;
};

struct KtUIMarkupSource {
  KtUIMarkupItem* const* begin = nullptr;
  KtUIMarkupItem* const* end = nullptr;
};

// Makes and destroys the marshals of one kind from the owner's UI pool.
class KtUIMarshalFactory {
public:
  KtUIMarshalFactory(KtIUIServices* owner, const char* name);
  virtual ~KtUIMarshalFactory() = default;
  // Null (12 recorded) when the pool refuses.
  virtual KtUIMarshal* create() = 0;
  // Null does nothing.
  virtual void destroy(KtUIMarshal* marshal) = 0;
  virtual uint32_t getObjectSize() const = 0;
  int32_t getLiveCount() const { return m_live; }
  const char* getName() const { return m_name; }

protected:
  KtIUIServices* m_owner;
  char m_name[32];
  int32_t m_live = 0;
};

// Marshal kinds by name. Lookups share the table; registration waits for them to leave.
class KtUIMarshalRegistry {
public:
  static constexpr uint32_t kKindCount = 16;
  static const char* const kKindNames[kKindCount];

  explicit KtUIMarshalRegistry(KtIUIServices* owner);
  // Destroys the factories still registered.
  ~KtUIMarshalRegistry();
  KtUIMarshalRegistry(const KtUIMarshalRegistry&) = delete;
  KtUIMarshalRegistry& operator=(const KtUIMarshalRegistry&) = delete;

  // Makes the registry and registers the sixteen kinds in order; the first failure is answered
  // (12 without memory) and what was made stays for uninstall.
  [[nodiscard]] static KtErrorCode install(KtUIMarshalRegistry*& holder, KtIUIServices* owner);
  // Unregisters and destroys the kinds in order, then the registry; the first failure is answered.
  [[nodiscard]] static KtErrorCode uninstall(KtUIMarshalRegistry*& holder);
  // Makes and registers the sixteen kinds; a kind refused is destroyed and its code answered.
  [[nodiscard]] KtErrorCode registerBuiltins();

  // 22 null or nameless; 37 (reported) for a name already present, which keeps the first;
  // 12 when the table cannot grow. The registry owns what it took.
  [[nodiscard]] KtErrorCode registerFactory(KtUIMarshalFactory* factory);
  // 14 for null, 3 when not registered; the caller owns it again.
  [[nodiscard]] KtErrorCode unregisterFactory(KtUIMarshalFactory* factory);
  // Null with 3 recorded when absent.
  KtUIMarshalFactory* findFactory(const char* name);
  // Null when the name is not registered or the pool refuses.
  KtUIMarshal* createMarshal(const char* name);
  // Back to its kind's factory; nothing for null or an unregistered kind.
  void destroyMarshal(KtUIMarshal* marshal);
  uint32_t getCount() const;

private:
  KtUIMarshalFactory* findLocked(const char* name) const;

  KtIUIServices* m_owner;
  KtVector<KtUIMarshalFactory*> m_factories;
  mutable KtRWLock m_lock;
};

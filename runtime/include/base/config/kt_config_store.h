// The engine's settings: text values under dotted keys, loaded from configuration XML and
// read through typed getters that always write a default.
#pragma once

#include "base/core/kt_error.h"
#include "base/sync/kt_mutex.h"

#include <cstdint>

class KtIAllocPool;
class KtIXmlReader;
class KtStringRef;
template <class K, class V>
class KtHashMap;

class KtConfigStore {
public:
  static constexpr uint32_t kKeyCapacity = 1024;  // keys up to 1023 characters

  KtConfigStore() = default;
  ~KtConfigStore();
  KtConfigStore(const KtConfigStore&) = delete;
  KtConfigStore& operator=(const KtConfigStore&) = delete;

  // Makes the table from the pool: 37 when made already, 12 when the pool cannot supply it.
  [[nodiscard]] KtErrorCode create(KtIAllocPool* pool);
  // Reads one file into the store; later values of a key replace earlier ones. Answers the
  // first failure, also one inside a "config" element (whose reading then goes on); values
  // stored before a failure stay. 2 without a table.
  [[nodiscard]] KtErrorCode load(KtIXmlReader& reader);
  // Stores a copy of the value; an existing key keeps its old value when the new one cannot
  // be stored (12 no memory, 28 table full).
  [[nodiscard]] KtErrorCode setValue(const char* key, const char* value);

  // Each getter writes out in every case. 0 converted; 2 absent (reported only when the store
  // has no table); 33/83/84 the text did not convert (reported, default written).
  [[nodiscard]] KtErrorCode getInt(const char* key, int32_t& out, int32_t fallback);             // strtol base 0
  [[nodiscard]] KtErrorCode getUnsigned(const char* key, uint32_t& out, uint32_t fallback);      // sizes: 16K, 0x20
  [[nodiscard]] KtErrorCode getBool(const char* key, bool& out, bool fallback);                  // 0, 1, true, false
  [[nodiscard]] KtErrorCode getFloat(const char* key, float& out, float fallback);               // atof, never fails
  [[nodiscard]] KtErrorCode getString(const char* key, KtStringRef& out, const char* fallback);  // 84 when too long

  uint32_t getCount();

private:
  using Table = KtHashMap<const char*, const char*>;
  struct KeyBuffer;

  // The stored text, or null; answers 2 (reported without a table) with fallback handling.
  [[nodiscard]] KtErrorCode lookup(const char* key, const char*& text);
  // The typed getters' one shape; parse(text, value) answers whether it took the text.
  template <class T, class Parse>
  [[nodiscard]] KtErrorCode getParsed(const char* key, T& out, T fallback, KtErrorCode refusal, Parse parse);
  [[nodiscard]] KtErrorCode readContent(KtIXmlReader& reader, KeyBuffer& key, KtErrorCode& firstFailure);
  [[nodiscard]] KtErrorCode readEntry(KtIXmlReader& reader, KeyBuffer& key, bool isProperty, KtErrorCode& firstFailure);
  char* copyText(const char* text);

  KtIAllocPool* m_pool = nullptr;
  Table* m_table = nullptr;
  KtMutex m_lock;
};

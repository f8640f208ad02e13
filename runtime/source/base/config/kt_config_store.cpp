// The configuration store: loading configuration XML into dotted keys, storing and the getters.
#include "base/config/kt_config_store.h"

#include "base/containers/kt_hash_map.h"
#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/kt_string_ref.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/xml/kt_i_xml_reader.h"



// Keeps configuration values as text in a hash map, under a lock, and parses them into the wanted
// type at each read. The store owns a pool copy of every key and value, which is why the
// destructor frees both texts of each pair before the table. Nothing can be stored or read until
// create has made the table. Getters write the fallback to the output when a key is absent, so
// callers may ignore the code.
KtConfigStore::~KtConfigStore() {
  if (!m_table) return;
  for (auto& pair : *m_table) {
    ktPoolFree(m_pool, const_cast<char*>(pair.key));
    ktPoolFree(m_pool, const_cast<char*>(pair.value));
  }
  ktPoolDelete(m_pool, m_table);
}

KtErrorCode KtConfigStore::create(KtIAllocPool* pool) {
  KtMutexLock lock(m_lock);
  if (m_table) return KtError::setLast(KtErr::kAlreadyStarted);
  auto* table = ktPoolNew<Table>(pool, pool);
  if (!table) return KtError::setLast(KtErr::kNoMemory);
  if (table->tableEntries() < 2) {  // no bucket table: the map would refuse every insert
    ktPoolDelete(pool, table);
    return KtError::setLast(KtErr::kNoMemory);
  }
  // The members are set only after the table has proved usable, so a non-null m_table means the
  // store is ready and a failed create can be tried again.
  m_pool = pool;
  m_table = table;
  return 0;
}

char* KtConfigStore::copyText(const char* text) {
  const uint32_t size = static_cast<uint32_t>(KtString::length(text) + 1);
  auto* copy = static_cast<char*>(m_pool->allocateAligned(size, 1));
  if (copy) KtString::copyBounded(copy, text ? text : "", size);
  return copy;
}

KtErrorCode KtConfigStore::setValue(const char* key, const char* value) {
  KtMutexLock lock(m_lock);
  if (!m_table) return KtError::setLast(KtErr::kNotFound);
  if (!key) return KtError::setLast(KtErr::kInvalid);
  // Copied before the table is touched: if the pool is full, an existing key keeps its old value.
  char* valueCopy = copyText(value);
  if (!valueCopy) return KtError::setLast(KtErr::kNoMemory);
  // The find answers the address of the value slot, so writing through it replaces the text while
  // the stored key stays as it is.
  if (const char** existing = m_table->find(key)) {
    // replaced in place: the pair is never out of the table
    ktPoolFree(m_pool, const_cast<char*>(*existing));
    *existing = valueCopy;
    return 0;
  }
  // The table holds the pointer it is given, so a new key needs a copy that outlives the caller's
  // text.
  char* keyCopy = copyText(key);
  KtErrorCode code = keyCopy ? m_table->insert(keyCopy, valueCopy) : KtErr::kNoMemory;
  if (code == 0) return 0;
  // A refused insert leaves both copies outside the table, so they are freed here.
  ktPoolFree(m_pool, valueCopy);
  if (keyCopy) ktPoolFree(m_pool, keyCopy);
  return KtError::setLast(code);
}

uint32_t KtConfigStore::getCount() {
  KtMutexLock lock(m_lock);
  return m_table ? m_table->count() : 0;
}

// Takes no lock itself: callers hold m_lock, and must keep it while they use the text, because
// setValue frees the old text when it replaces a value.
KtErrorCode KtConfigStore::lookup(const char* key, const char*& text) {
  text = nullptr;
  if (!m_table) return KtError::setLast(KtErr::kNotFound);
  const char** found = key ? m_table->find(key) : nullptr;
  if (!found) return KtErr::kNotFound;  // absent is the caller's default, not an error
  text = *found;
  return 0;
}

// out takes the fallback first; an absent key answers 2 unreported (the caller's default
// stands); a text parse refuses reports refusal and leaves the fallback.
template <class T, class Parse>
KtErrorCode KtConfigStore::getParsed(const char* key, T& out, T fallback, KtErrorCode refusal, Parse parse) {
  KtMutexLock lock(m_lock);
  const char* text;
  out = fallback;
  if (KtErrorCode code = lookup(key, text)) return code;
  // Parsing goes to a local, so a refused text cannot leave a half-made value in out.
  T value{};
  if (!parse(text, value)) return KtError::setLast(refusal);
  out = value;
  return 0;
}

KtErrorCode KtConfigStore::getInt(const char* key, int32_t& out, int32_t fallback) {
  return getParsed(key, out, fallback, KtErr::kOutOfDomain, [](const char* text, int32_t& value) {
    char* end = nullptr;
    value = KtString::toInt(text, &end, 0);
    // Accepted if the parse consumed at least one character; what follows the number is not
    // checked.
    return end != text;
  });
}

KtErrorCode KtConfigStore::getUnsigned(const char* key, uint32_t& out, uint32_t fallback) {
  return getParsed(key, out, fallback, KtErr::kOutOfDomain,
                   [](const char* text, uint32_t& value) { return KtString::parseSize(text, value) == 0; });
}

KtErrorCode KtConfigStore::getBool(const char* key, bool& out, bool fallback) {
  return getParsed(key, out, fallback, KtErr::kNoItemLeft,
                   [](const char* text, bool& value) { return KtString::parseBool(text, value) == 0; });
}

KtErrorCode KtConfigStore::getFloat(const char* key, float& out, float fallback) {
  // This parse accepts every text, so the refusal code is never used and out takes whatever
  // toFloat answers.
  return getParsed(key, out, fallback, KtErr::kOk, [](const char* text, float& value) {
    value = KtString::toFloat(text);
    return true;
  });
}

KtErrorCode KtConfigStore::getString(const char* key, KtStringRef& out, const char* fallback) {
  KtMutexLock lock(m_lock);
  const char* text;
  if (KtErrorCode code = lookup(key, text)) {
    (void)out.assign(fallback ? fallback : "");
    return code;
  }
  // The 1 is for the terminator: a capacity of 32 takes 31 characters, while a value of 32 is not
  // cut but replaced by the fallback, with kOverflow reported.
  if (KtString::length(text) + 1 <= out.getCapacity()) {
    (void)out.assign(text);
    return 0;
  }
  (void)out.assign(fallback ? fallback : "");  // cut to the capacity
  return KtError::setLast(KtErr::kOverflow);
}

// Hash-map value containers.
#include "base/value/kt_value_map.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/value/kt_value.h"
#include "base/value/kt_value_type.h"

// Stores named values and child containers in two hash maps keyed by short names, whose 16 bytes
// are hashed here in the manner of lookup3. The maps hold plain pointers, so the container itself
// deletes the values and destroys the children. Adding a value builds it in the pool first and
// then inserts it, and a refused insert deletes it again.
uint32_t KtHashKey<KtShortName>::hash(const KtShortName& k) {
  using KtKeyHash::rotl;
  uint32_t w[4];
  // All 16 bytes count, also those after the terminator, so two equal names hash alike only when
  // their tails match too.
  std::memcpy(w, k.text, 16);
  // The key length, 16 bytes, is added to the seed: a, b and c start at 0xdeadbeff.
  uint32_t a = 0xdeadbeefu + 16, b = a, c = a;
  a += w[0];
  b += w[1];
  c += w[2];
  a -= c; a ^= rotl(c, 4);  c += b;
  b -= a; b ^= rotl(a, 6);  a += c;
  c -= b; c ^= rotl(b, 8);  b += a;
  a -= c; a ^= rotl(c, 16); c += b;
  b -= a; b ^= rotl(a, 19); a += c;
  c -= b; c ^= rotl(b, 4);  b += a;
  // The fourth word enters only here, since the mixing round above takes three.
  return KtKeyHash::finalMix(a + w[3], b, c);
}

KtValueMap::KtValueMap(KtIAllocPool* pool) : values(pool), containers(pool), m_pool(pool) {}

KtValueMap::~KtValueMap() {
  // The objects must go before clear() drops the entries that lead to them.
  for (auto& pair : values) destroyValue(pair.value);
  for (auto& pair : containers) pair.value->destroy();
  values.clear();
  containers.clear();
}

void KtValueMap::destroy() {
  KtIAllocPool* from = m_pool;
  this->~KtValueMap();
  ktPoolFree(from, this);
}

void KtValueMap::destroyValue(KtValue* value) { ktPoolDelete(m_pool, value); }

KtValue* KtValueMap::findValue(const KtShortName& name) {
  KtValue** v = values.find(name);
  return v != nullptr ? *v : nullptr;
}

KtIValueContainer* KtValueMap::findContainer(const KtShortName& name) {
  KtIValueContainer** c = containers.find(name);
  return c != nullptr ? *c : nullptr;
}

KtErrorCode KtValueMap::insertValue(const KtShortName& name, KtValue* value) {
  KtErrorCode err = values.insert(name, value);
  if (err != KtErr::kOk) {
    destroyValue(value);  // the map stays as it was
    return KtError::setLast(err);
  }
  return KtErr::kOk;
}

KtErrorCode KtValueMap::addValueCopy(const KtShortName& name, const KtValue& value) {
  KtValue* copy = value.getType()->createValue(m_pool);
  if (copy == nullptr) return KtError::setLast(KtErr::kNoMemory);
  copy->copyFrom(value);
  return insertValue(name, copy);
}

KtErrorCode KtValueMap::addValueFromText(const KtShortName& name, const KtValueType& type, const char* text) {
  KtValue* value = type.createValue(m_pool);
  if (value == nullptr) return KtError::setLast(KtErr::kNoMemory);
  KtErrorCode err = value->fromText(text);
  if (err != KtErr::kOk) {
    destroyValue(value);
    return KtError::setLast(err);
  }
  return insertValue(name, value);
}

KtErrorCode KtValueMap::addContainer(const KtShortName& name, KtIValueContainer* child) {
  // On failure the child still belongs to the caller.
  KtErrorCode err = containers.insert(name, child);
  return err != KtErr::kOk ? KtError::setLast(err) : KtErr::kOk;
}

// The two size arguments are unused, and the child shares this map's pool.
KtErrorCode KtValueMap::createContainer(uint32_t, uint32_t, KtIValueContainer*& out) {
  out = ktPoolNew<KtValueMap>(m_pool, m_pool);
  return out != nullptr ? KtErr::kOk : KtError::setLast(KtErr::kNoMemory);
}

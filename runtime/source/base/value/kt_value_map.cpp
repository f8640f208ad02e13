// Hash-map value containers.
#include "base/value/kt_value_map.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/value/kt_value.h"
#include "base/value/kt_value_type.h"


uint32_t KtHashKey<KtShortName>::hash(const KtShortName& k) {
  auto rot = [](uint32_t x, int r) { return (x << r) | (x >> (32 - r)); };
  uint32_t w[4];
  std::memcpy(w, k.text, 16);
  uint32_t a = 0xdeadbeefu + 16, b = a, c = a;
  a += w[0];
  b += w[1];
  c += w[2];
  a -= c; a ^= rot(c, 4);  c += b;
  b -= a; b ^= rot(a, 6);  a += c;
  c -= b; c ^= rot(b, 8);  b += a;
  a -= c; a ^= rot(c, 16); c += b;
  b -= a; b ^= rot(a, 19); a += c;
  c -= b; c ^= rot(b, 4);  b += a;
  a += w[3];
  c ^= b; c -= rot(b, 14);
  a ^= c; a -= rot(c, 11);
  b ^= a; b -= rot(a, 25);
  c ^= b; c -= rot(b, 16);
  a ^= c; a -= rot(c, 4);
  b ^= a; b -= rot(a, 14);
  c ^= b; c -= rot(b, 24);
  return c;
}

KtValueMap::KtValueMap(KtIAllocPool* pool) : values(pool), containers(pool), m_pool(pool) {}

KtValueMap::~KtValueMap() {
  for (auto& pair : values) destroyValue(pair.value);
  for (auto& pair : containers) pair.value->destroy();
  values.clear();
  containers.clear();
}

void KtValueMap::destroy() {
  KtIAllocPool* from = m_pool;
  this->~KtValueMap();
  (void)from->deallocate(this);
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
  if (copy == nullptr) return KtError::setLast(KtErr::kENOMEM);
  copy->copyFrom(value);
  return insertValue(name, copy);
}

KtErrorCode KtValueMap::addValueFromText(const KtShortName& name, const KtValueType& type, const char* text) {
  KtValue* value = type.createValue(m_pool);
  if (value == nullptr) return KtError::setLast(KtErr::kENOMEM);
  KtErrorCode err = value->fromText(text);
  if (err != KtErr::kOk) {
    destroyValue(value);
    return KtError::setLast(err);
  }
  return insertValue(name, value);
}

KtErrorCode KtValueMap::addContainer(const KtShortName& name, KtIValueContainer* child) {
  KtErrorCode err = containers.insert(name, child);
  return err != KtErr::kOk ? KtError::setLast(err) : KtErr::kOk;
}

KtErrorCode KtValueMap::createContainer(uint32_t, uint32_t, KtIValueContainer*& out) {
  out = ktPoolNew<KtValueMap>(m_pool, m_pool);
  return out != nullptr ? KtErr::kOk : KtError::setLast(KtErr::kENOMEM);
}

// The animation kit stand-in's registry and bundle reader.
#include "platform/host/kt_anim_kit.h"

#include "base/core/kt_log.h"
#include "base/sync/kt_mutex.h"

#include <cstring>

namespace {
struct Object {
  uint32_t id;
  uint32_t type;
  uint32_t refs;  // 0: a free entry
  void* object;
};

KtMutex g_registryLock;
Object g_objects[KtAnimKit::kMaxObjects];

Object* find(uint32_t id) {
  for (Object& o : g_objects)
    if (o.refs != 0 && o.id == id) return &o;
  return nullptr;
}

uint32_t wordAt(const uint8_t* data, uint64_t at) {
  uint32_t w = 0;
  std::memcpy(&w, data + at, 4);
  return w;
}
} // namespace

KtErrorCode KtAnimKit::readBundle(const uint8_t* bundle, uint32_t size, EntryVisitor visit, void* user) {
  KT_FAIL_IF(bundle == nullptr || size < 8 || wordAt(bundle, 0) != kBundleMagic, KtErr::kInvalid,
             "animation kit: a %u-byte block is no runtime bundle", size);
  const uint32_t count = wordAt(bundle, 4);
  uint64_t at = 8;
  for (uint32_t i = 0; i < count; ++i) {
    KT_FAIL_IF(at + 16 > size, KtErr::kInvalid, "animation kit: entry %u of %u starts past the bundle", i, count);
    BundleEntry e;
    e.type = wordAt(bundle, at);
    e.id = wordAt(bundle, at + 4);
    e.size = wordAt(bundle, at + 8);
    e.alignment = wordAt(bundle, at + 12);
    at += 16;
    KT_FAIL_IF(at + e.size > size, KtErr::kInvalid, "animation kit: entry %u's %u bytes pass the bundle's end", i,
               e.size);
    e.data = bundle + at;
    at += (static_cast<uint64_t>(e.size) + 3) & ~uint64_t{3};
    if (KtErrorCode code = visit(e, user)) return code;
  }
  return 0;
}

KtErrorCode KtAnimKit::registerObject(uint32_t id, uint32_t type, void* object) {
  KtMutexLock lock(g_registryLock);
  if (find(id) != nullptr) return KtError::setLast(KtErr::kAlreadyExists);
  for (Object& o : g_objects)
    if (o.refs == 0) {
      o = Object{id, type, 1, object};
      return 0;
    }
  return KtError::setLast(KtErr::kNoRoom);
}

void* KtAnimKit::findObject(uint32_t id, uint32_t* type) {
  KtMutexLock lock(g_registryLock);
  Object* o = find(id);
  if (type != nullptr) *type = o != nullptr ? o->type : 0;
  return o != nullptr ? o->object : nullptr;
}

uint32_t KtAnimKit::addRef(uint32_t id) {
  KtMutexLock lock(g_registryLock);
  Object* o = find(id);
  return o != nullptr ? ++o->refs : 0;
}

uint32_t KtAnimKit::release(uint32_t id, void** out) {
  KtMutexLock lock(g_registryLock);
  if (out != nullptr) *out = nullptr;
  Object* o = find(id);
  if (o == nullptr) return 0;
  if (--o->refs == 0 && out != nullptr) *out = o->object;
  return o->refs;
}

uint32_t KtAnimKit::getObjectCount() {
  KtMutexLock lock(g_registryLock);
  uint32_t n = 0;
  for (const Object& o : g_objects) n += o.refs != 0 ? 1 : 0;
  return n;
}

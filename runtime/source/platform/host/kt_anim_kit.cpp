// The animation kit stand-in's registry and bundle reader.
#include "platform/host/kt_anim_kit.h"

#include "platform/host/kt_anim_kit_network.h"

#include "base/core/kt_log.h"
#include "base/sync/kt_mutex.h"

#include <cstring>

namespace {
// Releasing the last reference changes only refs, so the other fields keep old values in a free
// entry. Test refs before trusting them, as find() does.
struct Object {
  uint32_t id;
  uint32_t type;
  uint32_t refs;  // 0: a free entry
  void* object;
};

// Guards both g_objects and the format table g_formats further down.
KtMutex g_registryLock;
Object g_objects[KtAnimKit::kMaxObjects];

// The caller must hold g_registryLock, and must keep it while using the returned entry.
Object* find(uint32_t id) {
  for (Object& o : g_objects)
    if (o.refs != 0 && o.id == id) return &o;
  return nullptr;
}

// memcpy allows an offset that is not a multiple of 4. The word is read in the machine's byte
// order, and the caller must have checked that four bytes are there.
uint32_t wordAt(const uint8_t* data, uint64_t at) {
  uint32_t w = 0;
  std::memcpy(&w, data + at, 4);
  return w;
}
} // namespace

// The block is a magic word and a count, then for each entry a 16-byte header followed by its
// data. Entries are visited as they are read, so when a later one proves bad the visitor has
// already seen those before it. A nonzero code from the visitor ends the walk and is returned.
KtErrorCode KtAnimKit::readBundle(const uint8_t* bundle, uint32_t size, EntryVisitor visit, void* user) {
  KT_FAIL_IF(bundle == nullptr || size < 8 || wordAt(bundle, 0) != kBundleMagic, KtErr::kInvalid,
             "animation kit: a %u-byte block is no runtime bundle", size);
  const uint32_t count = wordAt(bundle, 4);
  // Kept in 64 bits so that adding a 32-bit entry size cannot wrap and slip past the end checks.
  uint64_t at = 8;
  for (uint32_t i = 0; i < count; ++i) {
    KT_FAIL_IF(at + 16 > size, KtErr::kInvalid, "animation kit: entry %u of %u starts past the bundle", i, count);
    BundleEntry e;
    e.type = wordAt(bundle, at);
    e.id = wordAt(bundle, at + 4);
    e.size = wordAt(bundle, at + 8);
    // The test below clears the lowest set bit: 16 & 15 is 0 and passes, 12 & 11 is 8 and fails.
    // Zero passes too.
    e.alignment = wordAt(bundle, at + 12);
    at += 16;
    KT_FAIL_IF(at + e.size > size, KtErr::kInvalid, "animation kit: entry %u's %u bytes pass the bundle's end", i,
               e.size);
    // the alignment sizes the copy a loader makes: bounded, as the bundle's own alignment is
    KT_FAIL_IF(e.alignment > kMaxAlignment || (e.alignment & (e.alignment - 1)) != 0, KtErr::kInvalid,
               "animation kit: entry %u's alignment %u is no power of two up to %u", i, e.alignment, kMaxAlignment);
    // Points into the bundle, so it is valid only as long as the caller's block.
    e.data = bundle + at;
    // Rounds up to a multiple of 4: 5 bytes advance by 8, 8 bytes by 8. The last entry may lack
    // its padding, since the position is checked again only if another entry follows.
    at += (static_cast<uint64_t>(e.size) + 3) & ~uint64_t{3};
    if (KtErrorCode code = visit(e, user)) return code;
  }
  return 0;
}

// The object starts with one reference, which belongs to the caller. An id must be unique among
// live objects, but can be registered again after its last release.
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

// Adds no reference, so the pointer is good only while someone holds one. For an unknown id type
// is set to 0.
void* KtAnimKit::findObject(uint32_t id, uint32_t* type) {
  KtMutexLock lock(g_registryLock);
  Object* o = find(id);
  if (type != nullptr) *type = o != nullptr ? o->type : 0;
  return o != nullptr ? o->object : nullptr;
}

// Returns the new count. An id whose last reference is gone gives 0 and is not revived.
uint32_t KtAnimKit::addRef(uint32_t id) {
  KtMutexLock lock(g_registryLock);
  Object* o = find(id);
  return o != nullptr ? ++o->refs : 0;
}

// Hands the object back through out only when the last reference goes, so that the caller can
// dispose of it. The return value is 0 for an unknown id as well; out then stays null.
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

namespace {
KtAnimKit::MemoryHooks g_hooks;
bool g_started = false;
bool g_null = false;

struct LookupRecord {
  uint32_t id, name, format;
};

// Checks nothing: the data must have passed prepareLookup(). The 12-byte records start after the
// 8-byte header.
const LookupRecord* lookupRecords(const void* lookup, uint32_t* count) {
  const auto* bytes = static_cast<const uint8_t*>(lookup);
  *count = wordAt(bytes, 4);
  return reinterpret_cast<const LookupRecord*>(bytes + 8);
}

// A string at offset inside size bytes, terminated before their end.
bool stringInside(const uint8_t* data, uint32_t size, uint32_t offset) {
  // The offset is tested first because size - offset would wrap for an offset past the end.
  return offset < size && std::memchr(data + offset, 0, size - offset) != nullptr;
}

KtErrorCode prepareLookup(void* data, uint32_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  KT_FAIL_IF(data == nullptr || size < 8 || wordAt(bytes, 0) != KtAnimKit::kLookupMagic, KtErr::kInvalid,
             "animation kit: a %u-byte block is no animation lookup", size);
  const uint32_t count = wordAt(bytes, 4);
  // Dividing avoids a product that could overflow: a 32-byte block leaves 24 bytes, so at most 2
  // records.
  KT_FAIL_IF(count > (size - 8) / sizeof(LookupRecord), KtErr::kInvalid,
             "animation kit: %u lookup records pass the lookup's %u bytes", count, size);
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t at = 8 + uint64_t{i} * sizeof(LookupRecord);
    // These words are the name and format offsets. Checking them here lets the find functions
    // below use the strings without a size.
    KT_FAIL_IF(!stringInside(bytes, size, wordAt(bytes, at + 4)) || !stringInside(bytes, size, wordAt(bytes, at + 8)),
               KtErr::kInvalid, "animation kit: lookup record %u names a string outside the lookup", i);
  }
  return 0;
}
} // namespace

// A second start is refused and keeps the first hooks until stop() is called.
KtErrorCode KtAnimKit::start(const MemoryHooks& h) {
  KT_FAIL_IF(!h.allocate || !h.allocateAligned || !h.allocateOther || !h.free || !h.copy || !h.copyOther ||
                 !h.usableSize,
             KtErr::kInvalid, "animation kit: started without all seven memory hooks");
  if (g_started) return KtError::setLast(KtErr::kAlreadyStarted);
  g_hooks = h;
  g_started = true;
  return 0;
}

// After this allocate() returns null and freeBlock() does nothing, so blocks must be freed first.
void KtAnimKit::stop() {
  g_hooks = MemoryHooks{};
  g_started = false;
}

bool KtAnimKit::isStarted() { return g_started; }

// A null or unknown name is an error and leaves the current variant in place.
KtErrorCode KtAnimKit::selectVariant(const char* name) {
  const bool null = name != nullptr && std::strcmp(name, "null") == 0;
  KT_FAIL_IF(!null && (name == nullptr || std::strcmp(name, "host") != 0), KtErr::kInvalid,
             "animation kit: no variant \"%s\" (host or null)", name != nullptr ? name : "");
  g_null = null;
  return 0;
}

bool KtAnimKit::isNullVariant() { return g_null; }

void* KtAnimKit::allocate(uint64_t size, uint32_t alignment) {
  return g_started ? g_hooks.allocateAligned(size, alignment) : nullptr;
}

void KtAnimKit::freeBlock(void* block) {
  if (g_started && block != nullptr) g_hooks.free(block);
}

void KtAnimKit::FastHeap::init(void* arena, uint64_t size) {
  m_arena = static_cast<uint8_t*>(arena);
  m_size = arena != nullptr ? size : 0;
  m_used = 0;
}

// Hands out the arena front to back. Single blocks cannot be returned; init() starts over.
void* KtAnimKit::FastHeap::allocate(uint64_t size, uint32_t alignment) {
  const uintptr_t base = reinterpret_cast<uintptr_t>(m_arena);
  const uint64_t mask = alignment > 1 ? alignment - 1 : 0;
  // Aligns the address, not the offset: with base 0x1004, nothing used and alignment 16, the
  // address becomes 0x1010 and start is 12. The mask works only for powers of two.
  const uint64_t start = ((base + m_used + mask) & ~mask) - base;
  // Compares with the space left instead of adding start and size, a sum that could wrap. A
  // refused request leaves m_used unchanged.
  if (m_arena == nullptr || start > m_size || size > m_size - start) return nullptr;
  m_used = start + size;
  return m_arena + start;
}

KtAnimKit::PrepareFunction KtAnimKit::findPrepareFunction(uint32_t type) {
  switch (type) {
  case kTypeNetworkDefinition: return prepareNetworkDefinition;
  case kTypeAnimationLookup: return prepareLookup;
  default: return nullptr;
  }
}

// The first record with the name wins. On kNotFound, id is left untouched.
KtErrorCode KtAnimKit::findAnimationId(const void* lookup, const char* name, uint32_t* id) {
  uint32_t count = 0;
  const LookupRecord* records = lookupRecords(lookup, &count);
  for (uint32_t i = 0; i < count; ++i)
    if (std::strcmp(static_cast<const char*>(lookup) + records[i].name, name) == 0) {
      *id = records[i].id;
      return 0;
    }
  return KtErr::kNotFound;
}

const char* KtAnimKit::findAnimationFormat(const void* lookup, uint32_t id) {
  uint32_t count = 0;
  const LookupRecord* records = lookupRecords(lookup, &count);
  for (uint32_t i = 0; i < count; ++i)
    if (records[i].id == id) return static_cast<const char*>(lookup) + records[i].format;
  return nullptr;
}

namespace {
KtAnimKit::AnimationFormat g_formats[KtAnimKit::kMaxFormats];
}

KtErrorCode KtAnimKit::registerAnimationFormat(const AnimationFormat& format) {
  KT_FAIL_IF(format.name == nullptr || format.prepare == nullptr, KtErr::kInvalid,
             "animation kit: an animation format needs a name and a prepare function");
  KtMutexLock lock(g_registryLock);
  AnimationFormat* free = nullptr;
  // The scan goes on after a free entry is found, because unregistering leaves gaps and a
  // duplicate name may sit behind one.
  for (AnimationFormat& f : g_formats) {
    if (f.name != nullptr && std::strcmp(f.name, format.name) == 0) return KtError::setLast(KtErr::kAlreadyExists);
    if (f.name == nullptr && free == nullptr) free = &f;
  }
  if (free == nullptr) return KtError::setLast(KtErr::kNoRoom);
  *free = format;
  return 0;
}

// Blanking the entry sets its name to null, which marks it free. An unknown name changes nothing.
void KtAnimKit::unregisterAnimationFormat(const char* name) {
  KtMutexLock lock(g_registryLock);
  for (AnimationFormat& f : g_formats)
    if (f.name != nullptr && name != nullptr && std::strcmp(f.name, name) == 0) f = AnimationFormat{};
}

// The pointer leads into the table and outlives the lock, so it must not be used once that format
// is unregistered.
const KtAnimKit::AnimationFormat* KtAnimKit::findFormat(const char* name) {
  KtMutexLock lock(g_registryLock);
  for (const AnimationFormat& f : g_formats)
    if (f.name != nullptr && name != nullptr && std::strcmp(f.name, name) == 0) return &f;
  return nullptr;
}

// Asks for each node's animation from node 0 until getNodeAnimation() gives kInvalidId. A request
// that returns null is not counted but does not stop the walk, so the result may be lower than the
// number of nodes.
uint32_t KtAnimKit::resolveAnimations(const void* definition, RequestFunction request, void* user) {
  uint32_t resolved = 0;
  for (uint32_t node = 0; definition != nullptr && request != nullptr; ++node) {
    const uint32_t id = getNodeAnimation(definition, node);
    if (id == kInvalidId) break;
    resolved += request(id, user) != nullptr ? 1 : 0;
  }
  return resolved;
}

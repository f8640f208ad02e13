// Stand-in for the phone's animation-runtime kit: start and stop over memory hooks, the object
// registry with reference counts, the reader of its runtime bundles, prepare functions per entry
// type, the animation lookup and the fast heap. A bundle (our own
// format) is "KAKB", an entry count, then entries {type, id, size, alignment, size bytes padded
// to four}.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

namespace KtAnimKit {

constexpr uint32_t kBundleMagic = 0x424B414Bu;  // "KAKB"
constexpr uint32_t kMaxObjects = 1024;
constexpr uint32_t kMaxAlignment = 128;

struct BundleEntry {
  uint32_t type = 0;
  uint32_t id = 0;
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  uint32_t alignment = 0;
};

// Walks a bundle's entries: each header and its bytes must lie inside the bundle and its alignment
// be 0 or a power of two up to kMaxAlignment; else 22 with a log line. visit answers non-zero to stop with that code.
using EntryVisitor = KtErrorCode (*)(const BundleEntry& entry, void* user);
[[nodiscard]] KtErrorCode readBundle(const uint8_t* bundle, uint32_t size, EntryVisitor visit, void* user);

// The registry: an object per id, with a reference count. 17 when the id is taken, 28 when full.
[[nodiscard]] KtErrorCode registerObject(uint32_t id, uint32_t type, void* object);
// The object of id (null when none) and its type.
void* findObject(uint32_t id, uint32_t* type = nullptr);
// The new count; 0 when the id is absent.
uint32_t addRef(uint32_t id);
// The count left; at 0 the entry is removed and the object handed back through out.
uint32_t release(uint32_t id, void** out);
uint32_t getObjectCount();

} // namespace KtAnimKit

namespace KtAnimKit {

// The seven memory hooks the runtime allocates through while started: its own allocations never
// reach the process heap.
struct MemoryHooks {
  void* (*allocate)(uint64_t size) = nullptr;
  void* (*allocateAligned)(uint64_t size, uint32_t alignment) = nullptr;
  void* (*allocateOther)(uint64_t size) = nullptr;
  void (*free)(void* block) = nullptr;
  void* (*copy)(void* to, const void* from, uint64_t size) = nullptr;
  void* (*copyOther)(void* to, const void* from, uint64_t size) = nullptr;
  uint64_t (*usableSize)(void* block) = nullptr;
};

// 22 when a hook is missing, 37 when already started.
[[nodiscard]] KtErrorCode start(const MemoryHooks& hooks);
// "host" runs the networks; "null" keeps their states but writes no transforms (the bind pose
// shows), samples no events and moves no root. 22 for another name.
[[nodiscard]] KtErrorCode selectVariant(const char* name);
bool isNullVariant();
// Forgets the hooks; what was allocated through them is the caller's to have freed first.
void stop();
bool isStarted();
// Through the hooks; null when not started or the hook fails.
void* allocate(uint64_t size, uint32_t alignment);
void freeBlock(void* block);

// A bump allocator over a fixed arena, lent to one network update at a time and reset after it.
class FastHeap {
public:
  void init(void* arena, uint64_t size);
  // Null when the arena is spent; alignment a power of two.
  void* allocate(uint64_t size, uint32_t alignment);
  void reset() { m_used = 0; }
  uint64_t getUsed() const { return m_used; }

private:
  uint8_t* m_arena = nullptr;
  uint64_t m_size = 0;
  uint64_t m_used = 0;
};

// Entry types the prepare functions know.
constexpr uint32_t kTypeNetworkDefinition = 10;
constexpr uint32_t kTypeAnimationLookup = 13;

// Checks an entry's copied bytes and makes them usable in place; 22 with a log line when they do
// not hold together.
using PrepareFunction = KtErrorCode (*)(void* data, uint32_t size);
// The prepare function of type, null when the runtime has none.
PrepareFunction findPrepareFunction(uint32_t type);

// Animation lookup (type 13): "KALK", a count, records {id, name offset, format offset}, then the
// zero-terminated strings; offsets from the lookup's start.
constexpr uint32_t kLookupMagic = 0x4B4C414Bu;  // "KALK"
// The id of the animation named name; 2 when none.
[[nodiscard]] KtErrorCode findAnimationId(const void* lookup, const char* name, uint32_t* id);
// The format name of animation id, null when none.
const char* findAnimationFormat(const void* lookup, uint32_t id);

} // namespace KtAnimKit

namespace KtAnimKit {

// An animation format by name: prepare makes a payload usable in place (22 when it is not of the
// format), unprepare marks it no longer prepared.
struct AnimationFormat {
  const char* name = nullptr;
  KtErrorCode (*prepare)(void* payload) = nullptr;
  void (*unprepare)(void* payload) = nullptr;
};
constexpr uint32_t kMaxFormats = 8;
// 17 when the name is taken, 28 when full, 22 without a name or prepare function.
[[nodiscard]] KtErrorCode registerAnimationFormat(const AnimationFormat& format);
void unregisterAnimationFormat(const char* name);
const AnimationFormat* findFormat(const char* name);

// Asks request for the payload of each animation the definition's nodes play, with user; the
// number it gave a payload for.
using RequestFunction = void* (*)(uint32_t animationId, void* user);
uint32_t resolveAnimations(const void* definition, RequestFunction request, void* user);

} // namespace KtAnimKit

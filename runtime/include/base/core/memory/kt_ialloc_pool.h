// The allocator interface every pool implements, its construction record, statistics and
// flags, and the state and failure report that all pool kinds share.
#pragma once

#include "base/core/kt_error.h"
#include "base/core/kt_object_type_info.h"
#include "base/core/kt_string_ref.h"

#include <cstdarg>
#include <cstdint>

struct KtAddressSpaceBinding;

// Bits of a pool's flags word; no other bit has a meaning.
namespace KtPoolFlags {
inline constexpr uint32_t assertOnFail = 0x001;          // kept and reported only
inline constexpr uint32_t printStatisticsOnFail = 0x002; // heap: statistics report before a 12
inline constexpr uint32_t trapOnFail = 0x004;            // reportError stops the process
inline constexpr uint32_t boundsChecking = 0x008;        // heap: guard texts around blocks
inline constexpr uint32_t verifyUsedList = 0x010;        // heap: find blocks through the used list
inline constexpr uint32_t zeroOnAlloc = 0x040;           // new blocks cleared over the asked size
inline constexpr uint32_t trashOnAlloc = 0x080;          // new blocks filled with 0x7f80beef
inline constexpr uint32_t trashOnFree = 0x100;           // heap: freed blocks filled with 0xff80baad
} // namespace KtPoolFlags

inline constexpr uint32_t kKtPoolAllocPattern = 0x7f80beefu;
inline constexpr uint32_t kKtPoolFreePattern = 0xff80baadu;
// Answer of unbounded kinds for capacity, free size and largest block.
inline constexpr uint32_t kKtPoolUnbounded = 0xFFFFFFFFu;

// What a pool is constructed from; the constructor copies what it needs.
struct KtPoolParams {
  char name[32] = {};
  uint32_t flags = 0;
  uintptr_t userData = 0;  // the owner's word (the memory maps put the allocation tracker here)
  uint32_t kindWord = 0;   // heap: minimumFragment; physical-alloc: capacity

  KtPoolParams() = default;
  // Name only: the process-wide default flags (0) and userData 0.
  explicit KtPoolParams(const char* poolName) { fill(0, poolName, 0); }
  KtPoolParams(uint32_t poolFlags, const char* poolName, uintptr_t poolUserData) {
    fill(poolFlags, poolName, poolUserData);
  }
  // Sets flags, name (cut to 31 characters) and userData; leaves the kind word alone.
  void fill(uint32_t poolFlags, const char* poolName, uintptr_t poolUserData);
};

// Eight words; see the field notes. The last two stay 0.
struct KtPoolStatistics {
  uint32_t allocationCount = 0;  // successful allocations since construction or reset
  uint32_t freeCount = 0;        // successful deallocations since then
  uint32_t liveCount = 0;        // blocks currently allocated
  uint32_t peakUsed = 0;         // largest getUsedSize seen after a change
  uint32_t averageSize = 0;      // getUsedSize / liveCount after the last change, 0 when none live
  uint32_t wastedBytes = 0;      // overhead beyond what callers asked for, where a kind counts it
  uint32_t reserved[2] = {0, 0};
};
static_assert(sizeof(KtPoolStatistics) == 32, "eight 32-bit words");

class KtIAllocPool {
  KT_DECLARE_ROOT_TYPE()

public:
  explicit KtIAllocPool(const KtPoolParams& params);
  virtual ~KtIAllocPool();
  KtIAllocPool(const KtIAllocPool&) = delete;
  KtIAllocPool& operator=(const KtIAllocPool&) = delete;

  // At least size bytes at a multiple of alignment (a power of two); null after a report.
  virtual void* allocateAligned(uint32_t size, uint32_t alignment) = 0;
  // The tag pair names the caller for diagnostics ("unknown", 0 when none).
  virtual void* allocateAlignedTagged(const char* tag, uint32_t tagValue, uint32_t size, uint32_t alignment) = 0;
  // Shrinks in place; 1 from kinds that cannot.
  [[nodiscard]] virtual KtErrorCode reallocDown(void* block, uint32_t newSize) = 0;
  // Null answers 0 where single blocks can be freed; 1 from kinds that cannot free them.
  [[nodiscard]] virtual KtErrorCode deallocate(void* block) = 0;
  // Forgets every block and zeroes the statistics.
  [[nodiscard]] virtual KtErrorCode reset() = 0;
  virtual void* getBaseAddress() = 0;
  virtual uint32_t getCapacity() = 0;  // kKtPoolUnbounded for unbounded kinds
  virtual uint32_t getFreeSize() = 0;
  virtual uint32_t getUsedSize() = 0;  // the kind's own overhead included where it has any
  virtual uint32_t getLargestFreeBlock(uint32_t alignment) = 0;
  virtual uint32_t getAllocationSize(const void* block) = 0;
  [[nodiscard]] virtual KtErrorCode checkIntegrity() = 0;
  [[nodiscard]] virtual KtErrorCode getStatistics(KtPoolStatistics* out);
  virtual const char* getName();
  // Bounded copy; 84 (recorded) when the text had to be cut.
  [[nodiscard]] virtual KtErrorCode setName(const char* text);
  virtual uintptr_t getUserData();
  virtual void setUserData(uintptr_t userData);
  virtual uint32_t getFlags();
  virtual bool isThreadSafe() = 0;
  virtual bool contains(const void* address) = 0;
  // The failure report: builds the pool summary (sent to the log), traps with trapOnFail,
  // records code with KtError::setLast and returns it. Like setLast, not [[nodiscard]]: a pool
  // that notes a fault and goes on (a refused free, a corrupt guard) calls it as a statement.
  KtErrorCode reportError(KtErrorCode code, const char* file, uint32_t line, const char* function,
                          const char* format, ...) __attribute__((format(printf, 6, 7)));
  virtual KtErrorCode reportErrorArgs(KtErrorCode code, const char* file, uint32_t line, const char* function,
                                      const char* format, va_list args);

  // Page commits of the address-space-bound variants: 0 without a binding.
  [[nodiscard]] KtErrorCode useAddressSpace(const void* address, uint32_t size) {
    return m_addressSpaceBinding ? commitBound(address, size, true) : 0;
  }
  [[nodiscard]] KtErrorCode releaseAddressSpace(const void* address, uint32_t size) {
    return m_addressSpaceBinding ? commitBound(address, size, false) : 0;
  }
  void setAddressSpaceBinding(KtAddressSpaceBinding* binding) { m_addressSpaceBinding = binding; }

protected:
  // The common statistics steps; they read getUsedSize after the count changes for peakUsed.
  // averageSize (getUsedSize / liveCount) is derived when the statistics are read: the same
  // value, without a division on every allocation.
  void countAllocation();
  void countFree();
  void refreshUsage();
  // zeroOnAlloc then trashOnAlloc over exactly size bytes.
  void fillNewBlock(void* block, uint32_t size) const;
  [[nodiscard]] KtErrorCode commitBound(const void* address, uint32_t size, bool commit);
  // Shared body of reportErrorArgs; trapFlags decides the trap. The summary names the file,
  // line and function the report came from.
  KtErrorCode reportWithFlags(uint32_t trapFlags, KtErrorCode code, const char* file, uint32_t line,
                              const char* function, const char* format, va_list args);

  KtPoolStatistics m_statistics;
  uintptr_t m_userData;
  KtFixedString<32> m_name;
  uint32_t m_flags;
  // Only the kinds that manage their own memory (alloc-only, cyclic, heap, slot) use it.
  KtAddressSpaceBinding* m_addressSpaceBinding = nullptr;
};

// Fills range with the 32-bit pattern in little-endian order; a 1-3 byte tail gets its first bytes.
void ktFillPattern(void* range, uint32_t size, uint32_t pattern);

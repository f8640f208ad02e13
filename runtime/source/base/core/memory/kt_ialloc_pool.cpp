// State, statistics steps, fills and the failure report shared by every pool kind.
#include "base/core/memory/kt_ialloc_pool.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_address_space.h"

#include <cstdio>
#include <cstring>

// Holds what the pool kinds have in common: name, flags, user data, statistics, fill patterns and
// error reports. Derived pools update their own bookkeeping and then call the counting steps,
// which ask back through getUsedSize for the current usage. Failures run from reportError through
// reportErrorArgs, which a pool can override, to reportWithFlags, which logs the pool's state and
// records the code.
KT_DEFINE_TYPE(KtIAllocPool, "IAllocPool", &KtOtiNullClass);

void KtPoolParams::fill(uint32_t poolFlags, const char* poolName, uintptr_t poolUserData) {
  flags = poolFlags;
  userData = poolUserData;
  KtString::copyBounded(name, poolName, sizeof(name));
}

void ktFillPattern(void* range, uint32_t size, uint32_t pattern) {
  // The pattern is split by shifts, so memory gets the low byte first on any processor: 0x11223344
  // over 6 bytes gives 44 33 22 11 44 33.
  const uint8_t bytes[4] = {static_cast<uint8_t>(pattern), static_cast<uint8_t>(pattern >> 8),
                            static_cast<uint8_t>(pattern >> 16), static_cast<uint8_t>(pattern >> 24)};
  auto* out = static_cast<uint8_t*>(range);
  for (uint32_t i = 0; i < size; ++i) out[i] = bytes[i & 3];
}

KtIAllocPool::KtIAllocPool(const KtPoolParams& params)
    : m_userData(params.userData), m_name(params.name), m_flags(params.flags) {}

KtIAllocPool::~KtIAllocPool() = default;

KtErrorCode KtIAllocPool::getStatistics(KtPoolStatistics* out) {
  if (!out) return 0;
  *out = m_statistics;
  // The average goes only into the caller's copy, and no live blocks gives 0 instead of a division
  // by zero. 300 used bytes in 3 blocks give 100.
  out->averageSize = out->liveCount ? getUsedSize() / out->liveCount : 0;
  return 0;
}

const char* KtIAllocPool::getName() { return m_name.c_str(); }

KtErrorCode KtIAllocPool::setName(const char* text) {
  return m_name.assign(text) ? 0 : KtError::setLast(KtErr::kOverflow);
}

uintptr_t KtIAllocPool::getUserData() { return m_userData; }
void KtIAllocPool::setUserData(uintptr_t userData) { m_userData = userData; }
uint32_t KtIAllocPool::getFlags() { return m_flags; }

void KtIAllocPool::refreshUsage() {
  const uint32_t used = getUsedSize();
  // The peak only rises here; a pool's reset clears it by replacing the statistics.
  if (used > m_statistics.peakUsed) m_statistics.peakUsed = used;
}

void KtIAllocPool::countAllocation() {
  m_statistics.allocationCount += 1;
  m_statistics.liveCount += 1;
  // Reads the pool's used size, so a pool must have moved its own state before it counts the
  // block.
  refreshUsage();
}

void KtIAllocPool::countFree() {
  m_statistics.freeCount += 1;
  m_statistics.liveCount -= 1;
  refreshUsage();
}

void KtIAllocPool::fillNewBlock(void* block, uint32_t size) const {
  if (m_flags & KtPoolFlags::zeroOnAlloc) memset(block, 0, size);
  // Runs after the zero fill, so with both flags set the pattern is what remains.
  if (m_flags & KtPoolFlags::trashOnAlloc) ktFillPattern(block, size, kKtPoolAllocPattern);
}

KtErrorCode KtIAllocPool::reportError(KtErrorCode code, const char* file, uint32_t line, const char* function,
                                      const char* format, ...) {
  va_list args;
  va_start(args, format);
  KtErrorCode result = reportErrorArgs(code, file, line, function, format, args);
  va_end(args);
  return result;
}

// The step that pools override: the heap pool adds its own output first, while the bucket pool
// records the code without logging.
KtErrorCode KtIAllocPool::reportErrorArgs(KtErrorCode code, const char* file, uint32_t line, const char* function,
                                          const char* format, va_list args) {
  return reportWithFlags(m_flags, code, file, line, function, format, args);
}

// Takes the trap flags as an argument, so a caller can pass other flags than the pool's own.
KtErrorCode KtIAllocPool::reportWithFlags(uint32_t trapFlags, KtErrorCode code, const char* file, uint32_t line,
                                          const char* function, const char* format, va_list args) {
  char message[1024];
  // A format the C library rejects leaves the message empty; a long one is cut.
  if (vsnprintf(message, sizeof(message), format ? format : "", args) < 0) message[0] = 0;
  message[sizeof(message) - 1] = 0;

  const char* name = getName();
  const uint32_t capacity = getCapacity();
  const uint32_t used = getUsedSize();
  const uint32_t freeSize = getFreeSize();
  // Alignment 1 asks for the largest block without extra alignment loss.
  const uint32_t largest = getLargestFreeBlock(1);
  char summary[512];
  KtString::format(summary, sizeof(summary),
                   "%s\nPool     : %s\nCapacity : %u bytes\nUsed     : %u bytes\nFree     : %u bytes\nLargest  : %u bytes",
                   message, name, capacity, used, freeSize, largest);
  // The summary keeps its fixed form; where the report came from follows it.
  KtLog::outputArgs("memory", "%s\nWhere    : %s:%u %s\n", summary, file ? file : "", line, function ? function : "");

  // Comes after the log call, so the report is handed over before the program stops.
  if (trapFlags & KtPoolFlags::trapOnFail) __builtin_trap();
  return KtError::setLast(code);
}

KtErrorCode KtIAllocPool::commitBound(const void* address, uint32_t size, bool commit) {
  // Without a bound address space there is nothing to commit, and pools over plain memory carry on
  // with 0.
  if (!m_addressSpaceBinding->space) return 0;
  const uintptr_t at = reinterpret_cast<uintptr_t>(address);
  return commit ? KtAddressSpace::commit(m_addressSpaceBinding->space, at, size)
                : KtAddressSpace::decommit(m_addressSpaceBinding->space, at, size);
}

// The process-wide signal pool shared by KtSignal and the wait for any of several signals.
#pragma once

#include "base/sync/kt_signal.h"

namespace KtSignalPool {
// Claims a free record for owner; its index, or -1 when all are in use.
int claim(KtSignal* owner, bool initiallySet);
// Gives the record back when owner still holds it.
void release(int index, const KtSignal* owner);
[[nodiscard]] KtErrorCode set(const KtWaitHandle& handle, const KtSignal* owner);
[[nodiscard]] KtErrorCode reset(const KtWaitHandle& handle, const KtSignal* owner);
[[nodiscard]] KtErrorCode waitOne(const KtWaitHandle& handle, const KtSignal* owner, uint32_t timeoutMs);
// Every handle must be a signal's; the lowest position whose signal is set wins.
[[nodiscard]] KtErrorCode waitAny(const KtWaitHandle* handles, int count, uint32_t timeoutMs, int* outIndex);
int liveCount();
int peakCount();
int waitItemsInUse();
} // namespace KtSignalPool

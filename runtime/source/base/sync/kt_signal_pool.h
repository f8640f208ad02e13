// The process-wide signal pool shared by KtSignal and the wait for any of several signals.
#pragma once

#include "base/sync/kt_signal.h"

namespace KtSignalPool {
// Claims a free record for owner; its index, or -1 when all are in use.
int claim(KtSignal* owner, bool initiallySet);
// Gives the record back when owner still holds it.
void release(int index, const KtSignal* owner);
KtErrorCode set(const KtWaitHandle& handle, const KtSignal* owner);
KtErrorCode reset(const KtWaitHandle& handle, const KtSignal* owner);
KtErrorCode waitOne(const KtWaitHandle& handle, const KtSignal* owner, uint32_t timeoutMs);
// Every handle must be a signal's; the lowest position whose signal is set wins.
KtErrorCode waitAny(const KtWaitHandle* handles, int count, uint32_t timeoutMs, int* outIndex);
int liveCount();
int peakCount();
int waitItemsInUse();
} // namespace KtSignalPool

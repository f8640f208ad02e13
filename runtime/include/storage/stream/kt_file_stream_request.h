// One transfer of a file stream: read, write, path command, open or close, completed by the
// stream's thread through its done signal.
#pragma once

#include "base/core/kt_string_ref.h"
#include "base/sync/kt_signal.h"
#include "storage/manager/kt_ref_counted_object.h"

#include <atomic>
#include <cstdint>

class KtFileStreamRequest;
using KtFileStreamRequestRef = KtRefPtr<KtFileStreamRequest>;
// Runs on the stream's thread when a queued request ends, just before its done signal is set.
using KtFileStreamDoneHook = void (*)(void* context, KtFileStreamRequest* request);

class KtFileStreamRequest : public KtRefCountedObject {
public:
  enum Kind : int32_t { kRead = 0, kWrite = 1, kPathCommand = 2, kOpenRead = 3, kOpenWrite = 4, kClose = 5 };

  explicit KtFileStreamRequest(KtIAllocPool* ownerPool) : KtRefCountedObject(ownerPool) {}

  bool isDone() { return done.wait(0) == KtErr::kOk; }
  [[nodiscard]] KtErrorCode getStatus() const { return status.load(std::memory_order_acquire); }
  void setStatus(KtErrorCode code) { status.store(code, std::memory_order_release); }
  bool isRead() const { return kind == kRead; }
  bool isWrite() const { return kind == kWrite; }
  // Complete (done signal set) and not waiting for a transfer any more.
  bool isFinished() { return isDone() && getStatus() != KtErr::kPending; }
  // The owner's hook: the context is stored first, so a hook seen has its context.
  void setDoneHook(KtFileStreamDoneHook hook, void* context) {
    doneHook.store(nullptr, std::memory_order_relaxed);
    doneHookContext.store(context, std::memory_order_relaxed);
    doneHook.store(hook, std::memory_order_release);
  }
  void runDoneHook() {
    if (KtFileStreamDoneHook hook = doneHook.load(std::memory_order_acquire))
      hook(doneHookContext.load(std::memory_order_relaxed), this);
  }
  // Whoever answers the owner's request for this ending first: true once per reset.
  bool claimCompletion() { return completionClaimed.exchange(1, std::memory_order_acq_rel) == 0; }
  void resetCompletionClaim() { completionClaimed.store(0, std::memory_order_release); }

  KtSignal done{false, false};
  std::atomic<KtErrorCode> status{KtErr::kPending};
  KtFixedString<1024> path;
  int32_t kind = kRead;
  int32_t priority = 0;
  uint64_t fileSize = 0;
  uint32_t word = 0;
  bool plain = true;  // stored without encoding
  bool direct = false;
  uint64_t transferLength = 0;
  uint32_t blockCount = 0;
  uint64_t offset = 0;
  uint32_t startBlock = 0;
  uint8_t* buffer = nullptr;
  uint32_t bufferSize = 0;
  bool keepOpen = false;
  KtErrorCode finalResult = KtErr::kOk;
  KtFileStreamRequestRef parent;
  uint64_t bytesDone = 0;
  uint32_t blocksDone = 0;
  int32_t deviceHandle = -1;
  KtSignal cancelSignal{false, false};
  std::atomic<KtFileStreamDoneHook> doneHook{nullptr};
  std::atomic<void*> doneHookContext{nullptr};
  std::atomic<uint8_t> completionClaimed{0};
};

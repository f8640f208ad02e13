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
};

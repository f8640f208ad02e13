// A fixed sequence of transform links, built once from a string of link-kind bytes, with
// independent lanes so that several blocks can be transformed at the same time.
#pragma once

#include "base/core/kt_dynamic_string.h"
#include "base/jobs/kt_worker_job.h"
#include "base/sync/kt_signal.h"
#include "storage/manager/kt_ref_counted_object.h"

#include <atomic>
#include <cstdint>

class KtAesLinkKey;
class KtIAllocPool;
class KtStreamChain;
class KtStreamLink;
class KtWorkerSet;

struct KtStreamChainParams {
  KtIAllocPool* codecAllocator = nullptr;  // LZMA and zlib codec state
  const KtAesLinkKey* aesKey = nullptr;    // needed by AES links
  uint32_t lzmaDictionarySize = 1u << 16;  // a power of two
  int32_t deflateLevel = -1;               // -1..9
  int32_t windowBits = 15;                 // 8..15
  int32_t memLevel = 8;                    // 1..9
};

namespace KtChain {

// One per lane; lives in the chain's array and is never freed on its own. The release of the
// last reference frees the lane (destroy), after the lane's job has ended.
class TransformTicket final : public KtRefCountedObject {
public:
  TransformTicket() = default;

  // Waits for the job to end and for its worker to let go of the job record, then frees the
  // lane; frees no memory.
  void destroy() override;
  // Waits for the done signal without a time limit; the wait's code.
  [[nodiscard]] KtErrorCode wait();
  // 0 when done, 60 while running.
  [[nodiscard]] KtErrorCode poll();
  [[nodiscard]] KtErrorCode getResult() const { return result; }
  // False when the signal pool was exhausted: the lane cannot be used.
  bool isValid() const { return m_done.isValid(); }

  // 36 from submission until the job ends; written before the done signal is set.
  KtErrorCode result = 0;
  std::atomic<int32_t> busy{0};  // 1 while the lane is taken

private:
  friend class ::KtStreamChain;
  friend class TransformJob;
  KtSignal m_done{false, false};  // manual reset, created clear
  KtWorkerJob* m_job = nullptr;   // the lane's job
};

class TransformJob final : public KtWorkerJob {
public:
  // Pulls the output through the last link, stores the result, then sets the done signal.
  void run();
  void execute(KtWorkerThreadTask*) override { run(); }
  const char* getName() const { return "KtChain::TransformJob"; }
  uint32_t getSize() const { return uint32_t(sizeof(*this)); }

  TransformTicket* ticket = nullptr;
  KtStreamLink** links = nullptr;
  uint8_t** buffers = nullptr;  // entry j belongs to link j; null where the kind has no buffer
  uint32_t linkCount = 0;
  uint8_t* dst = nullptr;
  uint32_t dstSize = 0;
  uint32_t* got = nullptr;
};

} // namespace KtChain

class KtStreamChain {
public:
  static constexpr uint32_t kKindCount = 9;

  // Builds every lane from linkAllocator; read buildError afterwards and discard the chain when
  // it is non-zero. inflateAllocator is handed to inflate links; the chain takes nothing from it.
  KtStreamChain(const uint8_t* kinds, uint32_t kindCount, const uint32_t bufferSizes[kKindCount], uint32_t laneCount,
                KtIAllocPool* linkAllocator, KtIAllocPool* inflateAllocator, const KtStreamChainParams& params);
  virtual ~KtStreamChain();
  KtStreamChain(const KtStreamChain&) = delete;
  KtStreamChain& operator=(const KtStreamChain&) = delete;

  // Builds every lane; answers the sticky build error at once when there is one.
  [[nodiscard]] KtErrorCode build();
  // A ticket holding one reference for the caller, or null when the chain is unusable or every
  // lane is busy (nothing reported: the caller reports 12).
  KtChain::TransformTicket* submit(const uint8_t* src, uint32_t srcSize, uint8_t* dst, uint32_t dstSize,
                                   uint32_t* got);
  uint32_t getLaneCount() const { return m_laneCount; }

  KtErrorCode buildError = 0;
  // Null: lanes run on the submitting thread. Set only while no submission is running.
  KtWorkerSet* workerSet = nullptr;

private:
  [[nodiscard]] KtErrorCode buildLane(KtChain::TransformJob& job);
  KtStreamLink* createLink(uint8_t kind);
  template <class T, class... Args>
  T* make(Args&&... args);

  KtDynamicString m_kinds;
  uint32_t m_bufferSizes[kKindCount] = {};
  uint32_t m_laneCount = 0;
  KtIAllocPool* m_linkAllocator;
  KtIAllocPool* m_inflateAllocator;
  KtChain::TransformTicket* m_tickets = nullptr;
  KtChain::TransformJob* m_jobs = nullptr;
  uint32_t m_linkCount = 0;
  KtStreamChainParams m_params;
};

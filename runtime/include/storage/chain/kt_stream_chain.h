// A fixed sequence of transform links, built once from a string of link-kind bytes, with
// independent lanes so that several blocks can be transformed at the same time.
#pragma once

#include "base/jobs/kt_worker_job.h"
#include "base/jobs/kt_worker_set.h"
#include "storage/chain/kt_codec_allocator.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class KtStreamLink;
class KtAesLinkKey;

struct KtStreamChainParams {
  KtCodecAllocator codecAllocator;     // LZMA and zlib codec state
  const KtAesLinkKey* aesKey = nullptr;  // needed by AES links
  uint32_t lzmaDictionarySize = 1u << 16;  // a power of two
  int32_t deflateLevel = -1;           // -1..9
  int32_t windowBits = 15;             // 8..15
  int32_t memLevel = 8;                // 1..9
};

namespace KtChain {

// One per lane; lives in the chain's array. The caller's release of the last reference frees the lane.
class TransformTicket {
public:
  virtual ~TransformTicket() = default;
  // Waits for the job to end, then frees the lane; frees no memory.
  virtual KtErrorCode destroy();
  virtual KtErrorCode wait();
  // 0 when done, 60 while running.
  virtual KtErrorCode poll();

  void addReference() { refCount.fetch_add(1, std::memory_order_acq_rel); }
  // Dropping the last reference calls destroy.
  void release();
  KtErrorCode getResult() const { return result; }

  std::atomic<int32_t> refCount{0};
  KtErrorCode result = 0;
  std::atomic<int32_t> busy{0};

  // Manual-reset done signal.
  void setDone();
  void resetDone();

private:
  std::mutex m_mutex;
  std::condition_variable m_condition;
  bool m_done = false;
};

class TransformJob final : public KtWorkerJob {
public:
  // Pulls the output through the last link, stores the result, then sets the done signal.
  void run();
  void execute(KtWorkerThreadTask*) override { run(); }

  TransformTicket* ticket = nullptr;
  KtStreamLink** links = nullptr;
  uint8_t** buffers = nullptr;
  uint32_t linkCount = 0;
  uint8_t* dst = nullptr;
  uint32_t dstSize = 0;
  uint32_t* got = nullptr;
};

} // namespace KtChain

class KtStreamChain {
public:
  static constexpr uint32_t kKindCount = 9;

  // Builds every lane; read buildError afterwards and discard the chain when it is non-zero.
  KtStreamChain(const uint8_t* spec, uint32_t specLength, const uint32_t bufferSizes[kKindCount], uint32_t laneCount,
                const KtCodecAllocator& linkAllocator, const KtCodecAllocator& inflateAllocator,
                const KtStreamChainParams& params);
  virtual ~KtStreamChain();
  KtStreamChain(const KtStreamChain&) = delete;
  KtStreamChain& operator=(const KtStreamChain&) = delete;

  // A ticket holding one reference for the caller, or null when the chain is unusable or every lane is busy.
  KtChain::TransformTicket* submit(const uint8_t* src, uint32_t srcSize, uint8_t* dst, uint32_t dstSize,
                                   uint32_t* got);

  KtErrorCode buildError = 0;
  KtWorkerSet* workerSet = nullptr;  // null: lanes run on the submitting thread

private:
  KtErrorCode build();
  KtErrorCode buildLane(KtChain::TransformJob& job);
  KtStreamLink* createLink(uint8_t kind);
  template <class T, class... Args>
  T* make(Args&&... args);

  uint8_t* m_spec = nullptr;
  uint32_t m_bufferSizes[kKindCount] = {};
  uint32_t m_laneCount = 0;
  KtCodecAllocator m_linkAllocator;
  KtCodecAllocator m_inflateAllocator;
  KtChain::TransformTicket* m_tickets = nullptr;
  KtChain::TransformJob* m_jobs = nullptr;
  uint32_t m_linkCount = 0;
  KtStreamChainParams m_params;
};

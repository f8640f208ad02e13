// Building the lanes of a stream chain, handing out lanes, and running a lane as a job.
#include "storage/chain/kt_stream_chain.h"

#include "base/core/kt_string.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/jobs/kt_worker_set.h"
#include "storage/chain/kt_aes_link.h"
#include "storage/chain/kt_lzma_link.h"
#include "storage/chain/kt_lzss_decode_link.h"
#include "storage/chain/kt_lzss_encode_link.h"
#include "storage/chain/kt_stream_link.h"
#include "storage/chain/kt_zlib_link.h"

#include <new>

namespace KtChain {

KtErrorCode TransformTicket::wait() { return m_done.wait(KtWaitable::kForever); }

KtErrorCode TransformTicket::poll() { return m_done.wait(0); }

void TransformTicket::destroy() {
  (void)wait();  // no time-out, so the wait cannot fail
  // A worker clears the job's busy word just after the job has set done: until then the lane's
  // job record (and the chain) must stay as they are. The window is a few instructions.
  if (m_job != nullptr) m_job->awaitIdle();
  busy.exchange(0, std::memory_order_acq_rel);
}

void TransformJob::run() {
  ticket->result = links[linkCount - 1]->read(dst, dstSize, *got);
  ticket->m_done.set();  // after the result, so a waiter that wakes sees it
}

} // namespace KtChain

template <class T, class... Args>
T* KtStreamChain::make(Args&&... args) {
  return ktPoolNew<T>(m_linkAllocator, static_cast<Args&&>(args)...);
}

KtStreamChain::KtStreamChain(const uint8_t* kinds, uint32_t kindCount, const uint32_t bufferSizes[kKindCount],
                             uint32_t laneCount, KtIAllocPool* linkAllocator, KtIAllocPool* inflateAllocator,
                             const KtStreamChainParams& params)
    : m_kinds(linkAllocator), m_laneCount(laneCount), m_linkAllocator(linkAllocator),
      m_inflateAllocator(inflateAllocator), m_linkCount(kindCount), m_params(params) {
  for (uint32_t i = 0; i < kKindCount; ++i) m_bufferSizes[i] = bufferSizes[i];
  if (linkAllocator == nullptr || (kindCount > 0 && kinds == nullptr)) {
    buildError = KtError::setLast(KtErr::kInvalid);
    return;
  }
  // Kind bytes, not text: a 0 byte inside is kept (and refused by the build).
  if (m_kinds.reserve(kindCount + 1) != KtErr::kOk) {
    buildError = KtError::setLast(KtErr::kNoMemory);
    return;
  }
  if (kindCount > 0) KtMemory::copy(m_kinds.data(), kinds, kindCount);
  m_kinds.data()[kindCount] = 0;
  (void)build();  // a failure is kept in buildError for the owner to read
}

KtStreamLink* KtStreamChain::createLink(uint8_t kind) {
  // Codec failures are reported but leave the link in the lane: its runs then fail.
  switch (kind) {
  case KtLinkKind::kCopy: return make<KtCopyLink>();
  case KtLinkKind::kLzssEncode: return make<KtLzssEncodeLink>();
  case KtLinkKind::kLzssDecode: return make<KtLzssDecodeLink>();
  case KtLinkKind::kAesEncrypt: return make<KtAesEncryptLink>(m_params.aesKey);
  case KtLinkKind::kAesDecrypt: return make<KtAesDecryptLink>(m_params.aesKey);
  case KtLinkKind::kLzmaEncode: {
    KtLzmaEncodeLink* link = make<KtLzmaEncodeLink>();
    // Reported; the link's runs then fail.
    if (link != nullptr) (void)link->createState(m_params.codecAllocator, m_params.lzmaDictionarySize);
    return link;
  }
  case KtLinkKind::kLzmaDecode: {
    KtLzmaDecodeLink* link = make<KtLzmaDecodeLink>();
    // Reported; the link's runs then fail.
    if (link != nullptr) (void)link->createState(m_params.codecAllocator, m_params.lzmaDictionarySize);
    return link;
  }
  case KtLinkKind::kDeflate: {
    KtDeflateLink* link = make<KtDeflateLink>();
    if (link != nullptr) {
      // Reported; the link's runs then fail.
      (void)link->createDeflateState(m_params.codecAllocator, m_params.deflateLevel, m_params.windowBits,
                                     m_params.memLevel);
    }
    return link;
  }
  default: {
    KtInflateLink* link = make<KtInflateLink>();
    if (link != nullptr) {
      // Reported; the link's runs then fail.
      (void)link->createInflateState(m_params.codecAllocator, m_inflateAllocator, m_params.windowBits);
    }
    return link;
  }
  }
}

KtErrorCode KtStreamChain::buildLane(KtChain::TransformJob& job) {
  const uint32_t n = m_linkCount;
  // Each array is cleared as soon as it exists: the destructor walks whatever was built.
  job.links = static_cast<KtStreamLink**>(m_linkAllocator->allocateAligned(n * sizeof(KtStreamLink*),
                                                                           alignof(KtStreamLink*)));
  if (job.links == nullptr) return KtErr::kNoMemory;
  for (uint32_t j = 0; j < n; ++j) job.links[j] = nullptr;
  job.buffers = static_cast<uint8_t**>(m_linkAllocator->allocateAligned(n * sizeof(uint8_t*), alignof(uint8_t*)));
  if (job.buffers == nullptr) return KtErr::kNoMemory;
  for (uint32_t j = 0; j < n; ++j) job.buffers[j] = nullptr;
  for (uint32_t j = 0; j < n; ++j) {
    const uint8_t kind = uint8_t(m_kinds.c_str()[j]);
    if (kind < KtLinkKind::kCopy || kind > KtLinkKind::kInflate) return KtErr::kInvalid;
    if ((kind == KtLinkKind::kAesEncrypt || kind == KtLinkKind::kAesDecrypt) && m_params.aesKey == nullptr) {
      return KtErr::kInvalid;
    }
    KtStreamLink* link = createLink(kind);
    if (link == nullptr) return KtErr::kNoMemory;
    job.links[j] = link;
    // Fails only where the codec state was refused, reported already.
    if (j > 0) (void)link->setSource(job.links[j - 1]);
    const uint32_t size = m_bufferSizes[kind - 1];
    if (j + 1 < n && size != 0) {
      job.buffers[j] = static_cast<uint8_t*>(m_linkAllocator->allocateAligned(size, 1));
      if (job.buffers[j] == nullptr) return KtErr::kNoMemory;
      link->setBuffer(job.buffers[j], size);
    }
  }
  return KtErr::kOk;
}

KtErrorCode KtStreamChain::build() {
  if (buildError != KtErr::kOk) return buildError;
  // Array sizes are 32-bit: counts that would wrap them cannot be allocated.
  if (m_laneCount > 0x100000u || m_linkCount > 0x100000u) return buildError = KtError::setLast(KtErr::kNoMemory);
  if (m_laneCount > 0 && m_tickets == nullptr) {
    m_tickets = static_cast<KtChain::TransformTicket*>(m_linkAllocator->allocateAligned(
        m_laneCount * uint32_t(sizeof(KtChain::TransformTicket)), alignof(KtChain::TransformTicket)));
    if (m_tickets == nullptr) return buildError = KtError::setLast(KtErr::kNoMemory);
    m_jobs = static_cast<KtChain::TransformJob*>(m_linkAllocator->allocateAligned(
        m_laneCount * uint32_t(sizeof(KtChain::TransformJob)), alignof(KtChain::TransformJob)));
    if (m_jobs == nullptr) {
      ktPoolFree(m_linkAllocator, m_tickets);
      m_tickets = nullptr;
      return buildError = KtError::setLast(KtErr::kNoMemory);
    }
    for (uint32_t i = 0; i < m_laneCount; ++i) {
      new (&m_tickets[i]) KtChain::TransformTicket();
      KtChain::TransformJob* job = new (&m_jobs[i]) KtChain::TransformJob();
      job->ticket = &m_tickets[i];
      m_tickets[i].m_job = job;
      job->linkCount = m_linkCount;
    }
  }
  if (m_linkCount == 0) return buildError = KtError::setLast(KtErr::kInvalid);
  for (uint32_t i = 0; i < m_laneCount; ++i) {
    // The done signals come from a fixed process-wide pool; a lane without one could never finish.
    if (!m_tickets[i].isValid()) return buildError = KtError::setLast(KtErr::kNoMemory);
    KtErrorCode code = buildLane(m_jobs[i]);
    if (code != KtErr::kOk) return buildError = KtError::setLast(code);
  }
  return KtErr::kOk;
}

KtStreamChain::~KtStreamChain() {
  for (uint32_t i = 0; i < m_laneCount && m_jobs != nullptr; ++i) {
    KtChain::TransformJob& job = m_jobs[i];
    for (uint32_t j = 0; j < m_linkCount && job.links != nullptr; ++j) {
      if (job.links[j] != nullptr) {
        job.links[j]->~KtStreamLink();
        ktPoolFree(m_linkAllocator, job.links[j]);
      }
      if (job.buffers != nullptr && job.buffers[j] != nullptr) ktPoolFree(m_linkAllocator, job.buffers[j]);
    }
    if (job.links != nullptr) ktPoolFree(m_linkAllocator, job.links);
    if (job.buffers != nullptr) ktPoolFree(m_linkAllocator, job.buffers);
    job.~TransformJob();
    m_tickets[i].~TransformTicket();
  }
  if (m_jobs != nullptr) ktPoolFree(m_linkAllocator, m_jobs);
  if (m_tickets != nullptr) ktPoolFree(m_linkAllocator, m_tickets);
}

KtChain::TransformTicket* KtStreamChain::submit(const uint8_t* src, uint32_t srcSize, uint8_t* dst, uint32_t dstSize,
                                                uint32_t* got) {
  if (buildError != KtErr::kOk || m_laneCount == 0) return nullptr;
  uint32_t lane = 0;
  for (; lane < m_laneCount; ++lane) {
    int32_t expected = 0;
    if (m_tickets[lane].busy.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) break;
  }
  if (lane == m_laneCount) return nullptr;
  KtChain::TransformTicket* ticket = &m_tickets[lane];
  KtChain::TransformJob& job = m_jobs[lane];
  ticket->result = KtErr::kPending;
  ticket->m_done.reset();
  ticket->addRef();  // the lane's own, until the job is handed on
  KtErrorCode code = KtErr::kOk;
  if (dstSize == 0 || src == nullptr || srcSize == 0 || dst == nullptr || got == nullptr) {
    code = KtError::setLast(KtErr::kInvalid);
  } else {
    *got = 0;
    code = job.links[0]->setRange(src, srcSize);
    if (code == KtErr::kOk) code = job.links[m_linkCount - 1]->reset();
  }
  if (code == KtErr::kOk) {
    job.dst = dst;
    job.dstSize = dstSize;
    job.got = got;
    if (workerSet != nullptr) {
      // A full job queue hands the job back: the lane ends with that code.
      code = workerSet->submitJob(&job);
    } else {
      job.run();
    }
  }
  if (code != KtErr::kOk) {
    ticket->result = code;
    ticket->m_done.set();
  }
  ticket->addRef();
  ticket->release();
  return ticket;
}

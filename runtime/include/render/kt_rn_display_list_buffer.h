// The per-batch store the render side builds its display list from: job records, the batch
// command list the job chain calls from its main list, and a bump workspace. All reset per batch.
#pragma once

#include "base/core/kt_error.h"
#include "base/jobs/kt_job_command_list.h"

#include <cstdint>

class KtIAllocPool;
class KtIJobChain;
class KtJob;
class KtMemoryAllocOnly;

class KtRnDisplayListBuffer {
public:
  static constexpr uint32_t kDefaultJobs = 1280;
  static constexpr uint32_t kDefaultCommands = 2048;
  static constexpr uint32_t kDefaultWorkspace = 0x100000;

  KtRnDisplayListBuffer() = default;
  ~KtRnDisplayListBuffer() { release(); }
  KtRnDisplayListBuffer(const KtRnDisplayListBuffer&) = delete;
  KtRnDisplayListBuffer& operator=(const KtRnDisplayListBuffer&) = delete;

  // jobs records, commands batch-list entries and workspace bytes from allocator; a previous
  // set is released first. 12 when any part could not be had (those obtained stay assigned).
  [[nodiscard]] KtErrorCode initialise(KtIAllocPool* allocator, KtIJobChain* chain, uint32_t jobs, uint32_t commands,
                                       uint32_t workspace);
  void release();

  // Calls the batch list from the chain's main list and starts an empty batch; the records and
  // memory of the previous batch become invalid. Null when not initialised.
  KtJobCommandList* beginBatch();
  // Ends the batch list with a return.
  void endBatch();
  // The open batch's list, null outside a batch.
  KtJobCommandList* currentBatch() { return m_open ? &m_batchList : nullptr; }

  // n consecutive records. A request reaching the capacity reports 28 and moves on to a larger
  // array; the old one stays alive until the next batch because the list still points into it.
  // Null (12) when the larger array cannot be had.
  KtJob* allocateJobDescriptors(uint32_t n);
  // size bytes, 16-byte aligned, from the workspace; null when it is exhausted.
  void* allocateJobMemory(uint32_t size);

  uint32_t jobCapacity() const { return m_jobCapacity; }
  uint32_t jobsUsed() const { return m_jobsUsed; }
  uint32_t commandCapacity() const { return m_commandCapacity; }
  uint32_t workspaceSize() const { return m_workspaceSize; }
  bool grown() const { return m_grown; }
  const KtJobCommand* commands() const { return m_commands; }
  KtIJobChain* jobChain() const { return m_chain; }
  // The chain the next batch is called from; outside a batch only (false inside one). The
  // records, commands and workspace stay: a producer picks per batch where its jobs run.
  bool useChain(KtIJobChain* chain);

private:
  // A job array no longer current but still referenced by this batch's list.
  struct Retired {
    Retired* next;
    KtJob* jobs;
  };

  void freeRetired();
  KtJob* takeJobs(uint32_t n);

  KtIAllocPool* m_allocator = nullptr;
  KtIJobChain* m_chain = nullptr;
  KtJobCommand* m_commands = nullptr;
  uint32_t m_commandCapacity = 0;
  KtJob* m_jobs = nullptr;
  uint32_t m_jobCapacity = 0;
  uint32_t m_jobsUsed = 0;
  void* m_workspace = nullptr;
  uint32_t m_workspaceSize = 0;
  KtMemoryAllocOnly* m_workspacePool = nullptr;
  KtJobCommandList m_batchList{nullptr, 0};
  Retired* m_retired = nullptr;
  bool m_grown = false;
  bool m_open = false;
};

// Batch set-up over the job chain's main list, job records by pointer bump, workspace by arena.
#include "render/kt_rn_display_list_buffer.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_alloc_only.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/jobs/kt_i_job_chain.h"
#include "base/jobs/kt_job.h"

#include <new>

// Builds one batch of job commands at a time and links it into a job chain's main list by a call
// entry. initialise() allocates the command list, the job records and the workspace; beginBatch()
// resets all three and opens the batch, jobs and their memory are then handed out by bumping, and
// endBatch() closes the list with a return. Job arrays outgrown during a batch are kept on a
// retired list, because commands may still point into them, and are freed by the next beginBatch()
// or by release().
KtErrorCode KtRnDisplayListBuffer::initialise(KtIAllocPool* allocator, KtIJobChain* chain, uint32_t jobs,
                                              uint32_t commands, uint32_t workspace) {
  // Frees what an earlier call allocated, while m_allocator still names the pool it came from.
  release();
  m_allocator = allocator;
  m_chain = chain;
  // counts come from the configuration: a size past 32 bits is refused, never cut short
  const uint64_t commandBytes = uint64_t(commands) * sizeof(KtJobCommand);
  const uint64_t jobBytes = uint64_t(jobs) * sizeof(KtJob);
  if (commandBytes <= 0xFFFFFFF0u)
    m_commands = static_cast<KtJobCommand*>(allocator->allocateAligned(uint32_t(commandBytes), 8));
  // Capacities are set only once their array exists, so a failed allocation leaves them at 0.
  if (m_commands != nullptr) m_commandCapacity = commands;
  if (jobBytes <= 0xFFFFFFF0u) m_jobs = static_cast<KtJob*>(allocator->allocateAligned(uint32_t(jobBytes), alignof(KtJob)));
  if (m_jobs != nullptr) m_jobCapacity = jobs;
  m_workspace = allocator->allocateAligned(workspace, 16);
  if (m_workspace != nullptr) {
    m_workspaceSize = workspace;
    m_workspacePool = ktPoolNew<KtMemoryAllocOnly>(allocator, m_workspace, workspace, KtPoolParams("unknown"));
  }
  // On failure the parts that were allocated stay owned and go with the next release(); until then
  // beginBatch() returns null.
  KT_FAIL_IF(m_commands == nullptr || m_jobs == nullptr || m_workspacePool == nullptr, KtErr::kNoMemory,
             "display list: no memory for %u jobs, %u commands, %u workspace bytes", jobs, commands, workspace);
  return 0;
}

void KtRnDisplayListBuffer::freeRetired() {
  while (m_retired != nullptr) {
    // Read before the node is freed, since the link lives inside it.
    Retired* next = m_retired->next;
    ktPoolFree(m_allocator, m_retired->jobs);
    ktPoolFree(m_allocator, m_retired);
    m_retired = next;
  }
}

void KtRnDisplayListBuffer::release() {
  if (m_allocator == nullptr) return;
  freeRetired();
  // The pool object goes before the workspace memory it manages.
  if (m_workspacePool != nullptr) ktPoolDelete(m_allocator, m_workspacePool);
  if (m_workspace != nullptr) ktPoolFree(m_allocator, m_workspace);
  if (m_jobs != nullptr) ktPoolFree(m_allocator, m_jobs);
  if (m_commands != nullptr) ktPoolFree(m_allocator, m_commands);
  m_workspacePool = nullptr;
  m_workspace = nullptr;
  m_jobs = nullptr;
  m_commands = nullptr;
  m_chain = nullptr;
  // Cleared after the last free that needs it; a null allocator also makes a repeated release() do
  // nothing.
  m_allocator = nullptr;
  m_commandCapacity = m_jobCapacity = m_jobsUsed = m_workspaceSize = 0;
  m_batchList = KtJobCommandList(nullptr, 0);
  m_open = false;
}

KtJobCommandList* KtRnDisplayListBuffer::beginBatch() {
  if (m_commands == nullptr || m_jobs == nullptr || m_workspacePool == nullptr || m_chain == nullptr) return nullptr;
  uint32_t count = 0;
  KtJobCommand* main = m_chain->getMainListPosition(&count);
  KtJobCommand tail[3];
  m_chain->getFrameTailCommands(tail);
  // A batch takes five main-list entries: the call, a sync and the chain's three tail commands.
  if (count < 5) {
    (void)KT_FAIL(KtErr::kNoRoom, "display list: %u main-list entries leave no room for a batch", count);
    return nullptr;
  }
  main[0].store(0, 0);
  main[1].store(KtJobCommand::kSync, 0);
  for (int i = 0; i < 3; ++i) main[2 + i].store(tail[i].low, tail[i].high);
  // Every slot is reset to pending, so no command of the previous batch remains in the list.
  for (uint32_t i = 0; i < m_commandCapacity; ++i) m_commands[i].store(KtJobCommand::kPending, 0);
  m_batchList = KtJobCommandList(m_commands, m_commandCapacity);
  const uintptr_t address = reinterpret_cast<uintptr_t>(m_commands);
  // Copies the address's top bit through the whole high word, which sign-extends it: 0 for an
  // address with that bit clear, all ones otherwise.
  const uintptr_t sign = (address >> (sizeof(uintptr_t) * 8 - 1)) != 0 ? ~uintptr_t{0} : 0;
  // Written last, when the list it calls and entries 1 to 4 are ready. The low three bits carry
  // the tag; the 8-byte alignment of m_commands means masking them loses no address bits.
  main[0].store((address & ~uintptr_t{7}) | KtJobCommand::kTagCall, sign);
  // Safe to free only now that the main list and the command list no longer hold the previous
  // batch.
  freeRetired();
  m_jobsUsed = 0;
  (void)m_workspacePool->reset();  // an alloc-only pool always resets
  m_open = true;
  return &m_batchList;
}

bool KtRnDisplayListBuffer::useChain(KtIJobChain* chain) {
  // Refused during an open batch, whose call entry already sits in the current chain's main list.
  if (m_open || chain == nullptr) return false;
  m_chain = chain;
  return true;
}

void KtRnDisplayListBuffer::endBatch() {
  // The return hands control back to the main list, at the sync entry after the call.
  if (m_batchList.getCommands() != nullptr) m_batchList.addReturn();
  m_open = false;
}

KtJob* KtRnDisplayListBuffer::allocateJobDescriptors(uint32_t n) {
  // The strict comparison keeps one record spare: with a capacity of 100 and 95 used, 4 more fit
  // but 5 make the array grow.
  if (m_jobs != nullptr && uint64_t(m_jobsUsed) + n < m_jobCapacity) return takeJobs(n);
  KtError::setLast(KtErr::kNoRoom);
  uint64_t grownCapacity = m_jobCapacity;
  // Steps of 1.1 times, at least one record so that small arrays grow too.
  while (grownCapacity <= uint64_t(m_jobsUsed) + n) {
    // Below 10 the integer division would stand still (9 * 11 / 10 is 9). For 100 records with 95
    // used and 10 wanted, one step to 110 passes 105 and ends the loop.
    grownCapacity = grownCapacity < 10 ? grownCapacity + 1 : grownCapacity * 11 / 10;
  }
  // The list node is allocated before the larger array, so if either fails the current array and
  // counts are unchanged.
  auto* retired = static_cast<Retired*>(m_allocator ? m_allocator->allocateAligned(sizeof(Retired), 8) : nullptr);
  KtJob* grown = nullptr;
  if (retired != nullptr && grownCapacity * sizeof(KtJob) <= 0xFFFFFFF0u) {
    grown = static_cast<KtJob*>(m_allocator->allocateAligned(uint32_t(grownCapacity * sizeof(KtJob)), alignof(KtJob)));
  }
  if (grown == nullptr) {
    if (retired != nullptr) ktPoolFree(m_allocator, retired);
    (void)KT_FAIL(KtErr::kNoMemory, "display list: no memory to grow to %llu jobs", (unsigned long long)grownCapacity);
    return nullptr;
  }
  // Records already handed out stay where they are, since the batch list points at them; the
  // larger array holds copies so that it reads as one run of this batch's records.
  for (uint32_t i = 0; m_jobs != nullptr && i < m_jobsUsed; ++i) new (grown + i) KtJob(m_jobs[i]);
  if (m_jobs != nullptr) {
    *retired = Retired{m_retired, m_jobs};
    m_retired = retired;
  } else {
    // With no old array there is nothing to retire, so the node is given back.
    ktPoolFree(m_allocator, retired);
  }
  m_jobs = grown;
  m_jobCapacity = uint32_t(grownCapacity);
  m_grown = true;
  return takeJobs(n);
}

// The caller must have checked the room. The array is raw memory, so each record is constructed
// here as it is handed out.
KtJob* KtRnDisplayListBuffer::takeJobs(uint32_t n) {
  KtJob* first = m_jobs + m_jobsUsed;
  for (uint32_t i = 0; i < n; ++i) new (first + i) KtJob();
  m_jobsUsed += n;
  return first;
}

// The memory lasts until the next beginBatch() resets the pool; callers don't free it one block at
// a time.
void* KtRnDisplayListBuffer::allocateJobMemory(uint32_t size) {
  return m_workspacePool != nullptr ? m_workspacePool->allocateAligned(size, 16) : nullptr;
}

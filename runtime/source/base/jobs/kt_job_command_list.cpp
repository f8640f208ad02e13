// The producer's command writer.
#include "base/jobs/kt_job_command_list.h"

#include <cassert>

// Stores each command pair in the next free entry and hands back that entry's address.
KtJobCommand* KtJobCommandList::add(uintptr_t low, uintptr_t high) {
  assert(m_count < m_capacity && "command list full");
  KtJobCommand* entry = &m_commands[m_count++];
  entry->store(low, high);
  return entry;
}

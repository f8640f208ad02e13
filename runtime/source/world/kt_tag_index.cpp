// The tag index: first use hands out the next index.
#include "world/kt_tag_index.h"

uint32_t KtTagIndex::getIndex(const KtShortName& key) {
  if (uint32_t* found = m_map.find(key)) return *found;
  // records the cause for the caller; the invalid index says it failed
  if (m_map.insert(key, m_nextIndex) != 0) return (void)KtError::setLast(KtErr::kNoRoom), 0xFFFFFFFFu;
  return m_nextIndex++;
}

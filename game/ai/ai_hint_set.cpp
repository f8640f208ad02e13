// AI hints: set flags and typed reads.
#include "ai/ai_hint_set.h"

// Keeps each hint as a float beside a set flag; the typed getters convert on reading and leave out
// alone while the flag is 0.
void AIHintSet::clear() {
  for (int32_t i = 0; i < kCount; ++i) m_values[i] = 0.0f, m_set[i] = 0;
}

void AIHintSet::set(int32_t hint, float value) {
  if (hint < 0 || hint >= kCount) return;
  m_values[hint] = value;
  m_set[hint] = 1;
}

bool AIHintSet::getFloat(Hint hint, float& out) const {
  if (!isSet(hint)) return false;
  out = m_values[hint];
  return true;
}

bool AIHintSet::getBool(Hint hint, bool& out) const {
  if (!isSet(hint)) return false;
  out = m_values[hint] != 0.0f;
  return true;
}

bool AIHintSet::getUnsigned(Hint hint, uint32_t& out) const {
  if (!isSet(hint)) return false;
  const float v = m_values[hint];
  // The fraction is dropped, so 2.9 gives 2.
  out = v > 0.0f ? static_cast<uint32_t>(v) : 0u;  // a negative value is no count
  return true;
}

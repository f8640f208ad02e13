// An element's parameter texts and their typed readings.
#include "ui/kt_ui_element_params.h"

#include "base/core/kt_string.h"
#include "base/text/kt_hash.h"

// Stores each parameter as a name hash with a bounded copy of its text, which the getters convert
// anew at every call. The first value added for a name wins, and a repeat counts as success. The
// getters return 1 when they have written a value; on 0 the output is untouched, so callers can
// preset defaults.
KtErrorCode KtUIElementParams::add(const char* name, const char* value) {
  if (find(name) != nullptr) return 0;
  // Runs on the first add only, while the list still has no maximum capacity.
  if (m_entries.maxCapacity() == 0 && m_entries.setCapacity(10, KtVector<Entry>::kUnbounded) != 0)
    return KT_FAIL(KtErr::kNoMemory, "UI: no room for element parameters");
  Entry entry{KtHash::djb2(name), {}};
  (void)KtString::copyBounded(entry.value, value, sizeof(entry.value));
  KT_FAIL_IF(m_entries.append(entry) != 0, KtErr::kNoMemory, "UI: no room for element parameter %.32s", name);
  return 0;
}

const KtUIElementParams::Entry* KtUIElementParams::find(const char* name) const {
  const uint32_t hash = KtHash::djb2(name);
  for (const Entry& entry : m_entries)
    if (entry.hash == hash) return &entry;
  return nullptr;
}

int KtUIElementParams::getString(const char* name, char* out, uint32_t capacity) const {
  const Entry* entry = find(name);
  if (entry == nullptr || capacity == 0) return 0;
  (void)KtString::copyBounded(out, entry->value, capacity);
  return 1;
}

int KtUIElementParams::getUnsigned(const char* name, uint32_t& out) const {
  const Entry* entry = find(name);
  if (entry == nullptr) return 0;
  out = KtString::toUInt(entry->value, nullptr, 0);
  return 1;
}

int KtUIElementParams::getFloat(const char* name, float& out) const {
  const Entry* entry = find(name);
  if (entry == nullptr) return 0;
  out = KtString::toFloat(entry->value);
  return 1;
}

int KtUIElementParams::getBool(const char* name, bool& out) const {
  const Entry* entry = find(name);
  bool value = false;
  // Unlike the number getters, a text that cannot be parsed counts as missing.
  if (entry == nullptr || KtString::parseBool(entry->value, value) != 0) return 0;
  out = value;
  return 1;
}

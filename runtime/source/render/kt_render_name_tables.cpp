// Linear scans over the 32 entries; an empty entry is free and never matches.
#include "render/kt_render_name_tables.h"

#include "base/core/kt_log.h"

#include <cstring>

namespace {

// Names compare on the form an entry can hold: its first 31 characters.
bool sameName(const KtStringRef& entry, const char* name) {
  return std::strncmp(entry.c_str(), name, KtRenderNameTables::kNameLength - 1) == 0;
}

} // namespace

void KtRenderNameTables::clear() {
  for (auto& entry : m_layers) entry = "";
  for (auto& entry : m_techniques) entry = "";
}

uint32_t KtRenderNameTables::add(Table& table, const char* name) {
  // an empty name would take a free entry's index and stay free: it gets none
  if (name == nullptr || name[0] == 0) return 0;
  uint32_t free = kCapacity;
  for (uint32_t i = 0; i < kCapacity; ++i) {
    if (table[i].isEmpty()) {
      if (free == kCapacity) free = i;
    } else if (sameName(table[i], name)) {
      return i + 1;
    }
  }
  if (free == kCapacity) return 0;  // full: the name selects nothing
  if (!table[free].assign(name)) {
    (void)KtError::setLast(KtErr::kOverflow);
    KtLog::outputArgs("ENGINE", "render name '%.40s' longer than 31 characters, kept as '%s'\n", name,
                      table[free].c_str());
  }
  return free + 1;
}

uint32_t KtRenderNameTables::find(const Table& table, const char* name) {
  if (name == nullptr || name[0] == 0) return 0;
  for (uint32_t i = 0; i < kCapacity; ++i)
    if (!table[i].isEmpty() && sameName(table[i], name)) return i + 1;
  return 0;
}

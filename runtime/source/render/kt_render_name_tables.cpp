// Fixed name tables compared by exact string, in index order.
#include "render/kt_render_name_tables.h"

#include <cstring>

uint32_t KtRenderNameTables::maskOf(const char (*names)[kNameLength], uint32_t count, const char* name) {
  if (name == nullptr) return 0;
  for (uint32_t i = 0; i < count && i < kCapacity; ++i) {
    if (names[i][0] != '\0' && std::strcmp(names[i], name) == 0) return 1u << i;
  }
  return 0;
}

KtErrorCode KtRenderNameTables::add(Table& table, uint32_t& count, const char* name, uint32_t* index) {
  KT_FAIL_IF(name == nullptr || name[0] == '\0', KtErr::kInvalid, "render name table: empty name");
  KT_FAIL_IF(std::strlen(name) >= kNameLength, KtErr::kNameTooLong, "render name too long: %s", name);
  for (uint32_t i = 0; i < count; ++i) {
    if (std::strcmp(table[i], name) == 0) {
      *index = i;
      return 0;
    }
  }
  KT_FAIL_IF(count >= kCapacity, KtErr::kNoRoom, "render name table full, %s not added", name);
  std::strcpy(table[count], name);
  *index = count++;
  return 0;
}

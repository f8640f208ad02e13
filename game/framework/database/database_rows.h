// Row access to the process's database tables by index, shared by the readers that walk a table
// (the UI's cup and livery queries, the event launch, the store's item look-ups).
#pragma once

#include "framework/database/database.h"

#include <cstdint>

// type's table in the process's database, null without one.
const DatabaseTypeTable* databaseTable(const KtObjectTypeInfo* type);
// The first row whose name has that djb2 hash; -1 when none matches or there is no table.
int32_t databaseRowOfHash(const KtObjectTypeInfo* type, uint32_t nameHash);

// The entry at index in T's table, null outside it.
template <class T>
T* databaseRow(int32_t index) {
  const DatabaseTypeTable* table = databaseTable(&T::s_typeInfo);
  if (table == nullptr || index < 0 || static_cast<uint32_t>(index) >= table->entries.count()) return nullptr;
  return static_cast<T*>(table->entries[static_cast<uint32_t>(index)]);
}

template <class T>
uint32_t databaseRowCount() {
  const DatabaseTypeTable* table = databaseTable(&T::s_typeInfo);
  return table != nullptr ? table->entries.count() : 0;
}

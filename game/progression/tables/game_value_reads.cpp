// Reads through kept game-value handles.
#include "progression/tables/game_value_reads.h"

#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_database.h"

namespace game_value_reads {
const GameValueEntry* handle(const char* name) { return GameValueDatabase::findValue(name); }

int32_t intOf(const GameValueEntry* entry) { return entry != nullptr ? GameValueInt::read(entry->value) : 0; }
float floatOf(const GameValueEntry* entry) { return entry != nullptr ? GameValueFloat::readNumber(entry->value) : 0.0f; }
bool boolOf(const GameValueEntry* entry) { return entry != nullptr && GameValueBool::read(entry->value); }
const char* textOf(const GameValueEntry* entry) {
  const char* text = entry != nullptr ? GameValueString::read(entry->value) : nullptr;
  return text != nullptr ? text : "";
}

uint32_t listSize(const GameValueEntry* entry) {
  const KtVector<int32_t>* list = entry != nullptr ? GameValueIntList::getList(entry->value) : nullptr;
  return list != nullptr ? list->count() : 0;
}

int32_t listAt(const GameValueEntry* entry, uint32_t i) {
  const KtVector<int32_t>* list = entry != nullptr ? GameValueIntList::getList(entry->value) : nullptr;
  return list != nullptr && i < list->count() ? (*list)[i] : 0;
}

uint32_t floatListSize(const GameValueEntry* entry) {
  const KtVector<float>* list = entry != nullptr ? GameValueFloatList::getList(entry->value) : nullptr;
  return list != nullptr ? list->count() : 0;
}

float floatListAt(const GameValueEntry* entry, uint32_t i) {
  const KtVector<float>* list = entry != nullptr ? GameValueFloatList::getList(entry->value) : nullptr;
  return list != nullptr && i < list->count() ? (*list)[i] : 0.0f;
}

int32_t rowInt(const GameValueCollection& row, const char* field) { return intOf(row.getField(field)); }
float rowFloat(const GameValueCollection& row, const char* field) { return floatOf(row.getField(field)); }
bool rowBool(const GameValueCollection& row, const char* field) { return boolOf(row.getField(field)); }
const char* rowText(const GameValueCollection& row, const char* field) { return textOf(row.getField(field)); }

int32_t rowNamed(const char* path, const char* type, const char* name) {
  GameValueDatabase* values = GameValueDatabase::instance();
  if (values == nullptr || name == nullptr || name[0] == '\0') return -1;
  return GameValueCollection(values, path, type).indexOfInstance(name);
}
} // namespace game_value_reads

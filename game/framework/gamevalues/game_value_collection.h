// A view of one collection of named instances stored as game values: masks of existing slots
// ("<path>._<type>_instancebitmask<i>_", ORed over layers) and fields "<path>.<type>_<slot>.<field>".
#pragma once

#include <cstdint>

class GameValueDatabase;
struct GameValueEntry;

class GameValueCollection {
public:
  static constexpr uint32_t kTextSize = 128;  // every text and formed name is cut to 127
  static constexpr uint32_t kMaskCount = 8;    // at most 256 slots

  // The collection path/type, counted at first use; reads through database.
  GameValueCollection(const GameValueDatabase* database, const char* path, const char* type);
  // The invalid view: path and type "Invalid", valid 0.
  static GameValueCollection initInvalid(const GameValueDatabase* database);
  // The child collection of type childType under instance: path "<path>.<type>" of instance.
  static GameValueCollection initChild(const GameValueCollection& instance, const char* childType);

  // The number of instances, counted once and cached (a view keeps its first count).
  int32_t getCount();
  // The view of instance index: type "<type>_<slot>"; slot -1 past the end, still valid.
  GameValueCollection getInstance(int32_t index);
  // The first instance whose "_metadata_" text equals name (case-sensitive), else the invalid
  // view; found (when given) is set to 1 or 0.
  GameValueCollection findInstanceByName(const char* name, uint8_t* found = nullptr);
  // The index of the first instance whose "_metadata_" text equals name ignoring case, or -1.
  int32_t indexOfInstance(const char* name);
  // The slot of instance index, -1 when there are not that many.
  int32_t slotOfInstance(int32_t index);

  // The entry "<path>.<type>.<field>", never null (the shared empty entry when absent).
  const GameValueEntry* getField(const char* field) const;
  // The same entry when the name exists in an enabled layer, else null.
  const GameValueEntry* findField(const char* field) const;
  // Whether mask 0 of the child type exists under this view.
  bool hasChildCollection(const char* childType) const;
  // The text of "<path>.<type>._metadata_", "" without a String value.
  const char* getDisplayName() const;

  const char* getPath() const { return m_path; }
  const char* getTypeName() const { return m_type; }
  bool isValid() const { return m_valid != 0; }
  uint32_t getMask(uint32_t i) const { return i < kMaskCount ? m_masks[i] : 0; }

private:
  GameValueCollection(const GameValueDatabase* database, const char* path, const char* type, uint8_t valid);
  const char* metadataOf(int32_t index);

  const GameValueDatabase* m_database;
  char m_path[kTextSize];
  char m_type[kTextSize];
  uint32_t m_masks[kMaskCount] = {};
  int32_t m_count = -1;
  uint8_t m_valid;
};

// 00:00:00 local time of an instance's date fields "<prefix>.day", ".month" and ".year"; false when
// the C library cannot convert it. Dated offers and bonuses open and close at local midnight.
bool gameValueLocalMidnight(const GameValueCollection& row, const char* prefix, int32_t& out);

// Collection views: counting instances from the slot masks, instance views and their fields.
#include "framework/gamevalues/game_value_collection.h"

#include "base/time/kt_time.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"

#include <bit>
#include <cstring>
#include <ctime>
#include <strings.h>

namespace {

using Name = char[GameValueCollection::kTextSize];

// Joins texts and numbers into a name cut at the buffer's 127 characters (cutting is the intended
// bound). Names are formed on every view and field read: printf's parsing cost more than the look-up.
class NameCut {
public:
  // The buffer must hold kTextSize bytes. It is ended at once, so it is a valid empty string
  // before anything is appended.
  explicit NameCut(char* out) : m_out(out) { m_out[0] = '\0'; }
  NameCut& operator<<(const char* text) {
    // A null text appends nothing. Stopping at kLast leaves room for the terminator, which is
    // rewritten after each append so that the buffer can be read at any point of the chain.
    for (; text != nullptr && *text != '\0' && m_used < kLast; ++text) m_out[m_used++] = *text;
    m_out[m_used] = '\0';
    return *this;
  }
  NameCut& operator<<(int64_t number) {
    // Enough for the longest case: 19 digits, a minus sign and the terminator take 21 bytes.
    char digits[24];
    char* p = digits + sizeof digits;
    *--p = '\0';
    // Negated as unsigned because the lowest int64_t has no positive counterpart; 0 - 2^63 wraps
    // to 2^63, the right magnitude.
    uint64_t magnitude = number < 0 ? 0 - static_cast<uint64_t>(number) : static_cast<uint64_t>(number);
    // Digits come out last first, so they are written backwards from the end. The body runs at
    // least once, so 0 gives "0".
    do {
      *--p = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    if (number < 0) *--p = '-';
    return *this << p;
  }

private:
  static constexpr uint32_t kLast = GameValueCollection::kTextSize - 1;
  char* m_out;
  uint32_t m_used = 0;
};

void copyCut(char* out, const char* text) { NameCut(out) << text; }

} // namespace

GameValueCollection::GameValueCollection(const GameValueDatabase* database, const char* path, const char* type)
    : GameValueCollection(database, path, type, 1) {}

// Path and type are copied, so the caller's texts may go away; the database is kept only as a
// pointer and must outlive the view.
GameValueCollection::GameValueCollection(const GameValueDatabase* database, const char* path, const char* type,
                                         uint8_t valid)
    : m_database(database), m_valid(valid) {
  copyCut(m_path, path);
  copyCut(m_type, type);
}

GameValueCollection GameValueCollection::initInvalid(const GameValueDatabase* database) {
  return GameValueCollection(database, "Invalid", "Invalid", 0);
}

// The instance's full name becomes the child's path: path "Cars" and type "Kart_3" with child
// "Wheel" give path "Cars.Kart_3" and type "Wheel".
GameValueCollection GameValueCollection::initChild(const GameValueCollection& instance, const char* childType) {
  Name path;
  NameCut(path) << instance.m_path << "." << instance.m_type;
  return GameValueCollection(instance.m_database, path, childType);
}

// Counts once and keeps both the total and the masks; a negative m_count means not counted yet.
// Instances added to the database afterwards are not seen by this view.
int32_t GameValueCollection::getCount() {
  if (m_count >= 0) return m_count;
  m_count = 0;
  for (uint32_t i = 0; i < kMaskCount; ++i) {
    Name name;
    // Path "Cars" and type "Kart" ask for "Cars._Kart_instancebitmask0_" first. Each set bit in a
    // mask is one instance, so 0b1011 adds 3 to the count.
    NameCut(name) << m_path << "._" << m_type << "_instancebitmask" << int64_t{i} << "_";
    m_masks[i] = m_database ? m_database->orIntValues(name) : 0;
    m_count += std::popcount(m_masks[i]);
  }
  return m_count;
}

// Turns a dense index into the slot of the matching set bit, calling getCount first so that the
// masks are filled. With masks 0b1010 and 0b1, index 1 gives slot 3; index 2 passes over the two
// bits of the first mask and gives slot 32. An index outside the count gives -1.
int32_t GameValueCollection::slotOfInstance(int32_t index) {
  (void)getCount();
  if (index < 0) return -1;
  int32_t left = index;
  for (uint32_t i = 0; i < kMaskCount; ++i) {
    const int32_t bits = std::popcount(m_masks[i]);
    if (left >= bits) {
      left -= bits;
      continue;
    }
    for (uint32_t j = 0; j < 32; ++j) {
      // The decrement runs only for set bits, since && skips it for clear ones.
      if ((m_masks[i] & (1u << j)) && left-- == 0) return static_cast<int32_t>(32 * i + j);
    }
  }
  return -1;
}

// The name carries the slot, not the index, so gaps between slots do not matter: index 1 may be
// "Kart_3". Keep index below getCount(); outside that range the name ends in "_-1".
GameValueCollection GameValueCollection::getInstance(int32_t index) {
  Name type;
  NameCut(type) << m_type << "_" << int64_t{slotOfInstance(index)};
  return GameValueCollection(m_database, m_path, type);
}

// The text belongs to the database's value, not to the local view, so it can be returned after the
// view is gone.
const char* GameValueCollection::metadataOf(int32_t index) {
  const GameValueCollection instance = getInstance(index);
  return GameValueString::read(instance.getField("_metadata_")->value);
}

// Compares case exactly, while indexOfInstance ignores case. The first match wins among
// duplicates, and a null name finds nothing.
GameValueCollection GameValueCollection::findInstanceByName(const char* name, uint8_t* found) {
  const int32_t count = getCount();
  for (int32_t index = 0; name && index < count; ++index) {
    if (std::strcmp(metadataOf(index), name) == 0) {
      if (found) *found = 1;
      return getInstance(index);
    }
  }
  if (found) *found = 0;
  return initInvalid(m_database);
}

int32_t GameValueCollection::indexOfInstance(const char* name) {
  const int32_t count = getCount();
  for (int32_t index = 0; name && index < count; ++index) {
    if (strcasecmp(metadataOf(index), name) == 0) return index;
  }
  return -1;
}

const GameValueEntry* GameValueCollection::getField(const char* field) const {
  Name name;
  NameCut(name) << m_path << "." << m_type << "." << field;
  return m_database ? m_database->lookup(name) : GameValueDatabase::missingEntry();
}

// Compares addresses: the shared missing entry that getField may answer becomes null here, for
// callers that must tell absence from a default.
const GameValueEntry* GameValueCollection::findField(const char* field) const {
  const GameValueEntry* entry = getField(field);
  return entry == GameValueDatabase::missingEntry() ? nullptr : entry;
}

// Forms the same name that getCount would use for the first mask of initChild(*this, childType),
// but asks only whether it exists and counts no bits.
bool GameValueCollection::hasChildCollection(const char* childType) const {
  Name name;
  NameCut(name) << m_path << "." << m_type << "._" << childType << "_instancebitmask0_";
  return m_database && m_database->hasValue(name);
}

const char* GameValueCollection::getDisplayName() const {
  Name name;
  NameCut(name) << m_path << "." << m_type << "._metadata_";
  return GameValueString::read(m_database ? m_database->lookup(name)->value : nullptr);
}

// Reads the day, month and year fields under prefix, such as "start.day", as ints; one that is
// missing or of another kind reads as 0.
bool gameValueLocalMidnight(const GameValueCollection& row, const char* prefix, int32_t& out) {
  const auto field = [&](const char* part) {
    Name key;
    NameCut(key) << prefix << "." << part;
    const GameValueEntry* entry = row.getField(key);
    return entry != nullptr ? GameValueInt::read(entry->value, 0) : 0;
  };
  tm date{};
  date.tm_mday = field("day");
  // tm counts months from 0 and years from 1900, so March 2024 becomes 2 and 124. The hour, minute
  // and second stay 0 from the initialiser, which makes it midnight.
  date.tm_mon = field("month") - 1;
  date.tm_year = field("year") - 1900;
  date.tm_isdst = 0;
  return KtTime::fromLocalTime(date, out) != 0;
}

// The newest items of news: ten on show, ten received and not yet taken, and the order in which
// the ones on show arrived.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_dynamic_string.h"
#include "base/core/kt_object_type_info.h"
#include "online/kt_vyrnet_utc_timestamp.h"
#include "online/kt_vyrnet_value_dict.h"

#include <cstdint>

class KtMemoryMapManager;

struct QuorvelNewsEntry {
  explicit QuorvelNewsEntry(KtIAllocPool* pool) : fields(pool) {}
  int64_t id = 0;
  uint8_t reserved[8] = {};
  KtVyrnetUtcTimestamp expiry;
  KtVyrnetValueDict fields;  // "header" and "body" among them

  // An item with an id that has not expired.
  bool isValid(uint32_t now) const { return id > 0 && now < expiry.seconds; }
  void clear();
};

class QuorvelNewsSystem {
  KT_DECLARE_ROOT_TYPE()

public:
  static constexpr uint32_t kEntries = 10;
  static constexpr uint32_t kLineCapacity = 256;
  // Two no-break spaces, a hyphen, two no-break spaces.
  static constexpr const char* kSeparator = "\xA0\xA0-\xA0\xA0";

  // Entries and the order come from pool "VYR_NETWORK_GAME" of "APPLICATION"; an entry that
  // cannot be made is left out.
  explicit QuorvelNewsSystem(KtMemoryMapManager* maps);
  explicit QuorvelNewsSystem(KtIAllocPool* pool);
  virtual ~QuorvelNewsSystem();
  QuorvelNewsSystem(const QuorvelNewsSystem&) = delete;
  QuorvelNewsSystem& operator=(const QuorvelNewsSystem&) = delete;

  // Takes the calendar time once and lets new items replace expired or invalid entries first,
  // then those with the smallest ids; never allocates entries.
  void rebuild();
  void rebuildAt(uint32_t now);
  // Clears every incoming entry.
  void discardIncoming();

  // The news text composed by the last rebuild, oldest item first.
  const char* getText() const { return m_text.c_str(); }

  KtIAllocPool* pool = nullptr;
  KtVector<QuorvelNewsEntry*>* displayed = nullptr;
  KtVector<QuorvelNewsEntry*>* incoming = nullptr;
  struct Arrival {
    uint32_t sequence;
    QuorvelNewsEntry* entry;
  };
  // Ascending sequence numbers: new arrivals append, since the numbers only grow.
  KtVector<Arrival>* order = nullptr;
  uint32_t nextSequence = 1;

private:
  void composeText();
  bool isDisplayed(int64_t id) const;
  void forget(const QuorvelNewsEntry* entry);

  KtDynamicString m_text;
};

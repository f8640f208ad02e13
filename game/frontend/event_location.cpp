// The globe pin record: its reset, its nudge along the globe's surface and its location key.
#include "frontend/event_location.h"

#include "base/text/kt_hash.h"
#include "framework/database/event_database_entries.h"

#include <cmath>
#include <cstring>

void EventLocation::reset() {
  char keptFlag[sizeof(flagName)];
  std::memcpy(keptFlag, flagName, sizeof(flagName));
  *this = EventLocation();
  std::memcpy(flagName, keptFlag, sizeof(flagName));
}

void EventLocation::nudgeOnSphere(const KtVector4& a, const KtVector4& c) {
  const KtVector4 p{offset.x + a.x, offset.y + a.y, offset.z + a.z, 0.0f};
  const KtVector4 q{p.x + c.x, p.y + c.y, p.z + c.z, 0.0f};
  const float radius = std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
  const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
  // a pin pushed onto the sphere's centre has no direction to go: it stays where it was
  if (!(length > 0.0f)) return;
  const float scale = radius / length;
  offset = {q.x * scale - c.x, q.y * scale - c.y, q.z * scale - c.z, 0.0f};
}

uint32_t EventLocation::getPinKey() const {
  if (daily != 0) return kDailyPinKey;
  const BaseDatabaseEntry* base = track != nullptr ? track->base : nullptr;
  const CountryDatabaseEntry* country = base != nullptr ? base->country : nullptr;
  return KtHash::djb2(country != nullptr ? country->getName() : "");
}

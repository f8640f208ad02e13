// The profile's data tables: the clock and the look-ups.
#include "profile_tables.h"

#include <ctime>

int64_t ProfileTables::currentTime() const { return now != nullptr ? now() : static_cast<int64_t>(std::time(nullptr)); }

int64_t ProfileTables::localMidnight(int64_t t) const {
  const int64_t local = t + localOffset;
  int64_t intoDay = local % 86400;
  if (intoDay < 0) intoDay += 86400;
  return t - intoDay;
}

bool ProfileTables::isPerkKnown(uint32_t id) const {
  // The perk data loads after the boot has read the profile: with no ids to check against, an
  // older save keeps its perks rather than losing every one of them.
  if (knownPerkCount == 0) return true;
  for (uint32_t i = 0; i < knownPerkCount && i < kMaxKnownPerks; ++i)
    if (knownPerks[i] == id) return true;
  return false;
}

const ProfileTables& ProfileTables::empty() {
  static const ProfileTables table;
  return table;
}

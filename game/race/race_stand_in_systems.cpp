// Type records and makers of the race systems not built yet.
#include "race/race_stand_in_systems.h"

#include "base/core/memory/kt_pool_new.h"

KT_DEFINE_TYPE(RaceSystemGhost, "RaceSystemGhost", &RaceGameSubsystem::s_typeInfo);

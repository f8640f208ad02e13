// The nemesis race system's type record.
#include "progression/tables/nemesis_system.h"

KT_DEFINE_TYPE(NemesisSystem, "NemesisSystem", &RaceGameSubsystem::s_typeInfo);

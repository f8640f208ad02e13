// The type records of the game-system base classes.
#include "game_subsystem.h"

KtObjectTypeInfo GameSubsystemBase::s_typeInfo;
static KtObjectTypeInfo* const kt_typeReg_GameSubsystemBase = KtObjectTypeInfo::registerType(
    &GameSubsystemBase::s_typeInfo, "GameSubsystemBase", "GameSubsystemBase", &KtOtiNullClass);
KT_DEFINE_TYPE(GameSubsystem, "GameSubsystem", &GameSubsystemBase::s_typeInfo);

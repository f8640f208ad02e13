// The race manager's current race mode, for code that must not see the service stand-ins.
#pragma once

#include <cstdint>

int32_t currentRaceModeIndex();
void setCurrentRaceModeIndex(int32_t index);
// The current race settings' mirror mode (steering reversed).
bool currentRaceMirrored();
void setCurrentRaceMirrored(bool mirrored);
// The current race settings' team mode (0 no teams).
int32_t currentRaceTeamMode();
void setCurrentRaceTeamMode(int32_t mode);

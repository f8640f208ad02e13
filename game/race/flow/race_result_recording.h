// Every local player's race written into its profile: at the race's end, and (not completed) on
// a restart or a quit.
#pragma once

#include <cstdint>

class Player;
class RaceManager;
struct RaceResultContext;

namespace RaceResultRecording {
// The race facts the profile needs: session, the "Challenge" and "Boss" modes, and the cup event
// the flow state launched.
RaceResultContext context(const RaceManager& race);
// A daily challenge's target and the lead's finish time, in hundredths of a second (a lead who
// did not finish has no time: the most a result can be), which decide whether it was beaten.
void fillDailyTimes(const RaceManager& race, RaceResultContext& c);
// The player's 0-based place: its entrant's index in the final results (not in a time trial, nor
// with no results), else the place its entrant's score holds; -1 without an entrant.
int32_t position(const RaceManager& race, const Player& player);
// Each local player's result (a player without an entrant is left out), the race time in whole seconds; a finished race clears the
// last-event record first.
void recordLocalPlayers(const RaceManager& race, bool completed);
// The lead player's finished race as the results screens read it: the flow manager's race result
// (place, stars, practice, boss duel, daily challenge times and verdict, cup-event progress).
void publishLeadResult(const RaceManager& race, const RaceResultContext& c, int32_t place);
} // namespace RaceResultRecording

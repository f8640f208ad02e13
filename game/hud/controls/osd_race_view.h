// What the HUD controls read of the race, in one place: the race-flow state, the entrants in
// roster order, the race mode by role and the current settings. Every answer is safe without a
// race (0, null or false).
#pragma once

#include <cstdint>

class Entrant;
class Kart;
struct RaceSettings;

namespace osd_race {
// The race-flow states the controls test.
enum FlowState : int32_t { kLoaded = 2, kStarting = 3, kRunning = 4 };
// The race-mode table's cached slots by role.
enum ModeSlot : uint32_t { kElimination = 1, kPolePosition = 3, kPointsGate = 4, kTimeTrial = 6, kChallenge = 7 };

int32_t flowState();
uint32_t entrantCount();
// Entrant i of the roster, null past the count.
Entrant* entrantAt(uint32_t i);
// Whether the current race's mode is the mode of the cached slot (false without settings).
bool isMode(uint32_t slot);
// The current race settings, null without a store.
const RaceSettings* settings();
}  // namespace osd_race

namespace osd_race {
// Whether the race is shown on a second display (false without the UI system).
bool secondDisplay();
}  // namespace osd_race

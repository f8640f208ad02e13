// The program's entry: filters standard error, installs the engine areas and the game areas'
// systems this program runs, then hands over to the engine.
#include "ai/ai_manager_system.h"
#include "ai/ai_world_system.h"
#include "base/app/kt_application.h"
#include "base/core/kt_log.h"
#include "camera_audio/audio/audio_game_system.h"
#include "track/environment/crowd_system.h"
#include "camera_audio/audio/audio_object_manager.h"
#include "camera_audio/cameras/camera_system.h"
#include "camera_audio/cameras/debug_camera_system.h"
#include "camera_audio/cameras/post_event_camera_system.h"
#include "camera_audio/world_animation/animation_system.h"
#include "camera_audio/world_animation/mover_manager_system.h"
#include "devtools/kt_devtools_area.h"
#include "entrants_system.h"
#include "game_area_systems.h"
#include "frontend/menu_page_slot.h"
#include "gfx/kt_gfx_system.h"
#include "hud/osd_page_slot.h"
#include "race/flow/kart_race_results.h"
#include "kart/kart_sample_grid.h"
#include "race/flow/kart_race_log.h"
#include "race/flow/kart_race_scenario.h"
#include "race/flow/kart_race_watch.h"
#include "program_race.h"
#include "kart/kart_system.h"
#include "network/gamer_pic_texture_interface.h"
#include "network/network_stack_system.h"
#include "overlays/overlay_page_slot.h"
#include "platform/ios/kt_engine_main.h"
#include "platform/host/kt_stderr_filter.h"
#include "platform/host/kt_udp_socket.h"
#include "progression/analytics/game_analytics_view.h"
#include "progression/entrants/entrant.h"
#include "progression/modifiers/play_modifier_system.h"
#include "progression/perks/perks_system.h"
#include "progression/unlocks/unlock_system.h"
#include "race/flow/kart_spawn_system.h"
#include "race/flow/race_manager.h"
#include "race/flow/race_flow_system.h"
#include "race/flow/race_score_system.h"
#include "framework/race_settings.h"
#include "race/flow/race_start_sequences.h"
#include "race/flow/race_ui_link.h"
#include "race/modes/race_system_catch_the_trophy.h"
#include "race/modes/race_system_elimination.h"
#include "race/modes/race_system_elimination_classic.h"
#include "race/modes/race_system_points_gate.h"
#include "race/modes/race_system_pole_position.h"
#include "race/modes/race_system_timetrial.h"
#include "race/objects/gameplay_object_system.h"
#include "race/objects/trio_asset_system.h"
#include "race/placement/world_object_placement_system.h"
#include "weapons/spawning/world_object_spawn_system.h"
#include "race/pickups/race_system_pickup.h"
#include "race/race_stand_in_systems.h"
#include "race/race_system_damage.h"
#include "race/race_system_fuel.h"
#include "race/race_system_powerup.h"
#include "race/race_system_race_modifier.h"
#include "race/race_system_slipstream.h"
#include "race/scripting/script_node_classes.h"
#include "race/systems/race_system_vfx_spawner.h"
#include "weapons/weapons/race_system_weapons.h"
#include "storage/manager/kt_storage_system.h"
#include "track/effects/attachment_helper_system.h"
#include "track/effects/kart_skid_marks_system.h"
#include "track/effects/kick_up.h"
#include "track/environment/environment_system.h"
#include "track/track_space_system.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/scripting/visual_scripting_system.h"
#include "ui/system/ui_automation.h"
#include "ui/system/ui_system.h"
#include "ui/utils/utils_system.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <climits>

#include <libgen.h>
#include <sys/stat.h>

namespace {
// A whole number from low to high; false for anything else.
bool wholeNumber(const char* text, long low, long high, long& out) {
  char* end = nullptr;
  errno = 0;
  out = std::strtol(text, &end, 10);
  return end != text && *end == 0 && errno == 0 && out >= low && out <= high;
}

// An output refused now, not after a whole race written into nothing: the reason logged for the refusal.
KtErrorCode probeOutput(const char* path) {
  char reason[256];
  const KtErrorCode code = ktEngineProbeOutputFile(path, reason, sizeof(reason));
  if (code != 0) KtLog::outputArgs("GAME", "%s\n", reason);
  return code;
}

// Whether the run takes input: recorded touches or console lines. Without either nobody plays.
bool takesInput(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--touch-replay") == 0 || std::strcmp(argv[i], "--console") == 0) return true;
  return false;
}

// The folder part of path made absolute, then its last part: one name however it is spelt.
std::string placeOf(const char* path) {
  char copy[PATH_MAX], folder[PATH_MAX];
  std::snprintf(copy, sizeof(copy), "%s", path);
  const std::string last = basename(copy);
  std::snprintf(copy, sizeof(copy), "%s", path);
  return (realpath(dirname(copy), folder) != nullptr ? std::string(folder) : std::string()) + "/" + last;
}

// The files the run writes, by option: two outputs in one file would write over each other.
struct Output {
  const char* option;
  const char* path;
};
Output g_outputs[3] = {};

KtErrorCode claimOutput(const char* option, const char* path) {
  struct stat mine {}, theirs {};
  const bool exists = stat(path, &mine) == 0;
  for (Output& output : g_outputs) {
    if (output.option == nullptr || std::strcmp(output.option, option) == 0) continue;
    const bool sameFile = exists && stat(output.path, &theirs) == 0 ? mine.st_dev == theirs.st_dev && mine.st_ino == theirs.st_ino
                                                                    : placeOf(output.path) == placeOf(path);
    const bool same = std::strcmp(output.path, path) == 0 || sameFile;
    if (!same) continue;
    KtLog::outputArgs("GAME", "the same file as %s\n", output.option);
    return KtErr::kInUse;
  }
  for (Output& output : g_outputs) {
    if (output.option != nullptr && std::strcmp(output.option, option) != 0) continue;
    output = {option, path};
    break;
  }
  return 0;
}

KtErrorCode takeKartLog(const char* v) {
  if (v[0] == 0) return KtErr::kInvalid;
  if (const KtErrorCode code = claimOutput("--kart-log", v)) return code;
  if (const KtErrorCode code = probeOutput(v)) return code;
  return KartRaceLog::setPath(v), 0;
}

KtErrorCode takeSoundLog(const char* v) {
  if (v[0] == 0) return KtErr::kInvalid;
  if (const KtErrorCode code = claimOutput("--sound-log", v)) return code;
  if (const KtErrorCode code = probeOutput(v)) return code;
  return ProgramRace::enableSoundLog(v), 0;
}

// The results are made beside their file and renamed over it: a folder that is missing, or that
// takes no new file (as /proc), is the reason, not the file.
KtErrorCode probeResults(const char* path, const char* beside) {
  char reason[256];
  const KtErrorCode code = ktEngineProbeOutputFile(beside, reason, sizeof(reason));
  if (code == 0) return 0;
  char copy[PATH_MAX];
  std::snprintf(copy, sizeof(copy), "%s", path);
  const char* folder = dirname(copy);
  struct stat st {};
  if (code == KtErr::kNotFound && stat(folder, &st) != 0)
    KtLog::outputArgs("GAME", "cannot write it: the folder %s does not exist\n", folder);
  else if (code == KtErr::kNotFound && S_ISDIR(st.st_mode))
    KtLog::outputArgs("GAME", "cannot write it: the results are made beside it first, and its folder %s takes no new file\n", folder);
  else
    KtLog::outputArgs("GAME", "%s\n", reason);
  return code;
}

// The results replace their file only once they exist: the probe writes beside it, never in it.
KtErrorCode takeResults(const char* v) {
  if (v[0] == 0) return KtErr::kInvalid;
  struct stat st;
  char beside[1024];
  const bool inPlace = stat(v, &st) == 0 && !S_ISREG(st.st_mode);  // a folder is refused, a device written as it is
  if (!inPlace && std::snprintf(beside, sizeof(beside), "%s%s", v, KartRaceResults::kNewSuffix) >= static_cast<int>(sizeof(beside)))
    return KtErr::kInvalid;
  if (const KtErrorCode code = claimOutput("--results", v)) return code;
  if (const KtErrorCode code = inPlace ? probeOutput(v) : probeResults(v, beside)) return code;
  if (!inPlace) (void)std::remove(beside);
  return ProgramRace::enableResults(v), 0;
}

KtErrorCode takeLaps(const char* v) {
  long n = 0;
  if (!wholeNumber(v, 1, 99, n)) return KtErr::kInvalid;
  return ProgramRace::setLaps(static_cast<int32_t>(n)), 0;
}

// The field asked for against the mode asked for, whichever option comes first: a mode that
// knocks karts out refuses a field it could not knock down to a winner.
long g_fieldKarts = 4;
uint32_t g_fieldMode = 0;  // the mode's place in the race settings' table of known modes
KtErrorCode checkField() {
  const uint32_t fewest = RaceManager::fewestKarts(g_fieldMode);
  if (g_fieldKarts >= static_cast<long>(fewest)) return 0;
  // the parser takes the line as the refusal's reason
  KtLog::outputArgs("GAME", "\"%s\" races at least %u karts, not %ld\n", RaceSettings::kKnownModeNames[g_fieldMode], fewest, g_fieldKarts);
  return KtError::setLast(KtErr::kInvalid);
}

KtErrorCode takeKarts(const char* v) {
  long n = 0;
  if (!wholeNumber(v, 1, ProgramRace::kMaxKarts, n)) return KtErr::kInvalid;
  g_fieldKarts = n;
  if (const KtErrorCode code = checkField()) return code;
  return ProgramRace::setKarts(static_cast<int32_t>(n)), 0;
}

// Networking from the start on an interface: the race waits for the session's host.
KtErrorCode takeLan(const char* v) {
  if (v[0] == 0 || std::strlen(v) >= sizeof(NetworkDeviceUDP::Settings::interfaceName)) return KtErr::kInvalid;
  // the UDP device opens on the interface's IPv4 address: without one the run would race alone
  uint32_t ipv4 = 0;
  if (!KtUdpSocket::interfaceAddress(v, ipv4)) {
    KtLog::outputArgs("GAME", "this machine has no such network interface with an IPv4 address\n");
    return KtErr::kNotFound;
  }
  return network::NetworkStackSystem::startAtBoot(v), 0;
}

// The --mode help and refusal, both listing the race settings' one table of the modes the option takes.
char g_modeHelp[512] = "the race mode";
char g_modeRefusal[512] = "not a race mode";
void listModes() {
  std::string names;
  for (uint32_t i = 0; i < RaceSettings::kKnownModes; ++i)
    names += std::string(i == 0 ? "" : i + 1 == RaceSettings::kKnownModes ? " or " : ", ") + RaceSettings::kKnownModeNames[i];
  std::snprintf(g_modeHelp, sizeof(g_modeHelp), "the race mode, %s (%s by default; Time Trial races one kart)", names.c_str(),
                RaceSettings::kKnownModeNames[0]);
  std::snprintf(g_modeRefusal, sizeof(g_modeRefusal), "not a race mode (%s)", names.c_str());
}

KtErrorCode takeMode(const char* v) {
  for (uint32_t i = 0; i < RaceSettings::kKnownModes; ++i)
    if (std::strcmp(v, RaceSettings::kKnownModeNames[i]) == 0) g_fieldMode = i;
  if (const KtErrorCode code = RaceSettings::isKnownMode(v) ? checkField() : KtErrorCode(0)) return code;
  return ProgramRace::setMode(v) ? KtErrorCode(0) : KtErr::kInvalid;
}

KtErrorCode takeDifficulty(const char* v) {
  static const char* const kNames[] = {"easy", "medium", "hard"};
  for (int32_t i = 0; i < 3; ++i)
    if (std::strcmp(v, kNames[i]) == 0) return ProgramRace::setDifficulty(i), 0;
  return KtErr::kInvalid;
}

// A scripted scenario rides on the program's race, which it turns on.
KtErrorCode scenario(void (*enable)()) {
  if (enable != nullptr) enable();
  return ProgramRace::enableRace(), 0;
}

KtErrorCode takeSeed(const char* v) {
  char* end = nullptr;
  errno = 0;
  const unsigned long long n = std::strtoull(v, &end, 10);
  if (v[0] < '0' || v[0] > '9' || *end != 0 || errno != 0 || n > 0xFFFFFFFFull) return KtErr::kInvalid;
  return ProgramRace::setSeed(static_cast<uint32_t>(n)), 0;
}

// The game's options, read in the engine's pass and listed after the engine's: each but the logs
// asks for the command line's race, the UI's quick race on the test track; the kart log logs
// whichever race runs.
const KtProgramOption kGameOptions[] = {
    {"--karts", "<1-12>", "race the first N karts of the grid: one player, the rest computer entrants (4 by default)",
     "not a whole number from 1 to 12", &takeKarts},
    {"--laps", "<1-99>", "race N laps, write the results and exit once the race flow is idle", "not a whole number from 1 to 99",
     &takeLaps},
    {"--mode", "NAME", g_modeHelp, g_modeRefusal, &takeMode},
    {"--difficulty", "<easy|medium|hard>", "the event's level below, at or above the player's (medium by default)",
     "not easy, medium or hard", &takeDifficulty},
    {"--seed", "N", "the race's random seed (0 to 4294967295; a fixed one by default)", "not a whole number from 0 to 4294967295",
     &takeSeed},
    {"--results", "FILE", "write the race's results to FILE as JSON when it ends", "not a file name", &takeResults},
    {"--kart-log", "FILE", "log every kart's frame of whichever race runs to FILE, and the results as lines", "not a file name", &takeKartLog},
    {"--sound-log", "FILE", "every kart sound call a JSON line a frame to FILE", "not a file name", &takeSoundLog},
    {"--fuel", nullptr, "a fuel race: every kart's tank on, in the race mode asked for", "",
     [](const char*) { return scenario(&KartRaceScenario::enableFuel); }},
    {"--wet", nullptr, "start the race in the wet (kart 0's wet-weather power-up)", "",
     [](const char*) { return scenario(&KartRaceScenario::enableWetWeather); }},
    {"--trap-bubble", nullptr, "kart 1 drops a trap bubble a second into the race", "",
     [](const char*) { return scenario(&KartRaceScenario::enableTrapBubble); }},
    {"--bubbles", nullptr, "karts 3, 2, 1 and 0 fire a homing, ricochet and energy bubble and a Bounce", "",
     [](const char*) { return scenario(&KartRaceScenario::enableBubbles); }},
    {"--balloon-rocket", nullptr, "kart 1 leaves balloons a second into the race, kart 2 rides a bottle rocket, kart 3 puts out a safety car", "",
     [](const char*) { return scenario(&KartRaceScenario::enableBalloonRocket); }},
    {"--rain-cloud", nullptr, "kart 3 uses a rain cloud a second into the race", "",
     [](const char*) { return scenario(&KartRaceScenario::enableRainCloud); }},
    {"--fire", "KIND", "kart 0 uses the power-up KIND (BubbleTrap, Balloon...) a second into the race, in view of the chase camera",
     "not a power-up kind", [](const char* v) { return KartRaceScenario::setFiredKind(v) ? scenario(nullptr) : KtErr::kInvalid; }},
    {"--lan", "IFACE", "open a LAN session on the network interface IFACE (lo: this machine) before the race; a device "
     "alone hosts it after the 8 s election, which the race waits for", "not an interface name", &takeLan},
    {"--modifiers", nullptr, "the race carries the modifiers Punch Drunk, Monsoon and Rush Hour", "",
     [](const char*) { return ProgramRace::enableModifiers(), KtErrorCode(0); }},
};
} // namespace

int main(int argc, char** argv) {
  // Without the filter the system libraries' "AssertMacros:" lines would still reach the terminal.
  (void)KtStderrFilter::install();
  // The core drives these areas only through their interfaces; an area not named here is absent.
  KtEngineAreas areas;
  areas.storage = &KtStorageSystem::area();
  areas.devtools = &KtDevtoolsArea::get();
  areas.gfx = &KtGfxSystem::area();
  KtApplication::installAreas(areas);
  // The game areas' systems, made by GameModule in their places of the system order.
  static const GameAreaSystemMaker kSystems[] = {{"network::NetworkSystem", &network::NetworkStackSystem::make},
                                                 {"MoverManagerSystem", &MoverManagerSystem::make},
                                                 {"AnimationSystem", &AnimationSystem::make},
                                                 {"AIManagerSystem", &AIManagerSystem::make},
                                                 {"AIWorldSystem", &AIWorldSystem::make},
                                                 {"KartSystem", &KartSystem::make},
                                                 {"AudioGameSystem", &AudioGameSystem::make},
                                                 {"TrackSpaceSystem", &TrackSpaceSystem::make},
                                                 {"KartSpawnSystem", &KartSpawnSystem::make},
                                                 {"KickUpSubSystem", &KickUpSubSystem::make},
                                                 {"PerksSystem", &PerksSystem::make},
                                                 {"UnlockSystem", &UnlockSystem::make},
                                                 {"CrowdSystem", &CrowdSystem::make},
                                                 {"WorldObjectPlacementSystem", &WorldObjectPlacementSystem::make},
                                                 {"WorldObjectSpawnSystem", &WorldObjectSpawnSystem::make},
                                                 {"RaceManagerSystem", &RaceManager::make},
                                                 {"RaceScoreSystem", &RaceScoreSystem::make},
                                                 {"RaceStartGridSequence", &RaceStartGridSequence::make},
                                                 {"RaceStartRollingSequence", &RaceStartRollingSequence::make},
                                                 {"RaceSystemSlipstream", &RaceSystemSlipstream::make},
                                                 {"RaceFlowSystem", &RaceFlowSystem::make},
                                                 {"RaceSystemDamage", &RaceSystemDamage::make},
                                                 {"RaceSystemPowerup", &RaceSystemPowerup::make},
                                                 {"RaceSystemRaceModifier", &RaceSystemRaceModifier::make},
                                                 {"RaceSystemPickup", &RaceSystemPickup::make},
                                                 {"RaceSystemPolePosition", &RaceSystemPolePosition::make},
                                                 {"RaceSystemCatchTheTrophy", &RaceSystemCatchTheTrophy::make},
                                                 {"RaceSystemPointsGate", &RaceSystemPointsGate::make},
                                                 {"RaceSystemElimination", &RaceSystemElimination::make},
                                                 {"RaceSystemEliminationClassic", &RaceSystemEliminationClassic::make},
                                                 {"RaceSystemTimetrial", &RaceSystemTimetrial::make},
                                                 {"RaceSystemTotalRacing", &RaceSystemTotalRacing::make},
                                                 {"RaceSystemWeapons", &RaceSystemWeapons::make},
                                                 {"RaceSystemVFXSpawner", &RaceSystemVFXSpawner::make},
                                                 {"AudioObjectManager", &AudioObjectManager::make},
                                                 {"GameplayObjectSystem", &GameplayObjectSystem::make},
                                                 {"RaceSystemFuel", &RaceSystemFuel::make},
                                                 {"PlayModifierSystem", &PlayModifierSystem::make},
                                                 {"CameraSystem", &CameraSystem::make},
                                                 {"PostEventCameraSystem", &PostEventCameraSystem::make},
                                                 {"DebugCameraSystem", &DebugCameraSystem::make},
                                                 {"KartSkidMarksSystem", &KartSkidMarksSystem::make},
                                                 {"UtilsSystem", &UtilsSystem::make},
                                                 {"AttachmentHelperSystem", &AttachmentHelperSystem::make},
                                                 {"EnvironmentSystem", &EnvironmentSystem::make},
                                                 {"VisualScriptingSystem", &game::VisualScriptingSystem::make},
                                                 {"UiSystem", &UiSystem::make},
                                                 {"GamerPicTextureInterface", &GamerPicTextureInterface::make},
                                                 {"TrioAssetSystem", &TrioAssetSystem::make}};
  GameAreaSystems::install(kSystems, sizeof(kSystems) / sizeof(kSystems[0]));
  // The kart system follows the command line's race, when one is asked for.
  KartSampleGrid::installRace(&ProgramRace::make, sizeof(ProgramRace));
  // A kart log watches whichever race runs: the command line's, the menus' or the career's.
  KartSampleGrid::installRaceLog(&KartRaceWatch::make);
  // The roster's records are the game's entrants.
  EntrantsSystem::installRecordMaker(&Entrant::makeRosterRecord);
  // The script nodes of the areas above the UI join the visual scripting system's own.
  uint32_t scriptNodeClassCount = 0;
  const game::VisualScriptingNodeClass* scriptNodeClasses = game::scriptNodeClasses(scriptNodeClassCount);
  game::VisualScriptingSystem::installNodeClasses(scriptNodeClasses, scriptNodeClassCount);
  // The UI system's three page managers, and the player its sound cues play on.
  UiPageSlot::installMaker(UiPageSlot::kMenu, &MenuPageSlot::make);
  UiPageSlot::installMaker(UiPageSlot::kOverlays, &OverlayPageSlot::make);
  UiPageSlot::installMaker(UiPageSlot::kHud, &OsdPageSlot::make);
  UiAudioCues::installPlayerSource(&AudioGameSystem::uiCuePlayer);
  // The results ask the race for the retry and the guided first event through this link.
  UiRaceLink::install(&RaceUiLink::instance());
  // The progress reports read the UI flow, the race and the progression through this view.
  AnalyticsGameView::install(&GameAnalyticsView::instance());
  UiAutomation::s_unattended = !takesInput(argc, argv);
  listModes();
  ktEngineSetProgramOptions(kGameOptions, sizeof(kGameOptions) / sizeof(kGameOptions[0]));
  return ktEngineMain(argc, argv);
}

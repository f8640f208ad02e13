// The program's entry: filters standard error, installs the engine areas and the game areas'
// systems this program runs, then hands over to the engine.
#include "ai/ai_manager_system.h"
#include "ai/ai_world_system.h"
#include "base/app/kt_application.h"
#include "camera_audio/audio/audio_game_system.h"
#include "camera_audio/crowds/crowd_system.h"
#include "camera_audio/audio/audio_object_manager.h"
#include "camera_audio/cameras/camera_system.h"
#include "camera_audio/world_animation/animation_system.h"
#include "camera_audio/world_animation/mover_manager_system.h"
#include "devtools/kt_devtools_area.h"
#include "game_area_systems.h"
#include "gfx/kt_gfx_system.h"
#include "kart/kart_sample_race.h"
#include "kart/kart_system.h"
#include "platform/ios/kt_engine_main.h"
#include "platform/host/kt_stderr_filter.h"
#include "race/flow/kart_spawn_system.h"
#include "race/flow/race_manager.h"
#include "race/flow/race_flow_system.h"
#include "race/flow/race_score_system.h"
#include "race/flow/race_start_sequences.h"
#include "race/objects/gameplay_object_system.h"
#include "race/placement/world_object_placement_system.h"
#include "race/placement/world_object_spawn_system.h"
#include "race/pickups/race_system_pickup.h"
#include "race/race_system_damage.h"
#include "race/race_system_powerup.h"
#include "race/systems/race_system_vfx_spawner.h"
#include "weapons/weapons/race_system_weapons.h"
#include "storage/manager/kt_storage_system.h"
#include "track/effects/kart_skid_marks_system.h"
#include "track/effects/kick_up.h"
#include "track/environment/environment_system.h"
#include "track/track_space_system.h"
#include "ui/system/ui_system.h"
#include "ui/utils/utils_system.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
int refuse(const char* option, const char* what) {
  std::fprintf(stderr, "kova: option '%s' needs a value %s (code %d: %s)\n", option, what, KtErr::kInvalid,
               KtError::text(KtErr::kInvalid));
  return -1;
}

// The game's own options, taken out before the engine reads the rest: "--kart-log FILE" runs the
// sample race on the karts' test track and logs every kart's frame to FILE; "--laps N" runs it
// for N laps, then ends the program; "--sound-log FILE" runs it with every kart sound call written
// to FILE, a JSON line a frame; "--fuel" runs it as a fuel race; "--wet" in wet weather; "--trap-bubble" with a trap bubble; "--bubbles" with a homing and a ricochet bubble;
// "--karts N" with the first N karts of the grid; "--mode NAME" launched in that race mode.
int takeGameOptions(int argc, char** argv) {
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const bool log = std::strcmp(argv[i], "--kart-log") == 0, laps = std::strcmp(argv[i], "--laps") == 0;
    const bool sounds = std::strcmp(argv[i], "--sound-log") == 0, karts = std::strcmp(argv[i], "--karts") == 0;
    if (std::strcmp(argv[i], "--fuel") == 0) {
      KartSampleRace::enableFuel();
      continue;
    }
    if (std::strcmp(argv[i], "--mode") == 0) {
      const char* name = i + 1 < argc ? argv[++i] : nullptr;
      if (!KartSampleRace::setMode(name))
        return refuse("--mode", "NAME, a race mode (Race, Elimination, Refuel, Pole Position, Gates, Double Time, "
                                "Time Trial, Challenge or Boss)");
      continue;
    }
    if (std::strcmp(argv[i], "--wet") == 0) {
      KartSampleRace::enableWetWeather();
      continue;
    }
    if (std::strcmp(argv[i], "--trap-bubble") == 0) {
      KartSampleRace::enableTrapBubble();
      continue;
    }
    if (std::strcmp(argv[i], "--bubbles") == 0) {
      KartSampleRace::enableBubbles();
      continue;
    }
    if (!log && !laps && !sounds && !karts) {
      argv[kept++] = argv[i];
      continue;
    }
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (log || sounds) {
      const char* name = log ? "--kart-log" : "--sound-log";
      if (value == nullptr || value[0] == 0) return refuse(name, "FILE");
      // Refused now, not after a whole race written into nothing.
      char reason[256];
      if (const KtErrorCode code = ktEngineProbeOutputFile(value, reason, sizeof(reason))) {
        std::fprintf(stderr, "kova: option '%s \"%s\"' refused: %s (code %d: %s)\n", name, value, reason, code,
                     KtError::text(code));
        return -code;
      }
      if (log) {
        KartSampleRace::enable(value);
      } else {
        KartSampleRace::enableSoundLog(value);
      }
    } else {
      const long most = laps ? 99 : KartSampleRace::kMaxKarts;
      char* end = nullptr;
      const long n = value != nullptr ? std::strtol(value, &end, 10) : 0;
      if (value == nullptr || end == value || *end != 0 || n < 1 || n > most)
        return refuse(laps ? "--laps" : "--karts", laps ? "N, a whole number from 1 to 99" : "N, a whole number from 1 to 12");
      if (laps) {
        KartSampleRace::setLaps(static_cast<int32_t>(n));
      } else {
        KartSampleRace::setKarts(static_cast<int32_t>(n));
        KartSampleRace::enableRace();
      }
    }
    ++i;
  }
  argv[kept] = nullptr;
  return kept;
}
// The game's options as the usage lists them, after the engine's.
const KtProgramOption kGameOptions[] = {
    {"--kart-log", "FILE", "run the sample race and log every kart's frame to FILE"},
    {"--laps", "N", "run the sample race for N laps (1 to 99), then exit"},
    {"--karts", "N", "run the sample race with the first N karts of the grid (1 to 12, 4 by default)"},
    {"--mode", "NAME", "run the sample race in race mode NAME (\"Race\" by default, \"Time Trial\", \"Gates\"...)"},
    {"--sound-log", "FILE", "run the sample race, every kart sound call a JSON line a frame to FILE"},
    {"--fuel", nullptr, "run the sample race as a fuel race"},
    {"--wet", nullptr, "run the sample race in wet weather"},
    {"--trap-bubble", nullptr, "run the sample race with a trap bubble dropped by kart 1"},
    {"--bubbles", nullptr, "run the sample race with a homing bubble from kart 3 and a ricochet bubble from kart 2"},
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
  static const GameAreaSystemMaker kSystems[] = {{"MoverManagerSystem", &MoverManagerSystem::make},
                                                 {"AnimationSystem", &AnimationSystem::make},
                                                 {"AIManagerSystem", &AIManagerSystem::make},
                                                 {"AIWorldSystem", &AIWorldSystem::make},
                                                 {"KartSystem", &KartSystem::make},
                                                 {"AudioGameSystem", &AudioGameSystem::make},
                                                 {"TrackSpaceSystem", &TrackSpaceSystem::make},
                                                 {"KartSpawnSystem", &KartSpawnSystem::make},
                                                 {"KickUpSubSystem", &KickUpSubSystem::make},
                                                 {"CrowdSystem", &CrowdSystem::make},
                                                 {"WorldObjectPlacementSystem", &WorldObjectPlacementSystem::make},
                                                 {"WorldObjectSpawnSystem", &WorldObjectSpawnSystem::make},
                                                 {"RaceManagerSystem", &RaceManager::make},
                                                 {"RaceScoreSystem", &RaceScoreSystem::make},
                                                 {"RaceStartGridSequence", &RaceStartGridSequence::make},
                                                 {"RaceStartRollingSequence", &RaceStartRollingSequence::make},
                                                 {"RaceFlowSystem", &RaceFlowSystem::make},
                                                 {"RaceSystemDamage", &RaceSystemDamage::make},
                                                 {"RaceSystemPowerup", &RaceSystemPowerup::make},
                                                 {"RaceSystemPickup", &RaceSystemPickup::make},
                                                 {"RaceSystemWeapons", &RaceSystemWeapons::make},
                                                 {"RaceSystemVFXSpawner", &RaceSystemVFXSpawner::make},
                                                 {"AudioObjectManager", &AudioObjectManager::make},
                                                 {"GameplayObjectSystem", &GameplayObjectSystem::make},
                                                 {"CameraSystem", &CameraSystem::make},
                                                 {"KartSkidMarksSystem", &KartSkidMarksSystem::make},
                                                 {"UtilsSystem", &UtilsSystem::make},
                                                 {"EnvironmentSystem", &EnvironmentSystem::make},
                                                 {"UiSystem", &UiSystem::make}};
  GameAreaSystems::install(kSystems, sizeof(kSystems) / sizeof(kSystems[0]));
  ktEngineSetProgramOptions(kGameOptions, sizeof(kGameOptions) / sizeof(kGameOptions[0]));
  // A negative answer is the refusing option's code.
  const int engineArgc = takeGameOptions(argc, argv);
  if (engineArgc < 0) return engineArgc == -1 ? KtErr::kInvalid : -engineArgc;
  return ktEngineMain(engineArgc, argv);
}

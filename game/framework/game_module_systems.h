// The game systems in GameModule's creation order: X(type, name) for each.
// This order is the order of initialisation, activation, update and memory warnings;
// shutdown runs it backwards. Entries of type GameSubsystem or RaceGameSubsystem are made by the
// game areas above the framework through the makers the program installs (game_area_systems.h).
#pragma once

// Expands one list of type and name pairs through whatever macro is passed as X, so each expansion
// sees the same entries in the same order. GameModule expands it twice in its class, once into a
// getter and once into a null-initialised pointer per entry. The name is pasted into get##Name and
// m_##Name, so it must be a plain identifier, unique here and different from the engine module
// class names, whose getters share the pattern; the type may be qualified or repeated, as both
// race start sequences show. The 71 entries match GameModule::kSystemCount, which must change with
// them. A // comment inside would swallow the entries after it.
#define GAME_MODULE_SYSTEMS(X) \
  X(GameProfilerSystem, GameProfilerSystem) \
  X(DeviceGameSystem, DeviceGameSystem) \
  X(network::NetworkSystem, NetworkSystem) \
  X(NetRaceCoordinator, NetRaceCoordinator) \
  X(SaveSystemImplementation, SaveSystemImplementation) \
  X(StateSuspendController, StateSuspendController) \
  X(PlayersSystem, PlayersSystem) \
  X(EntrantsSystem, EntrantsSystem) \
  X(SignInGameCentreImplementation, SignInGameCentreImplementation) \
  X(FacebookImplementationIOS, FacebookImplementationIOS) \
  X(ImageDownloaderImplementationIOS, ImageDownloaderImplementationIOS) \
  X(GameSubsystem, PerksSystem) \
  X(RaceDataSystem, RaceDataSystem) \
  X(GameSubsystem, PostEventCameraSystem) \
  X(MultiplayerManagerSystem, MultiplayerManagerSystem) \
  X(GameSubsystem, MoverManagerSystem) \
  X(GameSubsystem, AnimationSystem) \
  X(GameSubsystem, AIManagerSystem) \
  X(GameSubsystem, AIWorldSystem) \
  X(GameSubsystem, KartSystem) \
  X(GameSubsystem, AudioGameSystem) \
  X(GameSubsystem, TrackSpaceSystem) \
  X(GameSubsystem, KartSpawnSystem) \
  X(VyrnetSystem, GameVyrnetSystem) \
  X(NetRateLimitManager, NetRateLimitManager) \
  X(FileGroupSystem, FileGroupSystem) \
  X(UnlockSystemBase, UnlockSystem) \
  X(game::RichPresenceSystem, RichPresenceSystem) \
  X(GameSubsystem, CrowdSystem) \
  X(GameSubsystem, GamerPicTextureInterface) \
  X(GameSubsystem, WorldObjectPlacementSystem) \
  X(GameSubsystem, WorldObjectSpawnSystem) \
  X(GameSubsystem, KickUpSubSystem) \
  X(RaceManagerSystem, RaceManagerSystem) \
  X(GameSubsystem, RaceScoreSystem) \
  X(RaceStartSequenceGameSubsystem, RaceStartGridSequence) \
  X(RaceStartSequenceGameSubsystem, RaceStartRollingSequence) \
  X(RaceGameSubsystem, RaceSystemSlipstream) \
  X(GameSubsystem, RaceSystemDamage) \
  X(GameSubsystem, RaceSystemPickup) \
  X(GameSubsystem, RaceSystemWeapons) \
  X(GameSubsystem, RaceSystemPowerup) \
  X(GameSubsystem, RaceSystemRaceModifier) \
  X(GameSubsystem, RaceSystemVFXSpawner) \
  X(GameSubsystem, AudioObjectManager) \
  X(GameSubsystem, GameplayObjectSystem) \
  X(RaceGameSubsystem, RaceSystemFuel) \
  X(GameSubsystem, RaceSystemTotalRacing) \
  X(GameSubsystem, RaceFlowSystem) \
  X(GameSubsystem, RaceSystemPointsGate) \
  X(GameSubsystem, RaceSystemCatchTheTrophy) \
  X(GameSubsystem, RaceSystemPolePosition) \
  X(GameSubsystem, RaceSystemElimination) \
  X(GameSubsystem, RaceSystemEliminationClassic) \
  X(GameSubsystem, RaceSystemTimetrial) \
  X(ForceFeedbackSystem, ForceFeedbackSystem) \
  X(GameSubsystem, CameraSystem) \
  X(GameSubsystem, DebugCameraSystem) \
  X(RaceGameSubsystem, PlayModifierSystem) \
  X(GameCrawlerSystem, GameCrawlerSystem) \
  X(SmoketestSystem, SmoketestSystem) \
  X(GameSubsystem, UtilsSystem) \
  X(ArtProfileSystem, ArtProfileSystem) \
  X(GameSubsystem, KartSkidMarksSystem) \
  X(GameSubsystem, AttachmentHelperSystem) \
  X(GameSubsystem, EnvironmentSystem) \
  X(GameSubsystem, VisualScriptingSystem) \
  X(AchievementsSystem, AchievementsSystem) \
  X(GameSubsystem, UiSystem) \
  X(GameSubsystem, TrioAssetSystem) \
  X(AnalyticsSystem, AnalyticsSystem)

// Weapon spawners: the type from data, the event and the spawn of an ownerless shockwave.
#include "camera_audio/world_animation/weapon_spawner_component.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "camera_audio/world_animation/mover_manager_system.h"
#include "camera_audio/world_animation/weapon_spawner_launcher.h"
#include "framework/gamevalues/game_value_database.h"
#include "world/events/kt_event_component.h"
#include "world/render/kt_render_property_reader.h"

#include <cstring>

// Resolves a spawner's weapon name to a table index at initialise and, on a spawn event, hands
// that index to the process-wide launcher. The launcher pointer is the only link to the weapons:
// with none installed the event does nothing. The component keeps the launcher found at initialise
// and looks again at each event if there was none.
KT_DEFINE_TYPE(WeaponSpawnerComponent, "WeaponSpawner", &KtGameComponent::s_typeInfo);

namespace {
// The position is the weapon type: kShockwave (6) must stay the index of "Shockwave" and kNoWeapon
// (9) the number of entries, since typeOf loops up to it.
const char* const kWeaponTypes[] = {"RicochetProjectile", "HomingProjectile", "EnergyProjectile", "OilSlick", "Balloon",
                                    "SafetyCar",          "Shockwave",        "RainCloud",        "BottleRocket"};
WeaponSpawnerLauncher* g_launcher = nullptr;
} // namespace

void WeaponSpawnerLauncher::install(WeaponSpawnerLauncher* launcher) { g_launcher = launcher; }

void WeaponSpawnerLauncher::uninstall(const WeaponSpawnerLauncher* launcher) {
  // After install(A) and install(B), a late uninstall(A) leaves B in use.
  if (g_launcher == launcher) g_launcher = nullptr;
}

WeaponSpawnerLauncher* WeaponSpawnerLauncher::installed() { return g_launcher; }

WeaponSpawnerComponent::WeaponSpawnerComponent(MoverManagerSystem* owner, KtIAllocPool*)
    : manager(owner), instance(GameValueCollection::initInvalid(nullptr)) {}

WeaponSpawnerComponent::~WeaponSpawnerComponent() = default;

uint32_t WeaponSpawnerComponent::typeOf(const char* text) {
  for (uint32_t i = 0; i < kNoWeapon; ++i)
    if (text != nullptr && std::strcmp(text, kWeaponTypes[i]) == 0) return i;
  return kNoWeapon;
}

KtErrorCode WeaponSpawnerComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  (void)KtString::copyBounded(name, ctx.name != nullptr ? ctx.name : "", sizeof(name));
  // Holds a missing text's error while setup goes on, so the spawn listener is still added and a
  // shockwave can fire even without its "Template".
  KtErrorCode result = 0;
  char type[32] = {}, templ[64] = {}, path[64] = {}, instanceName[64] = {};
  const struct {
    const char* key;
    char* out;
    uint32_t size;
  } texts[] = {{"WeaponType", type, sizeof(type)}, {"Template", templ, sizeof(templ)}, {"InstancePath", path, sizeof(path)},
               {"InstanceName", instanceName, sizeof(instanceName)}};
  for (const auto& t : texts)
    if (!KtRenderPropertyReader::readText(ctx.sources, t.key, t.out, t.size))
      result = KT_FAIL(KtErr::kBadNumber, "WeaponSpawner %s: no %s", name, t.key);
  weaponType = typeOf(type);
  // from data: an unknown name spawns nothing, never an index past the table
  if (weaponType == kNoWeapon) KtLog::warning("GAME", "WeaponSpawner %s: unknown weapon type \"%s\"; it spawns nothing\n", name, type);
  // instance stays the invalid collection from the constructor unless all three texts are there.
  if (templ[0] != 0 && path[0] != 0 && instanceName[0] != 0)
    instance = GameValueCollection(GameValueDatabase::instance(), path, templ).findInstanceByName(instanceName);
  launcher = WeaponSpawnerLauncher::installed();
  events = static_cast<KtEventComponent*>(KtGameObjectInstance::findComponent(parent, &KtEventComponent::s_typeInfo));
  // This code replaces a missing-text error kept in result.
  if (events == nullptr) return KT_FAIL(KtErr::kNotFound, "WeaponSpawner %s: no event component", name);
  (void)events->addListener(kSpawnWeapon, KtEventComponent::Listener::fromMember(this, &WeaponSpawnerComponent::onSpawnWeapon));
  return result;
}

KtErrorCode WeaponSpawnerComponent::onSpawnWeapon(uint32_t, KtWorldObjectNode*) {
  // Without a manager the state counts as 0, which the range 1 to 4 below rejects, so nothing
  // fires.
  const int32_t state = manager != nullptr ? manager->raceFlowState() : 0;
  if (state < 1 || state > 4 || weaponType != kShockwave) return 0;
  WeaponSpawnerLauncher* fire = launcher != nullptr ? launcher : WeaponSpawnerLauncher::installed();
  if (fire == nullptr) return 0;
  // Counted before the log and the launch: the first shot sees spawned at 1 and goes out with
  // quiet false, and from the second on quiet is true.
  ++spawned;
  // it fires on a timer all race: the first shot in the plain log, every one with --log-frames
  if (KtLog::frameTraces() || spawned == 1)
    KtLog::outputArgs("GAME", "WeaponSpawner %s: fires a %s\n", name, kWeaponTypes[weaponType]);
  fire->launchDetached(weaponType, static_cast<int32_t>(kSpawnKind), spawned > 1);
  return 0;
}

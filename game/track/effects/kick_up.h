// Wheel kick-up: one particle effect definition per physics-material surface tag (plus the rain
// ones), read from game values, whose remaps drive emitter parameters from speed and skid.
#pragma once

#include "base/containers/kt_hash_map.h"
#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "game_subsystem.h"
#include "world/render/standin/kt_render_proxies.h"

#include <cstdint>

class GameValueCollection;
class GameValueDatabase;
class KtIAllocPool;
class ParticleEffectList;
class ParticleEffectRecord;
struct GameValueEntry;

struct KickUpParamRemap {
  enum Input : int32_t { kSpeed = 0, kSkid = 1, kNone = 2 };
  // Binds the eight entries of one "KickUpParamRemap" instance and derives the template;
  // an unknown "param_type" or "mod_type" leaves that part as it was.
  void read(GameValueCollection& instance);
  // The parameter posted for these inputs: the curve at the clamped, scaled input, or the
  // neutral Scale 1.0 when disabled (disableAll: the definition's switch).
  KtParticleParameter evaluate(float speed, float skid, bool disableAll) const;

  const GameValueEntry* paramType = nullptr;
  const GameValueEntry* emitterName = nullptr;
  const GameValueEntry* modType = nullptr;
  const GameValueEntry* inputType = nullptr;
  const GameValueEntry* inputScale = nullptr;
  const GameValueEntry* inputBias = nullptr;
  const GameValueEntry* outputCurve = nullptr;
  const GameValueEntry* disable = nullptr;
  int32_t input = kNone;
  KtParticleParameter parameter;
};

struct KickUpFX {
  explicit KickUpFX(KtIAllocPool* pool) : allocator(pool), remaps(pool) {}
  // Entries, tag and remaps of one "KickUpFX" instance; a material name shorter than four
  // characters keeps the tag and reads no remaps. 12 when the remaps do not fit.
  [[nodiscard]] KtErrorCode read(GameValueCollection& instance);
  const char* getName() const;
  const char* getEffectName() const;
  bool isDisabled() const;

  KtIAllocPool* allocator;
  const GameValueEntry* name = nullptr;
  const GameValueEntry* pfxName = nullptr;
  const GameValueEntry* materialName = nullptr;
  const GameValueEntry* disableAll = nullptr;
  uint32_t tag = 0;
  KtVector<KickUpParamRemap> remaps;
};

class KickUpSubSystem : public GameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  static constexpr const char* kCollection = "kart_vfx.KickUp.Effects";
  static constexpr const char* kType = "KickUpFX";
  static constexpr uint32_t kMaxEffects = 0xFFFF;

  KickUpSubSystem() = default;
  ~KickUpSubSystem() override;
  // GameModule's maker for "KickUpSubSystem".
  static GameSubsystem* make(KtIAllocPool* heap);

  // The "UPDATE" map's "KICKUP" pool and the configuration flag "Kickup.debugDisable".
  [[nodiscard]] KtErrorCode initialise() override;
  [[nodiscard]] KtErrorCode initialiseWith(KtIAllocPool* heap, bool debugDisable);
  void activate() override;
  // Definitions from database (the process's when null) and the tweakables; then enabled.
  void activateWith(const GameValueDatabase* database);
  [[nodiscard]] KtErrorCode update(float dt) override;
  [[nodiscard]] KtErrorCode shutdown() override;

  // Null when disabled; the forced definition in test mode; else the tag's.
  KickUpFX* findEffect(uint32_t tag);
  KickUpFX* getRainEffect() const { return m_rainEffect; }
  KickUpFX* getBigRainEffect() const { return m_bigRainEffect; }
  bool isReloadPending() const { return m_reloadPending; }
  bool isDisabled() const { return m_disabled; }
  uint32_t getEffectCount() const { return m_effects != nullptr ? m_effects->count() : 0; }

private:
  void loadEffects();
  void reload();
  void destroyEffects();
  KickUpFX* findByName(const char* name);

  KtIAllocPool* m_heap = nullptr;
  KtHashMap<uint32_t, KickUpFX*>* m_effects = nullptr;
  const GameValueDatabase* m_database = nullptr;
  const GameValueEntry* m_reload = nullptr;
  const GameValueEntry* m_overrideName = nullptr;
  const GameValueEntry* m_testModeStart = nullptr;
  const GameValueEntry* m_testModeEnd = nullptr;
  const GameValueEntry* m_rainName = nullptr;
  const GameValueEntry* m_bigRainName = nullptr;
  KickUpFX* m_overrideEffect = nullptr;
  KickUpFX* m_rainEffect = nullptr;
  KickUpFX* m_bigRainEffect = nullptr;
  bool m_overrideActive = false;
  bool m_reloadPending = false;
  bool m_disabled = false;
};

// One wheel's kick-up: a record reused for every surface, re-aimed rather than respawned.
class KickUpWheel {
public:
  void init(const char* attachmentName, ParticleEffectList* list);
  // Stops the effect; with a definition re-aims (or first spawns) and starts it.
  void setEffect(KickUpFX* definition);
  void clear();
  void destroy();
  // Posts every remap's parameter; nothing without a definition.
  void updateParameters(float speed, float skid);
  ParticleEffectRecord* getRecord() const { return m_record; }
  KickUpFX* getDefinition() const { return m_definition; }

private:
  ParticleEffectList* m_list = nullptr;
  const char* m_attachment = nullptr;
  ParticleEffectRecord* m_record = nullptr;
  uint32_t m_remapCount = 0;
  const KickUpParamRemap* m_remaps = nullptr;
  KickUpFX* m_definition = nullptr;
};

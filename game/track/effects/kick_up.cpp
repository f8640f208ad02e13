// Kick-up definitions, the system that holds them by surface tag, and the wheels.
#include "track/effects/kick_up.h"

#include "base/app/kt_application_module.h"
#include "base/config/kt_config_store.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/math/kt_math.h"
#include "game_module.h"
#include "gamevalues/game_value.h"
#include "gamevalues/game_value_collection.h"
#include "gamevalues/game_value_curve.h"
#include "gamevalues/game_value_database.h"
#include "track/effects/effect_values.h"
#include "track/effects/particle_effect_list.h"
#include "world/render/kt_particle_effect_component.h"

#include <cstdlib>
#include <cstring>

// Turns game-value definitions into wheel particle effects and drives their emitters from speed
// and skid. activateWith() loads the definitions into a map keyed by a tag made from the material
// name; findEffect() looks one up, and KickUpWheel::setEffect() aims the wheel's record at it.
// updateParameters() then evaluates the remaps and posts the results to the effect. The subsystem
// owns the definitions, while wheels hold plain pointers to them and their remaps, so a wheel must
// let go of a definition before it is destroyed. update() polls the switches for reloading and
// test mode.
KT_DEFINE_TYPE(KickUpSubSystem, "KickUpSubSystem", &GameSubsystem::s_typeInfo);

namespace {
struct NamedId {
  const char* name;
  uint32_t id;
};
const NamedId kParameters[] = {
    {"Initial Speed", 18}, {"Initial Speed Variance", 19}, {"Divergence", 5},       {"Divergence X", 6},
    {"Divergence Y", 7},   {"Lifetime", 22},               {"Lifetime Variance", 23}, {"Spawnrate", 34},
    {"Particle Height", 28}, {"Particle Width", 27},       {"Particle Size", 33},
};
const NamedId kModes[] = {{"Add", KtParticleParameter::kAdd}, {"Scale", KtParticleParameter::kScale},
                          {"Override", KtParticleParameter::kOverride}};

// out is written only on a match, so a caller can test the result and leave its own value alone.
// The comparison is exact, case included.
template <size_t N>
bool lookUp(const NamedId (&table)[N], const char* text, uint32_t& out) {
  for (const NamedId& entry : table)
    if (std::strcmp(entry.name, text) == 0) {
      out = entry.id;
      return true;
    }
  return false;
}

using EffectValues::takeSwitch;
const char* textOf(const GameValueEntry* entry) { return EffectValues::text(entry); }
bool flagOf(const GameValueEntry* entry) { return EffectValues::flag(entry); }
// A missing or non-float entry gives 0, so a remap without an input scale works from its bias
// alone.
float numberOf(const GameValueEntry* entry) { return EffectValues::number(entry); }
} // namespace

// Keeps the entries as well as what is derived from them: scale, bias, curve and disable are read
// again at each evaluate(), so edits to them take effect there, while emitter, input kind,
// parameter and mode hold until the next read().
void KickUpParamRemap::read(GameValueCollection& instance) {
  paramType = instance.getField("param_type");
  emitterName = instance.getField("emitter_name");
  modType = instance.getField("mod_type");
  inputType = instance.getField("input_type");
  inputScale = instance.getField("input_scale");
  inputBias = instance.getField("input_bias");
  outputCurve = instance.getField("output_curve");
  disable = instance.getField("disable");
  // The emitter name is a number written as text: "3" selects 3, and text that does not start with
  // a number gives 0.
  parameter.setEmitter(static_cast<uint32_t>(std::atoi(textOf(emitterName))));
  const char* kind = textOf(inputType);
  input = std::strcmp(kind, "Speed") == 0 ? kSpeed : (std::strcmp(kind, "Skid") == 0 ? kSkid : kNone);
  uint32_t found = 0;
  if (lookUp(kParameters, textOf(paramType), found)) parameter.setParameterId(found);
  if (lookUp(kModes, textOf(modType), found)) parameter.setMode(found);
}

KtParticleParameter KickUpParamRemap::evaluate(float speed, float skid, bool disableAll) const {
  KtParticleParameter out = parameter;
  if (disableAll || flagOf(disable)) {
    out.setMode(KtParticleParameter::kScale);  // leaves the emitter as it is
    out.setValue(1.0f);
    return out;
  }
  const float in = input == kSpeed ? speed : (input == kSkid ? skid : 0.0f);
  // With scale 0.02 and bias 0.1, a speed of 30 gives 0.7, and a speed of 60 gives 1.3, clamped to
  // 1. The curve is thus sampled within 0 to 1, and its result is clamped to the same range.
  const float x = KtMath::clamp01(in * numberOf(inputScale) + numberOf(inputBias));
  // a curve without a value passes its input through
  const GameValueControlCurve* curve = GameValueCurve::getControlPoints(outputCurve != nullptr ? outputCurve->value : nullptr);
  out.setValue(KtMath::clamp01(curve != nullptr ? GameValueCurve::sample(*curve, x) : x));
  return out;
}

// The entries are bound before the tag test, so a definition without a usable material name still
// has its name and effect, which is enough for activateWith() to pick it as a rain effect.
KtErrorCode KickUpFX::read(GameValueCollection& instance) {
  name = instance.getField("_metadata_");
  pfxName = instance.getField("pfx_name");
  materialName = instance.getField("ph_mat_name");
  disableAll = instance.getField("disable_all");
  const char* material = textOf(materialName);
  if (std::strlen(material) < 4) return 0;  // no tag: the tag and remaps stay as they were
  // The first character goes in the lowest byte, so "ROAD" packs to 0x44414F52; characters past
  // the fourth are ignored. The cast to uint8_t keeps characters above 127 from spreading sign
  // bits over the other bytes.
  tag = static_cast<uint32_t>(static_cast<uint8_t>(material[0])) | static_cast<uint32_t>(static_cast<uint8_t>(material[1])) << 8 |
        static_cast<uint32_t>(static_cast<uint8_t>(material[2])) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(material[3])) << 24;
  remaps.clear();
  GameValueCollection children = GameValueCollection::initChild(instance, "KickUpParamRemap");
  const int32_t count = children.getCount();
  // If this fails, the tag has already been replaced and the old remaps are gone.
  if (count > 0 && remaps.setCapacity(static_cast<uint32_t>(count), KtVector<KickUpParamRemap>::kUnbounded) != 0)
    return KT_FAIL(KtErr::kNoMemory, "KickUp %s: no room for %d remaps", getName(), count);
  for (int32_t i = 0; i < count; ++i) {
    GameValueCollection child = children.getInstance(i);
    KickUpParamRemap remap;
    remap.read(child);
    (void)remaps.append(remap);  // room made above
  }
  return 0;
}

const char* KickUpFX::getName() const { return textOf(name); }
const char* KickUpFX::getEffectName() const { return textOf(pfxName); }
bool KickUpFX::isDisabled() const { return flagOf(disableAll); }

GameSubsystem* KickUpSubSystem::make(KtIAllocPool* heap) { return ktPoolNew<KickUpSubSystem>(heap); }

KickUpSubSystem::~KickUpSubSystem() { (void)shutdown(); }

KtErrorCode KickUpSubSystem::initialise() {
  KtApplicationModule* application = owner != nullptr ? owner->getKtApplicationModule() : nullptr;
  KtMemoryMapManager* maps = application != nullptr ? application->getMemoryMapManager() : nullptr;
  KtIAllocPool* heap = maps != nullptr ? maps->findPool("UPDATE", "KICKUP") : nullptr;
  bool disabled = false;
  if (application != nullptr && application->getConfigStore() != nullptr)
    (void)application->getConfigStore()->getBool("Kickup.debugDisable", disabled, false);  // the default when absent
  return initialiseWith(heap, disabled);
}

KtErrorCode KickUpSubSystem::initialiseWith(KtIAllocPool* heap, bool debugDisable) {
  KT_FAIL_IF(heap == nullptr, KtErr::kMissingObject, "KickUpSubSystem: no KICKUP pool");
  m_heap = heap;
  m_disabled = debugDisable;
  m_effects = ktPoolNew<KtHashMap<uint32_t, KickUpFX*>>(heap, heap);
  KT_FAIL_IF(m_effects == nullptr, KtErr::kNoMemory, "KickUpSubSystem: no room for the definitions");
  m_effects->setMaxCount(kMaxEffects);
  return 0;
}

void KickUpSubSystem::activate() { activateWith(nullptr); }

void KickUpSubSystem::activateWith(const GameValueDatabase* database) {
  m_database = database != nullptr ? database : GameValueDatabase::instance();
  if (m_database == nullptr || m_effects == nullptr) return;
  m_reload = m_database->lookup("kart_vfx.KickUp.reload");
  m_overrideName = m_database->lookup("kart_vfx.KickUp.ku_override");
  m_testModeStart = m_database->lookup("kart_vfx.KickUp.test_mode_start");
  m_testModeEnd = m_database->lookup("kart_vfx.KickUp.test_mode_end");
  m_rainName = m_database->lookup("kart_vfx.KickUp.rain_override");
  m_bigRainName = m_database->lookup("kart_vfx.KickUp.bigRainOverride");
  // Loading comes before the rain search because it deletes the old definitions and nulls the
  // pointers to them.
  loadEffects();
  m_rainEffect = m_bigRainEffect = nullptr;
  for (auto& entry : *m_effects) {
    KickUpFX* fx = entry.value;
    if (std::strcmp(fx->getName(), textOf(m_rainName)) == 0) m_rainEffect = fx;
    if (std::strcmp(fx->getName(), textOf(m_bigRainName)) == 0) m_bigRainEffect = fx;
  }
  enabled = 1;
}

void KickUpSubSystem::destroyEffects() {
  if (m_effects == nullptr) return;
  for (auto& entry : *m_effects) ktPoolDelete(m_heap, entry.value);
  m_effects->clear();
  m_overrideEffect = m_rainEffect = m_bigRainEffect = nullptr;
}

void KickUpSubSystem::loadEffects() {
  m_overrideActive = false;
  destroyEffects();
  GameValueCollection collection(m_database, kCollection, kType);
  const int32_t count = collection.getCount();
  for (int32_t i = 0; i < count; ++i) {
    GameValueCollection instance = collection.getInstance(i);
    auto* fx = ktPoolNew<KickUpFX>(m_heap, m_heap);
    if (fx == nullptr) {
      (void)KT_FAIL(KtErr::kNoMemory, "KickUpSubSystem: no room for definition %d", i);
      // Running out of memory for the object ends the load and keeps what was read so far; the
      // failures below skip just the one definition.
      return;
    }
    KtErrorCode code = fx->read(instance);
    // A new definition without a usable material name keeps tag 0, so it takes that key in the
    // map, and a second one like it is refused as a duplicate.
    if (code == 0 && m_effects->find(fx->tag) != nullptr)
      code = KT_FAIL(KtErr::kAlreadyExists, "KickUpSubSystem: %s has the tag of an earlier definition", fx->getName());
    if (code == 0 && m_effects->insert(fx->tag, fx) != 0)
      code = KT_FAIL(m_effects->count() >= kMaxEffects ? KtErr::kNoRoom : KtErr::kNoMemory,
                     "KickUpSubSystem: no room for %s", fx->getName());
    if (code != 0) ktPoolDelete(m_heap, fx);  // the first one read wins
  }
}

KickUpFX* KickUpSubSystem::findByName(const char* name) {
  if (m_effects == nullptr) return nullptr;
  for (auto& entry : *m_effects)
    if (std::strcmp(entry.value->getName(), name) == 0) return entry.value;
  return nullptr;
}

// Re-reads the definitions already in the map, found again by name: new ones are not added, and
// one that is gone keeps its last contents. It also ends test mode. m_effects is not tested here;
// update() has done so.
void KickUpSubSystem::reload() {
  m_overrideActive = false;
  GameValueCollection collection(m_database, kCollection, kType);
  for (auto& entry : *m_effects) {
    uint8_t found = 0;
    GameValueCollection instance = collection.findInstanceByName(entry.value->getName(), &found);
    // in place: wheels keep their pointers; the map key stays
    if (found != 0) (void)entry.value->read(instance);
  }
}

KtErrorCode KickUpSubSystem::update(float) {
  // The flag lasts for one update: it is raised below when test mode starts or ends and dropped at
  // the next call.
  m_reloadPending = false;
  if (m_effects == nullptr) return 0;
  if (takeSwitch(m_reload)) reload();
  if (takeSwitch(m_testModeStart)) {
    m_overrideActive = false;
    m_overrideEffect = nullptr;
    for (auto& entry : *m_effects)
      if (std::strcmp(entry.value->getName(), textOf(m_overrideName)) == 0) {
        m_overrideActive = true;
        m_overrideEffect = entry.value;
      }
    m_reloadPending = true;
  }
  // Handled after the start switch, so if both are set in one update, the end wins.
  if (takeSwitch(m_testModeEnd)) {
    m_overrideActive = false;
    m_reloadPending = true;
  }
  return 0;
}

KtErrorCode KickUpSubSystem::shutdown() {
  // The definitions go before the map, which holds the pointers needed to free them. Both steps
  // pass over a null map, so the destructor can call this again.
  destroyEffects();
  if (m_effects != nullptr) ktPoolDelete(m_heap, m_effects);
  m_effects = nullptr;
  return 0;
}

KickUpFX* KickUpSubSystem::findEffect(uint32_t tag) {
  if (m_disabled || m_effects == nullptr) return nullptr;
  // The override comes before the lookup, so it also answers for tags that have no definition.
  if (m_overrideActive) return m_overrideEffect;
  KickUpFX** found = m_effects->find(tag);
  return found != nullptr ? *found : nullptr;
}

void KickUpWheel::init(const char* attachmentName, ParticleEffectList* list) {
  // Kept as a pointer and read later, at the first spawn, so the text must still exist then.
  m_attachment = attachmentName;
  m_list = list;
}

void KickUpWheel::setEffect(KickUpFX* definition) {
  if (m_record != nullptr && m_record->effect != nullptr) m_record->effect->stop();
  m_remaps = nullptr;
  m_remapCount = 0;
  m_definition = definition;
  if (definition == nullptr) return;  // the record stays, stopped
  m_remaps = definition->remaps.begin();
  m_remapCount = definition->remaps.count();
  if (m_record != nullptr) {
    if (m_record->effect != nullptr) {
      m_record->effect->setEffect(DefaultParticlePack, definition->getEffectName());
      m_record->effect->start();
    }
    return;
  }
  char name[16] = {};
  std::strncpy(name, definition->getEffectName(), sizeof(name) - 1);
  // Spawned with autostart, so no start() call follows. If the spawn fails, m_record stays null
  // and the next setEffect() with a definition tries again.
  m_record = m_list != nullptr ? m_list->spawnAttachedEffect(name, m_attachment, true) : nullptr;
  if (m_record != nullptr && m_record->component != nullptr) m_record->component->setAltTransform(1);  // moves sub-effects too
}

void KickUpWheel::clear() {
  if (m_record != nullptr && m_record->effect != nullptr) m_record->effect->stop();
  m_definition = nullptr;
  m_remaps = nullptr;
  m_remapCount = 0;
}

void KickUpWheel::destroy() {
  clear();
  if (m_record != nullptr && m_list != nullptr) (void)m_list->destroyEffect(m_record);
  m_record = nullptr;
}

void KickUpWheel::updateParameters(float speed, float skid) {
  if (m_definition == nullptr || m_record == nullptr || m_record->effect == nullptr) return;
  const bool all = m_definition->isDisabled();
  // Disabled remaps are posted too, as Scale 1.0, so switching one off sends a neutral value
  // instead of just ending the updates.
  for (uint32_t i = 0; i < m_remapCount; ++i) m_record->effect->setParameter(m_remaps[i].evaluate(speed, skid, all));
}

// Forwarding a "distance_effect" entry to a weapon model's shader.
#include "track/effects/distance_effect_component.h"

#include "base/core/kt_log.h"
#include "base/value/kt_short_name.h"
#include "gamevalues/game_value.h"
#include "gamevalues/game_value_collection.h"
#include "gamevalues/game_value_database.h"
#include "world/kt_component_init_context.h"
#include "world/kt_game_object_instances.h"

KT_DEFINE_TYPE(DistanceEffectComponent, "DistanceEffectComponent", &KtGameComponent::s_typeInfo);

KtErrorCode DistanceEffectComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  // The base goes first and its error ends the call before any lookup. A missing model, parameter
  // or instance is no error here; update tests for each of them instead.
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  char name[128] = {};
  (void)ctx.sources.readProperty(KtShortName("GDEEntry"), name, sizeof(name));  // missing: no instance
  model = parent != nullptr
              ? static_cast<KtModelComponent*>(KtGameObjectInstance::findComponent(parent, &KtModelComponent::s_typeInfo))
              : nullptr;
  // The result can be dropped because update asks curveParameter.isValid() before each use.
  if (model != nullptr) (void)model->findShaderParameter(curveParameter, 0, "m_curveParameters");
  bindEntry(name);
  return 0;
}

void DistanceEffectComponent::bindEntry(const char* name) {
  // Cleared before the lookup, so binding an unknown name drops the fields of the earlier instance
  // and does not leave them half in use.
  distGraph = distFactors = scaleFactors = nullptr;
  GameValueCollection effects(GameValueDatabase::instance(), "weapon_distance_vfx", "distance_effect");
  uint8_t found = 0;
  const GameValueCollection entry = effects.findInstanceByName(name != nullptr ? name : "", &found);
  // The found flag decides, not the returned collection. On a miss the three pointers stay null
  // and update does nothing.
  if (found == 0) {
    KtLog::outputArgs("GAME", "DistanceEffectComponent: no distance_effect \"%s\"; the model keeps its look\n",
                      name != nullptr ? name : "");
    return;
  }
  distGraph = entry.getField("dist_graph");
  distFactors = entry.getField("distfactors");
  scaleFactors = entry.getField("scalefactors");
}

// Reads the lists anew on each call and writes out only when it returns true, so a caller must not
// use the vector after false.
bool DistanceEffectComponent::curveParameters(KtVector4& out) {
  if (distFactors == nullptr || scaleFactors == nullptr) return false;  // no instance: logged when bound
  const KtVector<float>* dist = distFactors != nullptr ? GameValueFloatList::getList(distFactors->value) : nullptr;
  const KtVector<float>* scale = scaleFactors != nullptr ? GameValueFloatList::getList(scaleFactors->value) : nullptr;
  if (dist == nullptr || scale == nullptr || dist->count() < 2 || scale->count() < 2) {
    // Two entries each are needed; a short list would be read past its end.
    if (!m_reported)
      KtLog::outputArgs("GAME", "DistanceEffectComponent: distfactors or scalefactors has fewer than two entries\n");
    // Set on the first short list and never cleared in this class, so a call every frame logs one
    // line, even after another bindEntry.
    m_reported = true;
    return false;
  }
  // The last component is a range, not the far distance: scales {1, 0.25} with distances {10, 50}
  // give (1, 0.25, 10, 40).
  out = {(*scale)[0], (*scale)[1], (*dist)[0], (*dist)[1] - (*dist)[0]};
  return true;
}

void DistanceEffectComponent::update() {
  // Cheap tests first, as this runs every frame. A null scaleFactors is not tested here;
  // curveParameters returns false for it.
  if (model == nullptr || !curveParameter.isValid() || distFactors == nullptr) return;
  KtVector4 v;
  // The four floats go as one vec4 starting at v.x, hence the count of 1. When the lists are short
  // the model keeps the value it had.
  if (curveParameters(v)) model->setShaderParameter(curveParameter, &v.x, 1);
}

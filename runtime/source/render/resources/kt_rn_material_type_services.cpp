// The material-type services: global texture bindings from the parameter scopes' symbols, the
// forward-lit mark and the count of types reading the debug options.
#include "render/resources/kt_rn_material_type_services.h"

#include "gfx/kt_gfx_object.h"
#include "render/kt_rn_parameter_scope_manager.h"

namespace {

// Whether a stage of any technique knows the sampler or the constant.
bool anyStageReads(const KtRnMaterialTypeResource& type, const char* sampler, const char* constant) {
  for (uint32_t i = 0; i < type.getTechniqueCount(); ++i) {
    const KtRnMaterialTechnique& t = type.getTechnique(i);
    const KtGfxShaderQueries* stages[2] = {t.vertexShader, t.pixelShader};
    for (const KtGfxShaderQueries* stage : stages) {
      if (stage == nullptr) continue;
      if ((sampler != nullptr && stage->findSampler(sampler) >= 0) ||
          (constant != nullptr && stage->findConstant(constant) >= 0))
        return true;
    }
  }
  return false;
}

} // namespace

void KtRnParameterScopeService::inspectMaterialType(KtRnMaterialTypeResource& type) {
  if (m_scopes == nullptr) return;
  for (uint32_t i = 0; i < type.getTechniqueCount(); ++i) {
    const KtRnMaterialTechnique& t = type.getTechnique(i);
    for (const bool vertex : {true, false}) {
      const KtGfxShaderQueries* stage = vertex ? static_cast<const KtGfxShaderQueries*>(t.vertexShader) : t.pixelShader;
      if (stage == nullptr) continue;
      KtRnSymbolRecord records[KtRnParameterScopeManager::kMaxStageSymbols];
      uint32_t count = 0;
      if (m_scopes->bindShaderSymbols(*stage, records, &count) != 0 || count == 0) continue;  // reported there
      KtRnGlobalBinding bindings[KtRnParameterScopeManager::kMaxStageSymbols];
      for (uint32_t k = 0; k < count; ++k)
        bindings[k] = {records[k].symbol, uint8_t(records[k].samplers >> 8), uint8_t(records[k].samplers & 0xFFu)};
      // a fresh type has no globals yet, so nothing is replaced; no memory is reported there
      (void)(vertex ? type.setVertexGlobals(i, bindings, count) : type.setPixelGlobals(i, bindings, count));
    }
  }
}

void KtRnLightService::inspectMaterialType(KtRnMaterialTypeResource& type) {
  uint8_t lit = 0;
  for (uint32_t i = 0; i < type.getTechniqueCount(); ++i) {
    const KtGfxShaderQueries* pixel = type.getTechnique(i).pixelShader;
    if (pixel != nullptr && pixel->findConstant(kConstant) >= 0) lit = 1;
  }
  type.setForwardLit(lit);
}

void KtRnDebugOptionService::inspectMaterialType(KtRnMaterialTypeResource& type) {
  if (anyStageReads(type, nullptr, kConstant)) m_types.fetch_add(1, std::memory_order_relaxed);
}

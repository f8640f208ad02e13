// The renderer services every new material type is shown to: the parameter scopes' global
// textures, the projective light's inputs and the debug options' constants.
#pragma once

#include "render/resources/kt_rn_material_resources.h"

#include <atomic>
#include <cstdint>

class KtRnParameterScopeManager;

// Sets each technique's vertex and pixel globals: the scope symbols its shaders sample, with
// their texture and sampler slots. Without scopes it sets nothing.
class KtRnParameterScopeService final : public KtRnMaterialTypeService {
public:
  void setScopes(const KtRnParameterScopeManager* scopes) { m_scopes = scopes; }
  void inspectMaterialType(KtRnMaterialTypeResource& type) override;

private:
  const KtRnParameterScopeManager* m_scopes = nullptr;
};

// Marks a type forward lit when a technique's pixel shader has the first forward light's
// position constant.
class KtRnLightService final : public KtRnMaterialTypeService {
public:
  static constexpr const char* kConstant = "g_lightPosition0";
  void inspectMaterialType(KtRnMaterialTypeResource& type) override;
};

// Counts the types whose shaders read the debug options' packed constants.
class KtRnDebugOptionService final : public KtRnMaterialTypeService {
public:
  static constexpr const char* kConstant = "g_debugOption0";
  void inspectMaterialType(KtRnMaterialTypeResource& type) override;
  uint32_t typesReadingOptions() const { return m_types.load(std::memory_order_relaxed); }

private:
  std::atomic<uint32_t> m_types{0};  // types may be made on loader threads
};

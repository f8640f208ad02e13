// Material helpers: mesh-group selection and the instance parameters that take a material's.
#include "ui/utils/utils_material.h"

#include "base/math/kt_vector4.h"
#include "ui/utils/utils_text.h"
#include "world/render/kt_model_component.h"

#include <cstring>

namespace {
bool listed(int32_t group, KtModelComponent& model, const char* const* groups, uint32_t groupCount) {
  for (uint32_t i = 0; i < groupCount; ++i)
    if (groups[i] != nullptr && model.findMeshGroup(groups[i]) == group) return true;
  return false;
}

// Textures and values travel alike: the reference to the material's parameter.
void setParameters(KtModelComponent* model, const char* const* instanceNames, const char* const* sourceNames,
                   uint32_t count, uint64_t material, const char* const* groups, uint32_t groupCount, bool exclude) {
  if (model == nullptr) return;
  const uint32_t meshGroups = model->getMeshGroupCount();
  for (uint32_t g = 0; g < meshGroups; ++g) {
    if (listed(static_cast<int32_t>(g), *model, groups, groupCount) == exclude) continue;
    for (uint32_t p = 0; p < count; ++p) {
      KtModelShaderParameter handle;
      if (model->findShaderParameter(handle, g, instanceNames[p]) != 0 || !handle.isValid()) continue;
      const Utils::MaterialParameterRef ref{material, Utils::md5NameHash(sourceNames[p])};
      model->setShaderParameter(handle, &ref, 1);
    }
  }
}
} // namespace

void Utils::setMaterialTextureParameters(KtModelComponent* model, const char* const* instanceNames,
                                         const char* const* sourceNames, uint32_t count, uint64_t material,
                                         const char* const* groups, uint32_t groupCount, bool exclude) {
  setParameters(model, instanceNames, sourceNames, count, material, groups, groupCount, exclude);
}

void Utils::setMaterialValueParameters(KtModelComponent* model, const char* const* instanceNames,
                                       const char* const* sourceNames, uint32_t count, uint64_t material,
                                       const char* const* groups, uint32_t groupCount, bool exclude) {
  setParameters(model, instanceNames, sourceNames, count, material, groups, groupCount, exclude);
}

bool Utils::findShaderParamChecked(KtModelComponent* model, uint32_t level, const char* name, KtModelShaderParameter* handle) {
  const KtStandInNewModel* render = model != nullptr ? model->slot().model : nullptr;
  if (render == nullptr || handle == nullptr || name == nullptr || level >= KtModelShaderParameter::kMaxLods ||
      level >= render->getLodCount())
    return false;
  const uint32_t groups = render->getMeshGroupCount();
  for (uint32_t g = 0; g < groups; ++g) {
    const int16_t index = render->findShaderParameter(level, g, name);
    if (index == -1) continue;
    handle->index[level] = index;
    handle->found = 1;
    handle->model = model->slot().model;
    return true;
  }
  return false;
}

void Utils::setShaderParam(KtModelComponent* model, const KtModelShaderParameter& handle, const KtVector4& value) {
  if (model != nullptr && handle.isValid()) model->setShaderParameter(handle, &value.x, 1);
}

// Material helpers: mesh-group selection and the instance parameters that take a material's.
#include "ui/utils/utils_material.h"

#include "base/math/kt_vector4.h"
#include "ui/utils/utils_text.h"
#include "world/render/kt_model_component.h"

#include <cstring>

namespace {
// Chooses mesh groups of a model by name, finds shader parameters on them and writes values or
// material references there. The bulk setters walk the groups, keep those that the name list or
// the filters select, look each parameter up into a fresh handle and write through it. The single
// finders fill a handle that the caller passes to the single setters later, and those ignore a
// handle that is not valid. Parallel arrays are paired by index, so names and their sources or
// values need count entries each.
bool listed(int32_t group, KtModelComponent& model, const char* const* groups, uint32_t groupCount) {
  for (uint32_t i = 0; i < groupCount; ++i)
    if (groups[i] != nullptr && model.findMeshGroup(groups[i]) == group) return true;
  return false;
}

// Each named instance parameter found on each selected mesh group, with its index in the lists.
template <typename Apply>
void eachParameter(KtModelComponent& model, const char* const* instanceNames, uint32_t count, const char* const* groups,
                   uint32_t groupCount, bool exclude, Apply apply) {
  const uint32_t meshGroups = model.getMeshGroupCount();
  for (uint32_t g = 0; g < meshGroups; ++g) {
    // Comparing with exclude flips the choice in one test: without it a listed group is taken,
    // with it a listed group is skipped. An empty list therefore selects no group without exclude
    // and every group with it.
    if (listed(static_cast<int32_t>(g), model, groups, groupCount) == exclude) continue;
    for (uint32_t p = 0; p < count; ++p) {
      KtModelShaderParameter handle;
      // A group that lacks the parameter is an ordinary case and is passed over. The handle is
      // made anew for each look-up, so nothing found on an earlier group carries over.
      if (model.findShaderParameter(handle, g, instanceNames[p]) != 0 || !handle.isValid()) continue;
      apply(handle, p);
    }
  }
}
} // namespace

// Textures travel as the reference to the material's parameter.
void Utils::setMaterialTextureParameters(KtModelComponent* model, const char* const* instanceNames,
                                         const char* const* sourceNames, uint32_t count, uint64_t material,
                                         const char* const* groups, uint32_t groupCount, bool exclude) {
  // Material 0 is not stopped here as it is in the value form: the reference is written with that
  // id.
  if (model == nullptr) return;
  eachParameter(*model, instanceNames, count, groups, groupCount, exclude, [&](KtModelShaderParameter& handle, uint32_t p) {
    const Utils::MaterialParameterRef ref{material, Utils::md5NameHash(sourceNames[p])};
    model->setShaderParameter(handle, &ref, 1);
  });
}

void Utils::setMaterialValueParameters(KtModelComponent* model, const char* const* instanceNames,
                                       const char* const* sourceNames, uint32_t count, uint64_t material,
                                       const char* const* groups, uint32_t groupCount, bool exclude) {
  // No material (a livery without one) leaves the model's own values.
  if (model == nullptr || material == 0) return;
  // A value is copied as it is now: a material that is not loaded or lacks it is logged there and
  // the parameter keeps what it had.
  eachParameter(*model, instanceNames, count, groups, groupCount, exclude, [&](KtModelShaderParameter& handle, uint32_t p) {
    (void)model->copyMaterialParameter(handle, material, sourceNames[p]);
  });
}

bool Utils::findShaderParamOnLevel(KtModelComponent* model, uint32_t level, const char* name, KtModelShaderParameter* handle) {
  const KtStandInNewModel* render = model != nullptr ? model->slot().model : nullptr;
  // level is checked against kMaxLods as well as the model's own level count, because it indexes
  // the handle as well as the render model.
  if (render == nullptr || handle == nullptr || name == nullptr || level >= KtModelShaderParameter::kMaxLods ||
      level >= render->getLodCount())
    return false;
  const uint32_t groups = render->getMeshGroupCount();
  for (uint32_t g = 0; g < groups; ++g) {
    const int16_t index = render->findShaderParameter(level, g, name);
    if (index == -1) continue;
    // Only this level's entry is written, so a caller can gather several levels in one handle with
    // one call for each. It must start from a fresh handle, or entries of an earlier search
    // remain. The first group that has the name ends the search.
    handle->index[level] = index;
    handle->found = 1;
    handle->model = model->slot().model;
    return true;
  }
  return false;
}

bool Utils::findShaderParamByName(KtModelComponent* model, const char* node, const char* name, KtModelShaderParameter* handle) {
  return findShaderParam(model, model->findMeshGroup(node), name, handle);
}

bool Utils::findShaderParam(KtModelComponent* model, int32_t node, const char* name, KtModelShaderParameter* handle) {
  // This early exit leaves the handle as it was passed, so one filled earlier can still be valid:
  // go by the answer, not by the handle.
  if (node < 0 || name == nullptr) return false;
  // a model without a render model leaves the handle cleared, which answers false below
  (void)model->findShaderParameter(*handle, static_cast<uint32_t>(node), name);
  return handle->isValid();
}

bool Utils::findShaderParamChecked(KtModelComponent* model, int32_t node, const char* name, KtModelShaderParameter* handle) {
  return model != nullptr && findShaderParam(model, node, name, handle);
}

bool Utils::findSubModelShaderParamByName(KtMultiModelComponent* multi, uint32_t sub, const char* node, const char* name,
                                          KtModelShaderParameter* handle) {
  // The null test stands first in the chain, so the node look-up among the arguments runs only
  // when there is a multi-model.
  return multi != nullptr && findSubModelShaderParam(multi, sub, multi->findMeshGroup(sub, node), name, handle);
}

bool Utils::findSubModelShaderParam(KtMultiModelComponent* multi, uint32_t sub, int32_t node, const char* name,
                                    KtModelShaderParameter* handle) {
  if (node < 0 || name == nullptr) return false;
  // Unlike in findShaderParam, an error code ends the search here, before the handle is read.
  if (multi->findShaderParameter(sub, *handle, static_cast<uint32_t>(node), name) != 0) return false;
  return handle->isValid();
}

bool Utils::findSubModelShaderParamChecked(KtMultiModelComponent* multi, uint32_t sub, int32_t node, const char* name,
                                           KtModelShaderParameter* handle) {
  return multi != nullptr && findSubModelShaderParam(multi, sub, node, name, handle);
}

void Utils::setShaderParam(KtModelComponent* model, const KtModelShaderParameter& handle, const KtVector4& value) {
  // The count of 1 means one whole four-float vector, not one float.
  if (model != nullptr && handle.isValid()) model->setShaderParameter(handle, &value.x, 1);
}

void Utils::setSubModelShaderParam(KtMultiModelComponent* multi, uint32_t sub, const KtModelShaderParameter& handle,
                                   const KtVector4& value) {
  if (multi != nullptr && handle.isValid()) multi->setShaderParameter(sub, handle, &value.x, 1);
}

void Utils::setShaderParamPerLevel(KtModelComponent* model, const KtModelShaderParameter& handle, float a, float b) {
  if (model != nullptr && handle.isValid()) model->setShaderParameterPair(handle, a, b, 0);
}

namespace {
// Filters match as case-sensitive substrings: "wheel" takes "wheel_fl" but not "Wheel_fl". A node
// without a name matches no filter, so a filter list can reach it only through exclude.
bool nodeMatches(const char* node, const char* const* filters, uint32_t filterCount) {
  // No filters count as a match, the reverse of an empty list in listed: every node is then
  // written without exclude, and none with it.
  if (filterCount == 0) return true;
  for (uint32_t f = 0; f < filterCount; ++f)
    if (node != nullptr && filters[f] != nullptr && std::strstr(node, filters[f]) != nullptr) return true;
  return false;
}

void setOnNodes(KtModelComponent* model, const char* const* names, const float* values, uint32_t count, float a,
                const char* const* filters, uint32_t filterCount, bool exclude, uint32_t kind) {
  // Checked once here because findShaderParam in the loop expects a model that is not null.
  if (model == nullptr) return;
  const uint32_t nodes = model->getMeshGroupCount();
  for (uint32_t node = 0; node < nodes; ++node) {
    if (nodeMatches(model->getMeshGroupName(node), filters, filterCount) == exclude) continue;
    for (uint32_t j = 0; j < count; ++j) {
      KtModelShaderParameter handle;
      if (Utils::findShaderParam(model, static_cast<int32_t>(node), names[j], &handle))
        model->setShaderParameterPair(handle, a, values[j], kind);
    }
  }
}
} // namespace

void Utils::setShaderParamOnNodes(KtModelComponent* model, const char* const* names, const float* values, uint32_t count,
                                  float a, const char* const* filters, uint32_t filterCount, bool exclude) {
  setOnNodes(model, names, values, count, a, filters, filterCount, exclude, 0);
}

void Utils::setShaderParamOnNodesAlt(KtModelComponent* model, const char* const* names, const float* values,
                                     uint32_t count, float a, const char* const* filters, uint32_t filterCount,
                                     bool exclude) {
  setOnNodes(model, names, values, count, a, filters, filterCount, exclude, 1);
}

void Utils::setGhostMaterials(KtModelComponent* model, bool ghost) {
  // Turning ghost off names "main" outright; a technique set before the ghost one is not
  // remembered or brought back.
  if (model != nullptr) model->setTechniques(ghost ? "ghost" : "main", "default");
}

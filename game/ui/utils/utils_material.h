// Material helpers of the game's models: instance shader parameters of chosen mesh
// groups taking a material's named parameters.
#pragma once

#include <cstdint>

class KtModelComponent;
struct KtModelShaderParameter;
struct KtVector4;

namespace Utils {

// What an instance parameter holds once it takes a material's parameter: the material's id and
// the id of the parameter's name; the render side resolves it to the texture or value.
struct MaterialParameterRef {
  uint64_t material;
  uint64_t parameter;
};
static_assert(sizeof(MaterialParameterRef) == 16);

// For every mesh group of model whose name is in groups (exclude: is not), each instance
// parameter the group has takes the matching source parameter of the material. A null model
// does nothing; groups without names are never in the list.
void setMaterialTextureParameters(KtModelComponent* model, const char* const* instanceNames, const char* const* sourceNames,
                                  uint32_t count, uint64_t material, const char* const* groups, uint32_t groupCount,
                                  bool exclude);
// The same for value parameters (colours, vectors).
void setMaterialValueParameters(KtModelComponent* model, const char* const* instanceNames, const char* const* sourceNames,
                                uint32_t count, uint64_t material, const char* const* groups, uint32_t groupCount,
                                bool exclude);

// Finds name on one level of detail of model (its first mesh group that has it) and adds that
// level to handle; false for a null model, a level the model lacks or a missing name.
bool findShaderParamChecked(KtModelComponent* model, uint32_t level, const char* name, KtModelShaderParameter* handle);
// Writes the 16-byte value on every level where handle was found; nothing for a null model.
void setShaderParam(KtModelComponent* model, const KtModelShaderParameter& handle, const KtVector4& value);

} // namespace Utils

// Material helpers of the game's models: instance shader parameters of chosen mesh
// groups taking a material's named parameters.
#pragma once

#include <cstdint>

class KtModelComponent;
class KtMultiModelComponent;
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
// The same for value parameters (colours, vectors), copied from the loaded material; material 0
// changes nothing.
void setMaterialValueParameters(KtModelComponent* model, const char* const* instanceNames, const char* const* sourceNames,
                                uint32_t count, uint64_t material, const char* const* groups, uint32_t groupCount,
                                bool exclude);

// Finds name on one level of detail of model (its first mesh group that has it) and adds that
// level to handle; false for a null model, a level the model lacks or a missing name.
bool findShaderParamOnLevel(KtModelComponent* model, uint32_t level, const char* name, KtModelShaderParameter* handle);

// A node's parameter on every level of detail (index -1 where a level lacks it): true when some
// level has it. A node is one of the model's mesh groups, found by name as findMeshGroup finds it
// (a drawn model's groups are its skeleton's nodes). False for a missing node or a negative index;
// the Checked forms also for a null model, the others expect one.
bool findShaderParamByName(KtModelComponent* model, const char* node, const char* name, KtModelShaderParameter* handle);
bool findShaderParam(KtModelComponent* model, int32_t node, const char* name, KtModelShaderParameter* handle);
bool findShaderParamChecked(KtModelComponent* model, int32_t node, const char* name, KtModelShaderParameter* handle);
// The same on sub-model sub of a multi-model (false for a sub-model that does not exist).
bool findSubModelShaderParamByName(KtMultiModelComponent* multi, uint32_t sub, const char* node, const char* name,
                                   KtModelShaderParameter* handle);
bool findSubModelShaderParam(KtMultiModelComponent* multi, uint32_t sub, int32_t node, const char* name,
                             KtModelShaderParameter* handle);
bool findSubModelShaderParamChecked(KtMultiModelComponent* multi, uint32_t sub, int32_t node, const char* name,
                                    KtModelShaderParameter* handle);

// Writes the 16-byte value on every level where handle was found; nothing for a null model.
void setShaderParam(KtModelComponent* model, const KtModelShaderParameter& handle, const KtVector4& value);
void setSubModelShaderParam(KtMultiModelComponent* multi, uint32_t sub, const KtModelShaderParameter& handle,
                            const KtVector4& value);
// (a, b) to every level that has the parameter, through the render model's first per-level write.
void setShaderParamPerLevel(KtModelComponent* model, const KtModelShaderParameter& handle, float a, float b);
// For each node whose name holds any of the filters (every node when there are none; with exclude,
// each node that holds none), in node order: (a, values[j]) to each parameter names[j] the node
// has, through the first per-level write; the Alt form through the second.
void setShaderParamOnNodes(KtModelComponent* model, const char* const* names, const float* values, uint32_t count,
                           float a, const char* const* filters, uint32_t filterCount, bool exclude);
void setShaderParamOnNodesAlt(KtModelComponent* model, const char* const* names, const float* values,
                              uint32_t count, float a, const char* const* filters, uint32_t filterCount, bool exclude);

// The "ghost" render technique (or "main" without ghost), "default" second; nothing for null.
void setGhostMaterials(KtModelComponent* model, bool ghost);

} // namespace Utils

// The update side of a drawn model: it owns a proxy only, and every change is a command the
// render side carries out a frame later. Queries are answered from the model resource.
#pragma once

#include "render/kt_i_rn_interface.h"
#include "render/kt_rn_new_model.h"

#include <cstdint>

struct KtMatrix4;

struct KtRenderNewModelDescription {
  uint64_t modelId = 0;
  char lodGroupName[32] = {};  // empty: no LOD group
  int32_t lodGroupLevel = 0;  // 0 the full-detail member, 1 and up coarser ones
  char objectName[64] = {};  // the name the PVS and GI data list the object under
};

// What the caller found for the description: the model its id names (null when none or not a
// model), the "GI_Data" resource and the object's PVS entry ({0, 0} without PVS).
struct KtRenderNewModelResources {
  KtRnModelResource* model = nullptr;
  KtRnGIResource* gi = nullptr;
  uint32_t pvsEntry[2] = {0, 0};
};

class KtRenderNewModel : public KtIRnInterface {
  KT_DECLARE_TYPE()

public:
  KtRenderNewModel(KtRnCommandChannel* channel, const KtRenderNewModelDescription& description,
                   const KtRenderNewModelResources& resources);
  ~KtRenderNewModel() override = default;

  // The world matrix and one matrix per pose bone (bones past count are identity).
  void setTransform(const KtMatrix4& world, const KtMatrix4* bones, uint32_t count);
  // count 16-byte values at slot (16-byte units); slot -1 must not be passed.
  void setShaderValues(int32_t slot, const float (*values)[4], uint32_t count);
  // The texture binding or the vector value the material (a resource id) holds under name,
  // written at slot as setShaderValues writes; nothing when the material has no such parameter.
  void copyMaterialTexture(int32_t slot, uint64_t materialId, const char* name);
  void copyMaterialVector(int32_t slot, uint64_t materialId, const char* name);
  void setSceneMask(uint32_t mask);
  // visible 1 shows the mesh group to every player, anything else hides it.
  void setMeshGroupVisible(uint32_t meshGroup, int32_t visible);
  void setTechniques(const char* technique, const char* blendTechnique);

  // Bones of the pose skeleton (the bone matrices a transform carries); 0 without a model.
  uint32_t getSkeletonBoneCount() const;
  int32_t findShaderParameter(uint32_t lod, uint32_t meshGroup, const char* name) const;
  uint32_t getLodCount() const;
  KtRnModelResource* model() const { return m_model; }

private:
  static KtRnNewModelCreate createPayload(const KtRenderNewModelDescription& d, const KtRenderNewModelResources& r);

  KtRnModelResource* m_model;
};

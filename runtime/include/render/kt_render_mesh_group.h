// The update side of one mesh group of a hierarchical model: it posts its world matrix and other
// shader values as parameter writes; the render side keeps the block, the draw records and the
// world sphere its model's jobs read.
#pragma once

#include "render/kt_i_rn_interface.h"

#include <cstdint>

class KtRnGIResource;
struct KtRnProxyObject;
struct KtRnGIEntry;
struct KtRnModelMeshGroup;

namespace KtRnMeshGroupCommand {
inline constexpr uint32_t kSetFlag = 2;
inline constexpr uint32_t kSetParameters = 3;
} // namespace KtRnMeshGroupCommand

struct KtRenderMeshGroupDescription {
  uint32_t owner = 0;  // nonzero: drawn by its model's job, not the mesh-group jobs
  uint32_t sortByte = 0;
  uint64_t meshGroupId = 0;
  const KtIRnInterface* skeleton = nullptr;  // the render skeleton that skins it, null for none
  char objectName[64] = {};  // the name the GI data lists the object under
};

// What the caller found for the description: the mesh group its id names (null when none) and
// the "GI_Data" resource (null when absent).
struct KtRenderMeshGroupResources {
  KtRnModelMeshGroup* meshGroup = nullptr;
  KtRnGIResource* gi = nullptr;
};

// The create command's payload; a null meshGroup makes no render object.
struct KtRnMeshGroupCreate {
  uint32_t owner = 0;
  uint32_t sortByte = 0;
  KtRnModelMeshGroup* meshGroup = nullptr;
  const KtRnProxyObject* skeleton = nullptr;
  KtRnGIResource* gi = nullptr;
  const KtRnGIEntry* giEntry = nullptr;
};

class KtRenderMeshGroup : public KtIRnInterface {
  KT_DECLARE_TYPE()

public:
  KtRenderMeshGroup(KtRnCommandChannel* channel, const KtRenderMeshGroupDescription& description,
                    const KtRenderMeshGroupResources& resources);
  ~KtRenderMeshGroup() override = default;

  // Posted for the model asset; the render side does not act on it.
  void setFlag(uint8_t value);
  // count 16-byte values from firstSlot (16-byte units) of the parameter block.
  void setParameters(int32_t firstSlot, const float (*values)[4], uint32_t count);

  const KtRnModelMeshGroup* resource() const { return m_resource; }
  // The slot of "g_instanceModel"; 0 without a resource or without that parameter.
  uint32_t instanceModelSlot() const { return m_instanceModelSlot; }

private:
  static KtRnMeshGroupCreate createPayload(const KtRenderMeshGroupDescription& d, const KtRenderMeshGroupResources& r);

  KtRnModelMeshGroup* m_resource;
  uint32_t m_instanceModelSlot = 0;
};

// Material types ("TY"): a vertex layout shared by every technique and, per technique, a layer,
// a technique name, shaders, fixed states, samplers and a recorded command list that sets
// them; with the table of named parameters that materials and instances may set. Materials
// ("MT"): a type's constant values and textures, with per-technique programs and command lists.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "render/kt_render_command_player.h"
#include "render/kt_rn_resource.h"

#include <atomic>
#include <cstdint>

class KtGfxBlendState;
class KtGfxBoundVertexShader;
class KtGfxDepthStencilState;
class KtGfxPixelShader;
class KtGfxRasteriserState;
class KtGfxSamplerState;
class KtGfxVertexLayout;
class KtGfxVertexShader;
struct KtGfxVertexElement;
class KtRenderNameTables;
class KtRnSkeletonHandler;
class KtGfxObject;
class KtRnResourceRegistry;
class KtRnTextureResource;
struct KtGfxSamplerDesc;
struct KtRnCreationContext;

// A global texture the parameter scopes bind: texture-table index, texture slot, sampler slot.
struct KtRnGlobalBinding {
  uint16_t textureIndex;
  uint8_t textureSlot;
  uint8_t samplerSlot;
};

struct KtRnSamplerPair {
  int32_t unit;
  KtGfxSamplerState* state;
};

// One pre-recorded command list: the descriptor the player plays and its write offset.
struct KtRnCommandBlock {
  KtRenderCommandBuffer buffer;
  std::atomic<uint32_t> writeOffset{0};
  std::atomic<uint32_t>* writeOffsetAddress = nullptr;
};

struct KtRnMaterialTechnique {
  KtGfxVertexShader* vertexShader;
  KtGfxVertexLayout* vertexLayout;
  KtGfxBoundVertexShader* boundVertexShader;
  KtGfxPixelShader* pixelShader;
  uint32_t vertexGlobalCount;
  KtRnGlobalBinding* vertexGlobals;
  uint32_t pixelGlobalCount;
  KtRnGlobalBinding* pixelGlobals;
  KtGfxRasteriserState* rasteriserState;
  KtGfxDepthStencilState* depthStencilState;
  KtGfxBlendState* blendState;
  uint32_t stencilReference;
  uint32_t blendWord;
  KtRnSamplerPair* samplers;
  uint32_t samplerCount;
  uint32_t layerBit;  // 0 when the layer has no index of 1 to 32
  uint32_t techniqueIndex;
  // Per parameter, its location in this technique's vertex or pixel shader (-1 absent): the
  // tables opcodes 67 and 68 install.
  KtRenderRemapTable vertexLocations;
  KtRenderRemapTable pixelLocations;
};

// The stage slot of a parameter: kind 0 unused, 1 constant (value: handle), 2 sampler (value:
// unit in the low 16 bits, handle in the high 16 bits, for either stage).
struct KtRnMaterialSlot {
  uint32_t kind;
  uint32_t value;
  uint16_t registerCount;
};

struct KtRnMaterialParameter {
  char name[24];
  KtRnMaterialSlot vertex;
  KtRnMaterialSlot pixel;
};

struct KtRnTechniqueSet {
  KtRnMaterialTechnique* techniques = nullptr;
  uint32_t count = 0;
  uint32_t layerMask = 0;
  uint32_t unused = 0;
  KtGfxSamplerState** samplerTable = nullptr;  // count x 16 units
  KtRnCommandBlock* blocks = nullptr;
};

class KtRnMaterialTypeResource;

// A renderer service shown every new material type once its techniques are made and before
// their lists are recorded: what it sets on the type goes into those lists.
class KtRnMaterialTypeService {
public:
  virtual ~KtRnMaterialTypeService() = default;
  virtual void inspectMaterialType(KtRnMaterialTypeResource& type) = 0;
};

class KtRnMaterialTypeResource final : public KtRnResource {
  KT_DECLARE_TYPE()

public:
  static constexpr uint32_t kSamplerUnits = 16;

  // What the type's creation hands every new type to; the services in this order, any may be
  // null.
  struct Services {
    KtRenderNameTables* names = nullptr;
    KtRnMaterialTypeService* scopes = nullptr;
    KtRnMaterialTypeService* lights = nullptr;
    KtRnMaterialTypeService* debugOptions = nullptr;
    KtRnSkeletonHandler* skeletons = nullptr;
  };

  KtRnMaterialTypeResource(KtIAllocPool* owner, KtIAllocPool* allocator, KtIAllocPool* commandAllocator);
  ~KtRnMaterialTypeResource() override;
  // Destroys every technique's device objects and frees the global-binding arrays.
  void release(KtGfx* device) override;

  // Reads the asset and makes the techniques on the device: 79 when a count, record or block
  // runs past the data, 88 for a technique without vertex-shader code, 12 without memory.
  [[nodiscard]] KtErrorCode load(const uint8_t* data, uint32_t size, KtGfx* device, const Services& services);
  // Records each technique's command list into its block.
  [[nodiscard]] KtErrorCode buildCommandLists();

  uint32_t getTechniqueCount() const { return m_set.count; }
  const KtRnMaterialTechnique& getTechnique(uint32_t i) const { return m_set.techniques[i]; }
  const KtRnTechniqueSet& getTechniqueSet() const { return m_set; }
  uint32_t getParameterCount() const { return m_parameters.count(); }
  const KtRnMaterialParameter& getParameter(uint32_t i) const { return m_parameters[i]; }
  // First parameter whose name matches on 24 characters, or -1.
  int32_t findParameter(const char* name) const;
  const KtRnMaterialSlot* getParameterSlot(uint32_t index, uint32_t stage) const;
  // A sampler slot's unit, a constant slot's handle, or -1.
  int32_t findStageBinding(const char* name, uint32_t stage) const;
  uint16_t getParameterRegisterCount(uint32_t index) const;
  uint32_t getTransparentLayerMask() const { return m_transparentLayerMask; }
  bool hasBlendLOD() const { return m_hasBlendLOD != 0; }
  // Drawn with forward lights: a technique's pixel shader reads the first light's position.
  bool isForwardLit() const { return m_forwardLit != 0; }
  void setForwardLit(uint8_t value) { m_forwardLit = value; }
  // Copies count entries into a new array; one already there is freed (and 48 reported).
  [[nodiscard]] KtErrorCode setVertexGlobals(uint32_t technique, const KtRnGlobalBinding* entries, uint32_t count);
  [[nodiscard]] KtErrorCode setPixelGlobals(uint32_t technique, const KtRnGlobalBinding* entries, uint32_t count);

private:
  [[nodiscard]] KtErrorCode allocateTechniques(uint32_t count);
  [[nodiscard]] KtErrorCode readTechnique(const uint8_t* record, uint32_t size, KtRnMaterialTechnique& t, KtGfx* device,
                                          const KtGfxVertexElement* elements, uint32_t elementCount,
                                          const Services& services);
  [[nodiscard]] KtErrorCode readParameters(const uint8_t* data, uint32_t size, uint32_t at);
  [[nodiscard]] KtErrorCode setGlobals(KtRnGlobalBinding*& array, uint32_t& count, const KtRnGlobalBinding* entries,
                                       uint32_t n);
  [[nodiscard]] KtErrorCode recordTechnique(uint32_t index);

  KtIAllocPool* m_allocator;
  KtIAllocPool* m_commandAllocator;
  KtRnTechniqueSet m_set;
  KtVector<KtRnMaterialParameter> m_parameters;
  uint32_t m_transparentLayerMask = 0;
  uint8_t m_hasBlendLOD = 0;
  uint8_t m_forwardLit = 0;
};

// A texture a material binds: the kind (1 to 8, 0 none), the texture object, its own sampler.
struct KtRnTextureBinding {
  uint32_t kind;
  KtGfxObject* texture;
  KtGfxSamplerState* sampler;
};

// What draws read of a material.
struct KtRnMaterialParameterBlock {
  const KtRnTechniqueSet* techniques = nullptr;
  KtRnTextureBinding* textures = nullptr;
  uint32_t textureCount = 0;
  float (*constants)[4] = nullptr;
  uint32_t constantCount = 0;
  uint32_t techniqueCount = 0;
  const uint32_t** programs = nullptr;  // per technique, null when it sets nothing
  uint32_t* programWords = nullptr;
  std::atomic<KtRnCommandBlock*> blocks{nullptr};
};

struct KtRnMaterialName {
  char name[32];
  uint32_t index;
};

class KtRnMaterialResource final : public KtRnResource {
  KT_DECLARE_TYPE()

public:
  KtRnMaterialResource(KtIAllocPool* owner, KtIAllocPool* allocator, KtIAllocPool* commandAllocator);
  ~KtRnMaterialResource() override;
  // Lets the type and the textures go and destroys the bindings' own samplers.
  void release(KtGfx* device) override;

  // Reads the asset: 79 when shorter than its parameters, 88 for a missing or wrongly typed
  // type or texture (nothing is then held), 12 without memory.
  [[nodiscard]] KtErrorCode load(const uint8_t* data, uint32_t size, KtRnResourceRegistry& registry, KtGfx* device);

  KtRnMaterialTypeResource* getMaterialType() const { return m_type; }
  const KtRnMaterialParameterBlock& getParameterBlock() const { return m_block; }
  int32_t findTextureParameter(const char* name) const;
  int32_t findConstantParameter(const char* name) const;
  // 34 for an index past the textures; the sampler state comes from desc (none when null).
  [[nodiscard]] KtErrorCode setTexture(KtGfx* device, uint32_t index, KtRnTextureResource* texture,
                                       const KtGfxSamplerDesc* desc);

private:
  [[nodiscard]] KtErrorCode buildPrograms();
  [[nodiscard]] KtErrorCode buildCommandLists();
  // Writes technique t's list at base (or only measures it when base is null); its size.
  uint32_t recordTechnique(uint32_t t, uint8_t* base) const;

  KtIAllocPool* m_allocator;
  KtIAllocPool* m_commandAllocator;
  KtRnMaterialParameterBlock m_block;
  KtRnMaterialTypeResource* m_type = nullptr;
  KtRnTextureResource** m_textures = nullptr;
  KtVector<KtRnMaterialName> m_textureNames;
  KtVector<KtRnMaterialName> m_constantNames;
};

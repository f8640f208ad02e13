// The UI renderer's render side: published records into draw items of the UI's scenes.
#include "world/ui/kt_ui_render_hook.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "gfx/kt_gfx.h"
#include "gfx/kt_gfx_object.h"
#include "render/kt_draw_item.h"
#include "render/kt_render_name_tables.h"
#include "render/kt_render_pipeline.h"
#include "render/kt_rn_model_resource.h"
#include "render/kt_render_command_player.h"
#include "render/kt_rn_render_commands.h"
#include "render/kt_rn_resource_registry.h"
#include "render/kt_rn_visibility_job.h"
#include "render/resources/kt_rn_material_resources.h"
#include "render/resources/kt_rn_mesh_group_resource.h"
#include "storage/asset/kt_asset_guid.h"
#include "storage/asset/kt_dst_asset_manager.h"
#include "world/render/kt_hierarchical_model_asset.h"

#include <cstddef>
#include <cstring>

namespace {
// The position in this table is the index into m_layerIds and m_layerBits, which the code reads
// through k3D, k3DExt, k3DRefl, kOsd and kOsdExt. Reordering the names without the enumerators
// would send draws to the wrong layer.
const char* const kUiLayerNames[KtUIRenderHook::kLayerCount] = {"ui_3d", "ui_3d_ext", "ui_3dRefl", "ui_osd",
                                                                 "ui_osd_ext"};
// Only "default" and "ui_reduced" are drawn; the others are named so material passes resolve.
const char* const kUiTechniqueNames[] = {"default", "UI_highlight", "UI_glow", "UI_special", "distort", "ui_reduced"};
// layoutOf() returns its offsets in this order, so entry p here and offsets[p] there describe the
// same parameter.
const char* const kUiFontParameterNames[KtUIRenderFontEntry::kParameterCount] = {
    "g_instanceModel", "g_instanceModelRotation", "g_FontTintColor", "g_FontInsideColour", "g_FontOutlineColour",
    "g_lowLightTint",  "g_highLightTint",         "g_dropShadowColour", "g_dropOffset", "g_boldness",
    "g_outlineBoldness", "g_softness",           "g_outlineSoftness", "g_stringFadeInfoX", "g_staticControl"};
// The UI renderer writes game textures in the form the command player reads from a block.
static_assert(sizeof(KtUIBlockTexture) == sizeof(KtRenderBlockTexture) &&
              offsetof(KtUIBlockTexture, kind) == offsetof(KtRenderBlockTexture, kind) &&
              offsetof(KtUIBlockTexture, texture) == offsetof(KtRenderBlockTexture, texture));
// Called once after a draw with a game texture, so the next item's material program (skipped
// when it is the one called last) plays again and binds its own texture.
alignas(16) const uint32_t kUiForgetProgram[1] = {KtRnRenderOp::kEnd};
// Followed by two words: the first vertex and the number of triangles.
constexpr uint16_t kUiOpDrawArrays = 5;
// Followed by four words in pixels: left, top, right, bottom. With the op itself that makes 20
// bytes, the figure the room checks below use.
constexpr uint16_t kUiOpScissor = 14;

// Ids count from 1: id 1 gives bit 0 and id 32 the top bit. Id 0 and ids above 32 give 0, which
// adds nothing to a mask.
uint32_t uiBitOfId(uint32_t id) { return id >= 1 && id <= 32 ? 1u << (id - 1) : 0u; }

// Checks no bound: the caller must know that four more bytes fit in the block.
void uiPutWord(uint8_t* block, uint32_t& used, uint32_t word) {
  std::memcpy(block + used, &word, 4);
  used += 4;
}
} // namespace

// What the draw functions need to know of one scene, built on the stack by submitVisibility() for
// each scene it visits. The pointers are borrowed, and display is 0 or 1, the index into a
// record's clip and the frame's clipRegions.
struct KtUIRenderHook::Scene {
  const KtRnSceneRecord* record;
  KtRnDrawItemList* list;
  const KtRnViewBlock* view;
  uint32_t display;
  uint32_t width, height;
  const float (*regions)[4];  // the display's clip regions, null without any
};

KtUIRenderHook::KtUIRenderHook(KtUIRenderer* ui, KtIAllocPool* allocator, KtRnResourceRegistry* registry,
                               KtGfx* device, KtDSTAssetManager* assets)
    : m_ui(ui), m_allocator(allocator), m_registry(registry), m_device(device), m_assets(assets) {}

KtUIRenderHook::~KtUIRenderHook() { (void)stop(); }

void KtUIRenderHook::registerNames(KtRenderNameTables& names) {
  m_layerMask = 0;
  for (uint32_t i = 0; i < kLayerCount; ++i) {
    m_layerIds[i] = names.registerLayer(kUiLayerNames[i]);
    m_layerBits[i] = uiBitOfId(m_layerIds[i]);
    // The union of all UI layers lets submitVisibility() pass over scenes that show none of them.
    m_layerMask |= m_layerBits[i];
  }
  for (const char* technique : kUiTechniqueNames) (void)names.registerTechnique(technique);
  // Looked up after the loop above has registered the names.
  m_defaultBit = uiBitOfId(names.findTechnique("default"));
  m_reducedBit = uiBitOfId(names.findTechnique("ui_reduced"));
}

void KtUIRenderHook::registerSceneNames(KtRenderNameTables&, KtRenderPipeline& pipeline) { m_pipeline = &pipeline; }

KtErrorCode KtUIRenderHook::start() {
  // Having no device counts as success: m_vertices stays null and drawText() then returns early,
  // while meshes do not depend on the buffer. A repeated start keeps the buffer it has.
  if (m_device == nullptr || m_vertices != nullptr) return 0;
  KtGfxVertexBufferDesc desc;
  desc.byteSize = kVertexBytes;
  desc.flags = 1;  // dynamic: rewritten after every publication
  m_vertices = m_device->createVertexBuffer(&desc, nullptr);
  KT_FAIL_IF(m_vertices == nullptr, KtErr::kNoMemory, "UI renderer: no glyph vertex buffer; text is not drawn");
  // A new buffer holds no publication yet. Without the reset, a stop and start within one
  // publication would take the old upload as still present.
  m_uploaded = 0;
  return 0;
}

KtErrorCode KtUIRenderHook::stop() {
  if (m_vertices != nullptr) (void)m_device->destroyVertexBuffer(m_vertices);
  // The null makes a second stop() do nothing, as when the destructor follows an explicit stop,
  // and lets start() create a buffer again.
  m_vertices = nullptr;
  return 0;
}

// Bit 0 of passLayer chooses the OSD layers over the 3D ones; bits 0 and 1 of displays choose the
// main and the ext layer. For example, passLayer 0 with displays 3 gives ui_3d, ui_3d_ext and
// ui_3dRefl. The reflection layer is added to 3D draws whatever displays says, whereas an OSD draw
// with displays 0 gets no layer and is not drawn.
uint32_t KtUIRenderHook::layerMaskOf(uint8_t passLayer, uint8_t displays) const {
  if ((passLayer & 1) != 0)
    return ((displays & 1) != 0 ? m_layerBits[kOsd] : 0) | ((displays & 2) != 0 ? m_layerBits[kOsdExt] : 0);
  return m_layerBits[k3DRefl] | ((displays & 1) != 0 ? m_layerBits[k3D] : 0) |
         ((displays & 2) != 0 ? m_layerBits[k3DExt] : 0);
}

void KtUIRenderHook::setUpCamera() {
  KtRenderPipelineCamera* camera = m_pipeline != nullptr ? m_pipeline->findCamera("uiOrthoCamera") : nullptr;
  KtUIOrthoCamera c;
  // The order of the tests matters: takeCameraSetup() is not called while the camera is missing,
  // so the setup is not taken with nowhere to put it.
  if (camera == nullptr || !m_ui->takeCameraSetup(c)) return;
  KtRenderPipeline::setOrthographic(camera, c.left, c.top, c.right, c.bottom, c.nearPlane, c.farPlane);
  KtRenderPipeline::setCameraWorldMatrix(camera, KtMatrix4{});
  // Comes last, since it works from the projection and world matrix set just before.
  KtRenderPipeline::updateCameraMatrices(camera);
}

void KtUIRenderHook::uploadQuads(const KtUIRenderer::Frame& frame) {
  const uint32_t publication = m_ui->getPublicationCount();
  // submitVisibility() may run several times for one publication; comparing the counts keeps the
  // copy to one per publication.
  if (m_vertices == nullptr || frame.quadCount == 0 || m_uploaded == publication) return;
  KtGfxMapRequest request;
  request.buffer = m_vertices;
  KtGfxMappedVertexBuffer* mapping = m_device->mapVertexBuffer(&request);
  if (mapping == nullptr) return;  // logged by the device; the text of this frame is not drawn
  // A quad is two triangles of three vertices each, so 100 quads are 600 vertices. The copy is cut
  // at the buffer's size.
  const uint32_t bytes = frame.quadCount * 6u * uint32_t(sizeof(KtUIGlyphVertex));
  std::memcpy(mapping->getData(), frame.vertices, bytes < kVertexBytes ? bytes : kVertexBytes);
  (void)m_device->unmapVertexBuffer(mapping);
  // Recorded after the copy and not before the map, so a failed map is tried again on the next
  // call.
  m_uploaded = publication;
  ++m_counts.uploads;
}

void KtUIRenderHook::submitVisibility(const KtRnVisibilityRequest& request) {
  // Done ahead of the early returns, so a new camera setup takes effect even when there is nothing
  // to draw.
  setUpCamera();
  if (request.view == nullptr || request.lists == nullptr || request.sceneRecords == nullptr) return;
  const KtUIRenderer::Frame& frame = m_ui->getPublishedFrame();
  if (frame.textRangeCount == 0 && frame.meshRecordCount == 0) return;
  // The glyphs must be in the buffer before drawText() records draws that read from it, and one
  // upload serves every scene of the loop.
  uploadQuads(frame);
  for (uint32_t s = 0; s < request.sceneRecordCount; ++s) {
    const KtRnSceneRecord& record = request.sceneRecords[s];
    if (request.lists[s] == nullptr || (record.layerMask & m_layerMask) == 0) continue;
    Scene scene{&record, request.lists[s], request.view, 0, m_targetWidth, m_targetHeight, nullptr};
    // A scene showing either ext layer uses the second display's clip data; the others, a
    // reflection scene included, use the first's.
    scene.display = (record.layerMask & (m_layerBits[k3DExt] | m_layerBits[kOsdExt])) != 0 ? 1 : 0;
    // Records and pipeline scenes have separate counts, so a record past the end of the scenes has
    // no rectangle and keeps the target size set above.
    const KtRenderPipelineScene* pipelineScene =
        request.scenes != nullptr && s < request.sceneCount ? request.scenes[s] : nullptr;
    if (pipelineScene != nullptr && pipelineScene->rect[2] > 0 && pipelineScene->rect[3] > 0) {
      scene.width = uint32_t(pipelineScene->rect[2]);
      scene.height = uint32_t(pipelineScene->rect[3]);
    }
    if (frame.clipRegions != nullptr) scene.regions = frame.clipRegions[scene.display];
    for (uint32_t r = 0; r < frame.textRangeCount; ++r) drawText(scene, frame, frame.textRanges[r]);
    for (uint32_t m = 0; m < frame.meshRecordCount; ++m) drawMesh(scene, frame.meshRecords[m]);
  }
}

// Writes the record's clip rectangle and returns the bytes used: 20, or 0 when the record has no
// clip, the display has no regions or the index is out of range. The draw functions start their
// writer at that offset.
uint32_t KtUIRenderHook::beginBlock(const Scene& scene, const KtUIDrawRecord& record, uint8_t* block) const {
  uint32_t used = 0;
  const uint8_t region = record.clip[scene.display];
  if (region == KtUIRenderer::kNoClip || scene.regions == nullptr || region >= KtUIRenderer::kMaxClipRegions)
    return used;
  // Regions are min y, min x, max y, max x as fractions of the target, y from the top.
  const float* r = scene.regions[region];
  uiPutWord(block, used, kUiOpScissor);
  // The region is stored y first but the op takes x first, hence the swapped indices. On a 1280 by
  // 720 scene the region {0.25, 0.5, 0.75, 1.0} becomes left 640, top 180, right 1280, bottom 540.
  uiPutWord(block, used, uint32_t(r[1] * float(scene.width)));
  uiPutWord(block, used, uint32_t(r[0] * float(scene.height)));
  uiPutWord(block, used, uint32_t(r[3] * float(scene.width)));
  uiPutWord(block, used, uint32_t(r[2] * float(scene.height)));
  return used;
}

// Closes the block and returns its final size. A clipped record gets the full scene rectangle back
// first, because its scissor would otherwise stay in force for whatever is played next. Both draw
// functions keep 20 bytes and the end op free, so the room test here holds for them.
uint32_t KtUIRenderHook::endBlock(const Scene& scene, const KtUIDrawRecord& record, uint8_t* block,
                                  uint32_t used) const {
  if (record.clip[scene.display] != KtUIRenderer::kNoClip && scene.regions != nullptr &&
      used + 20 + KtRnRenderCommandWriter::kEndSize <= kBlockBytes) {
    for (uint32_t word : {uint32_t(kUiOpScissor), 0u, 0u, scene.width, scene.height}) uiPutWord(block, used, word);
  }
  KtRnRenderCommandWriter w{block, used, kBlockBytes};
  return w.end();
}

bool KtUIRenderHook::appendItem(const Scene& scene, const KtUIDrawRecord& record, float depth, const uint8_t* block,
                                uint32_t size) {
  KtRnDrawItem item{};
  KtDrawSortDesc key;
  key.mode = scene.record->sortMode;
  key.depth = depth;
  key.layer = sortLayerOf(record.passLayer);
  // Clamped before the cast to a byte: -3 gives 0, 12.7 gives 12 and 300 gives 255.
  key.priority = uint8_t(record.sortBias < 0.0f ? 0.0f : record.sortBias > 255.0f ? 255.0f : record.sortBias);
  KtDrawItem::setSortKey(item, key);
  KtRnVisibilityJob::placeBlock(item, *scene.record, block, size);
  // A packet that does not fit the scene's command memory draws nothing: the item is dropped.
  if (item.commands == nullptr || !scene.list->append(item)) return false;
  // Counted after the append, so dropped items do not show in the figure.
  if (record.clip[scene.display] != KtUIRenderer::kNoClip) ++m_counts.clipped;
  return true;
}

namespace {
// 2D draws sort by their z; 3D ones are culled by the view and sort by their view depth.
bool uiDepthOf(const KtRnViewBlock& view, const KtUIDrawRecord& record, float& depth) {
  // For 3D records this is a bounding sphere, centre in xyz and radius in w; 2D records use just
  // its z.
  const KtVector4& c = record.sortPosition;
  if ((record.passLayer & 1) != 0) {
    depth = -c.z;
    return true;
  }
  KtBoundingSphere sphere;
  sphere.sphere = c;
  if (!KtRnVisibilityJob::sphereInside(view.frustum, sphere)) return false;
  const KtMatrix4& m = view.view;
  // The third row of the view matrix times the centre, negated. With no rotation, a view
  // translation of -10 in z and a centre at z 4, this gives -(4 - 10) = 6.
  depth = -(m.col[0].z * c.x + m.col[1].z * c.y + m.col[2].z * c.z + m.col[3].z);
  return true;
}
} // namespace

// Turns one glyph range into at most one draw item. The block is put together in playing order:
// scissor, instance parameters, material programs, bindings, glyph buffer, triangles, scissor
// restored, end. Whatever is missing or does not fit leaves the range undrawn in this scene.
void KtUIRenderHook::drawText(const Scene& scene, const KtUIRenderer::Frame& frame, const KtUITextRange& range) {
  if (range.record >= frame.textRecordCount || m_vertices == nullptr) return;
  const KtUIDrawRecord& record = frame.textRecords[range.record];
  float depth = 0.0f;
  if (record.parameters == nullptr || (layerMaskOf(record.passLayer, uint8_t(record.layerMask)) &
                                       scene.record->layerMask) == 0 || !uiDepthOf(*scene.view, record, depth))
    return;
  // Looked up anew for each range and scene, so no pointer to the material's resources is kept
  // between submissions.
  KtRnMeshGroupResource* group = findFontGroup(range.materialId);
  if (group == nullptr || group->getMeshCount() == 0 || group->getMaterial(0) == nullptr) return;
  const KtRnMaterialResource* material = group->getMaterial(0);
  const KtRnMaterialTypeResource* type = material->getMaterialType();
  // Loaded once, so all programs of this draw come from the same array. It is indexed by t, in
  // step with the type's techniques.
  const KtRnCommandBlock* programs = material->getParameterBlock().blocks.load();
  if (type == nullptr || programs == nullptr) return;
  // Text has no fallback: at tier 0 a material without a ui_reduced pass for this layer is not
  // drawn. drawMesh() falls back to default instead.
  const uint32_t technique = m_tier == 0 ? m_reducedBit : m_defaultBit;
  alignas(16) uint8_t block[kBlockBytes];
  KtRnRenderCommandWriter w{block, beginBlock(scene, record, block), kBlockBytes};
  bool ok = w.put(KtRnRenderOp::kSetInstanceParameters, record.parameters, record.parameterSize) &&
            w.put(KtRnRenderOp::kSetState, 4);
  bool passes = false;
  for (uint32_t t = 0; ok && t < type->getTechniqueCount(); ++t) {
    const KtRnMaterialTechnique& pass = type->getTechnique(t);
    // A pass must match both the scene's layers and the chosen technique. If none does, passes
    // stays false and no item is made.
    if ((pass.layerBit & scene.record->layerMask) == 0 || uiBitOfId(pass.techniqueIndex) != technique) continue;
    ok = w.put(KtRnRenderOp::kCallOnce, programs[t].buffer.data, programs[t].buffer.size);
    passes = true;
  }
  // Then the material's parameters from the block, the glyph buffer and the range's triangles.
  const uint32_t bindings = group->recordBindings(0, nullptr);
  // The room needed for everything still to come: the bindings, 24 bytes for the vertex buffer op
  // (four words and the pointer), 12 for the draw, 20 for the scissor restore, then the state op
  // and the end. Checking it once here is what lets the uiPutWord() calls below go unchecked, so a
  // word added there must be added here as well.
  const uint32_t tail = bindings + 24 + 12 + 20 + 8 + KtRnRenderCommandWriter::kEndSize;
  if (!ok || !passes || w.used + tail > kBlockBytes) return;
  // The earlier call with a null target only measured; this one writes the same bindings into the
  // block.
  w.used += group->recordBindings(0, block + w.used);
  uiPutWord(block, w.used, KtRnRenderOp::kVertexBuffer);
  // The vertex stride sits above the low eight bits, which stay zero.
  uiPutWord(block, w.used, uint32_t(sizeof(KtUIGlyphVertex)) << 8);
  uiPutWord(block, w.used, 0);
  uiPutWord(block, w.used, 0);
  // The pointer itself goes into the block, not the vertices, so the buffer has to outlive the
  // playing of the commands.
  std::memcpy(block + w.used, &m_vertices, sizeof(m_vertices));
  w.used += uint32_t(sizeof(m_vertices));
  (void)w.put(KtRnRenderOp::kSetState, 4);
  uiPutWord(block, w.used, kUiOpDrawArrays);
  // Quads become vertices here and triangles on the next line: a range from quad 10 to quad 14
  // starts at vertex 60 and draws 8 triangles.
  uiPutWord(block, w.used, range.firstQuad * 6);
  uiPutWord(block, w.used, (range.endQuad - range.firstQuad) * 2);
  if (appendItem(scene, record, depth, block, endBlock(scene, record, block, w.used))) ++m_counts.textItems;
}

// Makes up to one item per mesh of the record's group, all with the same depth and parameters. The
// layer and culling tests apply to the record as a whole, so its meshes are culled together.
void KtUIRenderHook::drawMesh(const Scene& scene, const KtUIDrawRecord& record) {
  float depth = 0.0f;
  // A record whose parameter block found no room in the arena is not drawn.
  if (record.drawStates == nullptr || record.parameters == nullptr ||
      (layerMaskOf(record.passLayer, uint8_t(record.layerMask)) & scene.record->layerMask) == 0 ||
      !uiDepthOf(*scene.view, record, depth))
    return;
  // The cast relies on drawStates holding a KtRnModelMeshGroup, which is what resolve() stores
  // under that name.
  const auto* group = static_cast<const KtRnModelMeshGroup*>(record.drawStates);
  for (uint32_t k = 0; k < record.meshCount && k < group->meshCount; ++k) {
    const KtRnModelDraw& draw = group->meshes[k];
    // The reduced technique is taken at tier 0 where this mesh has it; otherwise the mesh is drawn
    // with default.
    const uint32_t technique =
        m_tier == 0 && (draw.techniqueBits & m_reducedBit) != 0 ? m_reducedBit : m_defaultBit;
    alignas(16) uint8_t block[kBlockBytes];
    KtRnRenderCommandWriter w{block, beginBlock(scene, record, block), kBlockBytes};
    bool ok = w.put(KtRnRenderOp::kSetInstanceParameters, record.parameters, record.parameterSize) &&
              w.put(KtRnRenderOp::kSetState, 4);
    bool passes = false;
    for (uint32_t t = 0; ok && t < draw.techniqueCount; ++t) {
      const KtRnTechniqueEntry& pass = draw.techniques[t];
      if ((pass.layerMask & scene.record->layerMask) == 0 || pass.techniqueBit != technique) continue;
      // The geometry stream follows its program inside the loop, so a mesh with two matching
      // passes is drawn twice within one item.
      ok = w.put(KtRnRenderOp::kCallOnce, pass.program, pass.programSize) &&
           w.put(KtRnRenderOp::kCall, draw.stream, draw.streamSize);
      passes = true;
    }
    if (ok && record.texture != nullptr)
      ok = w.put(KtRnRenderOp::kCallOnce, kUiForgetProgram, uint32_t(sizeof(kUiForgetProgram)));
    // Leaves room for the scissor restore and the end op. A mesh that fails is skipped by itself,
    // and the remaining meshes of the record are still tried.
    if (!ok || !passes || w.used + 20 + KtRnRenderCommandWriter::kEndSize > kBlockBytes) continue;
    if (appendItem(scene, record, depth, block, endBlock(scene, record, block, w.used))) ++m_counts.meshItems;
  }
}

// ---- resources ----

const KtRnModelMeshGroup* KtUIRenderHook::findMeshGroup(uint64_t asset) {
  // The id may name a model resource directly, so the registry is asked first and the asset
  // manager only when it finds nothing.
  KtRnResource* found = m_registry != nullptr ? m_registry->findById(asset) : nullptr;
  if (found == nullptr && m_assets != nullptr) {
    // A model asset: its first node carrying a model names the model resource.
    const KtAssetGuid guid = KtAssetGuid::fromU64(asset);
    KtDSTAsset* a = m_assets->findAsset(&guid);
    // The type test must precede the cast below, as the asset manager can return assets of other
    // kinds.
    if (a == nullptr || !KtObjectTypeInfo::isA(a->getType(), &KtHierarchicalModelAsset::s_typeInfo)) return nullptr;
    const auto* model = static_cast<KtHierarchicalModelAsset*>(a);
    for (uint32_t n = 0; n < model->getTableCount(0) && found == nullptr; ++n) {
      const uint64_t id = KtHierarchicalModelAsset::getNodeModelGuid(model->getNode(n));
      // A model that is not in the registry leaves found null, so the search moves on to the next
      // node.
      if (id != 0 && m_registry != nullptr) found = m_registry->findById(id);
    }
  }
  // The type must match exactly. A registered resource of another type ends the search with null
  // and is not looked up as an asset.
  if (found == nullptr || found->getType() != &KtRnModelResource::s_typeInfo) return nullptr;
  const auto* model = static_cast<KtRnModelResource*>(found);
  // Only the first mesh group is drawn: later ones would replace its render data.
  for (uint32_t i = 0; i < model->meshGroupCount; ++i)
    if (model->meshGroups[i] != nullptr) return model->meshGroups[i];
  return nullptr;
}

const void* KtUIRenderHook::findTexture(uint64_t asset) {
  KtRnResource* found = m_registry != nullptr ? m_registry->findById(asset) : nullptr;
  // the UI's dynamic sampler binds 2D textures only
  if (found == nullptr || found->getType() != &KtRnTexture2DResource::s_typeInfo) return nullptr;
  return static_cast<KtRnTexture2DResource*>(found)->getGfxObject();
}

// Creates the item's render data and records where each known parameter lies in the group's block.
// Nothing is written to the item until the group is found and the allocation has succeeded, so
// after a false return it is unchanged and can be tried again. release() frees what is allocated
// here.
bool KtUIRenderHook::resolve(KtUIGeometryItem& item) {
  const KtRnModelMeshGroup* group = findMeshGroup(item.asset);
  if (group == nullptr) return false;  // not loaded yet, or no model: tried again later
  auto* data = ktPoolNew<KtUIGeometryRenderData>(m_allocator);
  if (data == nullptr) {
    (void)KT_FAIL(KtErr::kNoMemory, "UI: no room for the render data of %llx", static_cast<unsigned long long>(item.asset));
    return false;
  }
  data->sphere = group->boundingSphere.sphere;
  // The count is held in a byte, so of 300 meshes the first 255 are drawn.
  data->meshCount = uint8_t(group->meshCount < 255 ? group->meshCount : 255);
  // Borrowed, not owned: the group belongs to the model resource and must stay loaded while the
  // item uses it.
  data->drawStates = const_cast<KtRnModelMeshGroup*>(group);
  // Slots are 16 bytes wide, so slot 3 gives offset 48. A parameter the material lacks gives -1,
  // which cannot be mistaken for offset 0.
  const auto offset = [group](const char* name) -> int16_t {
    const int32_t i = group->findParameter(name);
    return i < 0 ? int16_t(-1) : int16_t(group->parameters[i].slot * 16);
  };
  item.parameterBlockSize = uint16_t(group->parameterBlockSize * 16);
  item.modelOffset = offset("g_instanceModel");
  item.rotationOffset = offset("g_instanceModelRotation");
  item.tintOffset = offset("g_FontTintColor");
  item.dynamicTextureOffset = offset("s_dynamic_texture_0");
  item.loadFillOffset = offset("g_loadFillControl");
  item.baseColourModifierOffset = offset("g_baseColourModifier");
  item.staticControlOffset = offset("g_staticControl");
  item.renderData = data;
  return true;
}

// Frees the render data but not the mesh group it points to. Clearing the pointer makes a repeated
// release harmless.
void KtUIRenderHook::release(KtUIGeometryItem& item) {
  if (item.renderData != nullptr) ktPoolDelete(m_allocator, const_cast<KtUIGeometryRenderData*>(item.renderData));
  item.renderData = nullptr;
}

// Returns null for id 0, for an id not in the registry and for a resource of another type, so
// callers have a single case to test.
KtRnMeshGroupResource* KtUIRenderHook::findFontGroup(uint64_t resourceId) const {
  KtRnResource* found = m_registry != nullptr && resourceId != 0 ? m_registry->findById(resourceId) : nullptr;
  return found != nullptr && found->getType() == &KtRnMeshGroupResource::s_typeInfo
             ? static_cast<KtRnMeshGroupResource*>(found)
             : nullptr;
}

// Reports the font material's block size and parameter offsets in bytes; the group counts both in
// units of 16, so a parameter at unit 2 gives 32. An absent parameter gives -1. On a false return
// neither output has been written.
bool KtUIRenderHook::layoutOf(uint64_t resourceId, uint32_t& blockSize, int32_t (&offsets)[15]) {
  const KtRnMeshGroupResource* group = findFontGroup(resourceId);
  if (group == nullptr) return false;  // a material record naming no mesh group gets no layout
  blockSize = group->getParameterBlockSize() * 16;
  for (uint32_t p = 0; p < KtUIRenderFontEntry::kParameterCount; ++p) {
    const int32_t i = group->findParameter(kUiFontParameterNames[p]);
    offsets[p] = i < 0 ? -1 : int32_t(group->getParameterOffset(uint32_t(i)) * 16);
  }
  return true;
}

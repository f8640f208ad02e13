// Render skeletons: creation from commands, palette writes into double buffers, the flip, and
// the palette mode taken from the first shaders that name a skinning symbol.
#include "render/skinning/kt_rn_skeleton_handler.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "gfx/kt_gfx.h"
#include "render/kt_rn_command_queue.h"
#include "render/skinning/kt_render_skeleton.h"

#include <cstring>

namespace {
// Owns the render-side skeletons and supplies their bone palettes as shader constants. Skeletons
// come from create, palette commands reach them through execute and are copied into one of two
// buffers, and flipBuffers moves every live skeleton to its other buffer. detectPaletteMode
// decides how skeletons created afterwards store their palettes; those created earlier keep the
// storage they were given. Each buffer copies the constant block pointer at creation, so start has
// to come before that.
constexpr uint32_t kRowsPerBone = 3;
const KtGfxConstantEntry kPaletteConstants[] = {{"g_skinningMatrices", kRowsPerBone * KtRnPaletteMode::kMaxConstantBones}};
} // namespace

void KtRnSkeleton::execute(const KtRnCommandHeader* header, const void* payload) {
  if (header->kind != KtRenderSkeletonCommand::kPalette) return;
  // the entry holds the header and the payload rounded up: never read past it
  writePalette(payload, header->entrySize > 16 ? header->entrySize - 16 : 0);
}

void KtRnSkeleton::writePalette(const void* payload, uint32_t payloadSize) {
  if (payloadSize < sizeof(KtRenderSkeletonPaletteHead)) return;
  KtRenderSkeletonPaletteHead head;
  std::memcpy(&head, payload, sizeof(head));
  // The size check above keeps this subtraction from wrapping. A payload of 112 bytes leaves 96
  // after the head, which is six rows or two bones; a head that claims more is cut to that.
  const uint32_t present = (payloadSize - 16) / 16;
  uint32_t rows = head.rowCount < present ? head.rowCount : present;
  const auto* source = static_cast<const uint8_t*>(payload) + 16;
  // each buffer holds exactly its capacity: a longer palette is cut there
  for (uint32_t i = 0; i < 2; ++i) {
    // The first palette fills both buffers, so a flip before the second one still shows a real
    // pose. Later palettes go only to the current buffer, the one the binding points at after a
    // flip.
    KtRnPaletteBuffer& buffer = m_buffers[m_written ? m_current : i];
    const uint32_t n = rows < buffer.capacity * kRowsPerBone ? rows : buffer.capacity * kRowsPerBone;
    if (n != 0) std::memcpy(buffer.rows, source, 16 * size_t(n));
    if (m_written) break;
  }
  m_written = true;
}

void KtRnSkeleton::flip() {
  m_current ^= 1u;
  m_binding.current = &m_buffers[m_current];
}

KtRnSkeletonHandler::KtRnSkeletonHandler(KtRnServices& services, KtIAllocPool* allocator, KtGfx* device)
    : m_services(services), m_allocator(allocator), m_device(device), m_live(allocator) {
  (void)m_live.setCapacity(0, KtPooledList<KtRnSkeleton*>::kUnbounded);  // no nodes until the first skeleton
  m_registered = services.addPlugin(this);
  // The factory is registered only once the plugin has been accepted; the first failing code stays
  // in m_registered.
  if (m_registered == 0) m_registered = services.registerFactory(&KtRenderSkeleton::s_typeInfo, this);
}

KtRnSkeletonHandler::~KtRnSkeletonHandler() {
  (void)stop();  // nothing to report at tear-down
  m_services.unregisterFactory(this);
  (void)m_services.removePlugin(this);  // absent when registration failed
}

KtErrorCode KtRnSkeletonHandler::start() {
  // Having no device, or a block already made, counts as success, so a repeated start does not
  // create a second block.
  if (m_device == nullptr || m_constants != nullptr) return 0;
  m_constants = m_device->createVSConstantBlock(kPaletteConstants, 1);
  KT_FAIL_IF(m_constants == nullptr, KtErr::kNoMemory, "skeletons: no constant set \"g_skinningMatrices\"");
  return 0;
}

KtErrorCode KtRnSkeletonHandler::stop() {
  // Takes the head afresh each round because removal invalidates the node; the element is read out
  // before that.
  while (KtPooledList<KtRnSkeleton*>::Node* node = m_live.first()) {
    KtRnSkeleton* skeleton = node->element();
    m_live.remove(node);
    destroySkeleton(skeleton);
  }
  // Back to undecided, so the next shaders passed to detectPaletteMode choose again.
  m_mode = KtRnPaletteMode::kUndecided;
  // The block goes after the skeletons, whose buffers point at it.
  if (m_constants != nullptr && m_device != nullptr) (void)m_device->destroyVSConstantBlock(m_constants);
  m_constants = nullptr;
  return 0;
}

KtRnRenderObject* KtRnSkeletonHandler::create(const void* description) {
  uint32_t bones = 0;
  if (description != nullptr) std::memcpy(&bones, description, 4);
  auto* skeleton = ktPoolNew<KtRnSkeleton>(m_allocator, m_device, m_mode);
  if (skeleton == nullptr) return (void)KT_FAIL(KtErr::kNoMemory, "skeletons: no room for a skeleton"), nullptr;
  // In any other mode the buffers stay as constructed and no row storage is allocated for them.
  if (m_mode == KtRnPaletteMode::kConstants) {
    // The shader array is declared for kMaxConstantBones, so a larger skeleton keeps only its
    // first bones.
    const uint32_t capacity = bones < KtRnPaletteMode::kMaxConstantBones ? bones : KtRnPaletteMode::kMaxConstantBones;
    for (KtRnPaletteBuffer& buffer : skeleton->m_buffers) {
      buffer.capacity = capacity;
      buffer.constants = m_constants;
      if (capacity == 0) continue;
      const uint32_t bytes = capacity * kRowsPerBone * 16;
      buffer.rows = static_cast<float(*)[4]>(m_allocator->allocateAligned(bytes, 16));
      if (buffer.rows == nullptr) {
        // Also frees the first buffer when the second one fails. The skeleton has not joined the
        // live list yet, so there is nothing to unlink.
        destroySkeleton(skeleton);
        return (void)KT_FAIL(KtErr::kNoMemory, "skeletons: no palette of %u bones", capacity), nullptr;
      }
      // Until a palette arrives, the rows read as zero instead of leftover pool memory.
      std::memset(buffer.rows, 0, bytes);
    }
  }
  skeleton->m_binding.current = &skeleton->m_buffers[0];
  if (m_live.append(skeleton) != 0) {
    destroySkeleton(skeleton);
    return (void)KT_FAIL(KtErr::kNoMemory, "skeletons: the live list cannot grow"), nullptr;
  }
  return skeleton;
}

void KtRnSkeletonHandler::destroy(KtRnRenderObject* object) {
  for (auto it = m_live.begin(); it != m_live.end(); ++it) {
    // The pointer is only compared until it is found in the list, so an unknown object is never
    // dereferenced.
    if (*it != object) continue;
    KtRnSkeleton* skeleton = *it;
    m_live.remove(it.node());
    destroySkeleton(skeleton);
    return;
  }
  (void)KT_FAIL(KtErr::kNotFound, "skeletons: %p is no live skeleton", static_cast<void*>(object));
}

// The caller must have unlinked the skeleton first, or never have listed it.
void KtRnSkeletonHandler::destroySkeleton(KtRnSkeleton* skeleton) {
  for (KtRnPaletteBuffer& buffer : skeleton->m_buffers)
    if (buffer.rows != nullptr) ktPoolFree(m_allocator, buffer.rows);
  ktPoolDelete(m_allocator, skeleton);
}

void KtRnSkeletonHandler::flipBuffers() {
  for (KtRnSkeleton* skeleton : m_live) skeleton->flip();
}

void KtRnSkeletonHandler::detectPaletteMode(const KtRnShaderPass* passes, uint32_t count) {
  // The first decision holds until stop; later shaders cannot change it.
  if (m_mode != KtRnPaletteMode::kUndecided) return;
  uint32_t mode = m_mode;
  for (uint32_t i = 0; i < count; ++i) {
    const KtRnShaderPass& pass = passes[i];
    if (pass.vertex == nullptr && pass.pixel == nullptr) continue;
    const bool constant = (pass.vertex != nullptr && pass.vertex->findConstant("g_skinningMatrices") >= 0) ||
                          (pass.pixel != nullptr && pass.pixel->findConstant("g_skinningMatrices") >= 0);
    const bool sampler = (pass.vertex != nullptr && pass.vertex->findSampler("s_skinPalette") >= 0) ||
                         (pass.pixel != nullptr && pass.pixel->findSampler("s_skinPalette") >= 0);
    if (constant) {
      // Constants win over the sampler within a pass, and a later sampler-only pass does not undo
      // this.
      mode = KtRnPaletteMode::kConstants;
    } else if (sampler) {
      // this device makes no palette buffer objects: a buffer-skinned shader gets no palette
      KtLog::outputArgs("RENDER", "skeletons: \"s_skinPalette\" needs palette buffers, which this device lacks\n");
    }
  }
  // Stays undecided when no pass names the constant, so a later call can still settle it.
  m_mode = mode;
}

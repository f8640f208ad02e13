// The render-target side of the pipeline: descriptions, sets and their sizes, graphics objects by
// kind through the device adapter, display targets and resizes, and packing targets into regions.
#include "render/kt_render_pipeline.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "gfx/ios/kt_gfx_objects_ios.h"
#include "gfx/kt_gfx.h"
#include "render/kt_rn_resource.h"

#include <algorithm>
#include <cstring>

namespace {

// Answers false for a null object, so callers can test a target's object or a set-up before a
// static_cast without a null check of their own.
bool isA(const KtGfxObject* object, const KtObjectTypeInfo& type) {
  return object != nullptr && KtObjectTypeInfo::isA(object->getType(), &type) != 0;
}

// Lets an empty attachment slot pass through as a null object, which the set-up descriptions and
// isA both take.
KtGfxObject* objectOf(const KtRenderTarget* target) { return target != nullptr ? target->object : nullptr; }

// The mask only works for a power of two. 13 aligned to 8 gives (13 + 7) & ~7 = 16, while an
// alignment of 0 or 1 leaves the value as it is. A value within align - 1 of the 32-bit limit
// wraps to 0.
uint32_t alignUp(uint32_t value, uint32_t align) { return align > 1 ? (value + align - 1) & ~(align - 1) : value; }

// Takes the largest width and the largest height separately, so the result need not match a single
// attachment: a 640x480 colour with a 512x512 depth gives 640x512. A set with no attachments
// becomes 0x0. The size is a copy, so it has to be worked out again whenever an attachment or its
// size changes.
void recomputeSize(KtRenderTargetSet* set) {
  set->width = set->colour[0] != nullptr ? set->colour[0]->width : 0;
  set->height = set->colour[0] != nullptr ? set->colour[0]->height : 0;
  for (const KtRenderTarget* target : {set->colour[1], set->colour[2], set->colour[3], set->depth}) {
    if (target == nullptr) continue;
    set->width = std::max(set->width, target->width);
    set->height = std::max(set->height, target->height);
  }
}

// Indexed by display number, and used as the key under which setDisplayTargetSize finds or creates
// the target.
const char* const kDisplayNames[2] = {"backbuffer", "backbuffer2"};

} // namespace

// This adapter keeps no regions: reserving and releasing answer 0 for success, and create below
// likewise ignores the placement and the region name it is given.
KtErrorCode KtRenderTargetDeviceAdapter::reserveRegion(const uint32_t*, const char*) { return 0; }
KtErrorCode KtRenderTargetDeviceAdapter::releaseRegion(const char*) { return 0; }

// The meaning of each word in d depends on the kind and must match what createRenderTargetGraphics
// writes. Width and height sit in d[2] and d[3] except for a cube, which has its edge in d[2] and
// its mip count in d[3]. Without a device, or for a kind with no case, the answer is null.
KtGfxObject* KtRenderTargetDeviceAdapter::create(int32_t kind, const uint32_t* d, const int32_t*, const char*) {
  if (m_device == nullptr) return nullptr;
  switch (kind) {
  case KtRenderTarget::k2D: {
    KtGfxRenderTarget2DDesc desc;
    desc.width = d[2], desc.height = d[3], desc.levelCount = d[4], desc.format = d[5];
    return m_device->createRenderTarget2D(&desc);
  }
  case KtRenderTarget::kVolume: {
    KtGfxRenderTarget3DDesc desc;
    desc.width = d[2], desc.height = d[3], desc.depth = d[4], desc.format = d[6];
    return m_device->createRenderTarget3D(&desc);
  }
  case KtRenderTarget::kDepthTexture: {
    KtGfxRenderTargetDepthDesc desc;
    desc.width = d[2], desc.height = d[3], desc.format = d[4];
    return m_device->createRenderTargetDepth(&desc);
  }
  case KtRenderTarget::kCube: {
    KtGfxRenderTargetCubeDesc desc;
    desc.edge = d[2], desc.words[0] = d[3], desc.words[1] = d[4];
    return m_device->createRenderTargetCube(&desc);
  }
  case KtRenderTarget::kDepthStencil: {
    KtGfxDepthStencilTargetDesc desc;
    desc.width = d[2], desc.height = d[3], desc.format = d[4];
    return m_device->createDepthStencilTarget(&desc);
  }
  case KtRenderTarget::kMSAA: {
    KtGfxMSAARenderTargetDesc desc;
    desc.width = d[2], desc.height = d[3], desc.format = d[4], desc.sampleCount = d[5];
    return m_device->createMSAARenderTarget(&desc);
  }
  case KtRenderTarget::kMSAADepthStencil: {
    KtGfxMSAADepthStencilTargetDesc desc;
    desc.width = d[2], desc.height = d[3], desc.format = d[4], desc.words[0] = d[5];
    return m_device->createMSAADepthStencilTarget(&desc);
  }
  default:
    return nullptr;
  }
}

// The casts go by kind alone, so the kind must be the one the object was created with. A kind with
// no case, such as kDisplay, is left alone, as its back buffer comes from the device and not from
// create.
void KtRenderTargetDeviceAdapter::destroy(int32_t kind, KtGfxObject* object) {
  if (m_device == nullptr || object == nullptr) return;
  // tear-down: every destroy of this device answers 0
  switch (kind) {
  case KtRenderTarget::k2D:
    (void)m_device->destroyRenderTarget2D(static_cast<KtGfxRenderTarget2D*>(object));
    break;
  case KtRenderTarget::kVolume:
    (void)m_device->destroyRenderTarget3D(static_cast<KtGfxRenderTarget3D*>(object));
    break;
  case KtRenderTarget::kDepthTexture:
    (void)m_device->destroyRenderTargetDepth(static_cast<KtGfxRenderTargetDepth*>(object));
    break;
  case KtRenderTarget::kCube:
    (void)m_device->destroyRenderTargetCube(static_cast<KtGfxRenderTargetCube*>(object));
    break;
  case KtRenderTarget::kDepthStencil:
    (void)m_device->destroyDepthStencilTarget(static_cast<KtGfxDepthStencilTarget*>(object));
    break;
  case KtRenderTarget::kMSAA:
    (void)m_device->destroyMSAARenderTarget(static_cast<KtGfxMSAARenderTarget*>(object));
    break;
  case KtRenderTarget::kMSAADepthStencil:
    (void)m_device->destroyMSAADepthStencilTarget(static_cast<KtGfxMSAADepthStencilTarget*>(object));
    break;
  default:
    break;
  }
}

// Only stores the values; layoutGroup interprets them. A non-zero budget, or a width and height
// that are both 0, lets it choose the size, and pixelSize turns the budget into a number of
// pixels.
void KtRenderPipeline::setRegionDescription(KtRenderTargetLayoutRegion* region, uint32_t width, uint32_t height,
                                            uint32_t pixelSize, uint32_t memoryBudget) {
  region->width = width;
  region->height = height;
  region->pixelSize = pixelSize;
  region->memoryBudget = memoryBudget;
}

void KtRenderPipeline::setGroupDescription(KtRenderTargetLayoutGroup* group, KtRenderTargetLayoutRegion* region,
                                           uint8_t autoMode, uint8_t overlap) {
  group->region = region;
  group->autoMode = autoMode;
  group->overlap = overlap;
}

// Records the description without touching the graphics object, so it has to be complete before
// createRenderTargetGraphics reads it. Sets that already hold the target keep the size they had.
void KtRenderPipeline::setRenderTargetDescription(KtRenderTarget* target, int32_t kind, uint32_t width,
                                                  uint32_t height, uint32_t depth, uint32_t format,
                                                  uint32_t sampleCount, uint32_t mipCount, const char* shaderSymbol,
                                                  uint32_t scope) {
  target->kind = kind;
  target->width = width;
  target->height = height;
  target->depth = depth;
  target->format = format;
  target->sampleCount = sampleCount;
  target->mipCount = mipCount;
  // A null symbol is stored as an empty string, so the field can be assigned from it without
  // reading a null pointer.
  target->shaderSymbol = shaderSymbol != nullptr ? shaderSymbol : "";
  target->scope = scope;
}

// A position given here stands for a target that is not packed; layoutGroup overwrites it for the
// members of its group. With a group set, a negative left or top keeps the target from being
// created.
void KtRenderPipeline::setRenderTargetPlacement(KtRenderTarget* target, KtRenderTargetLayoutGroup* group,
                                                int32_t left, int32_t top) {
  target->group = group;
  target->left = left;
  target->top = top;
}

// An index above 3 is ignored without a log. A null target empties the slot, and the set's size
// then shrinks to what is left.
void KtRenderPipeline::setSetColour(KtRenderTargetSet* set, KtRenderTarget* target, uint32_t index, uint8_t restore) {
  if (index > 3) return;
  set->colour[index] = target;
  set->restoreColour[index] = restore;
  recomputeSize(set);
}

void KtRenderPipeline::setSetDepth(KtRenderTargetSet* set, KtRenderTarget* target, uint8_t restore) {
  set->depth = target;
  set->restoreDepth = restore;
  recomputeSize(set);
}

// Turns the stored description into the word array the adapter expects. It reports failure only
// through the log and a null object, so later steps have to allow for a target without one.
void KtRenderPipeline::createRenderTargetGraphics(KtRenderTarget* target, KtRenderTargetDeviceAdapter* adapter) {
  target->regionSlot = 0;
  // The range test relies on k2D being the first and kMSAADepthStencil the last of the kinds the
  // adapter can make. Display targets get their object in setDisplayTargetSize instead.
  if (target->kind < KtRenderTarget::k2D || target->kind > KtRenderTarget::kMSAADepthStencil || adapter == nullptr)
    return;
  // a target packing left without a place is not made (its layout was logged)
  if (target->group != nullptr && (target->left < 0 || target->top < 0)) return;
  // Words 0 and 1 stay 0, and the kind decides what follows the size. A 1024x512 2D target with
  // one mip level gives {0, 0, 1024, 512, 1, format, 0, 0}.
  uint32_t d[8] = {0, 0, target->width, target->height, 0, 0, 0, 0};
  switch (target->kind) {
  case KtRenderTarget::k2D:
    d[4] = target->mipCount, d[5] = target->format;
    break;
  case KtRenderTarget::kVolume:
    d[4] = target->depth, d[5] = target->mipCount, d[6] = target->format;
    break;
  case KtRenderTarget::kCube:
    // A cube has a single edge length, taken from the width, so the mip count replaces the height
    // in d[3] and the format moves up to d[4].
    d[3] = target->mipCount, d[4] = target->format, d[5] = 0;
    break;
  case KtRenderTarget::kMSAA:
  case KtRenderTarget::kMSAADepthStencil:
    d[4] = target->format, d[5] = target->sampleCount;
    break;
  default:  // depth texture and depth-stencil
    d[4] = target->format;
    break;
  }
  const int32_t placement[2] = {target->left, target->top};
  // A target without a group has no region, and the adapter then gets a null region name.
  const KtRenderTargetLayoutRegion* region = target->group != nullptr ? target->group->region : nullptr;
  target->object = adapter->create(target->kind, d, placement, region != nullptr ? region->name.c_str() : nullptr);
  if (target->object == nullptr)
    KtLog::outputArgs("ENGINE", "render pipeline: the device made no render target '%s' (kind %d, %ux%u)\n",
                      target->name.c_str(), target->kind, target->width, target->height);
}

// Chooses the device call from the kind of the first colour target; colours 1 to 3 take no part.
// The targets' own graphics objects must exist beforehand, because their pointers are copied into
// the description here.
void KtRenderPipeline::createSetGraphics(KtRenderTargetSet* set, KtGfx* device) {
  if (device == nullptr) return;
  const KtRenderTarget* colour = set->colour[0];
  const KtRenderTarget* depth = set->depth;
  KtGfxRenderTargetSetup* setup = nullptr;
  const bool depthTexture = depth != nullptr && depth->kind == KtRenderTarget::kDepthTexture;
  KtGfxRenderTargetSetupDesc desc;
  desc.colour[0] = objectOf(colour);
  desc.depth = objectOf(depth);
  // The colour restore flag starts at bit 0 and the depth flag at bit 4, so both set to 1 give
  // 0x11.
  desc.word = uint32_t(set->restoreColour[0]) | uint32_t(set->restoreDepth) << 4;
  if (colour != nullptr && colour->kind == KtRenderTarget::kMSAA) {
    setup = device->createMSAARenderTargetSetup(&desc);
  } else if (colour != nullptr && colour->kind == KtRenderTarget::k2D) {
    setup = device->createRenderTargetSetup(&desc);
  } else if (colour != nullptr && colour->kind == KtRenderTarget::kDisplay) {
    KtGfxBackBufferSetupDesc back;
    // The back-buffer description needs typed pointers, so both objects are checked before the
    // cast. A depth object of another type is passed as null, while a missing back buffer means no
    // set-up is made, which is logged below.
    back.backBuffer = isA(colour->object, KtGfxBackBuffer::s_typeInfo) ? static_cast<KtGfxBackBuffer*>(colour->object)
                                                                        : nullptr;
    back.depth = isA(desc.depth, KtGfxDepthStencilTarget::s_typeInfo) ? static_cast<KtGfxDepthStencilTarget*>(desc.depth)
                                                                      : nullptr;
    setup = back.backBuffer != nullptr ? device->createBackBufferSetup(&back) : nullptr;
  } else if (colour == nullptr && depthTexture) {
    setup = device->createRenderTargetSetup(&desc);
  } else {
    // Leaves set->setup as it was and logs nothing, unlike a device call that returns null. A
    // depth-only set comes here unless its depth is a depth texture.
    return;  // no set-up for these attachments
  }
  set->setup = setup;
  if (setup == nullptr) KtLog::outputArgs("ENGINE", "render pipeline: the device made no set-up for '%s'\n", set->name.c_str());
}

// The kind picks both the device call and the cast, so kind and object must agree. Multisampled,
// depth-stencil and display targets end in the default case and return an error.
KtErrorCode KtRenderPipeline::bindRenderTargetTexture(KtRenderTarget* target, KtGfx* device, uint32_t unit) {
  KT_FAIL_IF(device == nullptr || target->object == nullptr, KtErr::kInvalid,
             "render target '%s': nothing to bind", target->name.c_str());
  const auto at = int32_t(unit);
  switch (target->kind) {
  case KtRenderTarget::k2D:
    return device->setPSRenderTarget2D(at, static_cast<KtGfxRenderTarget2D*>(target->object));
  case KtRenderTarget::kVolume:
    return device->setPSRenderTarget3D(at, static_cast<KtGfxRenderTarget3D*>(target->object));
  case KtRenderTarget::kDepthTexture:
    return device->setPSRenderTargetDepth(at, static_cast<KtGfxRenderTargetDepth*>(target->object));
  case KtRenderTarget::kCube:
    return device->setPSRenderTargetCube(at, static_cast<KtGfxRenderTargetCube*>(target->object));
  default:
    return KT_FAIL(KtErr::kInvalid, "render target '%s' of kind %d cannot be sampled", target->name.c_str(),
                   target->kind);
  }
}

void KtRenderPipeline::createDisplayTargets() {
  if (m_device == nullptr) return;
  // Stops at two displays, the number of names there are, even if the device reports more back
  // buffers.
  for (uint32_t i = 0; i < 2 && i < m_device->getBackBufferCount(); ++i) {
    KtGfxBackBuffer* back = m_device->getBackBuffer(i);
    if (back == nullptr || back->getWidth() <= 0) continue;  // no screen behind it
    setDisplayTargetSize(i, uint32_t(back->getWidth()), uint32_t(back->getHeight()));
  }
}

// Serves both the first creation and later size changes: the target is looked up by name and made
// only if absent, then its back buffer and size are written afresh. Other displays than 0 and 1
// are ignored.
void KtRenderPipeline::setDisplayTargetSize(uint32_t display, uint32_t width, uint32_t height) {
  if (display > 1 || m_device == nullptr) return;
  KtRenderTarget* target = findRenderTarget(kDisplayNames[display]);
  if (target == nullptr) target = createRenderTarget(kDisplayNames[display]);
  if (target == nullptr) return;  // logged
  target->object = m_device->getBackBuffer(display);
  target->kind = KtRenderTarget::kDisplay;
  target->width = width;
  target->height = height;
  target->mipCount = target->sampleCount = 1;
  target->format = 0;
  // the sets over it take its new size
  for (auto& pair : m_sets) {
    KtRenderTargetSet* set = pair.value;
    if (set->colour[0] == target || set->colour[1] == target || set->colour[2] == target ||
        set->colour[3] == target || set->depth == target)
      recomputeSize(set);
  }
}

// Applies sizes already stored in the targets, so those must be updated first. Types not tested
// here, among them volumes, cubes and back buffers, are passed over with code 0. One failed resize
// is logged and does not stop the rest.
void KtRenderPipeline::resizeGraphics() {
  for (auto& pair : m_targets) {
    KtRenderTarget* target = pair.value;
    KtGfxObject* object = target->object;
    KtErrorCode code = 0;  // each resize answers 0; kept to log a device that refuses
    if (isA(object, KtGfxRenderTarget2DIOS::s_typeInfo))
      code = static_cast<KtGfxRenderTarget2DIOS*>(object)->resize(target->width, target->height);
    else if (isA(object, KtGfxDepthStencilTargetIOS::s_typeInfo))
      code = static_cast<KtGfxDepthStencilTargetIOS*>(object)->resize(target->width, target->height);
    else if (isA(object, KtGfxRenderTargetDepthIOS::s_typeInfo))
      code = static_cast<KtGfxRenderTargetDepthIOS*>(object)->resize(target->width, target->height);
    else if (isA(object, KtGfxMSAARenderTargetIOS::s_typeInfo))
      code = static_cast<KtGfxMSAARenderTargetIOS*>(object)->resize(target->width, target->height);
    else if (isA(object, KtGfxMSAADepthStencilTargetIOS::s_typeInfo))
      code = static_cast<KtGfxMSAADepthStencilTargetIOS*>(object)->resize(target->width, target->height);
    if (code != 0) KtLog::outputArgs("ENGINE", "render target '%s' not resized (code %d)\n", target->name.c_str(), code);
  }
  // Runs after the targets, so that a back-buffer set-up is attached again once its depth target
  // has its new size. Sets whose first colour is not a back buffer are skipped.
  for (auto& pair : m_sets) {
    KtRenderTargetSet* set = pair.value;
    if (!isA(set->setup, KtGfxRenderTargetSetupIOS::s_typeInfo)) continue;
    KtGfxObject* colour = objectOf(set->colour[0]);
    if (!isA(colour, KtGfxBackBufferIOS::s_typeInfo)) continue;
    KtGfxObject* depth = objectOf(set->depth);
    static_cast<KtGfxRenderTargetSetupIOS*>(set->setup)
        ->attachBackBuffer(static_cast<KtGfxBackBuffer*>(colour),
                           isA(depth, KtGfxDepthStencilTarget::s_typeInfo) ? depth : nullptr);
  }
}

// The caller must supply room for every entry of m_targets, as no count is passed or returned. The
// order is that of the map.
void KtRenderPipeline::listRenderTargets(KtRenderTarget** out) {
  uint32_t i = 0;
  for (auto& pair : m_targets) out[i++] = pair.value;
}

// The map entry goes first because its key is read from the group's own name. Targets keep their
// group pointer, so none may still refer to the group when it is deleted.
void KtRenderPipeline::destroyLayoutGroup(KtRenderTargetLayoutGroup* group) {
  (void)m_groups.erase(group->name.c_str());
  ktPoolDelete(m_records, group);
}

void KtRenderPipeline::destroyRenderTarget(KtRenderTarget* target) {
  (void)m_targets.erase(target->name.c_str());
  // Cleared before freeTarget runs, so the graphics object can no longer be reached through the
  // target. A caller that still has to destroy that object needs its pointer beforehand.
  target->object = nullptr;
  target->scope = 0;
  freeTarget(target);
}

// Builds the resource on first use and keeps it in the target, so later calls return the same one.
// Null comes back while there is no graphics object, for kinds without a case, or when allocation
// fails; the next call then tries again.
KtRnTextureResource* KtRenderPipeline::getTextureResource(KtRenderTarget* target) {
  if (target->resource != nullptr || target->object == nullptr) return target->resource;
  switch (target->kind) {
  case KtRenderTarget::k2D:
    target->resource = ktPoolNew<KtRnTextureRenderTarget2DResource>(m_records, m_records, target->object);
    break;
  case KtRenderTarget::kCube:
    target->resource = ktPoolNew<KtRnTextureRenderTargetCubeResource>(m_records, m_records, target->object);
    break;
  case KtRenderTarget::kDepthTexture:
    target->resource = ktPoolNew<KtRnTextureRenderTargetDepthResource>(m_records, m_records, target->object);
    break;
  default:
    break;
  }
  return target->resource;
}

// A node is in one of three states: a free leaf with no children and no target, a leaf filled by
// one target, or a split node whose two children divide its rectangle. Both children are set or
// neither is, which is why packTarget tests only first.
struct KtRenderPipeline::PackNode {
  KtRenderTarget* target;
  uint32_t x, y, width, height;
  PackNode* first;
  PackNode* second;
};

// Searches depth first, first child before second, and takes the first free leaf that is large
// enough. It writes the target's position only on success, and packAll depends on that when a
// target does not fit.
KtRenderPipeline::PackNode* KtRenderPipeline::packTarget(PackNode* node, KtRenderTarget* target,
                                                         const uint32_t align[4]) {
  if (node->first != nullptr) {
    if (PackNode* placed = packTarget(node->first, target, align)) return placed;
    return packTarget(node->second, target, align);
  }
  if (node->target != nullptr) return nullptr;
  const uint32_t W = alignUp(node->width, align[2]);
  // Sizes are compared after rounding up, so a target 100 wide with a size alignment of 32
  // occupies 128.
  const uint32_t w = alignUp(target->width, align[2]);
  const uint32_t H = alignUp(node->height, align[3]);
  const uint32_t h = alignUp(target->height, align[3]);
  if (W < w || H < h) return nullptr;
  const uint32_t x = alignUp(node->x, align[0]);
  const uint32_t y = alignUp(node->y, align[1]);
  // Only an exact fit ends the search; a larger leaf is split until one child matches the target's
  // rounded size.
  if (w == W && h == H) {
    node->target = target;
    target->left = int32_t(x);
    target->top = int32_t(y);
    return node;
  }
  node->first = ktPoolNew<PackNode>(m_records);
  node->second = ktPoolNew<PackNode>(m_records);
  // Either allocation may have failed, and freeNodes accepts null. Resetting both pointers turns
  // the node back into a free leaf.
  if (node->first == nullptr || node->second == nullptr) {
    freeNodes(node->first);
    freeNodes(node->second);
    node->first = node->second = nullptr;
    return nullptr;  // out of memory: the target does not fit (reported by the caller)
  }
  // Cuts first along the axis with more room left over, keeping the larger remainder whole. For a
  // 128x64 target in a 256x256 node, 192 rows against 128 columns remain, so first becomes 256x64
  // and second 256x192 below it. The next call cuts first into two 128x64 halves, and the left one
  // fits exactly.
  if (H - h >= W - w) {
    *node->first = {nullptr, x, y, W, h, nullptr, nullptr};
    *node->second = {nullptr, x, y + h, W, H - h, nullptr, nullptr};
  } else {
    *node->first = {nullptr, x, y, w, H, nullptr, nullptr};
    *node->second = {nullptr, x + w, y, W - w, H, nullptr, nullptr};
  }
  // The first child matches the target on one axis and is at least as large on the other, so one
  // more split at most is needed.
  return packTarget(node->first, target, align);
}

// Children go before their parent, since their pointers are read from it.
void KtRenderPipeline::freeNodes(PackNode* node) {
  if (node == nullptr) return;
  freeNodes(node->first);
  freeNodes(node->second);
  ktPoolFree(m_records, node);
}

// Packs the targets in the given order into a fresh tree. With place false it is a trial that
// leaves every position unchanged; with place true positions are kept. A target that does not fit
// makes the result false, yet the rest are still tried, and extent covers only those that were
// placed.
bool KtRenderPipeline::packAll(KtRenderTarget** targets, uint32_t count, uint32_t width, uint32_t height,
                               const uint32_t align[4], bool place, uint32_t* extent) {
  PackNode* root = ktPoolNew<PackNode>(m_records);
  if (root == nullptr) return false;
  *root = {nullptr, 0, 0, width, height, nullptr, nullptr};
  bool all = true;
  extent[0] = extent[1] = 0;
  for (uint32_t i = 0; i < count; ++i) {
    KtRenderTarget* target = targets[i];
    // Saved because packTarget writes the position even in a trial.
    const int32_t left = target->left, top = target->top;
    if (packTarget(root, target, align) == nullptr) {
      all = false;
      if (place) {
        // A negative position is the mark createRenderTargetGraphics looks for when it skips a
        // grouped target.
        target->left = target->top = -1;  // not made at finalise
        KtLog::outputArgs("ENGINE", "render pipeline: target '%s' (%ux%u) fits nowhere in region %ux%u\n",
                          target->name.c_str(), target->width, target->height, width, height);
      }
      continue;
    }
    // Measures the far edge with the size rounded up: a 100x60 target at 0,0 with size alignments
    // of 32 gives 128x64.
    extent[0] = std::max(extent[0], alignUp(uint32_t(target->left) + target->width, align[2]));
    extent[1] = std::max(extent[1], alignUp(uint32_t(target->top) + target->height, align[3]));
    if (!place) target->left = left, target->top = top;
  }
  freeNodes(root);
  return all;
}

// Gathers the group's targets, then either packs them into the region's fixed size or searches for
// a size that holds them all. Positions end up in the targets and a chosen size in the region, so
// this has to run before the graphics objects are created.
KtErrorCode KtRenderPipeline::layoutGroup(KtRenderTargetLayoutGroup* group, uint32_t alignX, uint32_t alignY,
                                          uint32_t sizeAlignX, uint32_t sizeAlignY, uint32_t widthStep) {
  KtRenderTargetLayoutRegion* region = group->region;
  KT_FAIL_IF(region == nullptr, KtErr::kInvalid, "layout group '%s' has no region", group->name.c_str());
  // A budget takes precedence over a given size. A region that starts at 0x0 without a budget
  // holds the chosen size afterwards, so a later call treats it as fixed.
  region->autoSized = region->memoryBudget != 0 || (region->width == 0 && region->height == 0) ? 1 : 0;
  const uint32_t count = m_targets.count();
  // Sized for all targets, as the group's share is not known yet; the extra entry keeps the
  // request above zero bytes when there are none.
  auto** targets = static_cast<KtRenderTarget**>(m_records->allocateAligned((count + 1) * sizeof(void*), 8));
  KT_FAIL_IF(targets == nullptr, KtErr::kNoMemory, "layout group '%s': no memory", group->name.c_str());
  uint32_t n = 0;
  for (auto& pair : m_targets)
    if (pair.value->group == group) targets[n++] = pair.value;
  // The search takes the first leaf that fits, so this order affects both the positions and
  // whether everything fits.
  std::reverse(targets, targets + n);
  const uint32_t align[4] = {alignX, alignY, sizeAlignX, sizeAlignY};
  uint32_t extent[2] = {};
  KtErrorCode code = 0;
  if (region->autoSized == 0) {
    // Targets that do fit keep their places even when the call returns an error; only the others
    // are marked with -1.
    if (!packAll(targets, n, region->width, region->height, align, true, extent))
      code = KT_FAIL(KtErr::kNoMemory, "layout group '%s': targets left without a place", group->name.c_str());
  } else {
    // Candidate widths grow by the step up to the widest the budget allows (one row of the
    // alignment); the candidate using the least area wins, the narrower on a tie.
    const uint32_t step = std::max(widthStep, 1u);
    const uint32_t unit = std::max(alignX * alignY, 1u);
    const uint32_t budget = region->memoryBudget != 0 ? region->memoryBudget : 0xFFFFFFFFu;
    // Rounds the pixel count down to whole alignment blocks. A budget of 1000000 with 4 bytes a
    // pixel and 32x32 alignment gives 250000 / 1024 = 244 blocks, or 249856 pixels.
    const uint32_t pixels = budget / std::max(region->pixelSize, 1u) / unit * unit;
    // With a height alignment of 32, those 249856 pixels allow a width of 7808, just below the cap
    // of 8192.
    const uint32_t widest = std::min<uint32_t>(pixels / std::max(sizeAlignY, 1u), 8192u);
    uint64_t bestArea = ~uint64_t(0);
    uint32_t best[2] = {};
    // Only the starting width is aligned; later ones add the step. Testing for 0 stops the loop
    // when aligning a huge step wraps round.
    for (uint32_t w = alignUp(step, sizeAlignX); w != 0 && w <= widest; w += step) {
      // The tallest aligned height the budget leaves for this width: 249856 / 512 = 488, rounded
      // down to 480. It is 0 when not even one aligned row fits, and the candidate is then
      // skipped.
      const uint32_t h = std::min(pixels / w / std::max(sizeAlignY, 1u) * std::max(sizeAlignY, 1u), 8192u);
      if (h == 0 || !packAll(targets, n, w, h, align, false, extent)) continue;
      // Compares the area the targets really cover, not the candidate's, so unused space at the
      // right or bottom does not count against it.
      const uint64_t area = uint64_t(extent[0]) * extent[1];
      if (area < bestArea) bestArea = area, best[0] = extent[0], best[1] = extent[1];
    }
    // The starting value survives only if no candidate held every target. An empty group that
    // reaches a candidate measures 0 and succeeds with a 0x0 region.
    if (bestArea == ~uint64_t(0)) {
      // Here all targets of the group are marked, not just those that failed, because no common
      // region size exists for them.
      for (uint32_t i = 0; i < n; ++i) targets[i]->left = targets[i]->top = -1;  // not made at finalise
      code = KT_FAIL(KtErr::kNoMemory, "layout group '%s': no region size holds its %u targets", group->name.c_str(), n);
    } else {
      region->width = best[0];
      region->height = best[1];
      (void)packAll(targets, n, best[0], best[1], align, true, extent);  // fits: it was measured
    }
  }
  // Both failure branches above store their code instead of returning, so the array is released on
  // every path that follows its allocation.
  ktPoolFree(m_records, targets);
  return code;
}

// Render targets and render-target setups of the OpenGL ES device: colour targets backed by
// textures, depth and multisample targets backed by renderbuffers, framebuffers that combine them.
// Creation binds what it builds and then restores the bindings the device shadows.
#include "gfx/ios/kt_gfx_ios.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"

#include "platform/ios/vyr_view.h"

#include <GLES2/gl2ext.h>

#include <algorithm>

namespace {

// Zero and anything above 16384 on either side are refused, while 16384 itself passes. The create
// functions that allocate GL storage from a width and height call this first, so their later casts
// to GLsizei cannot change the value.
bool validSize(uint32_t width, uint32_t height) {
  return width != 0 && height != 0 && width <= 16384 && height <= 16384;
}

// Storage of a depth target by format; false for a format without storage.
bool depthStorage(uint32_t format, GLenum& internal) {
  // Single-sampled and multisample formats share one internal format, because the sample count
  // travels separately to specifyRenderbuffer. On false, internal is left untouched, so callers
  // must test the result before using it.
  if (format == kGfxFormatDepth24Stencil8 || format == kGfxFormatMSAADepth24Stencil8) {
    internal = GL_DEPTH24_STENCIL8_OES;
    return true;
  }
  if (format == kGfxFormatDepth16 || format == kGfxFormatMSAADepth16) {
    internal = GL_DEPTH_COMPONENT16;
    return true;
  }
  return false;
}

// Works on whatever renderbuffer is bound to GL_RENDERBUFFER, so the caller binds first.
// Specifying storage again keeps the renderbuffer's name but discards its contents. Without
// multisample the samples argument is ignored, which is why single-sampled callers pass 0.
void specifyRenderbuffer(KtGlCalls& gl, bool multisample, GLsizei samples, GLenum internal, uint32_t w, uint32_t h) {
  if (multisample) {
    gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, samples, internal, static_cast<GLsizei>(w),
                                      static_cast<GLsizei>(h));
  } else {
    gl.RenderbufferStorage(GL_RENDERBUFFER, internal, static_cast<GLsizei>(w), static_cast<GLsizei>(h));
  }
}

// The depth target's renderbuffer and format, whichever depth kind it is; 0 for anything else.
GLuint depthRenderbuffer(KtGfxObject* depth, uint32_t& format) {
  // format is written only when a depth target is found. The type test comes before each
  // static_cast, since the caller hands over a plain KtGfxObject that could be of any kind.
  if (depth == nullptr) return 0;
  if (KtObjectTypeInfo::isA(depth->getType(), &KtGfxDepthStencilTargetIOS::s_typeInfo)) {
    auto* target = static_cast<KtGfxDepthStencilTargetIOS*>(depth);
    format = target->desc.format;
    return target->renderbuffer;
  }
  if (KtObjectTypeInfo::isA(depth->getType(), &KtGfxMSAADepthStencilTargetIOS::s_typeInfo)) {
    auto* target = static_cast<KtGfxMSAADepthStencilTargetIOS*>(depth);
    format = target->desc.format;
    return target->renderbuffer;
  }
  return 0;
}

// Attaches to the framebuffer currently bound to GL_FRAMEBUFFER, so it must run between binding
// and unbinding. A null depth, or an object of a kind not handled here, attaches nothing and
// reports nothing; a colour setup is then simply built without depth.
void attachDepth(KtGlCalls& gl, KtGfxObject* depth) {
  // a depth texture beside colour: a later pass samples the depth this set draws
  if (depth != nullptr && KtObjectTypeInfo::isA(depth->getType(), &KtGfxRenderTargetDepthIOS::s_typeInfo)) {
    const GLuint texture = static_cast<KtGfxRenderTargetDepthIOS*>(depth)->texture;
    // A depth texture fills only the depth attachment, never the stencil one. A record without
    // storage has texture 0 and is skipped.
    if (texture != 0) gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
    return;
  }
  uint32_t format = 0;
  const GLuint renderbuffer = depthRenderbuffer(depth, format);
  if (renderbuffer == 0) return;
  GLenum internal = 0;
  // A depth target whose format has no storage still owns a renderbuffer name. Attaching that
  // empty renderbuffer would make the framebuffer incomplete, so it is left out.
  if (!depthStorage(format, internal)) return;
  gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, renderbuffer);
  // ES 2 has no combined depth-stencil attachment point, so a packed renderbuffer is attached
  // twice, once for each role. A 16-bit depth target has no stencil bits and gets only the first
  // call.
  if (internal == GL_DEPTH24_STENCIL8_OES) {
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, renderbuffer);
  }
}

// Type test used before the static_casts below. Null is never of any kind, so an empty descriptor
// slot fails the test instead of being dereferenced.
template <class T>
bool isKind(KtGfxObject* object) {
  return object != nullptr && KtObjectTypeInfo::isA(object->getType(), &T::s_typeInfo);
}

} // namespace

KtErrorCode KtGfxRenderTarget2DIOS::resize(uint32_t width, uint32_t height) {
  // An unchanged size returns early and so keeps the current contents. Any other size gives the
  // texture new, undefined contents.
  if (width == desc.width && height == desc.height) return 0;
  desc.width = width;
  desc.height = height;
  gl->BindTexture(GL_TEXTURE_2D, texture);
  // Respecifying level 0 keeps the texture name, so framebuffers that already have it attached
  // stay attached. The internal format and type are those stored at creation, which keeps a 10-bit
  // target 10-bit.
  gl->TexImage2D(GL_TEXTURE_2D, 0, internalFormat, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0,
                 GL_RGBA, type, nullptr);
  gl->BindTexture(GL_TEXTURE_2D, 0);
  return 0;
}

KtErrorCode KtGfxRenderTargetDepthIOS::resize(uint32_t width, uint32_t height) {
  // A record without storage returns success here before desc is written, so it also keeps its old
  // recorded size. gl is set only once createRenderTargetDepth has made a texture.
  if ((width == desc.width && height == desc.height) || texture == 0 || gl == nullptr) return 0;
  desc.width = width;
  desc.height = height;
  gl->BindTexture(GL_TEXTURE_2D, texture);
  gl->TexImage2D(GL_TEXTURE_2D, 0, internalFormat, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0,
                 GL_DEPTH_COMPONENT, type, nullptr);
  gl->BindTexture(GL_TEXTURE_2D, 0);
  return 0;
}

KtErrorCode KtGfxDepthStencilTargetIOS::resize(uint32_t width, uint32_t height) {
  if (width == desc.width && height == desc.height) return 0;
  desc.width = width;
  desc.height = height;
  gl->BindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
  GLenum internal = 0;
  // For a format without storage only the recorded size changes; the renderbuffer stays without
  // storage, just as createDepthStencilTarget left it.
  if (depthStorage(desc.format, internal)) specifyRenderbuffer(*gl, false, 0, internal, width, height);
  return 0;
}

KtErrorCode KtGfxMSAARenderTargetIOS::resize(uint32_t width, uint32_t height) {
  if (width == desc.width && height == desc.height) return 0;
  desc.width = width;
  desc.height = height;
  gl->BindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
  // Uses the multisample flag fixed at creation and the sample count in desc, so the new storage
  // differs from the old only in size.
  specifyRenderbuffer(*gl, multisample, static_cast<GLsizei>(desc.sampleCount), GL_RGBA8_OES, width, height);
  gl->BindRenderbuffer(GL_RENDERBUFFER, 0);
  return 0;
}

KtErrorCode KtGfxMSAADepthStencilTargetIOS::resize(uint32_t width, uint32_t height) {
  if (width == desc.width && height == desc.height) return 0;
  desc.width = width;
  desc.height = height;
  gl->BindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
  GLenum internal = 0;
  // The sample count is the same constant 4 that createMSAADepthStencilTarget uses; the two must
  // change together, or a resize would alter the sampling of the target.
  if (depthStorage(desc.format, internal)) specifyRenderbuffer(*gl, multisample, 4, internal, width, height);
  gl->BindRenderbuffer(GL_RENDERBUFFER, 0);
  return 0;
}

// Points an existing setup at a back buffer's renderbuffer and takes over its size, so the
// framebuffer object is reused. A null back buffer changes nothing.
void KtGfxRenderTargetSetupIOS::attachBackBuffer(KtGfxBackBuffer* backBuffer, KtGfxObject* depth) {
  if (backBuffer == nullptr) return;
  auto* back = static_cast<KtGfxBackBufferIOS*>(backBuffer);
  gl->BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  gl->FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, back->renderbuffer);
  // With a null depth no attachment call is made, so the framebuffer keeps the depth attachment it
  // had.
  attachDepth(*gl, depth);
  gl->BindFramebuffer(GL_FRAMEBUFFER, 0);
  width = back->getWidth();
  height = back->getHeight();
}

KtGfxRenderTarget2D* KtGfxIOS::createRenderTarget2D(const KtGfxRenderTarget2DDesc* desc) {
  if (desc == nullptr || !validSize(desc->width, desc->height)) return nullptr;
  KtGfxRenderTarget2DIOS* target = ktPoolNew<KtGfxRenderTarget2DIOS>(m_allocator);
  if (target == nullptr) return nullptr;
  target->desc = *desc;
  target->gl = &m_gl;
  // 10-bit colour needs ES 3; ES 2 keeps 8 bits.
  if (desc->format == kGfxFormatRGB10A2 && m_es3) {
    target->internalFormat = GL_RGB10_A2;
    target->type = GL_UNSIGNED_INT_2_10_10_10_REV;
  }
  m_gl.GenTextures(1, &target->texture);
  m_gl.BindTexture(GL_TEXTURE_2D, target->texture);
  // Only level 0 is ever specified. GL's default minifying filter expects mipmaps and would leave
  // the texture incomplete when sampled, so a filter without mipmaps is set. Clamping is also what
  // ES 2 demands for sizes that are not powers of two.
  m_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  m_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  m_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  m_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  m_gl.TexImage2D(GL_TEXTURE_2D, 0, target->internalFormat, static_cast<GLsizei>(desc->width),
                  static_cast<GLsizei>(desc->height), 0, GL_RGBA, target->type, nullptr);
  restoreTexture2D();
  return target;
}

KtErrorCode KtGfxIOS::destroyRenderTarget2D(KtGfxRenderTarget2D* object) {
  auto* target = static_cast<KtGfxRenderTarget2DIOS*>(object);
  if (target == nullptr) return 0;
  // Done before the delete: GL may hand the freed name to a later texture, and a record still
  // holding it would then describe the wrong object. The second argument is false for a 2D texture
  // and true for a cube.
  forgetTexture(target->texture, false);
  m_gl.DeleteTextures(1, &target->texture);
  ktPoolDelete(m_allocator, target);
  return 0;
}

KtGfxRenderTargetCube* KtGfxIOS::createRenderTargetCube(const KtGfxRenderTargetCubeDesc* desc) {
  if (desc == nullptr || !validSize(desc->edge, desc->edge)) return nullptr;
  KtGfxRenderTargetCubeIOS* target = ktPoolNew<KtGfxRenderTargetCubeIOS>(m_allocator);
  if (target == nullptr) return nullptr;
  target->desc = *desc;
  m_gl.GenTextures(1, &target->texture);
  m_gl.BindTexture(GL_TEXTURE_CUBE_MAP, target->texture);
  m_gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  m_gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  m_gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  m_gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  const GLsizei edge = static_cast<GLsizei>(desc->edge);
  // The six face targets are consecutive enum values starting at positive X, so face 0 is +X, 1 is
  // -X, 2 is +Y and 5 is -Z. A cube texture is complete only when all six faces have the same size
  // and format.
  for (GLenum face = 0; face < 6; ++face) {
    m_gl.TexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA, edge, edge, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                    nullptr);
  }
  // A unit records one texture name and whether it is a cube. Only the cube binding point was
  // disturbed, so the name goes back only if it is a cube; for a unit holding a 2D texture the
  // cube point returns to 0 and its 2D binding was never touched.
  const TextureUnit& unit = m_units[m_activeUnit];
  m_gl.BindTexture(GL_TEXTURE_CUBE_MAP, unit.cube ? unit.name : 0);
  return target;
}

KtErrorCode KtGfxIOS::destroyRenderTargetCube(KtGfxRenderTargetCube* object) {
  auto* target = static_cast<KtGfxRenderTargetCubeIOS*>(object);
  if (target == nullptr) return 0;
  forgetTexture(target->texture, true);
  m_gl.DeleteTextures(1, &target->texture);
  ktPoolDelete(m_allocator, target);
  return 0;
}

// Makes no GL object: the target is a record whose width and height count only when targetSize
// measures it for a size-only setup. The size is not checked here.
KtGfxRenderTarget3D* KtGfxIOS::createRenderTarget3D(const KtGfxRenderTarget3DDesc* desc) {
  if (desc == nullptr) return nullptr;
  KtGfxRenderTarget3DIOS* target = ktPoolNew<KtGfxRenderTarget3DIOS>(m_allocator);
  if (target != nullptr) target->desc = *desc;
  return target;
}

KtErrorCode KtGfxIOS::destroyRenderTarget3D(KtGfxRenderTarget3D* object) {
  ktPoolDelete(m_allocator, static_cast<KtGfxRenderTarget3DIOS*>(object));
  return 0;
}

// Depth-texture codes the render-pipeline scripts hand over (their "RenderTargetDepth" rows):
// D24, EX_D16, EX_D16_COMPARE and EX_D24_COMPARE. 0 when a code has no depth storage.
static GLenum depthTextureType(uint32_t format) {
  // The result serves two purposes: it is the texel type for TexImage2D and, when 0, the sign that
  // createRenderTargetDepth should allocate nothing. 16-bit codes give a short, 24-bit codes an
  // unsigned int.
  switch (format) {
  case kGfxFormatDepth16:
  case 0x1003001:
  case 0x1003002:
    return GL_UNSIGNED_SHORT;
  case kGfxFormatDepth24Stencil8:
  case 0x3000:
  case 0x1003003:
    return GL_UNSIGNED_INT;
  default:
    return 0;
  }
}

// A depth format of a valid size gets a sampled depth texture (shadow maps are drawn into it and
// read back by the receivers); anything else stays a record without storage.
KtGfxRenderTargetDepth* KtGfxIOS::createRenderTargetDepth(const KtGfxRenderTargetDepthDesc* desc) {
  if (desc == nullptr) return nullptr;
  KtGfxRenderTargetDepthIOS* target = ktPoolNew<KtGfxRenderTargetDepthIOS>(m_allocator);
  if (target == nullptr) return nullptr;
  target->desc = *desc;
  const GLenum type = depthTextureType(desc->format);
  // This is a success, not a failure: the caller gets a target without a texture. resize,
  // attachDepth, createDepthOnlySetup and destroyRenderTargetDepth each test texture against 0 to
  // recognise such a record.
  if (!m_features.depthTextures || !validSize(desc->width, desc->height) || type == 0) return target;
  // On ES 3 an unsigned short type leads to GL_DEPTH_COMPONENT16 and an unsigned int type to
  // GL_DEPTH_COMPONENT24_OES. On ES 2 both use GL_DEPTH_COMPONENT, and the type passed to
  // TexImage2D is what tells them apart.
  const bool depth16 = type == GL_UNSIGNED_SHORT;
  // ES 3 wants a sized format; ES 2's extension the unsized one
  const GLint internal = !m_es3 ? GL_DEPTH_COMPONENT : depth16 ? GL_DEPTH_COMPONENT16 : GL_DEPTH_COMPONENT24_OES;
  m_gl.GenTextures(1, &target->texture);
  m_gl.BindTexture(GL_TEXTURE_2D, target->texture);
  // depth is compared in the shader, never blended between texels
  m_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  m_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  m_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  m_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  m_gl.TexImage2D(GL_TEXTURE_2D, 0, internal, static_cast<GLsizei>(desc->width), static_cast<GLsizei>(desc->height), 0,
                  GL_DEPTH_COMPONENT, type, nullptr);
  // Kept for resize, which must repeat the allocation with the same format and type.
  target->internalFormat = internal;
  target->type = type;
  target->gl = &m_gl;
  restoreTexture2D();
  return target;
}

KtErrorCode KtGfxIOS::destroyRenderTargetDepth(KtGfxRenderTargetDepth* object) {
  auto* target = static_cast<KtGfxRenderTargetDepthIOS*>(object);
  if (target == nullptr) return 0;
  if (target->texture != 0) {
    forgetTexture(target->texture, false);
    m_gl.DeleteTextures(1, &target->texture);
  }
  ktPoolDelete(m_allocator, target);
  return 0;
}

KtGfxDepthStencilTarget* KtGfxIOS::createDepthStencilTarget(const KtGfxDepthStencilTargetDesc* desc) {
  if (desc == nullptr || !validSize(desc->width, desc->height)) return nullptr;
  KtGfxDepthStencilTargetIOS* target = ktPoolNew<KtGfxDepthStencilTargetIOS>(m_allocator);
  if (target == nullptr) return nullptr;
  target->desc = *desc;
  target->gl = &m_gl;
  m_gl.GenRenderbuffers(1, &target->renderbuffer);
  m_gl.BindRenderbuffer(GL_RENDERBUFFER, target->renderbuffer);
  GLenum internal = 0;
  // A format without storage does not fail the creation. The target is returned with an empty
  // renderbuffer, which attachDepth later skips.
  if (depthStorage(desc->format, internal)) specifyRenderbuffer(m_gl, false, 0, internal, desc->width, desc->height);
  m_gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
  return target;
}

KtErrorCode KtGfxIOS::destroyDepthStencilTarget(KtGfxDepthStencilTarget* object) {
  auto* target = static_cast<KtGfxDepthStencilTargetIOS*>(object);
  if (target == nullptr) return 0;
  m_gl.DeleteRenderbuffers(1, &target->renderbuffer);
  ktPoolDelete(m_allocator, target);
  return 0;
}

KtGfxMSAARenderTarget* KtGfxIOS::createMSAARenderTarget(const KtGfxMSAARenderTargetDesc* desc) {
  if (desc == nullptr || !validSize(desc->width, desc->height)) return nullptr;
  KtGfxMSAARenderTargetIOS* target = ktPoolNew<KtGfxMSAARenderTargetIOS>(m_allocator);
  if (target == nullptr) return nullptr;
  target->desc = *desc;
  // Multisample colour is always 8-bit.
  if (target->desc.format == kGfxFormatRGB10A2) target->desc.format = 0x4000;
  target->gl = &m_gl;
  // Multisample storage is an ES 3 call. On ES 2 the flag is false, so the target becomes an
  // ordinary single-sampled renderbuffer and sampleCount has no effect. resize reads the same
  // flag.
  target->multisample = m_es3;
  m_gl.GenRenderbuffers(1, &target->renderbuffer);
  m_gl.BindRenderbuffer(GL_RENDERBUFFER, target->renderbuffer);
  specifyRenderbuffer(m_gl, target->multisample, static_cast<GLsizei>(desc->sampleCount), GL_RGBA8_OES, desc->width,
                      desc->height);
  m_gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
  return target;
}

KtErrorCode KtGfxIOS::destroyMSAARenderTarget(KtGfxMSAARenderTarget* object) {
  auto* target = static_cast<KtGfxMSAARenderTargetIOS*>(object);
  if (target == nullptr) return 0;
  m_gl.DeleteRenderbuffers(1, &target->renderbuffer);
  ktPoolDelete(m_allocator, target);
  return 0;
}

KtGfxMSAADepthStencilTarget* KtGfxIOS::createMSAADepthStencilTarget(const KtGfxMSAADepthStencilTargetDesc* desc) {
  if (desc == nullptr || !validSize(desc->width, desc->height)) return nullptr;
  KtGfxMSAADepthStencilTargetIOS* target = ktPoolNew<KtGfxMSAADepthStencilTargetIOS>(m_allocator);
  if (target == nullptr) return nullptr;
  target->desc = *desc;
  target->gl = &m_gl;
  target->multisample = m_es3;
  m_gl.GenRenderbuffers(1, &target->renderbuffer);
  m_gl.BindRenderbuffer(GL_RENDERBUFFER, target->renderbuffer);
  GLenum internal = 0;
  if (depthStorage(desc->format, internal)) {
    // The count is fixed at 4, whereas a multisample colour target takes its count from its
    // descriptor. GL treats a framebuffer whose attachments differ in sample count as incomplete,
    // and finishSetup then refuses it.
    specifyRenderbuffer(m_gl, target->multisample, 4, internal, desc->width, desc->height);
  }
  m_gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
  return target;
}

KtErrorCode KtGfxIOS::destroyMSAADepthStencilTarget(KtGfxMSAADepthStencilTarget* object) {
  auto* target = static_cast<KtGfxMSAADepthStencilTargetIOS*>(object);
  if (target == nullptr) return 0;
  m_gl.DeleteRenderbuffers(1, &target->renderbuffer);
  ktPoolDelete(m_allocator, target);
  return 0;
}

// A framebuffer is built bound; finishSetup checks it and binds back what the device believes is
// bound. An incomplete one is logged and refused.
KtGfxRenderTargetSetupIOS* KtGfxIOS::beginSetup(int32_t width, int32_t height, uint8_t flagA) {
  // Each setup begun here must go through finishSetup, which either completes it or frees it.
  // Callers make their attachments in between, while the new framebuffer is bound.
  KtGfxRenderTargetSetupIOS* setup = ktPoolNew<KtGfxRenderTargetSetupIOS>(m_allocator);
  if (setup == nullptr) return nullptr;
  setup->width = width;
  setup->height = height;
  setup->flagA = flagA;
  setup->gl = &m_gl;
  m_gl.GenFramebuffers(1, &setup->framebuffer);
  // m_boundFramebuffer is deliberately not updated: it still names the earlier framebuffer, and
  // finishSetup relies on that to bind it back.
  m_gl.BindFramebuffer(GL_FRAMEBUFFER, setup->framebuffer);
  return setup;
}

// The status is read from the bound framebuffer, not from setup, so nothing may bind another one
// between beginSetup and this call. On failure setup is freed and the caller must use the returned
// null instead of its old pointer.
KtGfxRenderTargetSetupIOS* KtGfxIOS::finishSetup(KtGfxRenderTargetSetupIOS* setup, bool stayBound) {
  const GLenum status = m_gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    KtLog::outputArgs("GFX", "render-target setup %dx%d incomplete (status 0x%x)\n", setup->width, setup->height,
                      status);
    // Rebinding comes before the delete, because deleting a bound framebuffer makes GL fall back
    // to 0. A shadow value of ~0u is not a name to bind, so 0 is bound in its place.
    m_gl.BindFramebuffer(GL_FRAMEBUFFER, m_boundFramebuffer != ~0u ? m_boundFramebuffer : 0);
    m_gl.DeleteFramebuffers(1, &setup->framebuffer);
    ktPoolDelete(m_allocator, setup);
    return nullptr;
  }
  // When the new framebuffer stays bound, the shadow takes its name so that it agrees with GL.
  // Otherwise GL is put back to match the shadow.
  if (stayBound) {
    m_boundFramebuffer = setup->framebuffer;
  } else {
    m_gl.BindFramebuffer(GL_FRAMEBUFFER, m_boundFramebuffer != ~0u ? m_boundFramebuffer : 0);
  }
  return setup;
}

// No framebuffer is generated, so there is no completeness check and no binding changes.
// destroyRenderTargetSetup skips the GL delete when a setup's framebuffer is 0.
KtGfxRenderTargetSetupIOS* KtGfxIOS::makeSizeOnlySetup(int32_t width, int32_t height) {
  KtGfxRenderTargetSetupIOS* setup = ktPoolNew<KtGfxRenderTargetSetupIOS>(m_allocator);
  if (setup == nullptr) return nullptr;
  setup->width = width;
  setup->height = height;
  setup->gl = &m_gl;
  return setup;
}

KtGfxRenderTargetSetup* KtGfxIOS::createRenderTargetSetup(const KtGfxRenderTargetSetupDesc* desc) {
  if (desc == nullptr) return nullptr;
  // This test has to come first: a null colour also fails the next one, which would turn a
  // depth-only request into a 0x0 setup.
  if (desc->colour[0] == nullptr && isKind<KtGfxRenderTargetDepthIOS>(desc->depth)) return createDepthOnlySetup(desc);
  // A first colour of another kind gives a 0x0 setup rather than null, unlike the cube and
  // multisample versions, which return null. Only colour[0] is used here.
  if (!isKind<KtGfxRenderTarget2DIOS>(desc->colour[0])) return makeSizeOnlySetup(0, 0);
  auto* colour = static_cast<KtGfxRenderTarget2DIOS*>(desc->colour[0]);
  KtGfxRenderTargetSetupIOS* setup =
      beginSetup(static_cast<int32_t>(colour->desc.width), static_cast<int32_t>(colour->desc.height), 1);
  if (setup == nullptr) return nullptr;
  m_gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour->texture, 0);
  attachDepth(m_gl, desc->depth);
  setup = finishSetup(setup, false);
  // resolveToRenderTarget2D draws into this framebuffer, so a target must have had a setup before
  // it can receive a resolve. With several setups the latest one counts; a failed setup leaves the
  // earlier value alone.
  if (setup != nullptr) colour->framebuffer = setup->framebuffer;
  return setup;
}

// A shadow map's set: its depth texture alone; without storage the set has only a size.
KtGfxRenderTargetSetup* KtGfxIOS::createDepthOnlySetup(const KtGfxRenderTargetSetupDesc* desc) {
  auto* depth = static_cast<KtGfxRenderTargetDepthIOS*>(desc->depth);
  const auto width = static_cast<int32_t>(depth->desc.width), height = static_cast<int32_t>(depth->desc.height);
  if (depth->texture == 0) return makeSizeOnlySetup(width, height);
  KtGfxRenderTargetSetupIOS* setup = beginSetup(width, height, 1);
  if (setup == nullptr) return nullptr;
  m_gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth->texture, 0);
  return finishSetup(setup, false);
}

// The size of a target of any colour or depth kind; false for another object.
static bool targetSize(KtGfxObject* object, uint32_t& width, uint32_t& height) {
  // Tests the kinds in turn and reads the size from the matching descriptor. Null matches none of
  // them, so empty slots return false with width and height unwritten.
  if (isKind<KtGfxRenderTarget2DIOS>(object)) {
    const auto& d = static_cast<KtGfxRenderTarget2DIOS*>(object)->desc;
    width = d.width;
    height = d.height;
  } else if (isKind<KtGfxRenderTargetCubeIOS>(object)) {
    // Cube faces are square, so the one edge length serves as both width and height.
    width = height = static_cast<KtGfxRenderTargetCubeIOS*>(object)->desc.edge;
  } else if (isKind<KtGfxDepthStencilTargetIOS>(object)) {
    const auto& d = static_cast<KtGfxDepthStencilTargetIOS*>(object)->desc;
    width = d.width;
    height = d.height;
  } else if (isKind<KtGfxRenderTarget3DIOS>(object)) {
    const auto& d = static_cast<KtGfxRenderTarget3DIOS*>(object)->desc;
    width = d.width;
    height = d.height;
  } else if (isKind<KtGfxRenderTargetDepthIOS>(object)) {
    const auto& d = static_cast<KtGfxRenderTargetDepthIOS*>(object)->desc;
    width = d.width;
    height = d.height;
  } else {
    return false;
  }
  return true;
}

// Size-only setups: no framebuffer, the smallest size over the targets (all ones without any).
KtGfxRenderTargetSetup* KtGfxIOS::createMultiRenderTargetSetup(const KtGfxMultiRenderTargetDesc* desc) {
  if (desc == nullptr) return nullptr;
  uint32_t width = ~0u;
  uint32_t height = ~0u;
  // The minimum is taken for each axis on its own, so the result may match none of the targets:
  // 1024x512 with 512x1024 gives 512x512. Slots that targetSize does not recognise are skipped.
  for (KtGfxObject* target : desc->targets) {
    uint32_t w = 0;
    uint32_t h = 0;
    if (!targetSize(target, w, h)) continue;
    width = std::min(width, w);
    height = std::min(height, h);
  }
  // If no target was measured, both values are still ~0u and become -1 in the signed size, so a
  // caller sees -1x-1 and not a huge extent.
  return makeSizeOnlySetup(static_cast<int32_t>(width), static_cast<int32_t>(height));
}

KtGfxRenderTargetSetup* KtGfxIOS::createMultiRenderTargetSetupWithDepth(const KtGfxRenderTargetSetupDesc* desc) {
  if (desc == nullptr) return nullptr;
  uint32_t width = ~0u;
  uint32_t height = ~0u;
  // The depth target limits the size just as the four colour slots do: colour of 1024x1024 with
  // depth of 1280x720 gives 1024x720.
  KtGfxObject* const targets[] = {desc->colour[0], desc->colour[1], desc->colour[2], desc->colour[3], desc->depth};
  for (KtGfxObject* target : targets) {
    uint32_t w = 0;
    uint32_t h = 0;
    if (!targetSize(target, w, h)) continue;
    width = std::min(width, w);
    height = std::min(height, h);
  }
  return makeSizeOnlySetup(static_cast<int32_t>(width), static_cast<int32_t>(height));
}

KtGfxRenderTargetSetup* KtGfxIOS::createRenderTargetSetupCube(const KtGfxRenderTargetSetupDesc* desc) {
  if (desc == nullptr || !isKind<KtGfxRenderTargetCubeIOS>(desc->colour[0])) return nullptr;
  // Faces are numbered from 1, so 0 is refused along with anything above 6; either would lead to
  // an enum value outside the six face targets below.
  if (desc->cubeFace < 1 || desc->cubeFace > 6) {
    KtLog::outputArgs("GFX", "cube setup for face %u refused (faces 1-6)\n", desc->cubeFace);
    return nullptr;
  }
  auto* cube = static_cast<KtGfxRenderTargetCubeIOS*>(desc->colour[0]);
  const int32_t edge = static_cast<int32_t>(cube->desc.edge);
  KtGfxRenderTargetSetupIOS* setup = beginSetup(edge, edge, 0);
  if (setup == nullptr) return nullptr;
  // Subtracting 1 turns the face number into an enum offset: face 1 is positive X and face 3 is
  // positive X plus 2, which is positive Y. One setup covers one face, so drawing a whole cube
  // takes six.
  m_gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X + desc->cubeFace - 1,
                            cube->texture, 0);
  attachDepth(m_gl, desc->depth);
  return finishSetup(setup, false);
}

KtGfxRenderTargetSetup* KtGfxIOS::createMSAARenderTargetSetup(const KtGfxRenderTargetSetupDesc* desc) {
  if (desc == nullptr || !isKind<KtGfxMSAARenderTargetIOS>(desc->colour[0])) return nullptr;
  auto* colour = static_cast<KtGfxMSAARenderTargetIOS*>(desc->colour[0]);
  KtGfxRenderTargetSetupIOS* setup =
      beginSetup(static_cast<int32_t>(colour->desc.width), static_cast<int32_t>(colour->desc.height), 0);
  if (setup == nullptr) return nullptr;
  m_gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour->renderbuffer);
  attachDepth(m_gl, desc->depth);
  // The only caller that leaves its framebuffer bound; after success, drawing goes to the
  // multisample target until something else is bound.
  setup = finishSetup(setup, true);
  // Both resolve functions read from this framebuffer and fail while it is 0, so the setup must be
  // created before the first resolve.
  if (setup != nullptr) colour->framebuffer = setup->framebuffer;
  return setup;
}

KtGfxRenderTargetSetup* KtGfxIOS::createBackBufferSetup(const KtGfxBackBufferSetupDesc* desc) {
  if (desc == nullptr || desc->backBuffer == nullptr) return nullptr;
  auto* back = static_cast<KtGfxBackBufferIOS*>(desc->backBuffer);
  // Renderbuffer 0 means there is nothing to attach, so the setup is refused here, before a
  // framebuffer is generated.
  if (back->renderbuffer == 0) {
    KtLog::outputArgs("GFX", "back buffer without a view: no setup\n");
    return nullptr;
  }
  KtGfxRenderTargetSetupIOS* setup = beginSetup(back->width, back->height, 1);
  if (setup == nullptr) return nullptr;
  // Set only for back-buffer setups; the other creation paths leave flagB at its initial value.
  setup->flagB = 1;
  m_gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, back->renderbuffer);
  attachDepth(m_gl, desc->depth);
  return finishSetup(setup, false);
}

KtErrorCode KtGfxIOS::destroyRenderTargetSetup(KtGfxRenderTargetSetup* object) {
  auto* setup = static_cast<KtGfxRenderTargetSetupIOS*>(object);
  if (setup == nullptr) return 0;
  // The device's pointer is cleared before the object is freed, so the current setup never refers
  // to freed memory.
  if (setup == m_renderTargetSetup) m_renderTargetSetup = nullptr;
  if (setup->framebuffer != 0) {
    // Deleting the bound framebuffer binds 0.
    if (setup->framebuffer == m_boundFramebuffer) m_boundFramebuffer = 0;
    m_gl.DeleteFramebuffers(1, &setup->framebuffer);
  }
  ktPoolDelete(m_allocator, setup);
  return 0;
}

// Multisample colour into a 2D target: a framebuffer blit on ES 3; ES 2 has no multisampling, so
// the source was single-sampled all along and the blit is a plain copy it cannot do: unsupported.
KtErrorCode KtGfxIOS::resolveToRenderTarget2D(KtGfxMSAARenderTarget* source, KtGfxRenderTarget2D* target, uint32_t) {
  if (source == nullptr || target == nullptr) return KtError::setLast(KtErr::kMissingObject);
  auto* from = static_cast<KtGfxMSAARenderTargetIOS*>(source);
  auto* to = static_cast<KtGfxRenderTarget2DIOS*>(target);
  // Tested before the framebuffers, so ES 2 reports unsupported even when no setups exist. The
  // last parameter is unnamed and has no effect.
  if (!m_es3) return KtGfxCode::kUnsupported;
  KT_FAIL_IF(from->framebuffer == 0 || to->framebuffer == 0, KtErr::kMissingObject,
             "resolve needs setups for both targets");
  blitFramebuffers(from->framebuffer, to->framebuffer, static_cast<GLint>(from->desc.width),
                   static_cast<GLint>(from->desc.height), static_cast<GLint>(to->desc.width),
                   static_cast<GLint>(to->desc.height));
  return 0;
}

KtErrorCode KtGfxIOS::resolveToBackBuffer(KtGfxMSAARenderTarget* source, KtGfxBackBuffer* target) {
  if (source == nullptr || target == nullptr) return KtError::setLast(KtErr::kMissingObject);
  auto* from = static_cast<KtGfxMSAARenderTargetIOS*>(source);
  auto* back = static_cast<KtGfxBackBufferIOS*>(target);
  if (!m_es3) return KtGfxCode::kUnsupported;
  // The destination is the framebuffer owned by the back buffer's view, not one from
  // createBackBufferSetup, so only the source needs a setup.
  KT_FAIL_IF(from->framebuffer == 0 || back->view == nullptr, KtErr::kMissingObject,
             "resolve needs a multisample setup and a screen");
  blitFramebuffers(from->framebuffer, back->view->framebuffer().framebuffer, static_cast<GLint>(from->desc.width),
                   static_cast<GLint>(from->desc.height), back->width, back->height);
  return 0;
}

void KtGfxIOS::blitFramebuffers(GLuint from, GLuint to, GLint fromWidth, GLint fromHeight, GLint toWidth,
                                GLint toHeight) {
  // ES 3 has separate read and draw bindings, and the blit copies from one to the other. Only
  // colour is copied; depth and stencil stay as they were in the destination.
  m_gl.BindFramebuffer(GL_READ_FRAMEBUFFER, from);
  m_gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
  m_gl.BlitFramebuffer(0, 0, fromWidth, fromHeight, 0, 0, toWidth, toHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  // Binding to GL_FRAMEBUFFER sets the read and draw bindings together, so this one call undoes
  // both binds above and brings GL back in line with m_boundFramebuffer.
  m_gl.BindFramebuffer(GL_FRAMEBUFFER, m_boundFramebuffer != ~0u ? m_boundFramebuffer : 0);
}

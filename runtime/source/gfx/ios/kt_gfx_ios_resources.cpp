// Textures, render targets, render-target setups and buffers of the OpenGL ES device. Creation
// binds what it builds and then restores the bindings the device shadows, so its caches stay true.
#include "gfx/ios/kt_gfx_ios.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"

namespace {

uint32_t bytesPerPixel(uint32_t format) {
  switch (format) {
    case kGfxFormatL8: return 1;
    case kGfxFormatRGBA5551:
    case kGfxFormatRGB565:
    case kGfxFormatRGBA4444: return 2;
    default: return 4;
  }
}

GLint addressMode(uint32_t mode) {
  if (mode == kGfxAddressWrap) return GL_REPEAT;
  if (mode == kGfxAddressMirror) return GL_MIRRORED_REPEAT;
  return GL_CLAMP_TO_EDGE;
}

bool isBgra(uint32_t format) { return format == kGfxFormatBGRA8 || format == kGfxFormatBGRA8Alt; }

} // namespace

void KtGfxIOS::restoreTexture2D() {
  const TextureUnit& unit = m_units[m_activeUnit];
  m_gl.BindTexture(GL_TEXTURE_2D, unit.cube ? 0 : unit.name);
}

KtGfxMemoryRequirements KtGfxIOS::getTexture2DRequirements(const KtGfxTexture2DDesc& desc) {
  uint64_t size = 0;
  uint32_t w = desc.width;
  uint32_t h = desc.height;
  for (uint32_t level = 0; w != 0 && h != 0; ++level) {
    if (desc.levelCount != 0 && level >= desc.levelCount) break;
    size += uint64_t(w) * h * bytesPerPixel(desc.format);
    if (w == 1 && h == 1) break;
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
  }
  return {size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(size), 1};
}

// Level 0 of 8-bit luminance or B,G,R,A bytes (swizzled to R,G,B,A for ES); other formats and
// the rest of the chain arrive with the texture loaders.
KtGfxTexture2D* KtGfxIOS::createTexture2D(const KtGfxTexture2DDesc* desc, const KtGfxInitialData* data) {
  if (desc == nullptr || desc->width == 0 || desc->height == 0 || desc->width > 16384 || desc->height > 16384) {
    return nullptr;
  }
  if (!isBgra(desc->format) && desc->format != kGfxFormatL8) {
    KtLog::outputArgs("GFX", "texture format 0x%x not supported\n", desc->format);
    return nullptr;
  }
  KtGfxTexture2DIOS* texture = ktPoolNew<KtGfxTexture2DIOS>(m_allocator);
  if (texture == nullptr) return nullptr;
  texture->desc = *desc;
  const void* bytes = data != nullptr ? data->bytes() : nullptr;
  const uint32_t pixels = desc->width * desc->height;
  uint8_t* swizzled = nullptr;
  if (bytes != nullptr && isBgra(desc->format)) {
    swizzled = static_cast<uint8_t*>(m_allocator->allocateAligned(pixels * 4, 4));
    if (swizzled == nullptr) {
      ktPoolDelete(m_allocator, texture);
      return nullptr;
    }
    const uint8_t* in = static_cast<const uint8_t*>(bytes);
    for (uint32_t i = 0; i < pixels * 4; i += 4) {
      swizzled[i] = in[i + 2];
      swizzled[i + 1] = in[i + 1];
      swizzled[i + 2] = in[i];
      swizzled[i + 3] = in[i + 3];
    }
    bytes = swizzled;
  }
  const GLenum format = isBgra(desc->format) ? GL_RGBA : GL_LUMINANCE;
  m_gl.GenTextures(1, &texture->texture);
  m_gl.BindTexture(GL_TEXTURE_2D, texture->texture);
  m_gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  m_gl.TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), static_cast<GLsizei>(desc->width),
                  static_cast<GLsizei>(desc->height), 0, format, GL_UNSIGNED_BYTE, bytes);
  m_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  m_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  m_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, addressMode(desc->addressU));
  m_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, addressMode(desc->addressV));
  restoreTexture2D();
  // scratch buffer: a failed free leaves nothing to undo
  if (swizzled != nullptr) (void)m_allocator->deallocate(swizzled);
  return texture;
}

KtErrorCode KtGfxIOS::destroyTexture2D(KtGfxTexture2D* object) {
  auto* texture = static_cast<KtGfxTexture2DIOS*>(object);
  if (texture == nullptr) return 0;
  // GL unbinds a deleted texture from every unit; the caches follow.
  for (TextureUnit& unit : m_units) {
    if (!unit.cube && unit.name == texture->texture) unit = TextureUnit{};
  }
  m_gl.DeleteTextures(1, &texture->texture);
  ktPoolDelete(m_allocator, texture);
  return 0;
}

KtErrorCode KtGfxIOS::destroyTextureCube(KtGfxTextureCube* object) {
  // No cube texture is ever made here, so only null can arrive.
  return object == nullptr ? 0 : KtError::setLast(KtErr::kInvalid);
}

KtGfxRenderTarget2D* KtGfxIOS::createRenderTarget2D(const KtGfxRenderTarget2DDesc* desc) {
  if (desc == nullptr || desc->width == 0 || desc->height == 0 || desc->width > 16384 || desc->height > 16384) {
    return nullptr;
  }
  KtGfxRenderTarget2DIOS* target = ktPoolNew<KtGfxRenderTarget2DIOS>(m_allocator);
  if (target == nullptr) return nullptr;
  target->desc = *desc;
  m_gl.GenTextures(1, &target->texture);
  m_gl.BindTexture(GL_TEXTURE_2D, target->texture);
  m_gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(desc->width), static_cast<GLsizei>(desc->height),
                  0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  m_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  m_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  m_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  m_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  restoreTexture2D();
  return target;
}

KtErrorCode KtGfxIOS::destroyRenderTarget2D(KtGfxRenderTarget2D* object) {
  auto* target = static_cast<KtGfxRenderTarget2DIOS*>(object);
  if (target == nullptr) return 0;
  for (TextureUnit& unit : m_units) {
    if (!unit.cube && unit.name == target->texture) unit = TextureUnit{};
  }
  m_gl.DeleteTextures(1, &target->texture);
  ktPoolDelete(m_allocator, target);
  return 0;
}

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

KtErrorCode KtGfxIOS::destroyRenderTargetCube(KtGfxRenderTargetCube* object) {
  return object == nullptr ? 0 : KtError::setLast(KtErr::kInvalid);
}

KtGfxRenderTargetDepth* KtGfxIOS::createRenderTargetDepth(const KtGfxRenderTargetDepthDesc* desc) {
  if (desc == nullptr) return nullptr;
  KtGfxRenderTargetDepthIOS* target = ktPoolNew<KtGfxRenderTargetDepthIOS>(m_allocator);
  if (target != nullptr) target->desc = *desc;
  return target;
}

KtErrorCode KtGfxIOS::destroyRenderTargetDepth(KtGfxRenderTargetDepth* object) {
  ktPoolDelete(m_allocator, static_cast<KtGfxRenderTargetDepthIOS*>(object));
  return 0;
}

KtGfxDepthStencilTarget* KtGfxIOS::createDepthStencilTarget(const KtGfxDepthStencilTargetDesc* desc) {
  if (desc == nullptr || desc->width == 0 || desc->height == 0 || desc->width > 16384 || desc->height > 16384) {
    return nullptr;
  }
  KtGfxDepthStencilTargetIOS* target = ktPoolNew<KtGfxDepthStencilTargetIOS>(m_allocator);
  if (target == nullptr) return nullptr;
  target->desc = *desc;
  // 24-bit depth with stencil is core in ES 3 and OES_packed_depth_stencil (same value) in ES 2.
  const GLenum format = desc->format == kGfxFormatDepth16 ? GL_DEPTH_COMPONENT16 : GL_DEPTH24_STENCIL8;
  m_gl.GenRenderbuffers(1, &target->renderbuffer);
  m_gl.BindRenderbuffer(GL_RENDERBUFFER, target->renderbuffer);
  m_gl.RenderbufferStorage(GL_RENDERBUFFER, format, static_cast<GLsizei>(desc->width),
                           static_cast<GLsizei>(desc->height));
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

KtErrorCode KtGfxIOS::destroyMSAARenderTarget(KtGfxMSAARenderTarget* object) {
  return object == nullptr ? 0 : KtError::setLast(KtErr::kInvalid);
}

KtErrorCode KtGfxIOS::destroyMSAADepthStencilTarget(KtGfxMSAADepthStencilTarget* object) {
  return object == nullptr ? 0 : KtError::setLast(KtErr::kInvalid);
}

KtErrorCode KtGfxIOS::destroyVSConstantBlock(KtGfxVSConstantBlock* object) {
  return object == nullptr ? 0 : KtError::setLast(KtErr::kInvalid);
}

KtErrorCode KtGfxIOS::destroyPSConstantBlock(KtGfxPSConstantBlock* object) {
  return object == nullptr ? 0 : KtError::setLast(KtErr::kInvalid);
}

// A framebuffer of one colour attachment (texture or renderbuffer) and an optional depth-stencil
// target; null (logged) when GL calls it incomplete.
KtGfxRenderTargetSetupIOS* KtGfxIOS::makeSetup(GLuint colourTexture, GLuint colourRenderbuffer, KtGfxObject* depth,
                                               int32_t width, int32_t height) {
  KtGfxRenderTargetSetupIOS* setup = ktPoolNew<KtGfxRenderTargetSetupIOS>(m_allocator);
  if (setup == nullptr) return nullptr;
  setup->width = width;
  setup->height = height;
  m_gl.GenFramebuffers(1, &setup->framebuffer);
  m_gl.BindFramebuffer(GL_FRAMEBUFFER, setup->framebuffer);
  if (colourTexture != 0) {
    m_gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colourTexture, 0);
  } else {
    m_gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colourRenderbuffer);
  }
  if (depth != nullptr && KtObjectTypeInfo::isA(depth->getType(), &KtGfxDepthStencilTargetIOS::s_typeInfo)) {
    auto* target = static_cast<KtGfxDepthStencilTargetIOS*>(depth);
    m_gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, target->renderbuffer);
    if (target->desc.format != kGfxFormatDepth16) {
      m_gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, target->renderbuffer);
    }
  }
  const GLenum status = m_gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
  // Back to what the device believes is bound.
  m_gl.BindFramebuffer(GL_FRAMEBUFFER, m_boundFramebuffer != ~0u ? m_boundFramebuffer : 0);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    KtLog::outputArgs("GFX", "render-target setup %dx%d incomplete (status 0x%x)\n", width, height, status);
    m_gl.DeleteFramebuffers(1, &setup->framebuffer);
    ktPoolDelete(m_allocator, setup);
    return nullptr;
  }
  return setup;
}

KtGfxRenderTargetSetup* KtGfxIOS::createRenderTargetSetup(const KtGfxRenderTargetSetupDesc* desc) {
  if (desc == nullptr || desc->colour[0] == nullptr ||
      !KtObjectTypeInfo::isA(desc->colour[0]->getType(), &KtGfxRenderTarget2DIOS::s_typeInfo)) {
    return nullptr;
  }
  auto* colour = static_cast<KtGfxRenderTarget2DIOS*>(desc->colour[0]);
  KtGfxRenderTargetSetupIOS* setup = makeSetup(colour->texture, 0, desc->depth, static_cast<int32_t>(colour->desc.width),
                                               static_cast<int32_t>(colour->desc.height));
  if (setup != nullptr) colour->framebuffer = setup->framebuffer;
  return setup;
}

// Size-only setups: the size of the first 2D colour target, no framebuffer.
KtGfxRenderTargetSetup* KtGfxIOS::createMultiRenderTargetSetup(const KtGfxMultiRenderTargetDesc* desc) {
  if (desc == nullptr) return nullptr;
  KtGfxRenderTargetSetupIOS* setup = ktPoolNew<KtGfxRenderTargetSetupIOS>(m_allocator);
  KtGfxObject* first = desc->targets[0];
  if (setup != nullptr && first != nullptr &&
      KtObjectTypeInfo::isA(first->getType(), &KtGfxRenderTarget2DIOS::s_typeInfo)) {
    setup->width = static_cast<int32_t>(static_cast<KtGfxRenderTarget2DIOS*>(first)->desc.width);
    setup->height = static_cast<int32_t>(static_cast<KtGfxRenderTarget2DIOS*>(first)->desc.height);
  }
  return setup;
}

KtGfxRenderTargetSetup* KtGfxIOS::createMultiRenderTargetSetupWithDepth(const KtGfxRenderTargetSetupDesc* desc) {
  if (desc == nullptr) return nullptr;
  KtGfxMultiRenderTargetDesc targets;
  for (int i = 0; i < 4; ++i) targets.targets[i] = desc->colour[i];
  return createMultiRenderTargetSetup(&targets);
}

KtGfxRenderTargetSetup* KtGfxIOS::createBackBufferSetup(const KtGfxBackBufferSetupDesc* desc) {
  if (desc == nullptr || desc->backBuffer == nullptr) return nullptr;
  auto* back = static_cast<KtGfxBackBufferIOS*>(desc->backBuffer);
  if (back->renderbuffer == 0) {
    KtLog::outputArgs("GFX", "back buffer without a view: no setup\n");
    return nullptr;
  }
  return makeSetup(0, back->renderbuffer, desc->depth, back->width, back->height);
}

KtErrorCode KtGfxIOS::destroyRenderTargetSetup(KtGfxRenderTargetSetup* object) {
  auto* setup = static_cast<KtGfxRenderTargetSetupIOS*>(object);
  if (setup == nullptr) return 0;
  if (setup == m_renderTargetSetup) m_renderTargetSetup = nullptr;
  if (setup->framebuffer != 0) {
    // Deleting the bound framebuffer binds 0.
    if (setup->framebuffer == m_boundFramebuffer) m_boundFramebuffer = 0;
    m_gl.DeleteFramebuffers(1, &setup->framebuffer);
  }
  ktPoolDelete(m_allocator, setup);
  return 0;
}

KtGfxVertexBuffer* KtGfxIOS::createVertexBuffer(const KtGfxVertexBufferDesc* desc, const KtGfxInitialData* data) {
  if (desc == nullptr) return nullptr;
  KtGfxVertexBufferIOS* buffer = ktPoolNew<KtGfxVertexBufferIOS>(m_allocator);
  if (buffer == nullptr) return nullptr;
  buffer->desc = *desc;
  m_gl.GenBuffers(1, &buffer->buffer);
  m_gl.BindBuffer(GL_ARRAY_BUFFER, buffer->buffer);
  m_gl.BufferData(GL_ARRAY_BUFFER, desc->byteSize, data != nullptr ? data->bytes() : nullptr,
                  (desc->flags & 1u) != 0 ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
  m_gl.BindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer != nullptr ? m_vertexBuffer->buffer : 0);
  return buffer;
}

KtGfxIndexBuffer* KtGfxIOS::createIndexBuffer(const KtGfxIndexBufferDesc* desc, const KtGfxInitialData* data) {
  if (desc == nullptr || (desc->indexFormat != kGfxIndex16 && desc->indexFormat != kGfxIndex32)) return nullptr;
  KtGfxIndexBufferIOS* buffer = ktPoolNew<KtGfxIndexBufferIOS>(m_allocator);
  if (buffer == nullptr) return nullptr;
  buffer->desc = *desc;
  m_gl.GenBuffers(1, &buffer->buffer);
  m_gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer->buffer);
  m_gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, desc->byteSize, data != nullptr ? data->bytes() : nullptr,
                  (desc->flags & 1u) != 0 ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
  m_gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffer != nullptr ? m_indexBuffer->buffer : 0);
  return buffer;
}

KtErrorCode KtGfxIOS::destroyVertexBuffer(KtGfxVertexBuffer* object) {
  auto* buffer = static_cast<KtGfxVertexBufferIOS*>(object);
  if (buffer == nullptr) return 0;
  if (buffer == m_vertexBuffer) {
    m_vertexBuffer = nullptr;
    m_setUpShader = nullptr;
  }
  m_gl.DeleteBuffers(1, &buffer->buffer);
  ktPoolDelete(m_allocator, buffer);
  return 0;
}

KtErrorCode KtGfxIOS::destroyIndexBuffer(KtGfxIndexBuffer* object) {
  auto* buffer = static_cast<KtGfxIndexBufferIOS*>(object);
  if (buffer == nullptr) return 0;
  if (buffer == m_indexBuffer) m_indexBuffer = nullptr;
  m_gl.DeleteBuffers(1, &buffer->buffer);
  ktPoolDelete(m_allocator, buffer);
  return 0;
}

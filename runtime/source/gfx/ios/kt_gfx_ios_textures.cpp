// 2D and cube textures of the OpenGL ES device: the engine's format codes, their level sizes and
// GL uploads, whole level chains uploaded at creation with the filter and wrap modes a texture
// keeps for life. Creation binds on the active unit and then restores what the device shadows.
#include "gfx/ios/kt_gfx_ios.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "platform/host/kt_device.h"

#include "platform/ios/vyr_view.h"

#include <GLES2/gl2ext.h>

#include <algorithm>

#include <cstring>

namespace {

// The minifying filter comes in two forms because GL treats a texture with a mipmap filter but an
// unfinished level chain as incomplete. Single-level textures therefore use minSingle.
struct Filters {
  GLint minMipmapped;
  GLint minSingle;
  GLint mag;
};

// Codes 7 and 8 give the same filters; createTexture2D adds anisotropy for 8. Codes without a
// case, such as 0 and 6, get linear filtering within the nearest level.
Filters filtersOf(uint32_t filter) {
  switch (filter) {
    case 1: return {GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST, GL_NEAREST};
    case 2: return {GL_NEAREST_MIPMAP_LINEAR, GL_NEAREST, GL_NEAREST};
    case 3: return {GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST, GL_LINEAR};
    case 4: return {GL_NEAREST_MIPMAP_LINEAR, GL_NEAREST, GL_LINEAR};
    case 5: return {GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_NEAREST};
    case 7:
    case 8: return {GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_LINEAR};
    default: return {GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR, GL_LINEAR};
  }
}

// Works on the texture bound to GL_TEXTURE_2D, so the caller binds first. A mode that matches none
// of the three makes no call, and a new texture then keeps GL's default, GL_REPEAT.
void setWrap(KtGlCalls& gl, GLenum name, uint32_t mode) {
  if (mode == kGfxAddressWrap) gl.TexParameteri(GL_TEXTURE_2D, name, GL_REPEAT);
  if (mode == kGfxAddressMirror) gl.TexParameteri(GL_TEXTURE_2D, name, GL_MIRRORED_REPEAT);
  if (mode == kGfxAddressClamp) gl.TexParameteri(GL_TEXTURE_2D, name, GL_CLAMP_TO_EDGE);
}

// A count of 0 asks for the full chain down to 1 x 1, led by the longer side: 256 x 64 halves
// eight times and gives 9 levels. Any other count is returned as given. The result is at least 1,
// so callers can subtract 1 without wrapping.
uint32_t levelsOf(uint32_t levelCount, uint32_t width, uint32_t height) {
  if (levelCount != 0) return levelCount;
  uint32_t levels = 1;
  for (uint32_t size = std::max(width, height); size > 1; size /= 2) ++levels;
  return levels;
}

// Rounds down but never below 1, so the short side of an oblong texture waits for the long one: 8
// x 2, 4 x 1, 2 x 1, 1 x 1.
uint32_t half(uint32_t size) { return size > 1 ? size / 2 : 1; }

} // namespace

// Bits per pixel of a texture format; 0 outside the table.
uint32_t KtGfxIOS::formatBits(uint32_t format) {
  switch (format) {
    case kGfxFormatL8: return 8;
    case kGfxFormatBGRA8:
    case kGfxFormatBGRA8Alt: return 32;
    case kGfxFormatRGBA5551:
    case kGfxFormatRGB565:
    case kGfxFormatRGBA4444: return 16;
    case kGfxFormatPVRTC4: return 4;
    case kGfxFormatPVRTC2: return 2;
    // Callers use 0 as the sign of an unknown format: getTexture2DRequirements answers a zero size
    // and formatUploadable refuses it.
    default: return 0;
  }
}

uint64_t KtGfxIOS::levelSize(uint32_t format, uint32_t width, uint32_t height) {
  // Compressed levels keep the blocks' minimum extent however small the level.
  if (format == kGfxFormatPVRTC4) return (4ull * std::max(width, 8u) * std::max(height, 8u) + 7) / 8;
  // A 4 x 4 level counts as 16 x 8: 256 bits, so 32 bytes.
  if (format == kGfxFormatPVRTC2) return (2ull * std::max(width, 16u) * std::max(height, 8u) + 7) / 8;
  // Widened to 64 bits before multiplying: 16384 x 16384 at 32 bits per pixel is 2^33 bits, too
  // many for 32-bit arithmetic, though only 2^30 bytes.
  return uint64_t(width) * height * formatBits(format) / 8;
}

KtGfxMemoryRequirements KtGfxIOS::getTexture2DRequirements(const KtGfxTexture2DDesc& desc) {
  if (formatBits(desc.format) == 0) {
    (void)KtError::setLast(KtErr::kInvalid);  // the zero size says it
    return {0, 0};
  }
  uint64_t size = 0;
  uint32_t w = desc.width;
  uint32_t h = desc.height;
  // Counts the whole chain as described; the levels that reduceForDevice would skip are included.
  const uint32_t levels = levelsOf(desc.levelCount, w, h);
  for (uint32_t level = 0; level < levels; ++level) {
    // With BGRA8, 4 x 4 and 5 levels, the loop adds 64 and 16 bytes, then the three remaining
    // levels as 3 x 4 = 12, for a total of 92.
    if (w == 1 && h == 1) {
      // Every further level is 1 x 1: counted at once, so a level count read from a file
      // cannot make this loop run billions of times.
      size += uint64_t(levels - level) * levelSize(desc.format, 1, 1);
      break;
    }
    size += levelSize(desc.format, w, h);
    w = half(w);
    h = half(h);
  }
  // A total beyond 32 bits is clamped to the largest value, since wrapping would report a small
  // size for a huge texture.
  return {size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(size), 1};
}

// Levels skipped by reduceForDevice: slow devices drop detail that a small screen cannot show.
uint32_t KtGfxIOS::levelDrop() {
  const KtDevice* info = KtDevice::getInfo();
  if (info->tier > 1) return 0;
  const KtGfxBackBuffer* back = getBackBuffer(0);
  // Without a back buffer the height counts as 0, so a low-tier device then drops two levels.
  const int32_t height = back != nullptr ? back->getHeight() : 0;
  if (height > 768) return 0;
  // On a low tier, heights of 321 to 768 drop one level and 320 or less drop two. The caller
  // limits this to the levels that exist.
  return height > 320 ? 1 : 2;
}

// Uploads one level to target; BGRA without the extension is swizzled in scratch first.
bool KtGfxIOS::uploadLevel(GLenum target, GLint level, uint32_t format, uint32_t w, uint32_t h, const uint8_t* data,
                           uint32_t size) {
  const GLsizei width = static_cast<GLsizei>(w);
  const GLsizei height = static_cast<GLsizei>(h);
  switch (format) {
    case kGfxFormatL8:
      // ES 3 has single-channel textures in the core with a sized internal format; ES 2 needs the
      // extension's enum, with internal format and format equal.
      if (m_es3) {
        m_gl.TexImage2D(target, level, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, data);
      } else {
        m_gl.TexImage2D(target, level, GL_RED_EXT, width, height, 0, GL_RED_EXT, GL_UNSIGNED_BYTE, data);
      }
      return true;
    case kGfxFormatRGBA5551:
      m_gl.TexImage2D(target, level, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, data);
      return true;
    case kGfxFormatRGB565:
      m_gl.TexImage2D(target, level, GL_RGB, width, height, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, data);
      return true;
    case kGfxFormatRGBA4444:
      m_gl.TexImage2D(target, level, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, data);
      return true;
    case kGfxFormatPVRTC4:
    case kGfxFormatPVRTC2: {
      const GLenum internal =
          format == kGfxFormatPVRTC4 ? GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG : GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG;
      // GL checks the byte count of a compressed level against its dimensions, so size has to come
      // from levelSize with its minimum extents.
      m_gl.CompressedTexImage2D(target, level, internal, width, height, 0, static_cast<GLsizei>(size), data);
      return true;
    }
    default: break;
  }
  // Only the 32-bit BGRA formats should arrive here. The switch does not reject unknown codes; the
  // create functions do that through formatUploadable.
  if (m_features.bgra) {
    m_gl.TexImage2D(target, level, GL_BGRA_EXT, width, height, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, data);
    return true;
  }
  uint8_t* swizzled = static_cast<uint8_t*>(m_allocator->allocateAligned(size != 0 ? size : 4, 4));
  if (swizzled == nullptr) return false;
  // Swaps bytes 0 and 2 of each whole pixel: 10, 20, 30, 255 becomes 30, 20, 10, 255. The bound i
  // + 3 < size keeps a trailing partial pixel from being read.
  for (uint32_t i = 0; i + 3 < size; i += 4) {
    swizzled[i] = data[i + 2];
    swizzled[i + 1] = data[i + 1];
    swizzled[i + 2] = data[i];
    swizzled[i + 3] = data[i + 3];
  }
  // GL has copied the pixels by the time this call returns, so the scratch can be freed straight
  // after it.
  m_gl.TexImage2D(target, level, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, swizzled);
  (void)m_allocator->deallocate(swizzled);  // scratch: a failed free leaves nothing to undo
  return true;
}

bool KtGfxIOS::formatUploadable(uint32_t format) const {
  // PVRTC exists only on the phone's GPU: such textures take the unsupported-format path.
  return formatBits(format) != 0 && format != kGfxFormatPVRTC4 && format != kGfxFormatPVRTC2;
}

// Null comes back only for a null description or a failed allocation. Without data, or with a
// format or size that cannot be uploaded, the caller still gets an object holding the description,
// but no GL texture is made.
KtGfxTexture2D* KtGfxIOS::createTexture2D(const KtGfxTexture2DDesc* desc, const KtGfxInitialData* data) {
  if (desc == nullptr) return nullptr;
  KtGfxTexture2DIOS* texture = ktPoolNew<KtGfxTexture2DIOS>(m_allocator);
  if (texture == nullptr) return nullptr;
  texture->desc = *desc;
  const uint8_t* bytes = data != nullptr ? static_cast<const uint8_t*>(data->bytes()) : nullptr;
  if (bytes == nullptr || !formatUploadable(desc->format) || desc->width == 0 || desc->height == 0 ||
      desc->width > 16384 || desc->height > 16384) {
    if (bytes != nullptr) KtLog::outputArgs("GFX", "texture format 0x%x not supported: no GL texture\n", desc->format);
    return texture;
  }
  m_gl.GenTextures(1, &texture->texture);
  m_gl.BindTexture(GL_TEXTURE_2D, texture->texture);
  // Rows in the data are tightly packed. With GL's default alignment of 4, an L8 level 2 pixels
  // wide would be read at 4 bytes per row instead of 2.
  m_gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  uint32_t levels = levelsOf(desc->levelCount, desc->width, desc->height);
  uint32_t w = desc->width;
  uint32_t h = desc->height;
  if (desc->reduceForDevice != 0) {
    // Skipping a level moves the data pointer past it: one drop on a 1024 x 1024 BGRA8 texture
    // skips 4194304 bytes and starts at 512 x 512. The limit of levels - 1 always leaves one level
    // to upload.
    for (uint32_t drop = std::min(levelDrop(), levels - 1); drop > 0; --drop) {
      bytes += levelSize(desc->format, w, h);
      w = half(w);
      h = half(h);
    }
    // A reduced texture keeps a single level. This has to be set before the filter choice and the
    // upload loop, which both read levels.
    levels = 1;
  }
  const Filters filters = filtersOf(desc->filter);
  m_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, levels > 1 ? filters.minMipmapped : filters.minSingle);
  m_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filters.mag);
  if (desc->filter == 8 && m_features.maxAnisotropy > 0.0f) {
    m_gl.TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, m_features.maxAnisotropy);
  }
  setWrap(m_gl, GL_TEXTURE_WRAP_S, desc->addressU);
  setWrap(m_gl, GL_TEXTURE_WRAP_T, desc->addressV);
  // A chain may stop before 1 x 1, for instance 3 levels of a 256 x 256 texture. Without this
  // limit GL would expect the smaller levels and treat the texture as incomplete.
  if (levels > 1) m_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
  for (uint32_t level = 0; level < levels; ++level) {
    // The cast loses nothing: sides of at most 16384 at 32 bits per pixel give at most 2^30 bytes.
    const uint32_t size = static_cast<uint32_t>(levelSize(desc->format, w, h));
    if (!uploadLevel(GL_TEXTURE_2D, static_cast<GLint>(level), desc->format, w, h, bytes, size)) {
      KtLog::outputArgs("GFX", "no memory to upload a %ux%u texture\n", w, h);
      break;
    }
    // Adds up uploaded levels only, so levels dropped for the device do not count.
    texture->byteSize += size;
    bytes += size;
    w = half(w);
    h = half(h);
  }
  // The bind above bypassed m_units, so the active unit is put back to what its entry says.
  restoreTexture2D();
  return texture;
}

KtErrorCode KtGfxIOS::destroyTexture2D(KtGfxTexture2D* object) {
  auto* texture = static_cast<KtGfxTexture2DIOS*>(object);
  if (texture == nullptr) return 0;
  // The cached entries are cleared while the name is still at hand. GL may give a deleted name to
  // a new texture, and a stale entry would then stand for the wrong one.
  forgetTexture(texture->texture, false);
  if (texture->texture != 0) m_gl.DeleteTextures(1, &texture->texture);
  ktPoolDelete(m_allocator, texture);
  return 0;
}

KtGfxTextureCube* KtGfxIOS::createTextureCube(const KtGfxTextureCubeDesc* desc, const KtGfxInitialData* data) {
  if (desc == nullptr) return nullptr;
  KtGfxTextureCubeIOS* texture = ktPoolNew<KtGfxTextureCubeIOS>(m_allocator);
  if (texture == nullptr) return nullptr;
  texture->desc = *desc;
  const uint8_t* bytes = data != nullptr ? static_cast<const uint8_t*>(data->bytes()) : nullptr;
  // Cubes take fewer formats than 2D textures: of the uploadable ones, L8 and RGBA4444 are refused
  // here.
  const bool cubeFormat = desc->format != kGfxFormatL8 && desc->format != kGfxFormatRGBA4444;
  if (bytes == nullptr || !cubeFormat || !formatUploadable(desc->format) || desc->edge == 0 || desc->edge > 16384) {
    if (bytes != nullptr) KtLog::outputArgs("GFX", "cube format 0x%x not supported: no GL texture\n", desc->format);
    return texture;
  }
  m_gl.GenTextures(1, &texture->texture);
  m_gl.BindTexture(GL_TEXTURE_CUBE_MAP, texture->texture);
  m_gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  const uint32_t levels = levelsOf(desc->levelCount, desc->edge, desc->edge);
  // Cube filters and wrap modes are fixed; only the choice between mipmapped and single-level
  // minification depends on the level count.
  m_gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, levels > 1 ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
  m_gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  m_gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_REPEAT);
  m_gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_REPEAT);
  if (levels > 1) m_gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
  uint32_t edge = desc->edge;
  for (uint32_t level = 0; level < levels; ++level) {
    const uint32_t size = static_cast<uint32_t>(levelSize(desc->format, edge, edge));
    // The data holds all six faces of a level before the next level: a BGRA8 cube of edge 4 with
    // two levels is 6 x 64 bytes, then 6 x 16. GL numbers the face targets consecutively from
    // positive X, so adding face selects each in turn.
    for (uint32_t face = 0; face < 6; ++face) {
      if (!uploadLevel(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, static_cast<GLint>(level), desc->format, edge, edge,
                       bytes, size)) {
        KtLog::outputArgs("GFX", "no memory to upload a cube face of %u\n", edge);
      }
      texture->byteSize += size;
      bytes += size;
    }
    edge = half(edge);
  }
  const TextureUnit& unit = m_units[m_activeUnit];
  // The cube counterpart of restoreTexture2D: if the unit's entry is a 2D texture, its cube target
  // goes back to 0.
  m_gl.BindTexture(GL_TEXTURE_CUBE_MAP, unit.cube ? unit.name : 0);
  return texture;
}

KtErrorCode KtGfxIOS::destroyTextureCube(KtGfxTextureCube* object) {
  auto* texture = static_cast<KtGfxTextureCubeIOS*>(object);
  if (texture == nullptr) return 0;
  forgetTexture(texture->texture, true);
  if (texture->texture != 0) m_gl.DeleteTextures(1, &texture->texture);
  ktPoolDelete(m_allocator, texture);
  return 0;
}

// GL unbinds a deleted texture from every unit; the caches follow.
void KtGfxIOS::forgetTexture(GLuint name, bool cube) {
  if (name == 0) return;
  for (TextureUnit& unit : m_units) {
    // Each unit has one entry for either kind, so both kind and name must match before it is
    // reset.
    if (unit.cube == cube && unit.name == name) unit = TextureUnit{};
  }
}

void KtGfxIOS::restoreTexture2D() {
  const TextureUnit& unit = m_units[m_activeUnit];
  // A unit whose entry is a cube gets 0 on its 2D target, because its name belongs to the other
  // target.
  m_gl.BindTexture(GL_TEXTURE_2D, unit.cube ? 0 : unit.name);
}

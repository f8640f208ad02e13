// Buffers, vertex layouts, bound vertex shaders and buffer mappings of the OpenGL ES device.
// Mappings orphan the buffer first, so the GPU never waits on the previous frame's contents.
#include "gfx/ios/kt_gfx_ios.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"

#include <cstring>

namespace {

// Indexed by a semantic's base plus its index; 4 has no name.
const char* const kAttributeNames[16] = {
    "a_position",     "a_normal",      "a_tangent",   "a_binormal",  nullptr,       "a_colour",
    "a_blendindices", "a_blendweight", "a_texCoord0", "a_texCoord1", "a_texCoord2", "a_texCoord3",
    "a_texCoord4",    "a_texCoord5",   "a_texCoord6", "a_texCoord7"};

const char* attributeName(uint32_t semantic, uint32_t semanticIndex) {
  static const uint32_t base[] = {0, 1, 2, 3, 8, 5, 6, 7};
  if (semantic < kGfxSemanticPosition || semantic > kGfxSemanticBlendWeight) return nullptr;
  const uint32_t index = base[semantic - 1] + semanticIndex;
  return index < 16 ? kAttributeNames[index] : nullptr;
}

struct VertexFormat {
  GLint components;
  GLenum type;
  GLboolean normalised;
  uint32_t bytes;
};

const VertexFormat kVertexFormats[] = {
    {0, 0, GL_FALSE, 0},         {4, GL_UNSIGNED_BYTE, GL_FALSE, 4}, {4, GL_UNSIGNED_BYTE, GL_TRUE, 4},
    {2, GL_SHORT, GL_FALSE, 4},  {4, GL_SHORT, GL_FALSE, 8},         {2, GL_SHORT, GL_TRUE, 4},
    {4, GL_SHORT, GL_TRUE, 8},   {1, GL_FLOAT, GL_FALSE, 4},         {2, GL_FLOAT, GL_FALSE, 8},
    {3, GL_FLOAT, GL_FALSE, 12}, {4, GL_FLOAT, GL_FALSE, 16},        {2, GL_FLOAT, GL_FALSE, 8},
    {4, GL_FLOAT, GL_FALSE, 16}, {3, GL_FLOAT, GL_FALSE, 12}};

} // namespace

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

KtGfxVertexLayout* KtGfxIOS::createVertexLayout(const KtGfxVertexElement* elements, uint32_t count,
                                                KtGfxVertexShader* shader) {
  if (shader == nullptr || elements == nullptr || count == 0) return nullptr;
  if (count > KtGfxVertexLayoutIOS::kMaxElements) {
    KtLog::outputArgs("GFX", "vertex layout of %u elements refused (at most %u)\n", count,
                      KtGfxVertexLayoutIOS::kMaxElements);
    // records the cause for the caller; the null layout says it failed
    (void)KtError::setLast(KtErr::kInvalid);
    return nullptr;
  }
  for (uint32_t i = 0; i < count; ++i) {
    // layouts come with material files: an element past any vertex would have GL read beyond the buffer
    if (elements[i].offset <= KtGfxVertexLayoutIOS::kMaxStride - 16) continue;
    KtLog::outputArgs("GFX", "vertex layout refused: element %u at byte %u (at most %u)\n", i, elements[i].offset,
                      KtGfxVertexLayoutIOS::kMaxStride - 16);
    (void)KtError::setLast(KtErr::kInvalid);
    return nullptr;
  }
  KtGfxVertexLayoutIOS* layout = ktPoolNew<KtGfxVertexLayoutIOS>(m_allocator);
  if (layout == nullptr) return nullptr;
  std::memcpy(layout->elements, elements, count * sizeof(KtGfxVertexElement));
  layout->count = count;
  return layout;
}

KtErrorCode KtGfxIOS::destroyVertexLayout(KtGfxVertexLayout* object) {
  ktPoolDelete(m_allocator, static_cast<KtGfxVertexLayoutIOS*>(object));
  return 0;
}

// Each element sits at the offset its layout gives: a layout may leave bytes no element reads
// (a particle's age between its texture coordinates and its colour). Elements the program does not
// read still take their room, and the vertex ends past the furthest element.
KtGfxBoundVertexShader* KtGfxIOS::createBoundVertexShader(KtGfxVertexShader* shader, KtGfxVertexLayout* layout) {
  if (shader == nullptr || layout == nullptr) return nullptr;
  auto* vertex = static_cast<KtGfxVertexShaderIOS*>(shader);
  auto* elements = static_cast<KtGfxVertexLayoutIOS*>(layout);
  KtGfxBoundVertexShaderIOS* bound = ktPoolNew<KtGfxBoundVertexShaderIOS>(m_allocator);
  if (bound == nullptr) return nullptr;
  bound->vertexShader = vertex;
  bound->layout = elements;
  uint32_t stride = 0;
  for (uint32_t i = 0; i < elements->count; ++i) {
    const KtGfxVertexElement& e = elements->elements[i];
    const VertexFormat& format = kVertexFormats[e.format < 14 ? e.format : 0];
    const char* name = attributeName(e.semantic, e.semanticIndex);
    const GLint location = name != nullptr ? m_gl.GetAttribLocation(vertex->shader.program, name) : -1;
    if (location >= static_cast<GLint>(kAttributes)) {
      KtLog::outputArgs("GFX", "attribute %s at location %d past the device's %u: not bound\n", name, location,
                        kAttributes);
    } else if (location >= 0 && format.components != 0) {
      bound->attributes[bound->attributeCount++] = {static_cast<GLuint>(location), format.components, format.type,
                                                    format.normalised, e.offset};
      bound->mask |= 1u << location;
    }
    if (e.offset + format.bytes > stride) stride = e.offset + format.bytes;
  }
  bound->stride = stride;
  return bound;
}

KtErrorCode KtGfxIOS::destroyBoundVertexShader(KtGfxBoundVertexShader* object) {
  auto* bound = static_cast<KtGfxBoundVertexShaderIOS*>(object);
  if (bound == nullptr) return 0;
  if (m_boundVertexShader == bound) m_boundVertexShader = nullptr;
  if (m_setUpShader == bound) m_setUpShader = nullptr;
  ktPoolDelete(m_allocator, bound);
  return 0;
}

void* KtGfxIOS::mapBuffer(GLenum target, GLuint buffer, uint32_t byteSize) {
  m_gl.BindBuffer(target, buffer);
  // The OES mapping of ES 2 is the map-buffer-range extension here, the same call as ES 3's.
  // Invalidating drops the old contents without the new store (and its clearing) that giving
  // the buffer fresh data every frame cost.
  void* data = m_gl.MapBufferRange(target, 0, byteSize, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
  m_gl.BindBuffer(target, 0);
  if (data == nullptr) KtLog::outputArgs("GFX", "buffer %u of %u bytes could not be mapped\n", buffer, byteSize);
  return data;
}

void KtGfxIOS::unmapBuffer(GLenum target, GLuint buffer) {
  m_gl.BindBuffer(target, buffer);
  m_gl.UnmapBuffer(target);
  m_gl.BindBuffer(target, 0);
}

KtGfxMappedVertexBuffer* KtGfxIOS::mapVertexBuffer(const KtGfxMapRequest* request) {
  if (request == nullptr || request->buffer == nullptr) return nullptr;
  if (m_freeVertexMappings == 0) {
    KtLog::outputArgs("GFX", "no free vertex-buffer mapping\n");
    return nullptr;
  }
  auto* buffer = static_cast<KtGfxVertexBufferIOS*>(request->buffer);
  // The array binding moves under the device: everything that depends on it is set again.
  m_vertexBuffer = nullptr;
  m_setUpShader = nullptr;
  m_boundVertexShader = nullptr;
  void* data = mapBuffer(GL_ARRAY_BUFFER, buffer->buffer, buffer->desc.byteSize);
  if (data == nullptr) return nullptr;
  KtGfxMappedVertexBufferIOS* mapping = m_vertexMappings[--m_freeVertexMappings];
  mapping->buffer = buffer;
  mapping->data = data;
  return mapping;
}

KtGfxMappedIndexBuffer* KtGfxIOS::mapIndexBuffer(const KtGfxMapRequest* request) {
  if (request == nullptr || request->buffer == nullptr) return nullptr;
  if (m_freeIndexMappings == 0) {
    KtLog::outputArgs("GFX", "no free index-buffer mapping\n");
    return nullptr;
  }
  auto* buffer = static_cast<KtGfxIndexBufferIOS*>(request->buffer);
  // GL's element binding is left empty; an indexed draw needs setIndexBuffer again.
  m_indexBuffer = nullptr;
  void* data = mapBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer->buffer, buffer->desc.byteSize);
  if (data == nullptr) return nullptr;
  KtGfxMappedIndexBufferIOS* mapping = m_indexMappings[--m_freeIndexMappings];
  mapping->buffer = buffer;
  mapping->data = data;
  return mapping;
}

// Only a mapping handed out and not yet returned is accepted: a second unmap or a foreign object
// would put one object on the free stack twice.
template <class Mapping>
bool KtGfxIOS::isOutstanding(Mapping* const* pool, uint32_t freeCount, const Mapping* mapping) const {
  for (uint32_t i = freeCount; i < kMappings; ++i) {
    if (pool[i] == mapping) return true;
  }
  return false;
}

template <class Mapping>
void KtGfxIOS::returnMapping(Mapping** pool, uint32_t& freeCount, Mapping* mapping) {
  // Keep the stack of free objects below the outstanding ones.
  for (uint32_t i = freeCount; i < kMappings; ++i) {
    if (pool[i] == mapping) {
      pool[i] = pool[freeCount];
      pool[freeCount] = mapping;
      break;
    }
  }
  ++freeCount;
  mapping->buffer = nullptr;
  mapping->data = nullptr;
}

KtErrorCode KtGfxIOS::unmapVertexBuffer(KtGfxMappedVertexBuffer* object) {
  auto* mapping = static_cast<KtGfxMappedVertexBufferIOS*>(object);
  KT_FAIL_IF(mapping == nullptr || !isOutstanding(m_vertexMappings, m_freeVertexMappings, mapping), KtErr::kInvalid,
             "vertex-buffer mapping not outstanding");
  m_vertexBuffer = nullptr;
  m_setUpShader = nullptr;
  m_boundVertexShader = nullptr;
  unmapBuffer(GL_ARRAY_BUFFER, mapping->buffer->buffer);
  returnMapping(m_vertexMappings, m_freeVertexMappings, mapping);
  return 0;
}

KtErrorCode KtGfxIOS::unmapIndexBuffer(KtGfxMappedIndexBuffer* object) {
  auto* mapping = static_cast<KtGfxMappedIndexBufferIOS*>(object);
  KT_FAIL_IF(mapping == nullptr || !isOutstanding(m_indexMappings, m_freeIndexMappings, mapping), KtErr::kInvalid,
             "index-buffer mapping not outstanding");
  m_indexBuffer = nullptr;
  unmapBuffer(GL_ELEMENT_ARRAY_BUFFER, mapping->buffer->buffer);
  returnMapping(m_indexMappings, m_freeIndexMappings, mapping);
  return 0;
}

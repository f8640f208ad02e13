// Shader stages, the programs that pair them, vertex layouts and bound vertex shaders of the
// OpenGL ES device. Programs are linked once per pair of stages, so ES 2 (which has no program
// pipelines) and ES 3 draw the same way. Attribute names are bound to fixed locations in every
// program, so a bound vertex shader knows its locations before any pair is linked: they are the
// names its source declares (a linked program would drop those its pixel stage never reads).
#include "gfx/ios/kt_gfx_ios.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"

#include <cstring>

namespace {

// Location n is the attribute named kAttributeNames[n]; 4 has no name.
const char* const kAttributeNames[KtGfxIOS::kAttributes] = {
    "a_position",     "a_normal",      "a_tangent",   "a_binormal",  nullptr,       "a_colour",
    "a_blendindices", "a_blendweight", "a_texCoord0", "a_texCoord1", "a_texCoord2", "a_texCoord3",
    "a_texCoord4",    "a_texCoord5",   "a_texCoord6", "a_texCoord7"};

// First location of each semantic (1-8); the element's semantic index is added.
int32_t attributeIndex(uint32_t semantic, uint32_t semanticIndex) {
  static const int32_t base[] = {0, 1, 2, 3, 8, 5, 6, 7};
  if (semantic < kGfxSemanticPosition || semantic > kGfxSemanticBlendWeight) return -1;
  const int32_t index = base[semantic - 1] + static_cast<int32_t>(semanticIndex);
  return index < static_cast<int32_t>(KtGfxIOS::kAttributes) ? index : -1;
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

uint32_t textLength(const char* source, uint32_t length) {
  uint32_t n = 0;
  while (n < length && source[n] != 0) ++n;
  return n;
}

bool isIdentifierChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Bit n: the source names attribute n as a whole identifier.
uint32_t attributesNamedIn(const char* source, uint32_t length) {
  uint32_t mask = 0;
  for (uint32_t i = 0; i < length; ++i) {
    if (source[i] != 'a' || i + 1 >= length || source[i + 1] != '_' || (i > 0 && isIdentifierChar(source[i - 1]))) {
      continue;
    }
    for (uint32_t n = 0; n < KtGfxIOS::kAttributes; ++n) {
      const char* name = kAttributeNames[n];
      if (name == nullptr) continue;
      uint32_t k = 0;
      while (name[k] != 0 && i + k < length && source[i + k] == name[k]) ++k;
      if (name[k] == 0 && (i + k >= length || !isIdentifierChar(source[i + k]))) mask |= 1u << n;
    }
  }
  return mask;
}

} // namespace

GLuint KtGfxIOS::compileStage(GLenum kind, const char* source, uint32_t length) {
  GLuint shader = m_gl.CreateShader(kind);
  if (shader == 0) return 0;
  const GLint count = static_cast<GLint>(textLength(source, length));
  m_gl.ShaderSource(shader, 1, &source, &count);
  m_gl.CompileShader(shader);
  GLint compiled = GL_FALSE;
  m_gl.GetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  if (compiled == GL_TRUE) return shader;
  char log[512] = "";
  m_gl.GetShaderInfoLog(shader, sizeof(log), nullptr, log);
  KtLog::outputArgs("GFX", "%s shader does not compile: %s\n", kind == GL_VERTEX_SHADER ? "Vertex" : "Pixel", log);
  m_gl.DeleteShader(shader);
  return 0;
}

GLuint KtGfxIOS::linkProgram(GLuint vertex, GLuint pixel) {
  GLuint program = m_gl.CreateProgram();
  if (program == 0) return 0;
  m_gl.AttachShader(program, vertex);
  m_gl.AttachShader(program, pixel);
  for (GLuint i = 0; i < kAttributes; ++i) {
    if (kAttributeNames[i] != nullptr) m_gl.BindAttribLocation(program, i, kAttributeNames[i]);
  }
  m_gl.LinkProgram(program);
  m_gl.DetachShader(program, vertex);
  m_gl.DetachShader(program, pixel);
  GLint linked = GL_FALSE;
  m_gl.GetProgramiv(program, GL_LINK_STATUS, &linked);
  if (linked == GL_TRUE) return program;
  char log[512] = "";
  m_gl.GetProgramInfoLog(program, sizeof(log), nullptr, log);
  KtLog::outputArgs("GFX", "Shader link error\n%s\n", log);
  m_gl.DeleteProgram(program);
  return 0;
}

GLuint KtGfxIOS::programFor(KtGfxVertexShaderIOS* vertex, KtGfxPixelShaderIOS* pixel) {
  for (const Program& p : m_programs) {
    if (p.vertex == vertex && p.pixel == pixel) return p.program;
  }
  const GLuint program = linkProgram(vertex->shader, pixel->shader);
  // A failed link is remembered as program 0, so it is not retried every draw.
  if (m_programs.append(Program{vertex, pixel, program}) != 0) {
    KtLog::outputArgs("GFX", "program list full\n");
    if (program != 0) m_gl.DeleteProgram(program);
    return 0;
  }
  return program;
}

void KtGfxIOS::useProgram() {
  GLuint program = 0;
  if (m_boundVertexShader != nullptr && m_pixelShader != nullptr) {
    program = programFor(m_boundVertexShader->vertexShader, m_pixelShader);
  }
  if (m_shadowing && program == m_program) return;
  m_program = program;
  m_gl.UseProgram(program);
}

void KtGfxIOS::forgetPrograms(const void* shader) {
  for (uint32_t i = m_programs.count(); i-- > 0;) {
    const Program& p = m_programs[i];
    if (p.vertex != shader && p.pixel != shader) continue;
    if (p.program == m_program) m_program = ~0u;  // whatever comes next is bound afresh
    m_gl.DeleteProgram(p.program);
    m_programs.remove(i);
  }
}

KtGfxVertexShader* KtGfxIOS::createVertexShader(const char* source, uint32_t length) {
  if (source == nullptr) return nullptr;
  const GLuint shader = compileStage(GL_VERTEX_SHADER, source, length);
  if (shader == 0) return nullptr;
  KtGfxVertexShaderIOS* object = ktPoolNew<KtGfxVertexShaderIOS>(m_allocator);
  if (object == nullptr) {
    m_gl.DeleteShader(shader);
    return nullptr;
  }
  object->shader = shader;
  object->attributes = attributesNamedIn(source, textLength(source, length));
  return object;
}

KtGfxPixelShader* KtGfxIOS::createPixelShader(const char* source, uint32_t length) {
  if (source == nullptr) return nullptr;
  const GLuint shader = compileStage(GL_FRAGMENT_SHADER, source, length);
  if (shader == 0) return nullptr;
  KtGfxPixelShaderIOS* object = ktPoolNew<KtGfxPixelShaderIOS>(m_allocator);
  if (object == nullptr) {
    m_gl.DeleteShader(shader);
    return nullptr;
  }
  object->shader = shader;
  return object;
}

KtErrorCode KtGfxIOS::destroyVertexShader(KtGfxVertexShader* object) {
  auto* shader = static_cast<KtGfxVertexShaderIOS*>(object);
  if (shader == nullptr || --shader->references != 0) return 0;
  forgetPrograms(shader);
  m_gl.DeleteShader(shader->shader);
  ktPoolDelete(m_allocator, shader);
  return 0;
}

KtErrorCode KtGfxIOS::destroyPixelShader(KtGfxPixelShader* object) {
  auto* shader = static_cast<KtGfxPixelShaderIOS*>(object);
  if (shader == nullptr || --shader->references != 0) return 0;
  forgetPrograms(shader);
  if (m_pixelShader == shader) m_pixelShader = nullptr;
  m_gl.DeleteShader(shader->shader);
  ktPoolDelete(m_allocator, shader);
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

KtGfxBoundVertexShader* KtGfxIOS::createBoundVertexShader(KtGfxVertexShader* shader, KtGfxVertexLayout* layout) {
  if (shader == nullptr || layout == nullptr) return nullptr;
  auto* vertex = static_cast<KtGfxVertexShaderIOS*>(shader);
  auto* elements = static_cast<KtGfxVertexLayoutIOS*>(layout);
  KtGfxBoundVertexShaderIOS* bound = ktPoolNew<KtGfxBoundVertexShaderIOS>(m_allocator);
  if (bound == nullptr) return nullptr;
  bound->vertexShader = vertex;
  bound->layout = elements;
  uint32_t offset = 0;
  for (uint32_t i = 0; i < elements->count; ++i) {
    const KtGfxVertexElement& e = elements->elements[i];
    const VertexFormat& format = kVertexFormats[e.format < 14 ? e.format : 0];
    const int32_t index = attributeIndex(e.semantic, e.semanticIndex);
    // Every program binds attribute n to location n.
    if (index >= 0 && (vertex->attributes & (1u << index)) != 0 && format.components != 0) {
      bound->attributes[bound->attributeCount++] = {static_cast<GLuint>(index), format.components, format.type,
                                                    format.normalised, offset};
      bound->mask |= 1u << index;
    }
    offset += format.bytes;
  }
  bound->stride = offset;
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

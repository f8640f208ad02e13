// Shaders and constant blocks of the OpenGL ES device. Every stage is its own separable program;
// the device's one program pipeline holds the current pair. Shaders are shared by source text,
// and constants reach a program from the blocks' shadow copies when it is bound after a change.
#include "gfx/ios/kt_gfx_ios.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Mesa matches the varyings of separable stages by precision as well as by name, and the
// phone's sources declare one varying lowp on one side and mediump on the other: every stage is
// compiled at high precision, which is what this host's GPU computes at anyway.
constexpr char kVertexPreamble[] =
    "#extension GL_EXT_separate_shader_objects : enable\n"
    "#define lowp highp\n"
    "#define mediump highp\n";
// Besides the defines, the pixel stage gets a default float precision, because GLSL ES has none
// for fragment shaders and a source that omits it would not compile.
constexpr char kPixelPreamble[] =
    "#extension GL_EXT_separate_shader_objects : enable\n"
    "#define lowp highp\n"
    "#define mediump highp\n"
    "precision highp float;\n";

// Stands in for an empty vertex source. Its uniforms get values only when a constant block has
// entries of exactly these names. The vector stands left of each matrix, so a translation sits in
// the matrix's fourth register. Colours arrive as 0 to 255 and are scaled, so 255 becomes 1.0.
constexpr char kDefaultVertexSource[] =
    "\n"
    "#extension GL_EXT_separate_shader_objects : require\n"
    "attribute vec3 a_position;\n"
    "attribute vec4 a_normal;\n"
    "attribute vec2 a_texCoord0;\n"
    "attribute vec4 a_colour;\n"
    "uniform mat4 g_instanceModel;\n"
    "uniform mat4 g_sceneProjection;\n"
    "uniform mat4 g_sceneViewProjection;\n"
    "varying highp vec2 outTexCoord;\n"
    "varying highp vec4 outColour;\n"
    "// DEFAULT VERTEX SHADER\n"
    "vec4 unpackColour(vec4 c) { return c * (1.0 / 255.0); }\n"
    "void main() {\n"
    "  vec3 world = (vec4(a_position, 1.0) * g_instanceModel).xyz;\n"
    "  gl_Position = vec4(world, 1.0) * g_sceneViewProjection;\n"
    "  outTexCoord = a_texCoord0;\n"
    "  outColour = unpackColour(a_colour);\n"
    "}\n";

// Counterpart of the default vertex shader: the two varying names must stay equal to that shader's
// outputs. The preamble's defines turn mediump into highp here, so the precisions agree as well.
constexpr char kDefaultPixelSource[] =
    "precision mediump float;\n"
    "uniform sampler2D s_diffuse;\n"
    "varying vec2 outTexCoord;\n"
    "varying vec4 outColour;\n"
    "void main() { gl_FragColor = outColour * texture2D(s_diffuse, outTexCoord); }\n";

// Bound on the entries of each shader cache. Reaching it stops sharing, not shader creation.
constexpr uint32_t kMaxSharedShaders = 0xffff;
// Exclusive bound: the last unit handed to a sampler is 7.
constexpr int32_t kTextureUnitLimit = 8;

// The length is an upper bound, and an earlier zero byte ends the text. With length 10, "abc"
// followed by a zero gives 3. source[length] is never read, so the text needs no terminator.
uint32_t textLength(const char* source, uint32_t length) {
  uint32_t n = 0;
  while (n < length && source[n] != 0) ++n;
  return n;
}

// Cache key of a shader text, wrapping modulo 2^32. "a" gives 5381 * 33 + 97 = 177670. Different
// texts may share a key, so findShared compares the texts too.
uint32_t djb2(const char* text, uint32_t length) {
  uint32_t h = 5381;
  // The byte is sign-extended before the addition, so the key is the same whether plain char is
  // signed or not. A byte of 0xff subtracts 1.
  for (uint32_t i = 0; i < length; ++i) h = h * 33u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(text[i])));
  return h;
}

// Decides whether a uniform is handled by texture unit or by float registers. Both reflectUniforms
// and pushConstants rely on it, so a new sampler type has to be added here.
bool isSampler(GLenum type) { return type == GL_SAMPLER_2D || type == GL_SAMPLER_CUBE; }

// The transpose of four registers: element (row i, column j) is float j of register i.
void transposed(const float* registers, float* matrix) {
  for (int i = 0; i < 4; ++i) {
    // Float 2 of register 1 is registers[6] and goes to matrix[9], which GL's column-major layout
    // reads as column 2, row 1.
    for (int j = 0; j < 4; ++j) matrix[j * 4 + i] = registers[i * 4 + j];
  }
}

// Returns the cached shader with this very text, or null. It leaves the reference count alone; the
// caller adds its own reference.
template <class Shader>
Shader* findShared(KtVector<Shader*>& cache, uint32_t key, const char* text, uint32_t length) {
  for (Shader* s : cache) {
    // Equal keys alone do not make equal shaders: a hash collision would share the wrong program.
    if (s->shader.key == key && std::strlen(s->shader.source) == length &&
        std::memcmp(s->shader.source, text, length) == 0) {
      return s;
    }
  }
  return nullptr;
}

// Takes the shader out of the cache if it is there. A shader created while the cache was full is
// not listed, and then nothing happens.
template <class Shader>
void unlist(KtVector<Shader*>& cache, Shader* shader) {
  for (uint32_t i = 0; i < cache.count(); ++i) {
    if (cache[i] == shader) {
      cache.remove(i);
      return;
    }
  }
}

} // namespace

// Returns the index that setVSConstant and setPSConstant take, or -1. Names are compared as
// reflectUniforms stored them, so an array is looked up without its "[0]". With skipSamplers a
// sampler counts as not found.
int32_t KtGfxShaderProgramIOS::findConstant(const char* name, bool skipSamplers) const {
  for (uint32_t i = 0; i < uniformCount; ++i) {
    if (std::strcmp(uniforms[i].name, name) != 0) continue;
    return skipSamplers && isSampler(uniforms[i].type) ? -1 : static_cast<int32_t>(i);
  }
  return -1;
}

// Unlike findConstant this returns the texture unit, not the uniform index. A name that belongs to
// a non-sampler gives -1.
int32_t KtGfxShaderProgramIOS::findSampler(const char* name) const {
  for (uint32_t i = 0; i < uniformCount; ++i) {
    if (std::strcmp(uniforms[i].name, name) == 0) return isSampler(uniforms[i].type) ? uniforms[i].unit : -1;
  }
  return -1;
}

int32_t KtGfxVertexShaderIOS::findSampler(const char* name) const {
  // The skinning palette is never a texture on this device.
  if (std::strcmp(name, "s_skinPalette") == 0) return -1;
  return shader.findSampler(name);
}

// Fills the block with its own copies of the entries and enters it in the first free slot. On
// failure it returns null and leaves the partial allocations in the block: the caller must pass it
// to releaseConstantBlock.
KtGfxConstantBlockIOS* KtGfxIOS::createConstantBlock(KtGfxConstantBlockIOS& block, KtGfxConstantBlockIOS** slots,
                                                     const KtGfxConstantEntry* entries, uint32_t count) {
  int32_t slot = 0;
  while (slot < static_cast<int32_t>(kConstantSlots) && slots[slot] != nullptr) ++slot;
  if (slot == static_cast<int32_t>(kConstantSlots)) {
    (void)KtError::setLast(KtErr::kMissingObject);  // the null block says it failed
    KtLog::outputArgs("GFX", "no free constant-block slot\n");
    return nullptr;
  }
  block.allocator = m_allocator;
  if (count > 0) {
    // The caller's entry array and names are copied, so they need not outlive this call.
    block.entries = static_cast<KtGfxConstantEntry*>(m_allocator->allocateAligned(count * sizeof(KtGfxConstantEntry), 8));
    if (block.entries == nullptr) return nullptr;
  }
  for (uint32_t i = 0; i < count; ++i) {
    const char* name = entries[i].name != nullptr ? entries[i].name : "";
    const size_t size = std::strlen(name) + 1;
    char* copy = static_cast<char*>(m_allocator->allocateAligned(static_cast<uint32_t>(size), 1));
    // If the copy for entry 2 fails, the count is 2 and the release frees names 0 and 1 without
    // touching the unwritten entry.
    block.entryCount = i;  // what is built so far, for the release below
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, name, size);
    block.entries[i] = {copy, entries[i].registerCount};
    // Entries lie back to back in the shadow. Register counts 4 and 1 give 5 registers, or 80
    // bytes, with the second entry at byte 64.
    block.registers += entries[i].registerCount;
  }
  block.entryCount = count;
  if (block.registers > 0) {
    block.shadow = static_cast<uint8_t*>(m_allocator->allocateAligned(block.registers * 16, 16));
    if (block.shadow == nullptr) return nullptr;
    // Until data is first set, a shader that uses the block is given zeros.
    std::memset(block.shadow, 0, block.registers * 16);
  }
  // The slot is taken last, so reflectUniforms cannot find a block that is only partly built.
  block.slot = slot;
  slots[slot] = &block;
  return &block;
}

// Undoes createConstantBlock, whether it finished or stopped midway. A block that never reached a
// slot matches none in the loop.
void KtGfxIOS::releaseConstantBlock(KtGfxConstantBlockIOS& block, KtGfxConstantBlockIOS** slots) {
  for (uint32_t i = 0; i < kConstantSlots; ++i) {
    if (slots[i] == &block) slots[i] = nullptr;
  }
  // tear-down of the block's own allocations; nothing is left to undo on a failed free
  if (block.shadow != nullptr) (void)m_allocator->deallocate(block.shadow);
  for (uint32_t i = 0; i < block.entryCount; ++i) {
    (void)m_allocator->deallocate(const_cast<char*>(block.entries[i].name));
  }
  if (block.entries != nullptr) (void)m_allocator->deallocate(block.entries);
  // Clearing the pointers and counts keeps the block from referring to freed memory.
  block = KtGfxConstantBlockIOS{};
}

// Null entries are accepted with a count of 0, which makes an empty block that still occupies a
// slot.
KtGfxVSConstantBlock* KtGfxIOS::createVSConstantBlock(const KtGfxConstantEntry* entries, uint32_t count) {
  if (entries == nullptr && count != 0) return nullptr;
  KtGfxVSConstantBlockIOS* object = ktPoolNew<KtGfxVSConstantBlockIOS>(m_allocator);
  if (object == nullptr) return nullptr;
  if (createConstantBlock(object->block, m_vsBlocks, entries, count) == nullptr) {
    // Frees what the failed creation had allocated; this must come before the object that holds
    // those pointers is deleted.
    releaseConstantBlock(object->block, m_vsBlocks);
    ktPoolDelete(m_allocator, object);
    return nullptr;
  }
  return object;
}

// Works as createVSConstantBlock does, but on the pixel slots, so the two stages do not compete
// for slots or see each other's names.
KtGfxPSConstantBlock* KtGfxIOS::createPSConstantBlock(const KtGfxConstantEntry* entries, uint32_t count) {
  if (entries == nullptr && count != 0) return nullptr;
  KtGfxPSConstantBlockIOS* object = ktPoolNew<KtGfxPSConstantBlockIOS>(m_allocator);
  if (object == nullptr) return nullptr;
  if (createConstantBlock(object->block, m_psBlocks, entries, count) == nullptr) {
    releaseConstantBlock(object->block, m_psBlocks);
    ktPoolDelete(m_allocator, object);
    return nullptr;
  }
  return object;
}

KtErrorCode KtGfxIOS::destroyVSConstantBlock(KtGfxVSConstantBlock* object) {
  auto* block = static_cast<KtGfxVSConstantBlockIOS*>(object);
  if (block == nullptr) return 0;
  // The slot is cleared before the object goes, so a shader created later cannot link to it.
  releaseConstantBlock(block->block, m_vsBlocks);
  ktPoolDelete(m_allocator, block);
  return 0;
}

KtErrorCode KtGfxIOS::destroyPSConstantBlock(KtGfxPSConstantBlock* object) {
  auto* block = static_cast<KtGfxPSConstantBlockIOS*>(object);
  if (block == nullptr) return 0;
  releaseConstantBlock(block->block, m_psBlocks);
  ktPoolDelete(m_allocator, block);
  return 0;
}

// Replaces the whole block: data must supply 16 bytes for every register, in entry order. Nothing
// goes to GL here; the copy waits for pushConstants.
KtErrorCode KtGfxIOS::setVSConstantBlock(KtGfxVSConstantBlock* block, const void* data) {
  if (block == nullptr || data == nullptr) return KtError::setLast(KtErr::kMissingObject);
  KtGfxConstantBlockIOS& b = static_cast<KtGfxVSConstantBlockIOS*>(block)->block;
  if (b.registers > 0) std::memcpy(b.shadow, data, b.registers * 16);
  // One counter serves all vertex blocks, so a change to any of them makes every vertex shader due
  // for a fresh push of its block-backed uniforms.
  ++m_vsGeneration;
  return 0;
}

KtErrorCode KtGfxIOS::setPSConstantBlock(KtGfxPSConstantBlock* block, const void* data) {
  if (block == nullptr || data == nullptr) return KtError::setLast(KtErr::kMissingObject);
  KtGfxConstantBlockIOS& b = static_cast<KtGfxPSConstantBlockIOS*>(block)->block;
  if (b.registers > 0) std::memcpy(b.shadow, data, b.registers * 16);
  // The pixel stage counts its changes separately, so vertex updates do not cause pixel uploads.
  ++m_psGeneration;
  return 0;
}

// The stage compiled into a separable program; 0 (logged) when it does not compile or link.
GLuint KtGfxIOS::buildProgram(GLenum kind, const char* preamble, uint32_t preambleLength, const char* text,
                              uint32_t length) {
  const bool vertex = kind == GL_VERTEX_SHADER;
  const GLuint shader = m_gl.CreateShader(kind);
  if (shader == 0) return 0;
  const GLchar* parts[] = {preamble, text};
  // Explicit lengths let GL read the text without a terminator. The preamble is the first string
  // because its defines must be in force before the source begins.
  const GLint lengths[] = {static_cast<GLint>(preambleLength), static_cast<GLint>(length)};
  m_gl.ShaderSource(shader, 2, parts, lengths);
  m_gl.CompileShader(shader);
  GLint compiled = GL_FALSE;
  m_gl.GetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  if (compiled != GL_TRUE) {
    char log[1024] = "";
    m_gl.GetShaderInfoLog(shader, sizeof(log), nullptr, log);
    KtLog::outputArgs("GFX", "%s shader compile error\n%s\n", vertex ? "Vertex" : "Pixel", log);
    m_gl.DeleteShader(shader);
    return 0;
  }
  GLuint program = m_gl.CreateProgram();
  if (program != 0) {
    // GL applies this flag at link time, so it has to be set before LinkProgram.
    m_gl.ProgramParameteri(program, GL_PROGRAM_SEPARABLE, GL_TRUE);
    m_gl.AttachShader(program, shader);
    m_gl.LinkProgram(program);
    // Once detached, the shader object is really freed by DeleteShader below; while attached it
    // would only be marked for deletion.
    m_gl.DetachShader(program, shader);
    GLint linked = GL_FALSE;
    m_gl.GetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
      char log[1024] = "";
      m_gl.GetProgramInfoLog(program, sizeof(log), nullptr, log);
      KtLog::outputArgs("GFX", "%s shader link error\n%s\n", vertex ? "Vertex" : "Pixel", log);
      m_gl.DeleteProgram(program);
      program = 0;
    }
  }
  // Reached after success, a link error or a failed CreateProgram alike, so the shader object does
  // not leak on any of these paths.
  m_gl.DeleteShader(shader);
  return program;
}

// The program's active uniforms, each linked to the first block entry of its name in slot order.
bool KtGfxIOS::reflectUniforms(KtGfxShaderProgramIOS& shader, bool vertex) {
  GLint n = 0;
  m_gl.GetProgramiv(shader.program, GL_ACTIVE_UNIFORMS, &n);
  // No uniforms is a success: the array stays null and the count unchanged, so the later loops
  // have nothing to visit.
  if (n < 1) return true;
  shader.uniforms = static_cast<KtGfxUniformIOS*>(m_allocator->allocateAligned(static_cast<uint32_t>(n) * sizeof(KtGfxUniformIOS), 8));
  if (shader.uniforms == nullptr) return false;
  shader.uniformCount = static_cast<uint32_t>(n);
  // Vertex samplers count up from 6 and can get units 6 and 7; pixel samplers count up from 0. The
  // first six pixel samplers therefore never meet a vertex sampler.
  int32_t nextUnit = vertex ? 6 : 0;
  KtGfxConstantBlockIOS* const* slots = vertex ? m_vsBlocks : m_psBlocks;
  for (GLint i = 0; i < n; ++i) {
    // The allocation is raw memory, so each element is constructed in place to get its default
    // values before GL fills in the rest.
    KtGfxUniformIOS& u = *new (&shader.uniforms[i]) KtGfxUniformIOS;
    char name[256] = "";
    GLsizei length = 0;
    m_gl.GetActiveUniform(shader.program, static_cast<GLuint>(i), 255, &length, &u.arraySize, &u.type, name);
    name[length > 0 && length < 256 ? length : 0] = 0;
    // The location is asked for with the name as GL reported it, before the array suffix is cut
    // off.
    u.location = m_gl.GetUniformLocation(shader.program, name);
    char* bracket = std::strchr(name, '[');
    // GL reports an array as "name[0]", while block entries carry the bare name; without the cut
    // no array would match its entry. Other brackets within a name are kept.
    if (bracket != nullptr && std::strcmp(bracket, "[0]") == 0) *bracket = 0;
    std::strncpy(u.name, name, sizeof(u.name) - 1);
    if (isSampler(u.type)) {
      if (nextUnit < kTextureUnitLimit) {
        u.unit = nextUnit++;
      } else {
        // Sharing unit 0 would sample another texture; the sampler stays unbound instead.
        KtLog::outputArgs("GFX", "sampler %s past the last texture unit: left unbound\n", u.name);
      }
      continue;
    }
    // Only blocks in their slots at this moment are linked, so a block has to be created before
    // the shaders that use it. If two blocks have the name, the lower slot wins.
    for (uint32_t s = 0; s < kConstantSlots && u.block == nullptr; ++s) {
      const KtGfxConstantBlockIOS* block = slots[s];
      if (block == nullptr) continue;
      uint32_t offset = 0;
      for (uint32_t e = 0; e < block->entryCount; ++e) {
        if (std::strcmp(block->entries[e].name, u.name) == 0) {
          u.block = slots[s];
          u.entry = e;
          u.offset = offset;
          break;
        }
        // The offset counts registers, not entries: with counts 4, 1 and 2 the third entry starts
        // at register 6, byte 96 of the shadow.
        offset += block->entries[e].registerCount;
      }
    }
  }
  return true;
}

// Creates or shares the shader of this source; kind selects the stage's preamble and cache.
template <class Shader>
Shader* KtGfxIOS::createShader(KtVector<Shader*>& cache, bool vertex, const char* source, uint32_t length) {
  if (source == nullptr) return nullptr;
  // An empty text asks for the stage's default shader. The length set here includes the
  // terminator, which textLength then leaves out. Defaults are cached and shared like any other
  // source.
  if (source[0] == 0) {
    source = vertex ? kDefaultVertexSource : kDefaultPixelSource;
    length = static_cast<uint32_t>(vertex ? sizeof(kDefaultVertexSource) : sizeof(kDefaultPixelSource));
  }
  const uint32_t textSize = textLength(source, length);
  const uint32_t key = djb2(source, textSize);
  if (Shader* shared = findShared(cache, key, source, textSize); shared != nullptr) {
    // Every caller that gets the shared object holds one reference and must destroy it once; the
    // program lives until the last one does.
    ++shared->shader.references;
    return shared;
  }
  Shader* object = ktPoolNew<Shader>(m_allocator);
  if (object == nullptr) return nullptr;
  KtGfxShaderProgramIOS& s = object->shader;
  s.key = key;
  // The text is kept for the life of the shader because findShared compares against it.
  s.source = static_cast<char*>(m_allocator->allocateAligned(textSize + 1, 1));
  if (s.source != nullptr) {
    std::memcpy(s.source, source, textSize);
    s.source[textSize] = 0;
    s.program = vertex ? buildProgram(GL_VERTEX_SHADER, kVertexPreamble, sizeof(kVertexPreamble) - 1, source, textSize)
                       : buildProgram(GL_FRAGMENT_SHADER, kPixelPreamble, sizeof(kPixelPreamble) - 1, source, textSize);
  }
  // A shader that does not compile is refused: binding program 0 would draw nothing without a word.
  if (s.program == 0 || !reflectUniforms(s, vertex)) {
    // Covers each way of getting here, a failed text copy, a failed build or failed reflection,
    // since releaseShader skips whatever was not made.
    releaseShader(s);
    ktPoolDelete(m_allocator, object);
    return nullptr;
  }
  // A full cache: the shader still works, unshared.
  if (cache.count() >= kMaxSharedShaders || cache.append(object) != 0) {
    KtLog::outputArgs("GFX", "shader cache full: shader not shared\n");
  }
  return object;
}

// Frees the text, the uniforms and the GL program, but not the object itself. The caller must take
// the shader out of its cache first, because findShared reads the text of each listed shader.
void KtGfxIOS::releaseShader(KtGfxShaderProgramIOS& shader) {
  // tear-down of the shader's own allocations; nothing is left to undo on a failed free
  if (shader.uniforms != nullptr) (void)m_allocator->deallocate(shader.uniforms);
  if (shader.source != nullptr) (void)m_allocator->deallocate(shader.source);
  if (shader.program != 0) m_gl.DeleteProgram(shader.program);
  shader.uniforms = nullptr;
  shader.source = nullptr;
  shader.program = 0;
}

KtGfxVertexShader* KtGfxIOS::createVertexShader(const char* source, uint32_t length) {
  return createShader(m_vertexShaders, true, source, length);
}

KtGfxPixelShader* KtGfxIOS::createPixelShader(const char* source, uint32_t length) {
  return createShader(m_pixelShaders, false, source, length);
}

KtErrorCode KtGfxIOS::destroyVertexShader(KtGfxVertexShader* object) {
  auto* shader = static_cast<KtGfxVertexShaderIOS*>(object);
  // The null test comes first, so the count is lowered only for a real shader. While other holders
  // remain, the call succeeds without freeing anything.
  if (shader == nullptr || --shader->shader.references != 0) return 0;
  unlist(m_vertexShaders, shader);
  releaseShader(shader->shader);
  ktPoolDelete(m_allocator, shader);
  return 0;
}

KtErrorCode KtGfxIOS::destroyPixelShader(KtGfxPixelShader* object) {
  auto* shader = static_cast<KtGfxPixelShaderIOS*>(object);
  if (shader == nullptr || --shader->shader.references != 0) return 0;
  // The current shader is forgotten with its memory. Otherwise setPSConstant would read a freed
  // object, and a new shader at the same address could be mistaken for the one already bound.
  if (m_pixelShader == shader) m_pixelShader = nullptr;
  unlist(m_pixelShaders, shader);
  releaseShader(shader->shader);
  ktPoolDelete(m_allocator, shader);
  return 0;
}

// Samplers are told their unit once; block-backed uniforms take the shadow values whenever the
// generation moved since this shader last took them.
void KtGfxIOS::pushConstants(KtGfxShaderProgramIOS& shader, uint32_t generation, bool vertex) {
  // Several block changes between binds cost one push: if the shader last took generation 7 and
  // the counter is now 9, it takes the newest values once.
  if (shader.appliedGeneration == generation) return;
  shader.appliedGeneration = generation;
  for (uint32_t j = 0; j < shader.uniformCount; ++j) {
    const KtGfxUniformIOS& u = shader.uniforms[j];
    if (isSampler(u.type)) {
      if (u.unit < 0) continue;
      // The mask has 32 bits, one per uniform index. A sampler at index 32 or above is not
      // remembered and is simply told its unit again on each push; the unit itself does not
      // change.
      if (j < 32) {
        if ((shader.samplersSet & (1u << j)) != 0) continue;
        shader.samplersSet |= 1u << j;
      }
      m_gl.ProgramUniform1i(shader.program, u.location, u.unit);
    } else if (u.block != nullptr) {
      // The offset is in registers of 16 bytes, so offset 4 is byte 64. A uniform without a block
      // is passed over and keeps the value it was last given directly.
      const void* data = u.block->shadow + u.offset * 16;
      const uint32_t registers = u.block->entries[u.entry].registerCount;
      // Both answer 0: the index is in range and the data is the block's own.
      if (vertex) {
        (void)setVSConstant(static_cast<int32_t>(j), data, registers);
      } else {
        (void)setPSConstant(static_cast<int32_t>(j), data, registers);
      }
    }
  }
}

KtErrorCode KtGfxIOS::setBoundVertexShader(KtGfxBoundVertexShader* shader) {
  auto* bound = static_cast<KtGfxBoundVertexShaderIOS*>(shader);
  // With shadowing on, binding the same object again costs no GL call; with it off, every call is
  // issued.
  if (m_shadowing && bound == m_boundVertexShader) return 0;
  // Must precede pushConstants, which uploads through setVSConstant and so through this member.
  m_boundVertexShader = bound;
  KtGfxVertexShaderIOS* vertex = bound != nullptr ? bound->vertexShader : nullptr;
  // Program 0 empties the vertex stage of the pipeline, which is how a null shader is handled.
  m_gl.UseProgramStages(m_pipeline, GL_VERTEX_SHADER_BIT, vertex != nullptr ? vertex->shader.program : 0);
  if (vertex != nullptr) pushConstants(vertex->shader, m_vsGeneration, true);
  return 0;
}

KtErrorCode KtGfxIOS::setPixelShader(KtGfxPixelShader* shader) {
  // Null is an error here, whereas setBoundVertexShader accepts it and empties its stage.
  if (shader == nullptr) return KtError::setLast(KtErr::kMissingObject);
  auto* pixel = static_cast<KtGfxPixelShaderIOS*>(shader);
  if (m_shadowing && pixel == m_pixelShader) return 0;
  m_pixelShader = pixel;
  m_gl.UseProgramStages(m_pipeline, GL_FRAGMENT_SHADER_BIT, pixel->shader.program);
  pushConstants(pixel->shader, m_psGeneration, false);
  return 0;
}

// Writes straight to the program and leaves the block shadows alone, so a later push can overwrite
// a block-backed uniform. Having no shader, no data or a bad index is not an error, so a -1 from
// findConstant may be passed on unchecked.
KtErrorCode KtGfxIOS::setVSConstant(int32_t uniformIndex, const void* data, uint32_t registerCount) {
  if (m_boundVertexShader == nullptr || m_boundVertexShader->vertexShader == nullptr || data == nullptr) return 0;
  const KtGfxShaderProgramIOS& s = m_boundVertexShader->vertexShader->shader;
  if (uniformIndex < 0 || static_cast<uint32_t>(uniformIndex) >= s.uniformCount) return 0;
  const KtGfxUniformIOS& u = s.uniforms[uniformIndex];
  // GL rejects a count above the array size: 12 registers for a vec4 array of 8 are cut to 8.
  const GLsizei count = static_cast<GLsizei>(std::min<uint32_t>(registerCount, static_cast<uint32_t>(u.arraySize)));
  uploadConstant(s.program, u, data, count);
  return 0;
}

// The program is named in each call, so it need not be made current first. Samplers and other
// types fall to the default and upload nothing.
void KtGfxIOS::uploadConstant(GLuint program, const KtGfxUniformIOS& u, const void* data, GLsizei count) {
  const float* values = static_cast<const float*>(data);
  switch (u.type) {
    case GL_FLOAT: m_gl.ProgramUniform1fv(program, u.location, count, values); break;
    case GL_FLOAT_VEC2: m_gl.ProgramUniform2fv(program, u.location, count, values); break;
    case GL_FLOAT_VEC3: m_gl.ProgramUniform3fv(program, u.location, count, values); break;
    case GL_FLOAT_VEC4: m_gl.ProgramUniform4fv(program, u.location, count, values); break;
    case GL_FLOAT_MAT4: {
      // One matrix per call, from four registers.
      float matrix[16];
      transposed(values, matrix);
      // The transpose flag stays GL_FALSE because the registers were already transposed by hand.
      // The data must hold 16 floats whatever count says.
      m_gl.ProgramUniformMatrix4fv(program, u.location, 1, GL_FALSE, matrix);
      break;
    }
    default: break;
  }
}

KtErrorCode KtGfxIOS::setPSConstant(int32_t uniformIndex, const void* data, uint32_t registerCount) {
  if (m_pixelShader == nullptr || data == nullptr) return 0;
  const KtGfxShaderProgramIOS& s = m_pixelShader->shader;
  if (uniformIndex < 0 || static_cast<uint32_t>(uniformIndex) >= s.uniformCount) {
    // An index of -1 is the normal answer for a constant the shader lacks, so it passes without a
    // log line; other bad indices are reported.
    if (uniformIndex != -1) KtLog::outputArgs("GFX", "uniform register out of range!\n");
    return 0;
  }
  const KtGfxUniformIOS& u = s.uniforms[uniformIndex];
  if (isSampler(u.type)) {
    KtLog::outputArgs("GFX", "Don't submit texture units in the PS constant sets!\n");
  } else if (u.type == GL_FLOAT || u.type == GL_FLOAT_VEC2 || u.type == GL_FLOAT_VEC3 || u.type == GL_FLOAT_VEC4 ||
             u.type == GL_FLOAT_MAT4) {
    // GL refuses a count above the uniform's array size.
    uploadConstant(s.program, u, data, static_cast<GLsizei>(std::min<uint32_t>(registerCount, static_cast<uint32_t>(u.arraySize))));
  } else {
    KtLog::outputArgs("GFX", "Unsupported constant type\n");
  }
  return 0;
}

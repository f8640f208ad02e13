// The real and the null GL backends of the device's call layer, and the error check.
#include "gfx/ios/kt_gl_calls.h"

#include "base/core/kt_log.h"

#include <atomic>
#include <memory>
#include <vector>

namespace {

const char* const kNames[] = {
#define KT_GL_NAME(ret, name, params, args) "gl" #name,
    KT_GL_CALLS(KT_GL_NAME)
#undef KT_GL_NAME
};

const KtGlCalls::Backend kReal = {
#define KT_GL_REAL(ret, name, params, args) &gl##name,
    KT_GL_CALLS(KT_GL_REAL)
#undef KT_GL_REAL
    &glGetError,
};

// Null names are distinct and never 0, like the ones a driver hands out.
std::atomic<GLuint> g_nullNames{1};

void nullGen(GLsizei n, GLuint* names) {
  for (GLsizei i = 0; i < n; ++i) names[i] = g_nullNames++;
}

GLuint nullCreate() { return g_nullNames++; }

// Statuses answer success; lengths and counts answer 0.
void nullStatus(GLuint, GLenum name, GLint* value) {
  *value = name == GL_COMPILE_STATUS || name == GL_LINK_STATUS ? GL_TRUE : 0;
}

template <class R, class... A>
constexpr auto nothing(R (*)(A...)) {
  return +[](A...) -> R { return R(); };
}

KtGlCalls::Backend makeNull() {
  KtGlCalls::Backend b = {
#define KT_GL_NULL(ret, name, params, args) nothing(&gl##name),
      KT_GL_CALLS(KT_GL_NULL)
#undef KT_GL_NULL
      nothing(&glGetError),
  };
  b.GenBuffers = b.GenFramebuffers = b.GenRenderbuffers = b.GenTextures = &nullGen;
  b.CreateProgram = &nullCreate;
  b.CreateShader = [](GLenum) { return nullCreate(); };
  b.GetShaderiv = b.GetProgramiv = &nullStatus;
  b.CheckFramebufferStatus = [](GLenum) -> GLenum { return GL_FRAMEBUFFER_COMPLETE; };
  b.GetAttribLocation = [](GLuint, const GLchar*) -> GLint { return -1; };
  b.GetIntegerv = [](GLenum, GLint* value) { *value = 0; };
  // A context with what the device looks for.
  b.GetString = [](GLenum name) -> const GLubyte* {
    static const char kVersion[] = "OpenGL ES 3.2 null";
    static const char kExtensions[] =
        "GL_EXT_separate_shader_objects GL_EXT_texture_format_BGRA8888 GL_EXT_discard_framebuffer";
    return reinterpret_cast<const GLubyte*>(name == GL_VERSION ? kVersion : kExtensions);
  };
  // Mappings write somewhere real: one scratch block per thread, grown to the largest asked.
  // Left uncleared, so only the pages a writer touches are ever committed.
  b.MapBufferRange = [](GLenum, GLintptr, GLsizeiptr length, GLbitfield) -> void* {
    thread_local std::unique_ptr<uint8_t[]> scratch;
    thread_local size_t size = 0;
    if (size < static_cast<size_t>(length)) {
      scratch = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(length));
      size = static_cast<size_t>(length);
    }
    return scratch.get();
  };
  b.UnmapBuffer = [](GLenum) -> GLboolean { return GL_TRUE; };
  return b;
}

} // namespace

const KtGlCalls::Backend& KtGlCalls::real() { return kReal; }
const KtGlCalls::Backend& KtGlCalls::null() {
  static const Backend backend = makeNull();
  return backend;
}
const char* KtGlCalls::callName(Call call) { return call < kCallCount ? kNames[call] : "?"; }

uint32_t KtGlCalls::total() const {
  uint32_t sum = 0;
  for (uint32_t n : m_counts) sum += n;
  return sum;
}

void KtGlCalls::resetCounts() {
  for (uint32_t& n : m_counts) n = 0;
}

void KtGlCalls::checkError(Call call) {
  // Drain: GL keeps one flag per error kind.
  for (int i = 0; i < 8; ++i) {
    const GLenum error = m_backend->GetError();
    if (error == GL_NO_ERROR) return;
    ++m_errors;
    KtLog::outputArgs("GFX", "GL error 0x%x after %s\n", static_cast<unsigned>(error), callName(call));
  }
}

// The thin layer every GL call of the device goes through: counts each call (the tests and the
// benchmark read how much state shadowing saves) and, in checked builds, asks glGetError after
// each call and logs the call that failed. The backend is the real GL or one that does nothing.
#pragma once

#include <GLES3/gl31.h>
#include <GLES2/gl2ext.h>

#include <cstdint>

// ret, name (without "gl"), parameters, arguments
#define KT_GL_CALLS(X)                                                                                      \
  X(void, ActiveTexture, (GLenum t), (t))                                                                   \
  X(void, AttachShader, (GLuint p, GLuint s), (p, s))                                                       \
  X(void, BindAttribLocation, (GLuint p, GLuint i, const GLchar* n), (p, i, n))                             \
  X(void, BindBuffer, (GLenum t, GLuint b), (t, b))                                                         \
  X(void, BindFramebuffer, (GLenum t, GLuint f), (t, f))                                                    \
  X(void, BindRenderbuffer, (GLenum t, GLuint r), (t, r))                                                   \
  X(void, BindProgramPipeline, (GLuint p), (p))                                                            \
  X(void, BindTexture, (GLenum t, GLuint n), (t, n))                                                        \
  X(void, BlendColor, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a))                           \
  X(void, BlendEquation, (GLenum m), (m))                                                                   \
  X(void, BlendEquationSeparate, (GLenum c, GLenum a), (c, a))                                              \
  X(void, BlendFunc, (GLenum s, GLenum d), (s, d))                                                          \
  X(void, BlendFuncSeparate, (GLenum s, GLenum d, GLenum sa, GLenum da), (s, d, sa, da))                    \
  X(void, BlitFramebuffer,                                                                                  \
    (GLint a, GLint b, GLint c, GLint d, GLint e, GLint f, GLint g, GLint h, GLbitfield m, GLenum fl),      \
    (a, b, c, d, e, f, g, h, m, fl))                                                                        \
  X(void, BufferData, (GLenum t, GLsizeiptr s, const void* d, GLenum u), (t, s, d, u))                      \
  X(GLenum, CheckFramebufferStatus, (GLenum t), (t))                                                        \
  X(void, Clear, (GLbitfield m), (m))                                                                       \
  X(void, ClearColor, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a))                           \
  X(void, ClearDepthf, (GLfloat d), (d))                                                                    \
  X(void, ClearStencil, (GLint s), (s))                                                                     \
  X(void, ColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a), (r, g, b, a))                    \
  X(void, CompressedTexImage2D,                                                                             \
    (GLenum t, GLint l, GLenum i, GLsizei w, GLsizei h, GLint b, GLsizei s, const void* d),                  \
    (t, l, i, w, h, b, s, d))                                                                               \
  X(void, CompileShader, (GLuint s), (s))                                                                   \
  X(GLuint, CreateProgram, (), ())                                                                          \
  X(GLuint, CreateShader, (GLenum t), (t))                                                                  \
  X(void, CullFace, (GLenum m), (m))                                                                        \
  X(void, DeleteBuffers, (GLsizei n, const GLuint* b), (n, b))                                              \
  X(void, DeleteFramebuffers, (GLsizei n, const GLuint* f), (n, f))                                         \
  X(void, DeleteProgram, (GLuint p), (p))                                                                   \
  X(void, DeleteProgramPipelines, (GLsizei n, const GLuint* p), (n, p))                                     \
  X(void, DeleteRenderbuffers, (GLsizei n, const GLuint* r), (n, r))                                        \
  X(void, DeleteShader, (GLuint s), (s))                                                                    \
  X(void, DeleteTextures, (GLsizei n, const GLuint* t), (n, t))                                             \
  X(void, DepthFunc, (GLenum f), (f))                                                                       \
  X(void, DepthMask, (GLboolean f), (f))                                                                    \
  X(void, DetachShader, (GLuint p, GLuint s), (p, s))                                                       \
  X(void, Disable, (GLenum c), (c))                                                                         \
  X(void, DisableVertexAttribArray, (GLuint i), (i))                                                        \
  X(void, DrawArrays, (GLenum m, GLint f, GLsizei c), (m, f, c))                                            \
  X(void, DrawElements, (GLenum m, GLsizei c, GLenum t, const void* o), (m, c, t, o))                       \
  X(void, Enable, (GLenum c), (c))                                                                          \
  X(void, EnableVertexAttribArray, (GLuint i), (i))                                                         \
  X(void, Flush, (), ())                                                                                    \
  X(void, FramebufferRenderbuffer, (GLenum t, GLenum a, GLenum rt, GLuint r), (t, a, rt, r))                \
  X(void, FramebufferTexture2D, (GLenum t, GLenum a, GLenum tt, GLuint n, GLint l), (t, a, tt, n, l))       \
  X(void, FrontFace, (GLenum m), (m))                                                                       \
  X(void, GenBuffers, (GLsizei n, GLuint* b), (n, b))                                                       \
  X(void, GenFramebuffers, (GLsizei n, GLuint* f), (n, f))                                                  \
  X(void, GenProgramPipelines, (GLsizei n, GLuint* p), (n, p))                                             \
  X(void, GenRenderbuffers, (GLsizei n, GLuint* r), (n, r))                                                 \
  X(void, GenTextures, (GLsizei n, GLuint* t), (n, t))                                                      \
  X(void, GetActiveUniform, (GLuint p, GLuint i, GLsizei b, GLsizei* l, GLint* s, GLenum* t, GLchar* n),   \
    (p, i, b, l, s, t, n))                                                                                  \
  X(GLint, GetAttribLocation, (GLuint p, const GLchar* n), (p, n))                                          \
  X(void, GetIntegerv, (GLenum n, GLint* v), (n, v))                                                        \
  X(void, GetProgramInfoLog, (GLuint p, GLsizei s, GLsizei* l, GLchar* t), (p, s, l, t))                    \
  X(void, GetProgramiv, (GLuint p, GLenum n, GLint* v), (p, n, v))                                          \
  X(void, GetShaderInfoLog, (GLuint s, GLsizei n, GLsizei* l, GLchar* t), (s, n, l, t))                     \
  X(void, GetShaderiv, (GLuint s, GLenum n, GLint* v), (s, n, v))                                           \
  X(const GLubyte*, GetString, (GLenum n), (n))                                                             \
  X(GLint, GetUniformLocation, (GLuint p, const GLchar* n), (p, n))                                         \
  X(void, InvalidateFramebuffer, (GLenum t, GLsizei n, const GLenum* a), (t, n, a))                         \
  X(void, LinkProgram, (GLuint p), (p))                                                                     \
  X(void*, MapBufferRange, (GLenum t, GLintptr o, GLsizeiptr l, GLbitfield a), (t, o, l, a))                \
  X(void, PixelStorei, (GLenum n, GLint v), (n, v))                                                         \
  X(void, ProgramParameteri, (GLuint p, GLenum n, GLint v), (p, n, v))                                      \
  X(void, ProgramUniform1fv, (GLuint p, GLint l, GLsizei c, const GLfloat* v), (p, l, c, v))                 \
  X(void, ProgramUniform1i, (GLuint p, GLint l, GLint v), (p, l, v))                                        \
  X(void, ProgramUniform2fv, (GLuint p, GLint l, GLsizei c, const GLfloat* v), (p, l, c, v))                 \
  X(void, ProgramUniform3fv, (GLuint p, GLint l, GLsizei c, const GLfloat* v), (p, l, c, v))                 \
  X(void, ProgramUniform4fv, (GLuint p, GLint l, GLsizei c, const GLfloat* v), (p, l, c, v))                 \
  X(void, ProgramUniformMatrix4fv, (GLuint p, GLint l, GLsizei c, GLboolean t, const GLfloat* v),             \
    (p, l, c, t, v))                                                                                        \
  X(void, ReadPixels, (GLint x, GLint y, GLsizei w, GLsizei h, GLenum f, GLenum t, void* d),                \
    (x, y, w, h, f, t, d))                                                                                  \
  X(void, RenderbufferStorage, (GLenum t, GLenum f, GLsizei w, GLsizei h), (t, f, w, h))                    \
  X(void, RenderbufferStorageMultisample, (GLenum t, GLsizei s, GLenum f, GLsizei w, GLsizei h),            \
    (t, s, f, w, h))                                                                                        \
  X(void, Scissor, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))                                  \
  X(void, ShaderSource, (GLuint s, GLsizei n, const GLchar* const* t, const GLint* l), (s, n, t, l))        \
  X(void, StencilFuncSeparate, (GLenum fc, GLenum f, GLint r, GLuint m), (fc, f, r, m))                     \
  X(void, StencilMask, (GLuint m), (m))                                                                     \
  X(void, StencilOpSeparate, (GLenum fc, GLenum sf, GLenum df, GLenum p), (fc, sf, df, p))                  \
  X(void, TexImage2D,                                                                                       \
    (GLenum t, GLint l, GLint i, GLsizei w, GLsizei h, GLint b, GLenum f, GLenum ty, const void* d),        \
    (t, l, i, w, h, b, f, ty, d))                                                                           \
  X(void, TexParameteri, (GLenum t, GLenum n, GLint v), (t, n, v))                                          \
  X(void, TexParameterf, (GLenum t, GLenum n, GLfloat v), (t, n, v))                                        \
  X(GLboolean, UnmapBuffer, (GLenum t), (t))                                                                \
  X(void, UseProgram, (GLuint p), (p))                                                                      \
  X(void, UseProgramStages, (GLuint p, GLbitfield s, GLuint g), (p, s, g))                                  \
  X(void, VertexAttribPointer, (GLuint i, GLint s, GLenum t, GLboolean n, GLsizei st, const void* p),       \
    (i, s, t, n, st, p))                                                                                    \
  X(void, Viewport, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))

// Passes GL calls through to a table of function pointers while keeping a count per call. One
// macro list feeds three expansions: the Call enumerators, the pointers of Backend and the wrapper
// methods, so the three cannot drift apart. A call such as BindBuffer(t, b) raises its counter,
// sets up an ErrorCheck, jumps through m_backend and, in builds without NDEBUG, runs checkError on
// the way out. The counts belong to the object and not to the GL context, so two objects on one
// context count separately. A GL function has to be in the list before it can be called this way.
class KtGlCalls {
public:
  // Values follow the order of the list from 0: kActiveTexture is 0, kAttachShader 1,
  // kBindAttribLocation 2 and kBindBuffer 3. Inserting an entry moves every later value, so a
  // stored number means nothing once the list has changed. kCallCount stands after the last entry
  // and so equals the number of calls; it sizes m_counts and is not itself a call.
  enum Call : uint16_t {
// Uses the name alone and drops the other three arguments; the k prefix keeps the enumerator
// kClear apart from the method Clear in the same class.
#define KT_GL_ENUM(ret, name, params, args) k##name,
    // The list ends without a comma of its own, but each expansion brings one, which is what lets
    // kCallCount follow directly.
    KT_GL_CALLS(KT_GL_ENUM)
#undef KT_GL_ENUM
        kCallCount
  };

  // One function per call; the real table points at the GL library.
  struct Backend {
// The parameter list arrives with its parentheses, which keep its commas from splitting the macro
// argument. The entry for BindBuffer becomes void(*BindBuffer)(GLenum t, GLuint b).
#define KT_GL_POINTER(ret, name, params, args) ret(*name) params;
    // The pointers stand in list order with GetError last, so a table initialised by position must
    // keep that order. GetError stays out of the list on purpose of structure: it gets no counter
    // and no wrapper, and a wrapped one would trigger another error check from within the check.
    KT_GL_CALLS(KT_GL_POINTER)
#undef KT_GL_POINTER
    GLenum (*GetError)();
  };

  // The GL library on the current context.
  static const Backend& real();
  // Does nothing: names come from a counter, queries answer success, statuses complete.
  static const Backend& null();
  // A Call is only a number at run time, kBindBuffer being 3, so a log line needs this to show
  // which call it was. Any table of names behind it has to follow the order of the list.
  static const char* callName(Call call);

  // Keeps the address of the table and copies nothing, so the backend must outlive this object. A
  // test that fills a Backend of its own has to keep it alive for as long, and must set every
  // pointer it will reach, since the wrappers jump through them without looking for null.
  explicit KtGlCalls(const Backend& backend) : m_backend(&backend) {}

  // Compares addresses and not contents, which works only while null() hands out the same table on
  // each call. A copy of the null table would do just as little but answer false here.
  bool isNull() const { return m_backend == &null(); }
  // Reads straight from the array with no range check: call must be a real entry, since kCallCount
  // would read one past the end. After two BindTexture calls and one BindBuffer,
  // count(kBindTexture) is 2 and total() is 3.
  uint32_t count(Call call) const { return m_counts[call]; }
  // Every call issued, queries included.
  uint32_t total() const;
  // GL errors seen after calls (checked builds only).
  uint32_t errors() const { return m_errors; }
  // To measure a stretch of work, reset first, run it and then read the counts; the wrappers only
  // ever add, so without a reset the figures carry everything since construction.
  void resetCounts();

// The counter goes up before the call, so a call that GL rejects is counted too. check must be
// declared ahead of the return: its destructor then runs after the backend has returned and the
// result has been taken, which leaves the result untouched. Returning a void expression is legal
// C++, so the same body serves Flush and CreateShader. No entry may name a parameter check,
// because the local would clash with it.
#define KT_GL_WRAPPER(ret, name, params, args)                                                               \
  ret name params {                                                                                          \
    ++m_counts[k##name];                                                                                     \
    ErrorCheck check(*this, k##name);                                                                        \
    return m_backend->name args;                                                                             \
  }
  // ErrorCheck is declared further down, yet the bodies may use it, since member function bodies
  // are compiled as if placed after the complete class.
  KT_GL_CALLS(KT_GL_WRAPPER)
#undef KT_GL_WRAPPER

private:
  // Runs after the wrapped call returns; checked builds look for a GL error then.
  struct ErrorCheck {
#ifdef NDEBUG
    // With NDEBUG the object holds nothing and its destructor does nothing, so the wrapper costs
    // one increment and one indirect call. All source files of a program must agree on NDEBUG,
    // otherwise the inline wrappers would have two different definitions.
    ErrorCheck(KtGlCalls&, Call) {}
#else
    // Parameters and members share their names: in calls(calls) the outer one is the member and
    // the inner one the parameter.
    ErrorCheck(KtGlCalls& calls, Call call) : calls(calls), call(call) {}
    // GL keeps an error flag until somebody reads it, so checking straight after each call is what
    // ties the error to its cause. A GL call made around this class would have its error charged
    // to the next wrapped call. As a nested type, ErrorCheck may reach the private checkError.
    ~ErrorCheck() { calls.checkError(call); }
    // A reference is enough, as the check lives only for the length of one wrapper call on this
    // same object.
    KtGlCalls& calls;
    // Kept from construction because a destructor takes no arguments.
    Call call;
#endif
  };
  // Reached only from the ErrorCheck destructor. It must not issue GL through the wrappers, since
  // each of those would end in another check; the GetError pointer of the backend is there for
  // that.
  void checkError(Call call);

  // Not owned, and set only by the constructor in this class definition, so isNull keeps its
  // answer through the life of the object.
  const Backend* m_backend;
  // One slot for each Call, all starting at zero. The counters are plain integers with no locking,
  // so calls must come from one thread at a time, and a counter wraps to 0 after 4294967295.
  uint32_t m_counts[kCallCount] = {};
  // Kept apart from m_counts because an error belongs to no slot: the count tells how many were
  // seen, and the log tells which call raised them.
  uint32_t m_errors = 0;
};

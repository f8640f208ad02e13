// Mesa's surfaceless EGL: needs no display server, so the headless default runs anywhere.
#include "platform/host/kt_egl_gl_host.h"

#include "base/core/kt_log.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <dlfcn.h>
#include <link.h>

#include <cstring>

namespace {

// Runs OpenGL ES through EGL without a window. openDisplay() takes a display, a configuration and
// a tiny pbuffer, and the other calls depend on that state until closeDisplay() drops it. Contexts
// made by createContext() must be made current before back buffers are created, presented or read.
// Drawing lands in a framebuffer object backed by a renderbuffer, never in the pbuffer, which is
// there only to give a context something to be current on. Failures of EGL itself pass through
// fail(), which logs the EGL error and records the engine's code.
KtErrorCode fail(KtErrorCode code, const char* what) {
  KtLog::outputArgs("PLATFORM", "EGL: %s failed (egl error 0x%x)\n", what, static_cast<unsigned>(eglGetError()));
  return KtError::setLast(code);
}

// Mesa's driver keeps the code it generates for draws in caches held by its globals; unloaded at
// eglTerminate, those blocks would look leaked to LeakSanitizer. The driver stays for the process.
void keepDriverLoaded() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        // The name is the path the library was loaded from, so a substring match finds the driver
        // in whichever folder it lives.
        const char* name = info->dlpi_name;
        if (name != nullptr && (std::strstr(name, "_dri.so") != nullptr || std::strstr(name, "libgallium") != nullptr)) {
          // RTLD_NOLOAD only marks the library already there; the handle is kept on purpose.
          (void)dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        }
        // Zero tells dl_iterate_phdr to go on, so every matching library is marked, not just the
        // first.
        return 0;
      },
      nullptr);
}

} // namespace

KtEglGlHost::~KtEglGlHost() { closeDisplay(); }

// Works on locals and stores display, config and surface only after the last step succeeded. A
// non-null m_display therefore means fully open, and a failed attempt leaves the host closed, so
// it can be tried again.
KtErrorCode KtEglGlHost::openDisplay() {
  if (m_display) return 0;
  EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY) return fail(KtErr::kDeviceFailed, "eglGetPlatformDisplay(surfaceless)");
  EGLint major = 0, minor = 0;
  if (!eglInitialize(display, &major, &minor)) return fail(KtErr::kDeviceFailed, "eglInitialize");
  // Must follow eglInitialize, which loads the driver: RTLD_NOLOAD finds only libraries that are
  // already in the process.
  keepDriverLoaded();
  // Prefer a configuration that also renders ES 3; any ES 2 one will do otherwise.
  const EGLint renderables[2] = {EGL_OPENGL_ES3_BIT, EGL_OPENGL_ES2_BIT};
  EGLConfig config = nullptr;
  EGLint count = 0;
  for (EGLint renderable : renderables) {
    const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, renderable,
                                 EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8, EGL_NONE};
    // eglChooseConfig also succeeds when nothing matches, so the count decides. If the ES 3 pass
    // yields 0, the loop goes on to ES 2 and m_es3Config becomes false, which later makes
    // createContext(3) return null.
    if (eglChooseConfig(display, attributes, &config, 1, &count) && count > 0) {
      m_es3Config = renderable == EGL_OPENGL_ES3_BIT;
      break;
    }
  }
  if (count <= 0) {
    eglTerminate(display);
    return fail(KtErr::kDeviceFailed, "eglChooseConfig");
  }
  const EGLint pbuffer[] = {EGL_WIDTH, kPbufferSize, EGL_HEIGHT, kPbufferSize, EGL_NONE};
  EGLSurface surface = eglCreatePbufferSurface(display, config, pbuffer);
  if (surface == EGL_NO_SURFACE) {
    eglTerminate(display);
    return fail(KtErr::kDeviceFailed, "eglCreatePbufferSurface");
  }
  // eglCreateContext makes contexts of the API bound to the calling thread, so ES is bound before
  // any context is asked for.
  if (!eglBindAPI(EGL_OPENGL_ES_API)) {
    eglDestroySurface(display, surface);
    eglTerminate(display);
    return fail(KtErr::kDeviceFailed, "eglBindAPI");
  }
  m_display = display;
  m_config = config;
  m_surface = surface;
  return 0;
}

void KtEglGlHost::closeDisplay() {
  if (!m_display) return;
  // EGL keeps a current context alive even past eglTerminate, so it is released first. This
  // reaches only the calling thread.
  eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroySurface(m_display, m_surface);
  eglTerminate(m_display);
  eglReleaseThread();
  // Clearing the handles makes a second close, or the destructor after an explicit close, do
  // nothing.
  m_display = m_config = m_surface = nullptr;
}

// Returns null when the version is refused or EGL fails. A context given as shareWith shares its
// textures, buffers and other shareable objects with the new one.
KtGlHostContext KtEglGlHost::createContext(int esMajor, KtGlHostContext shareWith) {
  if (!m_display) return nullptr;
  // An ES 3 context needs a configuration with the ES 3 bit. refuseEs3 forces the same answer,
  // which sends KtGlContext::create to its ES 2 branch.
  if (esMajor >= 3 && (!m_es3Config || refuseEs3)) return nullptr;
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, esMajor, EGL_NONE};
  EGLContext share = shareWith ? static_cast<EGLContext>(shareWith) : EGL_NO_CONTEXT;
  EGLContext context = eglCreateContext(m_display, m_config, share, attributes);
  if (context == EGL_NO_CONTEXT) {
    KtLog::outputArgs("PLATFORM", "EGL: no OpenGL ES %d context (egl error 0x%x)\n", esMajor,
                      static_cast<unsigned>(eglGetError()));
    return nullptr;
  }
  return context;
}

void KtEglGlHost::destroyContext(KtGlHostContext context) {
  if (!m_display || !context) return;
  // Destroying a current context only marks it for deletion, so it is released here when this
  // thread holds it.
  if (eglGetCurrentContext() == context) eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(m_display, static_cast<EGLContext>(context));
}

// A null context releases whatever is current on this thread.
KtErrorCode KtEglGlHost::makeCurrent(KtGlHostContext context) {
  if (!m_display) return KtError::setLast(KtErr::kNotSetUp);
  if (!context) {
    if (!eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT)) return fail(KtErr::kFailed, "eglMakeCurrent(none)");
    return 0;
  }
  // A surface may be current on one thread only: the first thread to ask gets the pbuffer,
  // other threads (the update thread's shared context) run surfaceless, as all drawing goes to FBOs.
  if (eglMakeCurrent(m_display, m_surface, m_surface, static_cast<EGLContext>(context))) return 0;
  // The error logged on failure belongs to this second, surfaceless try, because each EGL call
  // replaces the last error.
  if (eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, static_cast<EGLContext>(context))) return 0;
  return fail(KtErr::kFailed, "eglMakeCurrent");
}

// Needs a current context and writes out only on success. Afterwards the new buffer is bound and
// the viewport covers it, so drawing can start at once.
KtErrorCode KtEglGlHost::createBackBuffer(int32_t width, int32_t height, KtGlBackBuffer& out) {
  if (width <= 0 || height <= 0) return KtError::setLast(KtErr::kInvalid);
  if (!eglGetCurrentContext()) return KtError::setLast(KtErr::kNotSetUp);
  KtGlBackBuffer buffer;
  glGenRenderbuffers(1, &buffer.renderbuffer);
  glBindRenderbuffer(GL_RENDERBUFFER, buffer.renderbuffer);
  // RGBA8 (GL_RGBA8_OES) as the phone's layer asked for.
  glRenderbufferStorage(GL_RENDERBUFFER, 0x8058, width, height);
  glGenFramebuffers(1, &buffer.framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, buffer.framebuffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffer.renderbuffer);
  // The size is read back from GL because a renderbuffer whose storage was refused reports 0x0,
  // which the check below catches.
  GLint w = 0, h = 0;
  glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &w);
  glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &h);
  buffer.width = w;
  buffer.height = h;
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE || w <= 0 || h <= 0) {
    deleteBackBuffer(buffer);
    KtLog::outputArgs("PLATFORM", "GL: back buffer %dx%d incomplete\n", width, height);
    return KtError::setLast(KtErr::kNoMemory);
  }
  glViewport(0, 0, w, h);
  out = buffer;
  return 0;
}

// Zero names are skipped and the struct is reset either way, so a repeated call is harmless.
void KtEglGlHost::deleteBackBuffer(KtGlBackBuffer& buffer) {
  if (eglGetCurrentContext()) {
    if (buffer.framebuffer) glDeleteFramebuffers(1, &buffer.framebuffer);
    if (buffer.renderbuffer) glDeleteRenderbuffers(1, &buffer.renderbuffer);
  }
  buffer = KtGlBackBuffer{};
}

void KtEglGlHost::bindBackBuffer(const KtGlBackBuffer& buffer) {
  glBindFramebuffer(GL_FRAMEBUFFER, buffer.framebuffer);
  glBindRenderbuffer(GL_RENDERBUFFER, buffer.renderbuffer);
  glViewport(0, 0, buffer.width, buffer.height);
}

// Clears whichever framebuffer is bound, so bindBackBuffer() comes first if another one was in
// use.
void KtEglGlHost::clear(float r, float g, float b, float a) {
  glClearColor(r, g, b, a);
  glClear(GL_COLOR_BUFFER_BIT);
}

// There is no screen to swap to: presenting just hands the queued commands to the driver.
KtErrorCode KtEglGlHost::present(const KtGlBackBuffer& buffer) {
  if (!eglGetCurrentContext() || !buffer.framebuffer) return KtError::setLast(KtErr::kNotSetUp);
  glBindRenderbuffer(GL_RENDERBUFFER, buffer.renderbuffer);
  glFlush();
  return 0;
}

// Rows are written without padding, bottom row first as GL does, so rgba must hold width * height
// * 4 bytes: 16 for a 2x2 area.
KtErrorCode KtEglGlHost::readPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* rgba) {
  if (!eglGetCurrentContext()) return KtError::setLast(KtErr::kNotSetUp);
  if (!rgba || width <= 0 || height <= 0) return KtError::setLast(KtErr::kInvalid);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  return glGetError() == GL_NO_ERROR ? 0 : KtError::setLast(KtErr::kInvalid);
}

// Gives an empty string instead of null, so callers can print the result directly.
const char* KtEglGlHost::glString(uint32_t name) {
  if (!eglGetCurrentContext()) return "";
  const GLubyte* text = glGetString(name);
  return text ? reinterpret_cast<const char*>(text) : "";
}

// The running program's shell as the device sees it: the application delegate's controllers.
#include "gfx/ios/kt_gfx_shell.h"

#include "platform/host/kt_gl_context.h"
#include "platform/host/kt_host_screen.h"
#include "platform/ios/splash_screen_view.h"
#include "platform/ios/vyr_app_delegate.h"
#include "platform/ios/vyr_view_controller.h"

// Each query starts from the shared application delegate and follows the chain down to a view,
// context or splash screen, testing every link on the way. A missing link gives the empty answer:
// null for a view, 0 for the API version, false for the splash. Nothing is cached here, so
// controllers and windows that come and go are seen at the next call.
VyrView* KtGfxDelegateShell::deviceView() {
  VyrAppDelegate* delegate = VyrAppDelegate::shared();
  VyrViewController* controller = delegate != nullptr ? delegate->deviceViewController() : nullptr;
  return controller != nullptr ? controller->view() : nullptr;
}

VyrView* KtGfxDelegateShell::externalView() {
  VyrAppDelegate* delegate = VyrAppDelegate::shared();
  VyrViewController* controller = delegate != nullptr ? delegate->extViewController() : nullptr;
  return controller != nullptr ? controller->view() : nullptr;
}

int KtGfxDelegateShell::apiVersion() {
  VyrAppDelegate* delegate = VyrAppDelegate::shared();
  return delegate != nullptr && delegate->context() != nullptr ? delegate->context()->apiVersion() : 0;
}

bool KtGfxDelegateShell::splashShown() {
  VyrAppDelegate* delegate = VyrAppDelegate::shared();
  VyrViewController* controller = delegate != nullptr ? delegate->deviceViewController() : nullptr;
  const SplashScreenView* splash = controller != nullptr ? controller->splashScreen() : nullptr;
  return splash != nullptr && !splash->isHidden();
}

void KtGfxDelegateShell::setBrightness(float brightness) {
  VyrAppDelegate* delegate = VyrAppDelegate::shared();
  if (delegate == nullptr) return;
  // The device's window and the external one get the same value; a window that is absent or has no
  // screen yet is skipped.
  for (VyrWindow* window : {delegate->deviceWindow(), delegate->extWindow()}) {
    if (window != nullptr && window->screen != nullptr) window->screen->brightness = brightness;
  }
}

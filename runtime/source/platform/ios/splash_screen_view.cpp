// Splash screen and launch-image names: the names are worked out, the drawing only logged.
#include "platform/ios/splash_screen_view.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"

#include <cstring>

namespace {
// The headless main screen: a 1024x768 non-retina display, not a tablet idiom.
constexpr bool kHostIsPad = false;
constexpr float kHostScale = 1.0f;
// With these values the landscape name takes neither the tablet suffix nor "-568h", so "Default"
// stays "Default".
constexpr float kHostHeight = 768.0f;
} // namespace

namespace UIImageCompatible {

void landscapeImageName(const char* name, bool pad, float scale, float screenHeight, char* out, size_t capacity) {
  // The tablet form ignores the screen height: "Default" at scale 2 becomes
  // "Default-Landscape@2x~ipad", and any other scale drops the "@2x".
  if (pad) {
    KtString::format(out, capacity, scale == 2.0f ? "%s-Landscape@2x~ipad" : "%s-Landscape~ipad", name);
    return;
  }
  if (screenHeight != 568.0f) {
    KtString::copyBounded(out, name, capacity);
    return;
  }
  const char* dot = strrchr(name, '.');
  if (!dot) {
    KtString::format(out, capacity, "%s-568h", name);
    return;
  }
  // The suffix goes before the last dot: "Default.png" has its dot at 7, so seven characters are
  // printed, then "-568h", then ".png".
  KtString::format(out, capacity, "%.*s-568h%s", static_cast<int>(dot - name), name, dot);
}

bool portraitImageName(const char* name, bool pad, float scale, char* out, size_t capacity) {
  // Returns before writing to out, so the caller may read the buffer only when the result is true.
  if (!pad) return false;
  KtString::format(out, capacity, scale == 2.0f ? "%s-Portrait@2x~ipad" : "%s-Portrait~ipad", name);
  return true;
}

const char* compatibleLandscapeImageNamed(const char* name) {
  char file[256];
  landscapeImageName(name, kHostIsPad, kHostScale, kHostHeight, file, sizeof(file));
  KtLog::outputArgs("PLATFORM", "Launch image \"%s\": none on this host\n", file);
  return nullptr;
}

const char* compatiblePortraitImageNamed(const char* name) {
  char file[256];
  if (portraitImageName(name, kHostIsPad, kHostScale, file, sizeof(file)))
    KtLog::outputArgs("PLATFORM", "Launch image \"%s\": none on this host\n", file);
  return nullptr;
}

} // namespace UIImageCompatible

SplashScreenView::SplashScreenView() {
  m_landscape = UIImageCompatible::compatibleLandscapeImageNamed("Default");
  m_portrait = UIImageCompatible::compatiblePortraitImageNamed("Default");
  // The portrait falls back to the landscape image. Here both lookups return null, so both members
  // stay null.
  if (!m_portrait) m_portrait = m_landscape;
  KtLog::outputArgs("PLATFORM", "Splash screen shown with the spinner\n");
}

void SplashScreenView::layoutSubviews(float width, float height) {
  // The spinner is a twentieth of the width, centred, with its own height left free below it. At
  // 1024x768 the side is 51.2 and the corner (486.4, 665.6), logged as 51 at (486, 666). Equal
  // sides count as portrait.
  const float side = width / 20.0f;
  KtLog::outputArgs("PLATFORM", "Splash screen %s image, spinner %.0f at (%.0f, %.0f)\n",
                    width > height ? "landscape" : "portrait", side, (width - side) / 2.0f, height - 2.0f * side);
}

void SplashScreenView::disable() {
  // Makes repeated calls harmless: only the first drops the images and logs.
  if (m_hidden) return;
  m_hidden = true;
  m_landscape = m_portrait = nullptr;
  KtLog::outputArgs("PLATFORM", "Splash screen cleared\n");
}

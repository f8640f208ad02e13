// The splash screen shown through start-up, and the launch-image name rules. This host has no
// launch images and no compositor: the calls only log what they would show.
#pragma once

#include <cstddef>

class SplashScreenView {
public:
  SplashScreenView();
  void layoutSubviews(float width, float height);
  // Hides the splash screen and drops its images; later calls do nothing.
  void disable();
  bool isHidden() const { return m_hidden; }
  const char* landscapeImage() const { return m_landscape; }
  const char* portraitImage() const { return m_portrait; }

private:
  const char* m_landscape = nullptr;  // no images on this host
  const char* m_portrait = nullptr;
  bool m_hidden = false;
};

// The launch-image lookups of the phone (the UIImage(Compatible) category).
namespace UIImageCompatible {
// The file name the landscape lookup asks for: "%s-Landscape@2x~ipad" / "%s-Landscape~ipad" on a
// tablet, the name with "-568h" before its extension on a 568-point phone, else the name.
void landscapeImageName(const char* name, bool pad, float scale, float screenHeight, char* out, size_t capacity);
// "%s-Portrait@2x~ipad" / "%s-Portrait~ipad" on a tablet; false (no image) on other devices.
bool portraitImageName(const char* name, bool pad, float scale, char* out, size_t capacity);
// The images themselves: logged and absent (null) on this host.
const char* compatibleLandscapeImageNamed(const char* name);
const char* compatiblePortraitImageNamed(const char* name);
} // namespace UIImageCompatible

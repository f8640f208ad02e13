// Display resolution classes.
#include "ui/kt_ui_resolution.h"

#include "base/app/kt_application_module.h"
#include "base/app/kt_igfx_system.h"

namespace {
// All static methods below work on this one set of globals. The application pointer is borrowed,
// and the two flags mark an aspect and an id that were already worked out and are kept until
// reset().
KtApplicationModule* s_application = nullptr;
KtUIResolutionRecord s_record;
float s_aspect = KtUIResolution::kDefaultAspect;
bool s_aspectComputed = false;
int32_t s_resolutionId = 3;
bool s_resolutionIdComputed = false;

// A display that is there with a width; an external display of width 0 counts as absent.
bool readDisplay(uint32_t display, float& aspect) {
  // Without an application there is no device, so the read fails and the caller's aspect stays
  // untouched.
  KtIGfxSystem* gfx = s_application != nullptr ? s_application->getGfxDevice() : nullptr;
  int32_t width = 0;
  int32_t height = 0;
  if (gfx == nullptr || !gfx->getDisplaySize(display, width, height) || width == 0 || height <= 0) return false;
  aspect = static_cast<float>(static_cast<uint32_t>(width)) / static_cast<float>(static_cast<uint32_t>(height));
  return true;
}

// Display 1 when attached, else display 0; false without either.
bool primaryAspect(float& aspect) { return readDisplay(1, aspect) || readDisplay(0, aspect); }
} // namespace

void KtUIResolution::setApplication(KtApplicationModule* application) { s_application = application; }
KtApplicationModule* KtUIResolution::getApplication() { return s_application; }
const KtUIResolutionRecord& KtUIResolution::record() { return s_record; }

// The limits are inclusive: 1024x768 gives class 0, 1440x960 gives exactly 1.5 and class 1,
// 1280x800 gives 1.6 and class 2.
int32_t KtUIResolution::classOfAspect(float aspect) {
  if (aspect <= 1.3333334f) return 0;
  return aspect <= 1.5f ? 1 : 2;
}

// Bits 0 to 2 of flags hold the class of slot 0, bits 3 to 5 that of slot 1. An external display
// of class 2 with an own screen of class 0 gives 4 | 8 = 12; a lone screen of class 1 gives 2.
void KtUIResolution::detect() {
  s_record = KtUIResolutionRecord{};
  if (s_application == nullptr) return;
  s_record.flags = 0;
  float aspect = 0;
  const bool second = readDisplay(1, aspect);
  if (second) {
    s_record.classOfSlot0 = classOfAspect(aspect);
    s_record.flags |= uint8_t(1u << s_record.classOfSlot0);
  }
  // A device reporting no screen of its own leaves its slot at the wide class.
  const int32_t own = readDisplay(0, aspect) ? classOfAspect(aspect) : 2;
  if (second) {
    s_record.classOfSlot1 = own;
    s_record.flags |= uint8_t(1u << (3 + own));
  } else {
    s_record.classOfSlot0 = own;
    s_record.flags |= uint8_t(1u << own);
  }
  s_record.valid = 1;
  s_record.secondDisplay = second ? 1 : 0;
}

// Only a successful reading is kept; while no display answers, each call tries again and returns
// the value held so far.
float KtUIResolution::getAspectRatio() {
  if (s_application == nullptr || s_aspectComputed) return s_aspect;
  float aspect = 0;
  if (!primaryAspect(aspect)) return s_aspect;
  s_aspect = aspect;
  s_aspectComputed = true;
  return s_aspect;
}

int32_t KtUIResolution::getResolutionId() {
  if (s_resolutionIdComputed) return s_resolutionId;
  s_resolutionId = classOfAspect(getAspectRatio()) + 1;
  s_resolutionIdComputed = true;
  return s_resolutionId;
}

// Goes from an id back to a ratio: 1.775 falls in class 2, which is id 3 again. Other ids get the
// measured ratio.
float KtUIResolution::getAspectForResolutionId(int32_t id) {
  switch (id) {
    case 1: return 1.3333334f;
    case 2: return 1.5f;
    case 3: return 1.775f;
    default: return getAspectRatio();
  }
}

namespace {
// Slot 1 exists only beside an external display and then means display 0; the external ratio is
// read just to prove that display is there.
bool slotAspect(int32_t slot, float& aspect) {
  if (slot == 1) {
    float external = 0;
    return readDisplay(1, external) && readDisplay(0, aspect);
  }
  return primaryAspect(aspect);
}
} // namespace

// Measures on each call instead of using the record, and answers the wide class when the slot has
// no display.
int32_t KtUIResolution::getResolutionClass(int32_t slot) {
  float aspect = 0;
  return slotAspect(slot, aspect) ? classOfAspect(aspect) : 2;
}

float KtUIResolution::getDisplayAspect(int32_t slot) {
  float aspect = 0;
  return slotAspect(slot, aspect) ? aspect : kDefaultAspect;
}

void KtUIResolution::reset() {
  s_application = nullptr;
  s_record = KtUIResolutionRecord{};
  s_aspect = kDefaultAspect;
  s_aspectComputed = false;
  s_resolutionId = 3;
  s_resolutionIdComputed = false;
}

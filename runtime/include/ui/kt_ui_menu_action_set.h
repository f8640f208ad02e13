// The sixteen menu actions a scene's nodes read instead of input devices: polled once a frame
// from the action maps of the listed players, each reduced to trigger bits with key repeat and
// double click, plus the thumb axes and two cursors. Used on the UI update thread only.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/text/kt_interned_name.h"

#include <cstdint>

class KtIAllocPool;
class KtInputActionSource;

struct KtUIMenuAction {
  enum : uint8_t { kPressed = 1, kHeld = 2, kReleased = 4, kRepeat = 8, kDoubleClick = 16 };
  KtInternedName name;
  uint8_t flags = 0;
  uint32_t heldFrames = 0;  // updates seen held since the press
  float heldTime = 0;       // seconds held since the press
  float repeatTimer = 0;    // seconds to the next repeat
  float doubleClickTimer = 0;
  float value = 0;
  uint32_t inputBits = 0;  // bit n: input id n pressed or released it this frame (ids below 32)

  // How navigation steps: pressed, or repeating while held.
  bool isTriggered() const { return (flags & (kPressed | kRepeat)) != 0; }
};

struct KtUIMenuCursor {
  float position[4] = {};  // normalised screen coordinates in x and y
  uint8_t eventFlags = 0;  // cleared by every update
};

// Indices of the actions in the table (kActionNames) that the engine's controls read.
enum KtUIMenuActionIndex : uint32_t {
  kMenuLeft = 0,
  kMenuRight = 1,
  kMenuUp = 2,
  kMenuDown = 3,
  kMenuSelect = 4,
  kMenuBack = 6,
  kMenuPageLeft = 11,
  kMenuPageRight = 12,
  kMenuScrollUp = 13,
  kMenuScrollDown = 14,
};

class KtUIMenuActionSet {
public:
  static constexpr uint32_t kActionCount = 16;
  static constexpr uint32_t kCursorCount = 2;
  static constexpr float kFirstRepeat = 0.4f;
  static constexpr float kSlowRepeat = 0.2f;
  static constexpr float kFastRepeat = 0.05f;
  static constexpr float kFastAfter = 1.5f;
  static constexpr float kDoubleClickWindow = 0.25f;
  static const char* const kActionNames[kActionCount];
  static const char* const kTriggerNames[5];

  // Set by a scroll-only list showing its first items: the next update leaves the thumb axes at 0.
  static bool s_scrollListActive;

  KtUIMenuActionSet(KtIAllocPool* allocator, KtInputActionSource* input);

  // The owner lists the input ids to poll, in order.
  KtVector<uint32_t>& inputIds() { return m_inputIds; }
  // Index 0-15; any other index gives the null action.
  const KtUIMenuAction& getAction(uint32_t index) const;
  // The action of that name; a name not in the table gives the null action (empty name, no bits).
  const KtUIMenuAction& findAction(const KtInternedName& name) const;
  KtUIMenuCursor& getCursor(uint32_t index) { return m_cursors[index < kCursorCount ? index : 0]; }
  const KtUIMenuCursor& getCursor(uint32_t index) const { return m_cursors[index < kCursorCount ? index : 0]; }
  const float* getThumbAxes() const { return m_thumbAxes; }
  float getZoom() const { return m_zoom; }
  int32_t getActiveInputId() const { return m_activeInputId; }
  // Once a frame, by the scene; dt in seconds.
  void update(float dt);

private:
  void readThumbAxes();
  // Updates every action from one player; whether any was pressed or released.
  bool updateFromPlayer(uint32_t inputId, float dt);
  bool updateAction(KtUIMenuAction& action, uint32_t inputId, float dt);

  KtInputActionSource* m_input;
  int32_t m_activeInputId = -1;
  KtVector<uint32_t> m_inputIds;
  KtUIMenuAction m_actions[kActionCount];
  KtUIMenuCursor m_cursors[kCursorCount];
  float m_thumbAxes[4] = {};
  float m_zoom = 0;
  KtInternedName m_analogNames[6];
};

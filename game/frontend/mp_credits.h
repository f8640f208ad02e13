// "mp_credits": the credits text scrolls upward through a window of thirty text slots. The player
// can drag it, tap outside to leave or press back; once the last line has scrolled out the page
// leaves by itself.
#pragma once

#include "base/io/kt_memory_buffer_stream.h"
#include "frontend/credits_text.h"
#include "frontend/menu_page.h"

#include <cstdint>

struct GameValueEntry;
class UiButton;

class MP_Credits : public MenuPage {
  MENU_PAGE_DECLARE_TYPE()

public:
  static constexpr int32_t kSlots = 30;
  static constexpr const char* kDefaultPath = "data/ui/credits.txt";
  enum Child : int32_t {
    kHitbox = 0, kTransitionAnim = 1, kButtonExit = 2, kTextTop = 3, kTextBottom = 4, kFirstString = 5,
    kChildren = kFirstString + kSlots
  };
  struct Slot {
    uint8_t used = 0;
    int32_t line = -1;
    float height = 0.0f;  // layout units x 1000
    char text[CreditsText::kTextBytes] = {};
  };

  MP_Credits(MenuPageManager* manager, KtUIModule* uiRoot, KtIAllocPool* allocator, const UiPageName* name);

  void init() override;
  void shutdown() override;
  void loadTweakables() override;
  void activate(int32_t previousPage, int32_t forward) override;
  void deactivate(int32_t nextPage, uint8_t forward) override;
  void preUpdate() override;
  void update(float dt) override;

  // Where the file is read from (tests); the text is kept by the caller.
  void setCreditsPath(const char* path) { m_path = path; }
  const Slot& getSlot(int32_t i) const { return m_slots[i]; }
  int32_t getFirstLine() const { return m_firstLine; }
  float getScrollPosition() const { return m_scrollPosition; }
  uint32_t getLineCount() const { return m_text.getLineCount(); }
  bool isDragging() const { return m_dragging != 0; }
  // A drag of the text by delta layout units (positive forward): forward only while the text is
  // taller than the window, backward never above the first line.
  void dragBy(float delta);

private:
  void loadText();
  void fillSlot(int32_t slot, int32_t line);
  // Slot 0 leaves; the others move up one place and slot 29 takes the next line.
  void recycleForward();
  // The line before slot 0 comes back into it; false at line 0.
  bool recycleBackward();
  bool anySlotUsed() const;
  float usedHeight() const;
  float topY() const;
  float bottomY() const;
  void placeSlots();
  void leave();

  const char* m_path = kDefaultPath;
  UiButton* m_backButton = nullptr;
  UiControl* m_controls[kChildren] = {};
  Slot m_slots[kSlots];
  int32_t m_firstLine = 0;
  float m_scrollPosition = 0.0f;
  uint8_t m_dragging = 0;
  KtMemoryBufferStream m_file;
  CreditsText m_text;
  const GameValueEntry* m_scrollSpeed = nullptr;
  const GameValueEntry* m_transitionTime = nullptr;
};

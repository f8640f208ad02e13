// The visual element that shows its node's text: tokens, words and tags laid out into lines in
// a box (wrapping, clamping, truncation, alignment), then glyph batches for the UI renderer.
#pragma once

#include "base/containers/kt_vector.h"
#include "ui/kt_shared_string.h"
#include "ui/kt_ui_element_base.h"

#include <cstdint>

class KtUIFont;
class KtUITextStyleManager;
struct KtUIFontBatch;
struct KtUITextStyle;

struct KtUITextToken {
  enum Kind : uint8_t { kWhitespace = 1, kWord = 2, kTag = 3, kHyphen = 4, kGlueNext = 0x10, kGluePrev = 0x20 };
  uint8_t kind = 0;  // low four bits the kind, then the glue bits
  uint32_t start = 0, end = 0;  // positions in the text, end exclusive
  uint8_t type() const { return kind & 0x0F; }
};

// One word placed on a line.
struct KtUITextRun {
  float x = 0, width = 0;
  uint32_t token = 0;
  uint16_t styleRun = 0;
  uint8_t glued = 0;
};

// A laid-out line; its runs are [firstRun, firstRun + runCount) of the element's run list.
struct KtUITextLine {
  static constexpr uint32_t kNotTruncated = 0xFFFFFFFFu;
  KtVector4 position;
  KtVector4 scale{1, 1, 1, 0};
  float width = 0;
  uint8_t wrapped = 0;
  uint32_t truncation = kNotTruncated;  // low 16 bits the cut word, high 16 the characters kept
  float keptWidth = 0;
  uint32_t firstRun = 0, runCount = 0;
};

// What drawing and measuring need of a style, overrides applied. Colours are 0xRRGGBBAA.
struct KtUITextStyleMetrics {
  enum Colour : uint32_t { kFont, kOuter, kLow, kHigh, kDropShadow, kCount };
  float lineHeight = 0, depth = 0, glyphOffset = 0;
  uint32_t colours[kCount] = {};
  float dropOffset[2] = {};
  float boldness = 0, outlineBoldness = 0, softness = 0, outlineSoftness = 0;
  char fontName[32] = {};
  const KtUIFont* font = nullptr;
  float tracking = 0;
  uint32_t textCase = 0;
};

// Per-element overrides of style fields; a field counts only when its bit is set.
struct KtUITextOverrides {
  enum Bit : uint32_t {
    kTextScale = 1u << 0, kCase = 1u << 1, kHAlign = 1u << 2, kVAlign = 1u << 3, kWrapping = 1u << 4,
    kHeight = 1u << 5, kDepth = 1u << 6, kTracking = 1u << 7, kLeading = 1u << 8, kLineIndent = 1u << 9,
    kFontColour = 1u << 10, kOuterColour = 1u << 11, kInheritLineHeight = 1u << 20
  };
  uint32_t mask = 0;
  int32_t textCase = 0, hAlign = 0, vAlign = 0, wrapping = 0;
  float lineIndent = 0;
  uint8_t inheritLineHeight = 0;
  float height = 0, depth = 0, tracking = 0, leading = 0, textScale = 0;
  uint32_t fontColour = 0xFFFFFFFFu, outerColour = 0xFFFFFFFFu;
};

class KtUITextElement final : public KtUIElementBase {
public:
  static constexpr uint32_t kTypeKey = 0x0F52786Fu;
  enum Flag : uint8_t { kLaidOut = 1, kDocument = 2, kVerbatim = 4, kTallestLine = 8, kScrolling = 16 };
  enum HAlign : uint32_t { kLeft = 0, kCentre = 1, kRight = 2, kFull = 3 };
  enum Wrapping : uint32_t { kNoWrap = 0, kClampWidth = 1, kClampUniform = 2, kWordWrap = 3, kTruncate = 4 };
  static constexpr uint16_t kEllipsis = 0x2026;
  static constexpr uint32_t kGlyphsPerBatch = 20;

  explicit KtUITextElement(KtIUIServices* services);
  ~KtUITextElement() override;

  const char* getClassName() const override { return "KtUITextElement"; }
  uint32_t getTypeKey() const override { return kTypeKey; }
  bool isTextElement() const override { return true; }
  // The base's load (its failure is 5), then the text keys; 0 afterwards.
  KtErrorCode load(const KtUIElementDescription& description) override;
  void onHidden() override;
  void draw(const KtUIDrawContext& context) override;
  bool drawsOverrideItself() const override { return true; }
  bool computeBounds(const KtMatrix4& parentMatrix, KtBox& box, int32_t mode) override;

  // The named style, else "default", else "testdefault"; null (logged once) when none exists.
  const KtUITextStyle* findStyle(const char* name);
  void setStyle(const KtUITextStyle* style) { m_style = style; }
  // Stores and lays out text when it differs from the text last set (the text itself is
  // compared, not only its hash); capacity in bytes bounds what is kept.
  void setText(const char* utf8, uint32_t capacity);
  void layout();
  void clearText();
  // Forgets the text so the next draw reads the node's text again (a language change).
  void refreshText();
  void setScrolling(bool on, float speed);
  KtUITextOverrides& overrides() { return m_overrides; }
  void setBox(float width, float height) { m_boxWidth = width, m_boxHeight = height; }
  void setFlag(Flag flag, bool on) { m_flags = on ? (m_flags | flag) : (m_flags & ~flag); }

  uint8_t getFlags() const { return m_flags; }
  const uint16_t* getText() const { return m_text; }
  uint32_t getTextHash() const { return m_textHash; }
  const KtVector<KtUITextToken>& getTokens() const { return m_tokens; }
  const KtVector<KtUITextLine>& getLines() const { return m_lines; }
  const KtVector<KtUITextRun>& getRuns() const { return m_runs; }
  const KtVector<KtUITextStyleMetrics>& getStyleRuns() const { return m_styleRuns; }
  KtVector4 getExtentsMin() const { return m_extentsMin; }
  KtVector4 getExtentsMax() const { return m_extentsMax; }
  float getScrollOffset() const { return m_scrollOffset; }

private:
  struct LayoutState;
  void tokenize();
  void placeToken(LayoutState& s, uint32_t index);
  void placeWord(LayoutState& s, uint32_t index);
  void handleTag(LayoutState& s, const KtUITextToken& token);
  void handleSpace(LayoutState& s, const KtUITextToken& token);
  void finishLine(LayoutState& s, float available, bool truncated);
  int32_t fitEllipsis(const KtUITextLine& line, const KtUITextRun& run, float available, float& kept) const;
  void startLineState(LayoutState& s);
  void scrollTokens(LayoutState& s);
  void setExtents(const LayoutState& s);
  void justify(KtUITextLine& line, float avail);
  float leadingOf(const KtUITextStyle& style) const;
  float available(const LayoutState& s) const;
  float measure(const KtUITextStyleMetrics& m, uint32_t start, uint32_t end) const;
  float advanceOf(const KtUITextStyleMetrics& m, uint16_t ch) const;
  KtUITextStyleMetrics metricsOf(const KtUITextStyle& style) const;
  const KtUIFont* fontOf(const KtUITextStyle* style) const;
  bool fontReady() const;
  struct Emitter;
  void emitGlyphs(const KtUIDrawContext& context, const KtMatrix4& matrix, uint8_t displays);
  void emitRun(Emitter& e, const KtUITextLine& line, const KtUITextRun& run, uint32_t count, bool ellipsis);
  void freeText();

  KtUITextStyleManager* m_manager = nullptr;
  uint16_t* m_text = nullptr;     // UTF-16, NUL-terminated, from the UI pool
  char* m_textUtf8 = nullptr;     // the UTF-8 text it came from, compared on the next set
  uint32_t m_textLength = 0;
  uint32_t m_textHash = 0;
  uint8_t m_flags = kTallestLine;
  bool m_missingStyleLogged = false;
  float m_boxWidth = 0, m_boxHeight = 0;
  float m_scrollSpeed = 0, m_scrollOffset = 0;
  float m_preview[3] = {};
  KtVector4 m_extentsMin{0, 0, 0, 1}, m_extentsMax{0, 0, 0, 1};
  const KtUITextStyle* m_style = nullptr;
  KtUITextOverrides m_overrides;
  KtVector<KtUITextToken> m_tokens;
  KtVector<KtUITextStyleMetrics> m_styleRuns;
  KtVector<KtUITextLine> m_lines;
  KtVector<KtUITextRun> m_runs;
  float m_edgeFadeRange = 255.0f;
  KtSharedString m_sourceText;
};

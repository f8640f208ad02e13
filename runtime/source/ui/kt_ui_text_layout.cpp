// The text element's layout: tokens, tags, words placed on lines, wrapping, clamping,
// truncation with an ellipsis, alignment and the extents of the laid-out text.
#include "ui/kt_ui_text_element.h"

#include "ui/kt_ui_font.h"
#include "ui/kt_ui_text_style_manager.h"

#include <cstdlib>
#include <cstring>

// Turns the element's UTF-16 text into positioned lines of word runs, each run naming a token and
// a style run for drawing. layout splits the text into tokens and feeds them to placeToken, by way
// of scrollTokens while scrolling, to place words, apply tags and take gaps off the room left.
// finishLine closes a line: it scales, aligns and stores it, then calls startLineState for the
// next. This struct carries the pen, the style in force and the open line between those calls. Y
// grows upwards, so later lines lie at lower values. setText and draw ask fontReady before calling
// layout.
struct KtUITextElement::LayoutState {
  const KtUITextStyle* baseStyle = nullptr;
  const KtUITextStyle* style = nullptr;
  bool verbatim = false;
  bool wrapAllowed = true;
  // A style run is stored when the next word is placed, not when the tag is read, so several tags
  // in a row cost one run.
  bool newRunPending = true;
  bool skipping = false;  // after a truncated line, until a line break
  // Wraps to 0 on the first increment, which makes it the index of the latest entry in
  // m_styleRuns.
  uint16_t runCounter = 0xFFFF;
  KtVector4 pen{0, 0, 0, 0};
  float accumulated = 0, previousLineHeight = 0, carriedDescent = 0;
  KtUITextStyleMetrics metrics;
  float space = 0;  // the advance of ' ' in metrics, asked for at every gap
  uint32_t hAlign = 0, wrapping = 0;
  float indent = 0, remaining = 0, lineHeight = 0;
  KtUITextLine line;
};

namespace ktUITextLayout {
bool isSpace(uint16_t c) { return c == ' ' || c == '\t'; }
// What stops the scan of a Latin word: a space, a line break, a tag, a character above U+3000,
// or a hyphen (which ends the word too). A table for ASCII: the scan asks it of every character.
struct WordStops {
  bool stop[128] = {};
  constexpr WordStops() {
    for (char c : {' ', '\t', '\n', '\r', '{', '-'}) stop[uint8_t(c)] = true;
  }
};
constexpr WordStops kWordStops;
// A no-break space (0xA0) is neither in the table nor above 0x3000, so it stays inside its word
// and no line breaks there.
bool stopsWord(uint16_t c) { return c < 128 ? kWordStops.stop[c] : c > 0x3000; }

// Style fields through the overrides.
uint32_t hAlignOf(const KtUITextOverrides& o, const KtUITextStyle& s) {
  return (o.mask & KtUITextOverrides::kHAlign) ? uint32_t(o.hAlign) : s.hAlign;
}
uint32_t vAlignOf(const KtUITextOverrides& o, const KtUITextStyle& s) {
  return (o.mask & KtUITextOverrides::kVAlign) ? uint32_t(o.vAlign) : s.vAlign;
}
uint32_t wrappingOf(const KtUITextOverrides& o, const KtUITextStyle& s) {
  return (o.mask & KtUITextOverrides::kWrapping) ? uint32_t(o.wrapping) : s.wrapping;
}
float scaleOf(const KtUITextOverrides& o, const KtUITextStyle& s) {
  return (o.mask & KtUITextOverrides::kTextScale) ? o.textScale : s.textScale;
}
float indentOf(const KtUITextOverrides& o, const KtUITextStyle& s) {
  return (o.mask & KtUITextOverrides::kLineIndent) ? o.lineIndent : s.lineIndent;
}
float leadingOf(const KtUITextOverrides& o, const KtUITextStyle& s) {
  return (o.mask & KtUITextOverrides::kLeading) ? o.leading : s.leading;
}
bool inheritsLineHeight(const KtUITextOverrides& o, const KtUITextStyle& s) {
  return (o.mask & KtUITextOverrides::kInheritLineHeight) ? o.inheritLineHeight != 0 : s.inheritLineHeight;
}
// Red goes in the top byte and alpha in the lowest: 255, 128, 0, 255 gives 0xFF8000FF.
// colourVector unpacks the same order.
uint32_t packColour(const KtColourRgba& c) {
  return uint32_t(c.r) << 24 | uint32_t(c.g) << 16 | uint32_t(c.b) << 8 | uint32_t(c.a);
}
} // namespace ktUITextLayout


// A font that is found but has no glyphs yet counts as missing, which is how fontReady holds the
// layout back until there is something to measure.
const KtUIFont* KtUITextElement::fontOf(const KtUITextStyle* style) const {
  if (style == nullptr || m_manager == nullptr) return nullptr;
  const KtUIFont* font = m_manager->findFont(style->font);
  return font != nullptr && font->hasGlyphs() ? font : nullptr;
}

bool KtUITextElement::fontReady() const { return fontOf(m_style) != nullptr; }

// Resolves a style into the values used for measuring and drawing, an override winning over the
// style's own field. Sizes are multiplied by the text scale here: height 20 at scale 1.5 gives a
// line height of 30. Tracking is not, because it is a fraction of the line height and gets
// multiplied by that later.
KtUITextStyleMetrics KtUITextElement::metricsOf(const KtUITextStyle& s) const {
  const KtUITextOverrides& o = m_overrides;
  KtUITextStyleMetrics m;
  const float scale = ktUITextLayout::scaleOf(o, s);
  m.lineHeight = ((o.mask & KtUITextOverrides::kHeight) ? o.height : s.height) * scale;
  m.depth = ((o.mask & KtUITextOverrides::kDepth) ? o.depth : s.depth) * scale;
  m.glyphOffset = s.glyphVOffset * scale;
  m.colours[KtUITextStyleMetrics::kFont] = (o.mask & KtUITextOverrides::kFontColour) ? o.fontColour
                                                                                        : ktUITextLayout::packColour(s.fontColour);
  m.colours[KtUITextStyleMetrics::kOuter] = (o.mask & KtUITextOverrides::kOuterColour) ? o.outerColour
                                                                                         : ktUITextLayout::packColour(s.outerColour);
  m.colours[KtUITextStyleMetrics::kLow] = ktUITextLayout::packColour(s.lowColour);
  m.colours[KtUITextStyleMetrics::kHigh] = ktUITextLayout::packColour(s.highColour);
  m.colours[KtUITextStyleMetrics::kDropShadow] = ktUITextLayout::packColour(s.dropShadowColour);
  m.dropOffset[0] = s.dropShadowOffset[0];
  m.dropOffset[1] = s.dropShadowOffset[1];
  m.boldness = s.boldness;
  m.outlineBoldness = s.outlineBoldness;
  m.softness = s.softness;
  m.outlineSoftness = s.outlineSoftness;
  std::memcpy(m.fontName, s.font, sizeof(m.fontName));
  m.fontName[sizeof(m.fontName) - 1] = 0;
  m.font = fontOf(&s);
  m.tracking = (o.mask & KtUITextOverrides::kTracking) ? o.tracking : s.tracking;
  m.textCase = (o.mask & KtUITextOverrides::kCase) ? uint32_t(o.textCase) : s.textCase;
  return m;
}

// Tries the font's quick plain measurement first and falls back on the full one when that declines
// the range.
float KtUITextElement::measure(const KtUITextStyleMetrics& m, uint32_t start, uint32_t end) const {
  if (m.font == nullptr || end <= start) return 0.0f;
  float width;
  if (m.font->measurePlainWidth(width, m_text + start, m_text + end, m.lineHeight, m.tracking, m.textCase))
    return width;
  float out[4];
  m.font->measureRange(out, m_text + start, m_text + end, m.lineHeight, m.tracking, m.textCase);
  return out[0];
}

float KtUITextElement::advanceOf(const KtUITextStyleMetrics& m, uint16_t ch) const {
  if (m.font == nullptr) return 0.0f;
  float out[4];
  m.font->measureGlyph(out, ch, m.lineHeight, m.tracking, m.textCase);
  return out[0];
}

// Splits the text into tokens that are half-open ranges of m_text, so they hold good only while
// that block lives. Words with nothing but style-like tags between them are marked as glued, and
// placeWord then keeps them on one line.
void KtUITextElement::tokenize() {
  m_tokens.clear();
  if (m_text == nullptr) return;
  if (m_tokens.capacity() < m_textLength / 6 + 1)
    (void)m_tokens.setCapacity(m_textLength / 6 + 1, KtVector<KtUITextToken>::kUnbounded);
  const uint16_t* t = m_text;
  const uint32_t n = m_textLength;
  // Index of the word the next one may be glued to, or -1 once a space, a hyphen or a line break
  // has come between.
  int32_t lastWord = -1;
  uint32_t i = 0;
  auto add = [&](uint8_t kind, uint32_t start, uint32_t end) {
    if (m_tokens.append(KtUITextToken{kind, start, end}) != 0) return -1;  // 12 recorded; dropped
    return int32_t(m_tokens.count() - 1);
  };
  while (i < n) {
    const uint16_t c = t[i];
    uint32_t j = i + 1;
    if (ktUITextLayout::isSpace(c)) {
      while (j < n && ktUITextLayout::isSpace(t[j])) ++j;
      add(KtUITextToken::kWhitespace, i, j), lastWord = -1;
    } else if (c == '-' && lastWord >= 0) {
      add(KtUITextToken::kHyphen, i, j), lastWord = -1;
    } else if (c == '\n' || c == '\r') {
      add(KtUITextToken::kTag, i, j), lastWord = -1;
    } else if (c == '{') {
      while (j < n && t[j] != '}') ++j;
      // Takes the closing brace into the tag. Without one the tag runs to the end of the text, and
      // none of that is drawn.
      if (j < n) ++j;
      // Colour and style tags keep the words on both sides glued.
      const uint16_t letter = i + 1 < n ? t[i + 1] : 0;
      add(KtUITextToken::kTag, i, j);
      if (letter == 'p' || letter > 'w') lastWord = -1;
    } else {
      uint32_t next = 0;
      if (c <= 0x3000) {
        while (j < n && !ktUITextLayout::stopsWord(t[j])) ++j;
        // "ab-cd" becomes the word "ab-", then a hyphen token over the same '-', then the word
        // "cd". The word draws the hyphen; the token adds no width and merely offers a break. next
        // cannot be 0 here, as j is at least 1, so 0 can mean that no hyphen was met.
        if (j < n && t[j] == '-') next = j++;  // the hyphen ends the word and is seen again as its break
      } else {
        // Characters above U+3000 go in groups of up to five, so a long passage without spaces can
        // still wrap between groups.
        for (uint32_t count = 1; j < n && count < 5 && t[j] > 0x3000 && t[j] != 0xA0; ++j, ++count) {}
        // A full group may take one more U+3001 or U+3002, which keeps that mark from opening the
        // next line.
        if (j < n && (t[j] == 0x3001 || t[j] == 0x3002)) ++j;
      }
      const int32_t token = add(KtUITextToken::kWord, i, j);
      if (token >= 0 && lastWord >= 0 && c < 0x3001 && t[j - 1] < 0x3001) {
        KtUITextToken& previous = m_tokens[uint32_t(lastWord)];
        // In a chain of three glued words the first gets kGlueNext and the other two kGluePrev, so
        // placeWord looks ahead once, from the head of the chain.
        if ((previous.kind & 0x30) == 0) previous.kind |= KtUITextToken::kGlueNext;
        m_tokens[uint32_t(token)].kind |= KtUITextToken::kGluePrev;
      }
      lastWord = token;
      if (next != 0) j = next;
    }
    i = j;
  }
}

// An indent as wide as the box or wider is ignored: a box of 100 leaves 80 with an indent of 20,
// but 100 with an indent of 120. finishLine applies the same test when it places the line.
float KtUITextElement::available(const LayoutState& s) const {
  return m_boxWidth > s.indent ? m_boxWidth - s.indent : m_boxWidth;
}

// Takes alignment, wrapping and indent from the style in force, so a style tag in mid-line affects
// these from the next line on. The pen's y and the accumulated height carry over. Without
// kTallestLine the line height carries over too, so the first word's style sets it.
void KtUITextElement::startLineState(LayoutState& s) {
  s.hAlign = ktUITextLayout::hAlignOf(m_overrides, *s.style);
  s.wrapping = ktUITextLayout::wrappingOf(m_overrides, *s.style);
  s.indent = ktUITextLayout::indentOf(m_overrides, *s.style) * ktUITextLayout::scaleOf(m_overrides, *s.style);
  s.remaining = available(s);
  s.pen.x = 0;
  if (m_flags & kTallestLine) s.lineHeight = 0;
  s.line = KtUITextLine{};
  s.line.firstRun = m_runs.count();
}

void KtUITextElement::layout() {
  tokenize();
  m_styleRuns.clear();
  m_lines.clear();
  m_runs.clear();
  if (m_style == nullptr) return;
  LayoutState s;
  s.style = m_style;
  s.verbatim = (m_flags & kVerbatim) != 0;
  s.metrics = metricsOf(*m_style);
  s.space = advanceOf(s.metrics, ' ');
  startLineState(s);
  if ((m_flags & kScrolling) && m_tokens.count() != 0)
    scrollTokens(s);
  else
    for (uint32_t i = 0; i < m_tokens.count(); ++i) placeToken(s, i);
  // Text rarely ends in a line break, so the line still open is closed here. After a truncated
  // line there are no runs left and nothing is added.
  if (s.line.runCount != 0) finishLine(s, available(s), false);
  const uint32_t vAlign = ktUITextLayout::vAlignOf(m_overrides, *m_style);
  // 4 is top, 5 bottom and 1 centre, as load encodes them. With a box of 100 and 60 of text,
  // bottom lowers every line by 40 and centre by 20. The element's own style decides, not one set
  // by a tag.
  if (m_boxHeight > 0 && vAlign != 4) {
    const float offset = vAlign == 5 ? m_boxHeight - s.accumulated
                                     : (vAlign == 1 ? (m_boxHeight - s.accumulated) * 0.5f : 0.0f);
    for (KtUITextLine& line : m_lines) line.position.y -= offset;
  }
  setExtents(s);
}

// Moves the text left by a step per layout, not per unit of time; setText lays a scrolling text
// out again on each call, even when it has not changed. The caller makes sure there is at least
// one token, since the indices are taken modulo their count.
void KtUITextElement::scrollTokens(LayoutState& s) {
  m_scrollOffset += m_scrollSpeed * -0.012f;
  s.remaining = m_boxWidth;
  const uint32_t n = m_tokens.count();
  auto widthOf = [&](uint32_t i) {
    const KtUITextToken& t = m_tokens[i];
    if (t.type() == KtUITextToken::kWord) return measure(s.metrics, t.start, t.end);
    return t.type() == KtUITextToken::kWhitespace ? s.space : 0.0f;
  };
  uint32_t first = 0;
  if (m_boxWidth > 0) {
    // Skip what lies wholly left of the offset; past the end the text starts again.
    float skipped = 0;
    // With an offset of -50 and widths 30, 10 and 40, the first two tokens are skipped and the pen
    // starts at -10, so the third is partly left of the box. The guard ends the search when no
    // token has any width.
    for (uint32_t guard = 0; guard < 4 * n; ++guard) {
      const float w = widthOf(first);
      if (skipped + w > -m_scrollOffset) break;
      skipped += w;
      first = (first + 1) % n;
      // After a full turn the text's width is added back, so the stored offset does not grow
      // without end.
      if (first == 0 && skipped > 0) m_scrollOffset += skipped, skipped = 0;
    }
    s.pen.x = m_scrollOffset + skipped;
  }
  for (uint32_t k = 0, i = first; k < 4 * n && s.remaining > 0; ++k, i = (i + 1) % n) {
    // Tags are passed over, so the widths measured with the starting style hold for the whole
    // scrolling line.
    if (m_tokens[i].type() == KtUITextToken::kTag) continue;
    placeToken(s, i);
    if (m_boxWidth <= 0 && i + 1 == n) break;
  }
}

void KtUITextElement::placeToken(LayoutState& s, uint32_t index) {
  const KtUITextToken& t = m_tokens[index];
  if (s.skipping) {
    if (t.type() != KtUITextToken::kTag) return;
    const uint16_t c = m_text[t.start];
    const bool lineBreak = c == '\n' || c == '\r' || (c == '{' && t.end > t.start + 1 && m_text[t.start + 1] == 'p');
    // Style and colour tags in the cut-off part are dropped as well. The break that ends the
    // skipping adds no line, because finishLine has already stored the truncated one.
    if (!lineBreak) return;
    s.skipping = false;
    startLineState(s);
    return;
  }
  switch (t.type()) {
    case KtUITextToken::kWord: placeWord(s, index); break;
    case KtUITextToken::kTag: handleTag(s, t); break;
    default: handleSpace(s, t); break;
  }
}

void KtUITextElement::placeWord(LayoutState& s, uint32_t index) {
  const KtUITextToken& t = m_tokens[index];
  const float width = measure(s.metrics, t.start, t.end);
  float fit = width;
  // The words glued to this one must fit with it. With 30 left and glued words of 20 and 15, fit
  // is 35 and the line breaks before the first, though that one alone would have fitted.
  if (t.kind & KtUITextToken::kGlueNext)
    for (uint32_t k = index + 1; k < m_tokens.count(); ++k) {
      const KtUITextToken& next = m_tokens[k];
      if (next.type() == KtUITextToken::kTag) continue;
      if (next.type() != KtUITextToken::kWord || !(next.kind & KtUITextToken::kGluePrev)) break;
      fit += measure(s.metrics, next.start, next.end);
    }
  // A word that opens the line stays on it: wrapping before it would leave an empty line.
  if (s.remaining - fit <= 0 && m_boxWidth > 0 && s.wrapping == kWordWrap && s.wrapAllowed &&
      !(t.kind & KtUITextToken::kGluePrev) && s.line.runCount != 0) {
    // finishLine justifies lines carrying this mark, so a paragraph's last line keeps its natural
    // gaps.
    s.line.wrapped = 1;
    // The space before the word that moves down has already advanced the pen. Left in, it would
    // shift a centred line half a space to the left.
    if (s.hAlign == kCentre)
      for (uint32_t k = index; k-- > 0 && m_tokens[k].type() == KtUITextToken::kWhitespace;)
        s.pen.x -= s.space;
    finishLine(s, available(s), false);
  }
  s.remaining -= width;
  // The counter moves only after a successful append, so it stays in step with m_styleRuns; on
  // failure the run stays pending and the next word tries again.
  if (s.newRunPending && m_styleRuns.append(s.metrics) == 0) {
    s.newRunPending = false;
    ++s.runCounter;
  }
  if (m_flags & kTallestLine)
    s.lineHeight = s.lineHeight > s.metrics.lineHeight ? s.lineHeight : s.metrics.lineHeight;
  else if (s.lineHeight == 0)
    s.lineHeight = s.metrics.lineHeight;
  const uint8_t glued = (t.kind & 0x30) ? 1 : 0;
  if (m_runs.append(KtUITextRun{s.pen.x, width, index, s.runCounter, glued}) == 0) ++s.line.runCount;
  s.pen.x += width;
  // Tested after the word has joined the line, so that fitEllipsis can still keep the first
  // letters of the word that ran over.
  if (s.wrapping == kTruncate && m_boxWidth > 0 && s.remaining <= 0) {
    finishLine(s, available(s), true);
    s.skipping = true;
  }
}

void KtUITextElement::handleTag(LayoutState& s, const KtUITextToken& t) {
  const uint16_t first = m_text[t.start];
  const uint16_t letter = first == '{' && t.end > t.start + 1 ? m_text[t.start + 1] : 0;
  if (first == '\n' || first == '\r' || letter == 'p') {
    if (s.line.runCount == 0) {
      // A break on an empty line stores no line and just lowers the pen: a line height of 20 with
      // leading 0.5 moves it down by 30.
      s.pen.y -= s.metrics.lineHeight * (1.0f + ktUITextLayout::leadingOf(m_overrides, *s.style));
      startLineState(s);
    } else {
      finishLine(s, available(s), false);
    }
    return;
  }
  // The argument starts at the tag's fourth character, whatever separator stands third. At most 31
  // characters are kept, which leaves the final zero in place.
  char argument[32] = {};
  for (uint32_t i = t.start + 3, k = 0; i < t.end && m_text[i] != '}' && k < 31; ++i, ++k)
    argument[k] = char(m_text[i] & 0xFF);
  if (letter == 'v') {
    s.verbatim = !s.verbatim;
  } else if (letter == 'w') {
    s.wrapAllowed = argument[0] == 'a';
  } else if (letter == 's') {
    // An unknown name yields one of findStyle's fallback styles; null means that none of those
    // exists either, and the current style then stays.
    const KtUITextStyle* found = findStyle(argument);
    if (found == nullptr) return;
    // The first style that inherits the line height pins the one in force before it: finishLine
    // then takes ascent, descent and leading from that style, and taller words no longer raise the
    // line.
    if (ktUITextLayout::inheritsLineHeight(m_overrides, *found) && s.baseStyle == nullptr) {
      m_flags &= uint8_t(~kTallestLine);
      s.baseStyle = s.style;
    }
    s.style = found;
    // The metrics are rebuilt from the style, so a colour set by an earlier tag ends here.
    s.metrics = metricsOf(*found);
    s.space = advanceOf(s.metrics, ' ');
    s.newRunPending = true;
  } else if (letter == 'c') {
    char* end = nullptr;
    const char* digits = (argument[0] == '0' && (argument[1] == 'x' || argument[1] == 'X')) ? argument + 2 : argument;
    const unsigned long value = std::strtoul(digits, &end, 16);
    // The whole argument must be hexadecimal and fit 32 bits, otherwise the colour is opaque
    // white. All eight digits matter: FF0000FF is opaque red, while FF0000 reads as 00FF0000,
    // whose alpha is 0.
    const bool parsed = digits[0] != 0 && end != nullptr && *end == 0 && value <= 0xFFFFFFFFul;
    const uint32_t colour = parsed ? uint32_t(value) : 0xFFFFFFFFu;
    s.metrics.colours[KtUITextStyleMetrics::kFont] = colour;
    s.metrics.colours[KtUITextStyleMetrics::kOuter] = colour;
    s.newRunPending = true;
  }
}

// Handles both gaps and hyphen tokens. Unless verbatim is on, a stretch of spaces and tabs counts
// as one space, and a hyphen takes no room but allows a break.
void KtUITextElement::handleSpace(LayoutState& s, const KtUITextToken& t) {
  const float space = s.space;
  const bool mayBreak = s.wrapping == kWordWrap && s.wrapAllowed && m_boxWidth > 0;
  if (s.verbatim) {
    for (uint32_t i = t.start; i < t.end; ++i) {
      if (ktUITextLayout::isSpace(m_text[i])) s.remaining -= space, s.pen.x += space;
      if (s.remaining <= 0 && mayBreak) {
        finishLine(s, available(s), false);
        s.remaining = available(s) - space;
      }
    }
    return;
  }
  // A scrolling line keeps its leading gap, because scrollTokens counted that gap's width when it
  // worked out where to start.
  if (s.line.runCount == 0 && !(m_flags & kScrolling)) return;  // leading whitespace is dropped
  const bool whitespace = t.type() == KtUITextToken::kWhitespace;
  s.remaining -= whitespace ? space : 0.0f;
  // The space that uses up the line is not added to the pen, so it neither widens this line nor
  // indents the next.
  if (s.remaining <= 0 && mayBreak) {
    finishLine(s, available(s), false);
    return;
  }
  if (whitespace) s.pen.x += space;
}

// Returns how many characters of the run fit in front of an ellipsis, or -1 when not even the
// ellipsis fits at the run's start. With 100 available, the run at 60, an ellipsis of 12 and
// letters of 10, two letters stay and kept is 20.
int32_t KtUITextElement::fitEllipsis(const KtUITextLine& line, const KtUITextRun& run, float available,
                                     float& kept) const {
  (void)line;
  const KtUITextStyleMetrics& m = m_styleRuns[run.styleRun < m_styleRuns.count() ? run.styleRun : 0];
  const float ellipsis = advanceOf(m, kEllipsis);
  const KtUITextToken& t = m_tokens[run.token];
  int32_t count = -1;
  float taken = 0;
  kept = 0;
  for (uint32_t i = t.start;; ++i) {
    if (ellipsis > available - run.x - taken) break;
    count = int32_t(i - t.start);
    kept = taken;
    // Reaching the end means the whole word fits with the ellipsis. Stopping here also avoids
    // measuring the character after the word.
    if (i == t.end) break;
    taken += advanceOf(m, m_text[i]);
  }
  return count;
}

void KtUITextElement::finishLine(LayoutState& s, float avail, bool truncated) {
  const KtUITextStyle* metricsStyle = s.baseStyle != nullptr ? s.baseStyle : s.style;
  const KtUIFont* font = fontOf(metricsStyle);
  const float ascent = font != nullptr ? font->getAscentRatio() : 0.75f;
  const float descent = font != nullptr ? font->getDescentRatio() : 0.25f;
  if (s.previousLineHeight == 0) s.previousLineHeight = s.lineHeight;
  KtUITextLine& line = s.line;
  // Tracking follows each glyph, so the last one leaves an empty strip that would put
  // right-aligned and centred lines off by its width.
  if (line.runCount != 0 && s.metrics.tracking > 0) {
    const float trail = s.lineHeight * s.metrics.tracking;
    m_runs[line.firstRun + line.runCount - 1].width -= trail;
    s.pen.x -= trail;
  }
  line.width = s.pen.x;
  float offset = 0;
  if (truncated) {
    if (line.width > avail && m_boxWidth > 0)
      for (uint32_t w = line.runCount; w-- > 0;) {
        float kept = 0;
        const int32_t count = fitEllipsis(line, m_runs[line.firstRun + w], avail, kept);
        if (count >= 0 || w == 0) {
          line.truncation = w | uint32_t(count < 0 ? 0 : count) << 16;
          line.keptWidth = kept;
          if (count < 0) line.truncation = w;  // nothing of the word fits with the ellipsis
          break;
        }
      }
  } else {
    if (line.width > avail && m_boxWidth > 0) {
      // A line of 100 in 80 gets a factor of 0.8, across only or in both directions. Under word
      // wrap this squeezes a single word wider than the box. The pen is scaled for the alignment
      // below, while line.width stays unscaled because setExtents multiplies it by the scale.
      const float k = avail / line.width;
      if (s.wrapping == kClampWidth || s.wrapping == kWordWrap) line.scale = {k, 1, 1, 0}, s.pen.x *= k;
      if (s.wrapping == kClampUniform) line.scale = {k, k, 1, 0}, s.pen.x *= k;
    }
    if (m_boxWidth > 0) {
      if (s.hAlign == kRight) offset = avail - s.pen.x;
      if (s.hAlign == kCentre) offset = (avail - s.pen.x) * 0.5f;
      if (s.hAlign == kFull && line.wrapped && line.runCount >= 2) justify(line, avail);
    }
  }
  const float yScale = line.scale.y;
  // Without a box height the first baseline stays at 0. With one, the text hangs from the box's
  // top: at height 20, ratios 0.75 and 0.25 and no leading, the baselines are -15 and -35.
  if (m_boxHeight > 0 || s.accumulated > 0) {
    const float lead = (metricsStyle != nullptr ? this->leadingOf(*metricsStyle) : 0.0f) * s.lineHeight;
    s.pen.y -= ascent * s.lineHeight * yScale + s.carriedDescent + lead;
  }
  line.position = {(m_boxWidth > s.indent ? s.indent : 0.0f) + offset, s.pen.y, 0, 0};
  s.carriedDescent = descent * s.previousLineHeight * yScale;
  s.accumulated += s.lineHeight * yScale;
  s.previousLineHeight = s.lineHeight;
  if (m_lines.append(line) != 0) { /* 12 recorded; the line is dropped */ }
  // Has to come last: it overwrites s.line, to which line refers, and takes the current end of
  // m_runs as the next line's first run.
  startLineState(s);
}

float KtUITextElement::leadingOf(const KtUITextStyle& style) const {
  return (m_overrides.mask & KtUITextOverrides::kLeading) ? m_overrides.leading : style.leading;
}

// Replaces the runs' positions, and with them the gaps set while placing words, so that the last
// word ends at avail.
void KtUITextElement::justify(KtUITextLine& line, float avail) {
  KtUITextRun* runs = &m_runs[line.firstRun];
  const uint32_t n = line.runCount;
  float words = 0;
  uint32_t stretching = 0;
  // The boundary after a word stretches unless the word and the next are both glued.
  auto stretches = [&](uint32_t i) { return !(i + 1 < n && runs[i].glued && runs[i + 1].glued); };
  for (uint32_t i = 0; i < n; ++i) {
    words += runs[i].width;
    if (stretches(i)) ++stretching;
  }
  if (stretching < 2) return;
  // The last word counts as stretching too, hence the minus one. Widths 20, 30 and 20 in 100 leave
  // 30 for two gaps of 15, and the words start at 0, 35 and 80.
  const float gap = (avail - words) / float(stretching - 1);
  float x = 0;
  for (uint32_t i = 0; i < n; ++i) {
    runs[i].x = x;
    x += runs[i].width + (stretches(i) ? gap : 0.0f);
  }
}

void KtUITextElement::setExtents(const LayoutState& s) {
  const float t = s.metrics.font != nullptr ? s.metrics.font->scaleAscent(s.metrics.lineHeight) : 0.0f;
  const float h = s.accumulated;
  KtVector4 lo{0, t - h, 0, 1}, hi{0, t, 0, 1};
  if (m_flags & kDocument) {
    float widest = 0;
    for (const KtUITextLine& line : m_lines) widest = widest > line.width * line.scale.x ? widest : line.width * line.scale.x;
    hi.x = m_boxWidth > 0 ? m_boxWidth : widest;
    // The document's box hangs down from the element's origin, matching where finishLine puts the
    // first line.
    if (m_boxHeight != 0) lo.y = -m_boxHeight, hi.y = 0;
  } else {
    for (uint32_t i = 0; i < m_lines.count(); ++i) {
      const KtUITextLine& line = m_lines[i];
      const float right = line.position.x + line.width * line.scale.x;
      // The first line sets both sides outright, otherwise the starting 0 would stretch the
      // extents of text that lies wholly to one side of it.
      lo.x = i == 0 || line.position.x < lo.x ? line.position.x : lo.x;
      hi.x = i == 0 || right > hi.x ? right : hi.x;
    }
  }
  auto moved = [](const KtVector4& a, const KtVector4& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
  };
  // The limits apply to squared distances, about 0.003 and 0.0003 in length. Smaller shifts do not
  // mark the bounds dirty, so laying out the same text again costs no bounds update.
  const float limit = (m_flags & kDocument) ? 1e-5f : 1e-7f;
  if (moved(lo, m_extentsMin) > limit || moved(hi, m_extentsMax) > limit) markBoundsDirty();
  m_extentsMin = lo;
  m_extentsMax = hi;
}


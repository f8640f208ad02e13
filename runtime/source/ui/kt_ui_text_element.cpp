// The text element: its keys, its text and style, finishing lines, and its glyph batches.
#include "ui/kt_ui_text_element.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/text/kt_utf8.h"
#include "base/text/kt_utf8_char.h"
#include "ui/kt_ui_element_description.h"
#include "ui/kt_ui_element_override.h"
#include "ui/kt_ui_element_set.h"
#include "ui/kt_ui_font.h"
#include "ui/kt_ui_node_base.h"
#include "ui/kt_ui_renderer.h"
#include "ui/kt_ui_resolution.h"
#include "ui/kt_ui_services.h"
#include "ui/kt_ui_system.h"
#include "ui/kt_ui_text_style_manager.h"

#include <cstring>
#include <strings.h>

namespace ktUITextElement {
uint32_t djb2(const char* text) {
  uint32_t h = 5381;
  for (const char* p = text; *p != 0; ++p) h = h * 33u + uint32_t(int32_t(static_cast<signed char>(*p)));
  return h;
}

KtVector4 colourVector(uint32_t c) {
  return {float(c >> 24) / 255.0f, float((c >> 16) & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f,
          float(c & 0xFF) / 255.0f};
}

// What the text shader reads of a batch, laid out as the animated-parameter table writes it.
struct ShaderState {
  KtVector4 tint{1, 1, 1, 1}, inside, outline, high, low, dropColour, dropOffset;
  float boldness = 0, softness = 0, outlineBoldness = 0, outlineSoftness = 0;
};
static_assert(sizeof(ShaderState) == 128);

int32_t pick(const char* value, const char* const* names, const int32_t* codes, uint32_t n, int32_t fallback) {
  for (uint32_t i = 0; i < n; ++i)
    if (strcasecmp(value, names[i]) == 0) return codes[i];
  return fallback;
}
// The glyph ch shows and its material: the font's only one, else the one the shown character's
// UTF-8 bytes name. Null when nothing is drawn: the character is then skipped without advancing.
const KtUIGlyphRecord* shownGlyph(const KtUIFont& font, uint16_t ch, uint32_t textCase, const KtUIFontBatch* only,
                                  uint16_t& shown, const KtUIFontBatch*& material) {
  const KtUIGlyphRecord* g = font.shownGlyph(ch, textCase, shown);
  if (g == nullptr) return nullptr;
  material = only;
  if (material == nullptr) {
    KtUtf8Char utf8;
    KtUtf8::encodeCodePoint(utf8, shown);
    char name[17] = {};
    std::memcpy(name, utf8.bytes, sizeof(utf8.bytes));
    material = font.findBatch(name);
  }
  return material != nullptr ? g : nullptr;
}
} // namespace ktUITextElement

KtUITextElement::KtUITextElement(KtIUIServices* services)
    : KtUIElementBase(services), m_tokens(services->getUIPool()), m_styleRuns(services->getUIPool()),
      m_lines(services->getUIPool()), m_runs(services->getUIPool()) {
  m_manager = services->getTextStyleManager();
  m_styleRuns.setAlignment(16);
  m_lines.setAlignment(16);
}

KtUITextElement::~KtUITextElement() { clearText(); }

const KtUITextStyle* KtUITextElement::findStyle(const char* name) {
  const KtUITextStyle* style = nullptr;
  if (m_manager != nullptr) {
    style = name != nullptr ? m_manager->findStyle(name) : nullptr;
    if (style == nullptr) style = m_manager->findStyle("default");
    if (style == nullptr) style = m_manager->findStyle("testdefault");
  }
  // Without any style nothing can be laid out: the element draws nothing, and says so once.
  if (style == nullptr && !m_missingStyleLogged) {
    m_missingStyleLogged = true;
    (void)KT_FAIL(KtErr::kNotFound, "UI: text style %s missing, and no \"default\" or \"testdefault\"",
                  name != nullptr ? name : "(none)");
  }
  return style;
}

KtErrorCode KtUITextElement::load(const KtUIElementDescription& description) {
  if (KtUIElementBase::load(description) != 0) return KT_FAIL(KtErr::kIoError, "UI: text element not loaded");
  const KtUINodeRecord& r = description.object;
  KtUITextOverrides& o = m_overrides;
  bool flag = false;
  if (r.readBool("document", flag) == 0) setFlag(kDocument, flag);
  char text[257] = {};
  m_style = findStyle(r.readText("style", text, 32) == 0 ? text : nullptr);
  double number = 0;
  auto readFloat = [&](const char* key, float& out, uint32_t bit) {
    if (r.readNumber(key, number) != 0) return;
    out = float(number);
    o.mask |= bit;
  };
  if (r.readNumber("boxWidth", number) == 0) m_boxWidth = float(number);
  if (r.readNumber("boxHeight", number) == 0) m_boxHeight = float(number);
  readFloat("textscale", o.textScale, KtUITextOverrides::kTextScale);
  readFloat("height", o.height, KtUITextOverrides::kHeight);
  readFloat("depth", o.depth, KtUITextOverrides::kDepth);
  readFloat("tracking", o.tracking, KtUITextOverrides::kTracking);
  readFloat("leading", o.leading, KtUITextOverrides::kLeading);
  readFloat("line_indent", o.lineIndent, KtUITextOverrides::kLineIndent);
  if (r.readNumber("inheritlh", number) == 0) o.inheritLineHeight = number != 0, o.mask |= KtUITextOverrides::kInheritLineHeight;
  static const char* const kCases[] = {"upper", "lower"};
  static const int32_t kCaseCodes[] = {1, 2};
  static const char* const kHAligns[] = {"right", "centre", "full"};
  static const int32_t kHAlignCodes[] = {2, 1, 3};
  static const char* const kVAligns[] = {"centre", "bottom"};
  static const int32_t kVAlignCodes[] = {1, 5};
  static const char* const kWraps[] = {"clampwidth", "clampuniform", "wordwrap", "truncate"};
  static const int32_t kWrapCodes[] = {1, 2, 3, 4};
  if (r.readText("case", text, 32) == 0) o.textCase = ktUITextElement::pick(text, kCases, kCaseCodes, 2, 0), o.mask |= KtUITextOverrides::kCase;
  if (r.readText("halign", text, 32) == 0) o.hAlign = ktUITextElement::pick(text, kHAligns, kHAlignCodes, 3, 0), o.mask |= KtUITextOverrides::kHAlign;
  if (r.readText("valign", text, 32) == 0) o.vAlign = ktUITextElement::pick(text, kVAligns, kVAlignCodes, 2, 4), o.mask |= KtUITextOverrides::kVAlign;
  if (r.readText("wrapping", text, 32) == 0) o.wrapping = ktUITextElement::pick(text, kWraps, kWrapCodes, 4, 0), o.mask |= KtUITextOverrides::kWrapping;
  if (r.readBool("verbatimwhitespace", flag) == 0) setFlag(kVerbatim, flag);
  uint32_t colour = 0;
  if (r.readU32("fontcolour", colour) == 0)
    o.fontColour = o.outerColour = colour, o.mask |= KtUITextOverrides::kFontColour | KtUITextOverrides::kOuterColour;
  if (r.readU32("fontOuterColour", colour) == 0) o.outerColour = colour, o.mask |= KtUITextOverrides::kOuterColour;
  const char* const previews[3] = {"previewWidth", "previewHeight", "previewDepth"};
  for (uint32_t a = 0; a < 3; ++a)
    if (r.readNumber(previews[a], number) == 0) m_preview[a] = float(number);
  m_extentsMin = {m_preview[0] < 0 ? m_preview[0] : 0, m_preview[1] < 0 ? m_preview[1] : 0,
                  m_preview[2] < 0 ? m_preview[2] : 0, 1};
  m_extentsMax = {m_preview[0] > 0 ? m_preview[0] : 0, m_preview[1] > 0 ? m_preview[1] : 0,
                  m_preview[2] > 0 ? m_preview[2] : 0, 1};
  setBounds(KtBox{m_extentsMin, m_extentsMax}, true);
  // After the preview extents: a font already there lays the text out now, and its extents stay.
  if (r.readText("debugText", text, 256) == 0) setText(text, 256);
  // The element's position is the box's alignment point.
  const uint32_t hAlign = (o.mask & KtUITextOverrides::kHAlign) ? uint32_t(o.hAlign) : (m_style ? m_style->hAlign : 0);
  if (hAlign == kCentre) m_localMatrix.col[3].x -= m_boxWidth * 0.5f;
  if (hAlign == kRight) m_localMatrix.col[3].x -= m_boxWidth;
  if (r.readNumber("eTextFade.edgeFadeRangePercentage", number) == 0) m_edgeFadeRange = float(number);
  return 0;
}

void KtUITextElement::freeText() {
  if (m_text != nullptr) ktPoolFree(m_services->getUIPool(), m_text);
  m_text = nullptr;
  m_textUtf8 = nullptr;
  m_textLength = 0;
}

void KtUITextElement::clearText() {
  m_flags &= uint8_t(~kLaidOut);
  m_tokens.clear();
  m_styleRuns.clear();
  m_lines.clear();
  m_runs.clear();
  (void)m_tokens.setCapacity(0, KtVector<KtUITextToken>::kUnbounded);
  (void)m_styleRuns.setCapacity(0, KtVector<KtUITextStyleMetrics>::kUnbounded);
  (void)m_lines.setCapacity(0, KtVector<KtUITextLine>::kUnbounded);
  (void)m_runs.setCapacity(0, KtVector<KtUITextRun>::kUnbounded);
  freeText();
  m_scrollOffset = 0;
}

void KtUITextElement::setText(const char* utf8, uint32_t capacity) {
  if (utf8 == nullptr) utf8 = "";
  const uint32_t hash = ktUITextElement::djb2(utf8);
  const uint32_t length = uint32_t(std::strlen(utf8));
  if (capacity < length + 1) capacity = length + 1;
  // Two texts of one hash are still two texts: the stored copy decides.
  const bool same = m_textUtf8 != nullptr && hash == m_textHash && std::strcmp(m_textUtf8, utf8) == 0;
  if (!same) {
    clearText();
    m_textHash = hash;
    // UTF-16 units, then the UTF-8 copy; UTF-8 never yields more units than bytes.
    const uint32_t bytes = 2 * (capacity + 1) + length + 1;
    void* block = m_services->getUIPool()->allocateAligned(bytes, 2);
    if (block == nullptr) {
      (void)KT_FAIL(KtErr::kNoMemory, "UI: no room for a text of %u bytes", length);
      return;
    }
    m_text = static_cast<uint16_t*>(block);
    m_textUtf8 = reinterpret_cast<char*>(m_text + capacity + 1);
    std::memcpy(m_textUtf8, utf8, length + 1);
    KtUtf8::toUtf16Lenient(m_text, capacity, utf8, "?", false);
    m_text[capacity] = 0;
    while (m_text[m_textLength] != 0) ++m_textLength;
    if (fontReady()) {
      layout();
      m_flags |= kLaidOut;
    }
    return;
  }
  if ((m_flags & kScrolling) && fontReady()) layout();
}

void KtUITextElement::refreshText() {
  clearText();
  m_textHash = 0;
  m_sourceText.clear();
}

void KtUITextElement::onHidden() {
  if (m_lines.count() == 0) return;
  refreshText();
}

void KtUITextElement::setScrolling(bool on, float speed) {
  setFlag(kScrolling, on);
  m_scrollSpeed = on ? speed : 0.0f;
}

// Collects up to 20 glyphs of one style run and one material, then hands them to the sink.
struct KtUITextElement::Emitter {
  KtIUIGeometrySink* sink = nullptr;
  uint8_t passLayer = 0, displays = 0;
  float alpha = 1.0f;
  const KtUITextElement* animated = nullptr;  // the element, when it has animations
  const KtUIElementOverride* drawOverride = nullptr;
  KtUITextBatch batch;
  KtUIGlyphSlot slots[kGlyphsPerBatch];
  uint16_t styleRun = 0xFFFF;
  bool started = false;
  uint32_t batches = 0;
  const KtUIFont* onlyFont = nullptr;  // the font whose single material is in only
  const KtUIFontBatch* only = nullptr;
  // A line's runs mostly share their style: its glyph scale is worked out once per line and style.
  const KtUITextLine* scaledLine = nullptr;
  const KtUITextStyleMetrics* scaledStyle = nullptr;
  KtVector4 glyphScale;

  void flush() {
    if (batch.slotCount == 0) return;
    batch.slots = slots;
    const float bias = float((batches * batch.slotCount) & 0x7F);
    if (sink != nullptr) sink->submitText(batch, passLayer, displays, bias);
    ++batches;
    batch.slotCount = 0;
  }
  // Starts a batch of the run's state when the run, the material or the scale changes; when only
  // room runs out the next batch keeps the state already worked out (nothing in it changes
  // while an element emits).
  // Whether the open batch is of this run, material and scale.
  bool takes(uint16_t run, const KtUIFontBatch* material, const KtVector4& scale) const {
    return started && run == styleRun && material == batch.material && scale.x == batch.scale.x &&
           scale.y == batch.scale.y;
  }
  inline void prepare(const KtUITextStyleMetrics& m, uint16_t run, const KtUIFontBatch* material, const KtVector4& scale) {
    if (takes(run, material, scale)) {
      if (batch.slotCount == kGlyphsPerBatch) flush();
      return;
    }
    start(m, run, material, scale);
  }
  // Kept out of line: prepare runs for every glyph, this once per batch.
  [[gnu::noinline]] void start(const KtUITextStyleMetrics& m, uint16_t run, const KtUIFontBatch* material,
                               const KtVector4& scale) {
    flush();
    started = true;
    styleRun = run;
    batch.font = m.fontName;
    batch.material = material;
    batch.scale = scale;
    // The style's values, then animated ones, then the draw override's colour, then alpha.
    ktUITextElement::ShaderState state;
    state.inside = ktUITextElement::colourVector(m.colours[KtUITextStyleMetrics::kFont]);
    state.outline = ktUITextElement::colourVector(m.colours[KtUITextStyleMetrics::kOuter]);
    state.high = ktUITextElement::colourVector(m.colours[KtUITextStyleMetrics::kHigh]);
    state.low = ktUITextElement::colourVector(m.colours[KtUITextStyleMetrics::kLow]);
    state.dropColour = ktUITextElement::colourVector(m.colours[KtUITextStyleMetrics::kDropShadow]);
    state.dropOffset = {m.dropOffset[0], m.dropOffset[1], 0, 0};
    state.boldness = m.boldness;
    state.softness = m.softness;
    state.outlineBoldness = m.outlineBoldness;
    state.outlineSoftness = m.outlineSoftness;
    if (animated != nullptr) (void)animated->applyTextParameters(&state);
    if (drawOverride != nullptr && (drawOverride->flags & KtUIElementOverride::kTint)) {
      const uint8_t* t = drawOverride->tint;
      state.inside = state.outline = {t[0] / 255.0f, t[1] / 255.0f, t[2] / 255.0f, t[3] / 255.0f};
    }
    KtVector4* colours[] = {&state.tint, &state.inside, &state.outline, &state.low, &state.high, &state.dropColour};
    for (uint32_t c = 0; c < KtUITextBatch::kColourCount; ++c) {
      batch.colours[c] = *colours[c];
      batch.colours[c].w *= alpha;
    }
    batch.dropOffset[0] = state.dropOffset.x;
    batch.dropOffset[1] = state.dropOffset.y;
    batch.boldness = state.boldness;
    batch.outlineBoldness = state.outlineBoldness;
    batch.softness = state.softness;
    batch.outlineSoftness = state.outlineSoftness;
  }
};

void KtUITextElement::emitRun(Emitter& e, const KtUITextLine& line, const KtUITextRun& run, uint32_t count,
                              bool ellipsis) {
  const KtUITextStyleMetrics& m = m_styleRuns[run.styleRun < m_styleRuns.count() ? run.styleRun : 0];
  const KtUIFont* font = m.font;
  if (font == nullptr) return;
  const KtUIGlyphTables& tables = font->getTables();
  if (tables.size <= 0) return;
  const float sx = m.lineHeight * line.scale.x;
  if (e.scaledLine != &line || e.scaledStyle != &m) {
    const float sy = m.lineHeight * line.scale.y;
    e.glyphScale = {sx / tables.size, sy / tables.size, m.lineHeight / tables.size, 0};
    e.scaledLine = &line;
    e.scaledStyle = &m;
  }
  const KtVector4 scale = e.glyphScale;
  float x = line.position.x + run.x * line.scale.x;
  const float y = line.position.y + m.glyphOffset * line.scale.y;
  const KtUITextToken& t = m_tokens[run.token];
  const uint32_t end = t.start + count < t.end ? t.start + count : t.end;
  if (font != e.onlyFont) e.onlyFont = font, e.only = font->getOnlyBatch();
  const KtUIFontBatch* only = e.only;
  const float trackingStep = m.tracking * sx;
  // A font of one material, as written: most characters take the plain look-up alone.
  const bool plain = only != nullptr && m.textCase == 0;
  // Copies the stores into the slots cannot alias, so the loop keeps them in registers.
  const float scaleX = scale.x, scaleY = scale.y;
  const uint16_t* const text = m_text;
  // Within the run only the material can change the batch: the full check runs when it does.
  const KtUIFontBatch* prepared = nullptr;
  auto emit = [&](const KtUIGlyphRecord* g, uint16_t shown, const KtUIFontBatch* material, float atX) {
    if (material != prepared)
      e.prepare(m, run.styleRun, material, scale), prepared = material;
    else if (e.batch.slotCount == kGlyphsPerBatch)
      e.flush();
    KtUIGlyphSlot& slot = e.slots[e.batch.slotCount++];
    slot.origin = {atX + float(g->metrics[2]) * scaleX, y + g->top * scaleY, 0, 1};
    slot.ch = shown;
    slot.glyph = g;
  };
  const bool kerning = tables.classCount != 0;
  // The open batch already takes this run's glyphs: no need to see the first one apart.
  if (plain && e.takes(run.styleRun, only, scale)) prepared = only;
  for (uint32_t i = t.start; i < end;) {
    // Plain glyphs into the open batch: a loop without calls, so its values stay in registers.
    if (plain && prepared == only) {
      if (e.batch.slotCount == kGlyphsPerBatch) e.flush();
      uint32_t n = e.batch.slotCount;
      KtUIGlyphSlot* const slots = e.slots;
      for (; i < end && n < kGlyphsPerBatch; ++i) {
        const uint16_t ch = text[i];
        // A line feed's null only sends it the long way, which looks it up in full.
        const KtUIGlyphRecord* g = ch != 0xA0 ? font->plainGlyph(ch) : nullptr;
        if (g == nullptr) break;
        slots[n].origin = {x + float(g->metrics[2]) * scaleX, y + g->top * scaleY, 0, 1};
        slots[n].ch = ch;
        slots[n].glyph = g;
        ++n;
        const int32_t kern = kerning && i + 1 < end ? tables.kern(ch, text[i + 1]) : 0;
        x += float(g->metrics[2] + g->metrics[3] + kern) * scaleX + trackingStep;
      }
      e.batch.slotCount = n;
      if (i == end || n == kGlyphsPerBatch) continue;
    }
    // The rest one at a time: the first glyph of the run, a no-break space, a character the
    // font lacks, a folded case or a font of several materials.
    const uint16_t ch = text[i];
    const KtUIGlyphRecord* g = plain && ch != 0xA0 ? tables.lookup(ch) : nullptr;
    uint16_t shown = ch;
    const KtUIFontBatch* material = only;
    if (g == nullptr) {
      if (ch == 0xA0) {
        x += advanceOf(m, ' ') * line.scale.x;
        ++i;
        continue;
      }
      uint16_t folded = ch;
      const KtUIFontBatch* found = only;
      if ((g = ktUITextElement::shownGlyph(*font, ch, m.textCase, only, folded, found)) == nullptr) {
        ++i;
        continue;
      }
      shown = folded;
      material = found;
    }
    emit(g, shown, material, x);
    const int32_t kern = kerning && i + 1 < end ? tables.kern(ch, text[i + 1]) : 0;
    x += float(g->metrics[2] + g->metrics[3] + kern) * scaleX + trackingStep;
    ++i;
  }
  if (ellipsis) {
    uint16_t shown = kEllipsis;
    const KtUIFontBatch* material = only;
    if (const KtUIGlyphRecord* g = ktUITextElement::shownGlyph(*font, kEllipsis, m.textCase, only, shown, material))
      emit(g, shown, material, line.position.x + (run.x + line.keptWidth) * line.scale.x);
  }
}

void KtUITextElement::emitGlyphs(const KtUIDrawContext& context, const KtMatrix4& matrix, uint8_t displays) {
  Emitter e;
  e.sink = context.sink;
  e.passLayer = getPassLayer();
  e.displays = displays;
  e.alpha = getDrawAlpha();
  e.batch.matrix = matrix;
  e.animated = getAnimationCount() != 0 ? this : nullptr;
  // The node's draw override: its transform goes before the draw matrix, its colour replaces
  // the font and outer colours.
  uint32_t overrideId = 0;
  KtUISystem* system = m_services->getUISystem();
  if (KtUINodeBase* node = getNode(); node != nullptr && system != nullptr && node->getOverrideId(overrideId)) {
    e.drawOverride = system->getOverrides().findOverride(overrideId);
    if (e.drawOverride != nullptr && (e.drawOverride->flags & KtUIElementOverride::kTransform))
      KtMatrix4::multiply(e.batch.matrix, e.drawOverride->transform, matrix);
    // A factor equal to the draw alpha is taken as already in it. Applied here for this
    // display only: passed on through the draw alpha, a second display's text would take it twice.
    if (e.drawOverride != nullptr && (e.drawOverride->flags & KtUIElementOverride::kAlpha) &&
        e.drawOverride->alpha != e.alpha)
      e.alpha *= e.drawOverride->alpha;
  }
  if (m_edgeFadeRange != 255.0f) {
    e.batch.fadeRange = m_edgeFadeRange;
    e.batch.fadeX = e.batch.matrix.col[3].x + m_extentsMin.x * e.batch.matrix.col[0].x;
    e.batch.fadeWidth = m_boxWidth * e.batch.matrix.col[0].x;
  }
  for (const KtUITextLine& line : m_lines) {
    const uint32_t cut = line.truncation == KtUITextLine::kNotTruncated ? 0xFFFFFFFFu : (line.truncation & 0xFFFF);
    for (uint32_t w = 0; w < line.runCount; ++w) {
      const KtUITextRun& run = m_runs[line.firstRun + w];
      if (w == cut) {
        emitRun(e, line, run, line.truncation >> 16, true);
        break;
      }
      emitRun(e, line, run, 0xFFFF, false);
    }
  }
  e.flush();
}

void KtUITextElement::draw(const KtUIDrawContext& context) {
  if (isHidden() || !isShown()) return;
  KtUIElementBase::draw(context);
  const uint8_t flags = context.resolution != nullptr ? context.resolution->flags : KtUIResolution::record().flags;
  const uint8_t mask = getDisplayMaskFor(flags);
  if (mask == 0) return;
  if (m_text != nullptr && !(m_flags & kLaidOut) && fontReady()) {
    layout();
    m_flags |= kLaidOut;
  }
  if (KtUINodeBase* node = getNode()) {
    KtSharedString text;
    if (!node->getText(text)) return;
    if (text.length() == 0) {
      // a node that gave a text and now gives none takes it away (a recycled slot given a blank
      // line would show its previous line); a text set on the element itself stays
      if (m_sourceText.length() != 0) m_sourceText.clear(), clearText();
    } else if ((m_flags & kScrolling) || text.compare(m_sourceText) != 0) {
      m_sourceText = text;
      setText(text.c_str(), text.capacity());
    }
  } else if (!isAlwaysActive()) {
    return;
  }
  if (!(m_flags & kLaidOut) || context.sink == nullptr) return;
  const float saved = getDrawAlpha();
  float alpha = saved;
  if (m_elementSet != nullptr) alpha *= float(m_elementSet->getAlpha()) / 65535.0f;
  setDrawAlpha(alpha);
  const auto own = uint8_t(m_displayMask & 0xFF);
  if (!m_hasSecondDrawMatrix) {
    emitGlyphs(context, m_drawMatrix, own & mask);
  } else {
    if (mask & 1) emitGlyphs(context, m_drawMatrix, own & 1);
    if (mask & 2) emitGlyphs(context, m_drawMatrix1, own & 2);
  }
  setDrawAlpha(saved);
}

bool KtUITextElement::computeBounds(const KtMatrix4& parentMatrix, KtBox& box, int32_t mode) {
  if (m_boundsDirty || mode == 1) {
    KtBox own{m_extentsMin, m_extentsMax};
    KtMatrix4 world;
    KtMatrix4::multiply(world, parentMatrix, getOwnLayoutMatrix(0));
    for (uint32_t i = 0; i < getChildCount(); ++i) (void)getChild(i)->computeBounds(world, own, mode);
    m_hasBounds = true;
    m_boundsDirty = false;
    setBounds(own, mode == 1);
  }
  KtBox placed;
  KtBox::transform(placed, KtBox{m_boundsMin, m_boundsMax}, getOwnLayoutMatrix(0));
  KtBox::merge(box, placed);
  return true;
}

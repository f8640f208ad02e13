// The text element: a paragraph's tokens, words and tags laid out into lines in a box
// (wrapping, clamping, truncation, alignment), its style fallbacks, the texts it takes over,
// and the glyph batches it hands to the renderer.
#include "ui/kt_ui_text_element.h"

#include "base/core/memory/kt_memory_system.h"
#include "kt_test_ui_services.h"
#include "kt_ui_font_builder.h"  // from tools/
#include "support/kt_capture_log.h"
#include "support/kt_value_package_writer.h"
#include "ui/kt_ui_element_description.h"
#include "ui/kt_ui_node_record.h"
#include "ui/kt_ui_font.h"
#include "ui/kt_ui_renderer.h"
#include "ui/kt_ui_text_style_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
// Every glyph is 10 units on a size of 10: at line height 1 each character (and a space) is 1
// wide, so widths in the cases below are character counts.
KtUIFontBuilder monoFont() {
  KtUIFontBuilder b;
  b.name = "mono";
  b.size = 10.0f;
  b.extent = 10.0f;
  b.ascender = 8.0f;
  b.descender = 2.0f;
  std::vector<uint16_t> chars;
  // Printable ASCII, then the few characters beyond it that the cases use: the ellipsis, the
  // ideographic comma and full stop, two ideographs and the no-break space. A case that needs
  // another character has to add it here first.
  for (uint16_t c = 32; c < 127; ++c) chars.push_back(c);
  for (uint16_t c : {0x2026, 0x3001, 0x3002, 0x4E00, 0x4E8C, 0xA0}) chars.push_back(c);
  for (uint16_t c : chars) b.glyphs.push_back({c, 0, 10, 0, 0, 1, 1, 8, 8, 0, 0, 8});
  b.materials = {{"atlas", 7}};
  return b;
}

// Stands in for the renderer and keeps what draw() submits. Glyphs and their x origins are
// appended slot by slot across batches, so the two lists run in step and read as one text however
// it was split.
struct RecordingSink final : KtIUIGeometrySink {
  void submitGeometry(const KtUIGeometryItem&, const KtMatrix4&, const KtUIColourSet&, uint8_t, uint8_t) override {}
  void submitText(KtUITextBatch& batch, uint8_t, uint8_t, float) override {
    for (uint32_t i = 0; i < batch.slotCount; ++i) {
      glyphs.push_back(char16_t(batch.slots[i].ch));
      xs.push_back(batch.slots[i].origin.x);
    }
    ++batches;
    // Overwritten by each batch, so after a draw it holds the font colour of the last one.
    colour = batch.colours[KtUITextBatch::kFont];
  }
  std::u16string glyphs;
  std::vector<float> xs;
  uint32_t batches = 0;
  KtVector4 colour;
};

class UITextElement : public ::testing::Test {
protected:
  // Both styles need the "mono" font, so its metadata and materials go in before any element can
  // lay out with them. The byte buffers are fixture members and stay alive through the test body.
  void SetUp() override {
    services.styles = &styles;
    char name[32];
    font = monoFont().metadata();
    materials = monoFont().database();
    ASSERT_EQ(styles.addFontMetadata(font.data(), uint32_t(font.size()), name), 0);
    ASSERT_EQ(styles.addFontDatabase(materials.data(), uint32_t(materials.size()), name), 0);
    for (const char* styleName : {"default", "wide"}) {
      KtUITextStyle* s = styles.createStyle(styleName);
      std::strcpy(s->font, "mono");
      s->height = 1.0f;
      s->wrapping = KtUITextElement::kWordWrap;
    }
    // findStyle() hands out a const pointer, hence the casts. "wide" differs from "default" in two
    // ways: its height is 2, and it inherits the line height, which the tag test relies on.
    const_cast<KtUITextStyle*>(styles.findStyle("wide"))->height = 2.0f;
    const_cast<KtUITextStyle*>(styles.findStyle("wide"))->inheritLineHeight = true;
  }
  // Builds an element with the "default" style in a box of the given width and no height. A width
  // of 0 means no limit, so nothing wraps. Other overrides are left alone, since only two mask
  // bits are added.
  std::unique_ptr<KtUITextElement> make(float box, uint32_t wrapping = KtUITextElement::kWordWrap,
                                        uint32_t hAlign = KtUITextElement::kLeft) {
    auto e = std::make_unique<KtUITextElement>(&services);
    e->setStyle(e->findStyle("default"));
    e->setBox(box, 0);
    e->overrides().wrapping = int32_t(wrapping);
    e->overrides().hAlign = int32_t(hAlign);
    // A value written to the overrides goes together with its mask bit. A test that sets a further
    // override, such as the vertical alignment, has to add that bit too.
    e->overrides().mask |= KtUITextOverrides::kWrapping | KtUITextOverrides::kHAlign;
    return e;
  }
  // Each line as its words, a space where a gap lies between two runs; a cut word shows what
  // is kept and "~" for the ellipsis.
  static std::vector<std::string> lines(const KtUITextElement& e) {
    std::vector<std::string> out;
    for (const KtUITextLine& line : e.getLines()) {
      std::string text;
      float end = 0;
      for (uint32_t w = 0; w < line.runCount; ++w) {
        const KtUITextRun& run = e.getRuns()[line.firstRun + w];
        const KtUITextToken& t = e.getTokens()[run.token];
        // The first run never gets a space, so an aligned or scrolled line does not start with
        // one. The small tolerance keeps float rounding between touching runs, such as words
        // joined across a colour tag, from reading as a gap.
        if (w != 0 && run.x > end + 1e-4f) text += ' ';
        uint32_t last = t.end;
        // The truncation value packs two numbers: the low 16 bits are the index of the cut run
        // within the line, the high 16 bits the count of characters kept. For "aaa bb~" that is
        // run 1 with 2 characters, 0x00020001.
        const bool cut = line.truncation != KtUITextLine::kNotTruncated && (line.truncation & 0xFFFF) == w;
        if (cut) last = t.start + (line.truncation >> 16);
        // Characters outside ASCII print as "#", so a no-break space inside a word shows up as
        // "no#break".
        for (uint32_t i = t.start; i < last; ++i) text += e.getText()[i] < 128 ? char(e.getText()[i]) : '#';
        if (cut) {
          text += '~';
          break;
        }
        end = run.x + run.width;
      }
      out.push_back(text);
    }
    return out;
  }

  // Members are initialised in the order they are declared. The pool has to come first because the
  // services and the style manager both take its address.
  KtIAllocPool& pool = KtMemorySystem::getDefault();
  KtTestUIServices services{&pool};
  KtUITextStyleManager styles{nullptr, &pool, nullptr};
  std::vector<uint8_t> font, materials;
};

// With one unit a character the table can be checked by hand. "aaa bbb" is 7 wide and fits a box
// of 8, while " ccc" would make it 11. Twelve characters in a box of 6 are scaled by 6 / 12 = 0.5.
// "aaa-" fills a box of 4 exactly, so the hyphen stays on the first line. "xx aaabbb" needs 9 of
// 7, so the joined word moves down whole.
TEST_F(UITextElement, ParagraphsLayOutIntoTheirBoxes) {
  const struct {
    const char* text;
    float box;
    uint32_t wrapping;
    std::vector<std::string> lines;
    float firstScaleX, secondScaleX;  // of lines 0 and 1 (1 when absent)
  } cases[] = {
      {"aaa bbb ccc", 8, KtUITextElement::kWordWrap, {"aaa bbb", "ccc"}, 1, 1},
      {"  aa   bb", 0, KtUITextElement::kWordWrap, {"aa bb"}, 1, 1},
      // A word wider than the box gets its own line, squeezed to the box on x.
      {"aa bbbbbbbbbbbb cc", 6, KtUITextElement::kWordWrap, {"aa", "bbbbbbbbbbbb", "cc"}, 1, 0.5f},
      {"aaaaaaaaaaaa", 6, KtUITextElement::kClampWidth, {"aaaaaaaaaaaa"}, 0.5f, 1},
      {"aaa bbb", 20, KtUITextElement::kWordWrap, {"aaa bbb"}, 1, 1},
      // The hyphen breaks only where the line is full.
      {"aaa-bbb", 4, KtUITextElement::kWordWrap, {"aaa-", "bbb"}, 1, 1},
      {"aaa-bbb", 8, KtUITextElement::kWordWrap, {"aaa-bbb"}, 1, 1},
      // A colour tag between two words keeps them one word: both move to the next line.
      {"xx aaa{c:FF0000FF}bbb", 7, KtUITextElement::kWordWrap, {"xx", "aaabbb"}, 1, 1},
      {"xx aaa bbb", 7, KtUITextElement::kWordWrap, {"xx aaa", "bbb"}, 1, 1},
      // Truncation: what fits, the ellipsis, nothing more of the paragraph.
      {"aaa bbbbb ccc\nddd", 7, KtUITextElement::kTruncate, {"aaa bb~", "ddd"}, 1, 1},
      {"aaa\n\nbbb", 0, KtUITextElement::kWordWrap, {"aaa", "bbb"}, 1, 1},
      {"no\xC2\xA0" "break here", 9, KtUITextElement::kWordWrap, {"no#break", "here"}, 1, 1},
  };
  for (const auto& c : cases) {
    auto e = make(c.box, c.wrapping);
    // The lines are read straight after this, without a call to layout().
    e->setText(c.text, 64);
    EXPECT_EQ(lines(*e), c.lines) << c.text;
    const auto& ls = e->getLines();
    // The scales are read only for lines that exist. A paragraph with too few lines has already
    // failed the comparison above and must not index past the end here.
    if (ls.count() > 0) {
      EXPECT_FLOAT_EQ(ls[0].scale.x, c.firstScaleX) << c.text;
    }
    if (ls.count() > 1) {
      EXPECT_FLOAT_EQ(ls[1].scale.x, c.secondScaleX) << c.text;
    }
  }
}

// Twelve characters in a box of 6 give 0.5, here on y as well as x, with z left at 1. In the
// second part each word is 2 wide and two of them need 5, so a box of 3 puts each on its own line.
// Lines further down have a smaller y.
TEST_F(UITextElement, ClampUniformSqueezesBothAxesAndTheLinesStack) {
  auto e = make(6, KtUITextElement::kClampUniform);
  e->setText("aaaaaaaaaaaa", 32);
  ASSERT_EQ(e->getLines().count(), 1u);
  EXPECT_FLOAT_EQ(e->getLines()[0].scale.x, 0.5f);
  EXPECT_FLOAT_EQ(e->getLines()[0].scale.y, 0.5f);
  EXPECT_FLOAT_EQ(e->getLines()[0].scale.z, 1.0f);
  auto w = make(3);
  w->setText("aa bb cc", 32);
  ASSERT_EQ(w->getLines().count(), 3u);
  EXPECT_FLOAT_EQ(w->getLines()[0].position.y, 0.0f) << "the first line of an unbounded height stays at 0";
  EXPECT_LT(w->getLines()[1].position.y, w->getLines()[0].position.y);
  EXPECT_LT(w->getLines()[2].position.y, w->getLines()[1].position.y);
}

TEST_F(UITextElement, IdeographicTextBreaksEveryFiveCharactersKeepingItsFullStop) {
  auto e = make(0);
  // Seven times U+4E00 and then the ideographic full stop U+3002, as UTF-8. Five characters make
  // the first token, and the remaining two keep the full stop with them, so it never starts a
  // token of its own.
  e->setText("\xE4\xB8\x80\xE4\xB8\x80\xE4\xB8\x80\xE4\xB8\x80\xE4\xB8\x80\xE4\xB8\x80\xE4\xB8\x80\xE3\x80\x82", 64);
  ASSERT_EQ(e->getTokens().count(), 2u);
  EXPECT_EQ(e->getTokens()[0].end - e->getTokens()[0].start, 5u);
  EXPECT_EQ(e->getTokens()[1].end - e->getTokens()[1].start, 3u) << "two characters and the full stop";
  EXPECT_EQ(e->getTokens()[1].kind & 0x30, 0) << "ideographic words are not glued";
  auto box = make(6);
  // Six ideographs and a comma are 7 wide in a box of 6. The break falls after the fifth, and the
  // comma stays with the sixth.
  box->setText("\xE4\xB8\x80\xE4\xB8\x80\xE4\xB8\x80\xE4\xB8\x80\xE4\xB8\x80\xE4\xB8\x80\xE3\x80\x81", 64);
  EXPECT_EQ(box->getLines().count(), 2u) << "five, then one with its comma";
}

// "aa bb cc" is 8 wide in a box of 9.5, and " dd" would make it 11. The spare 1.5 is shared by the
// two gaps, 0.75 each, so the words start at 0, 2 + 1.75 = 3.75 and 3.75 + 2 + 1.75 = 7.5. The
// last line did not wrap and keeps its natural spacing.
TEST_F(UITextElement, FullJustificationStretchesOnlyWrappedLines) {
  auto e = make(9.5f, KtUITextElement::kWordWrap, KtUITextElement::kFull);
  e->setText("aa bb cc dd", 32);
  ASSERT_EQ(e->getLines().count(), 2u);
  const KtUITextLine& first = e->getLines()[0];
  EXPECT_EQ(first.wrapped, 1);
  ASSERT_EQ(first.runCount, 3u);
  EXPECT_FLOAT_EQ(e->getRuns()[first.firstRun + 1].x, 3.75f);
  EXPECT_FLOAT_EQ(e->getRuns()[first.firstRun + 2].x, 7.5f);
  const KtUITextLine& last = e->getLines()[1];
  EXPECT_EQ(last.wrapped, 0);
  EXPECT_FLOAT_EQ(e->getRuns()[last.firstRun].x, 0.0f);
  // Right and centre alignment move the line's position: 10 - 3 = 7 for three characters, (10 - 4)
  // / 2 = 3 for four.
  auto right = make(10, KtUITextElement::kWordWrap, KtUITextElement::kRight);
  right->setText("abc", 8);
  EXPECT_FLOAT_EQ(right->getLines()[0].position.x, 7.0f);
  auto centre = make(10, KtUITextElement::kWordWrap, KtUITextElement::kCentre);
  centre->setText("abcd", 8);
  EXPECT_FLOAT_EQ(centre->getLines()[0].position.x, 3.0f);
}

// One line of height 1 in a box of height 10 leaves 9 to share out. The test compares differences
// in y, so it does not depend on where the first setting places the line: the last setting lies
// the full 9 below it, the middle one half of that.
TEST_F(UITextElement, VerticalAlignmentMovesTheLinesDownTheBox) {
  float y[3];
  const int32_t aligns[3] = {4, 1, 5};
  for (int i = 0; i < 3; ++i) {
    auto e = make(10);
    e->setBox(10, 10);
    e->overrides().vAlign = aligns[i];
    e->overrides().mask |= KtUITextOverrides::kVAlign;
    e->setText("abc", 8);
    y[i] = e->getLines()[0].position.y;
  }
  EXPECT_FLOAT_EQ(y[0] - y[2], 9.0f) << "bottom: the box height less the laid-out height";
  EXPECT_FLOAT_EQ(y[0] - y[1], 4.5f);
}

TEST_F(UITextElement, TagsColourAndRestyleTheirWordsAndBadInputStaysVisible) {
  auto e = make(0);
  // Each tag opens a new style run, also one whose colour cannot be parsed: the text before the
  // first tag, then {c:zz}, the green and the "wide" style make four. The bad colour comes out as
  // opaque white and does not keep the text from being drawn.
  e->setText("a{c:zz}b {c:0x00FF00FF}c{s:wide}d", 64);
  const auto& runs = e->getStyleRuns();
  ASSERT_EQ(runs.count(), 4u);
  EXPECT_EQ(runs[1].colours[KtUITextStyleMetrics::kFont], 0xFFFFFFFFu) << "an unparsable colour";
  EXPECT_EQ(runs[2].colours[KtUITextStyleMetrics::kFont], 0x00FF00FFu);
  EXPECT_FLOAT_EQ(runs[3].lineHeight, 2.0f);
  EXPECT_EQ(e->getFlags() & KtUITextElement::kTallestLine, 0) << "a style that inherits the line height";

  KtCaptureLog log;
  auto bad = make(0);
  // The literal is split because "b" is a hex digit and would otherwise be read as part of the
  // escape. 0x80 alone is no valid UTF-8 and is taken over as "?".
  bad->setText("a\x80" "b", 8);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(bad->getText())), u"a?b");
  auto empty = make(0);
  empty->setText("", 8);
  EXPECT_EQ(empty->getTokens().count(), 0u);
  EXPECT_EQ(empty->getLines().count(), 0u);
  EXPECT_FLOAT_EQ(empty->getExtentsMax().x - empty->getExtentsMin().x, 0.0f);
  // The ascender is 8 on a font size of 10, at line height 1, so 0.8. Minimum and maximum agree,
  // which makes the extents of an empty text a box without size at the top of the line.
  EXPECT_FLOAT_EQ(empty->getExtentsMax().y, 0.8f) << "the font's top at the line height";
  EXPECT_FLOAT_EQ(empty->getExtentsMin().y, 0.8f);
}

// The lookup goes from the asked name to "default", then to "testdefault", and then gives null.
// Each of the three managers here lacks one more of these names than the one before.
TEST_F(UITextElement, AnUnknownStyleFallsBackAndNoStyleAtAllDrawsNothing) {
  KtUITextElement e(&services);
  EXPECT_EQ(e.findStyle("nosuch"), styles.findStyle("default"));
  KtUITextStyleManager bare(nullptr, &pool, nullptr);
  KtTestUIServices other{&pool};
  other.styles = &bare;
  (void)bare.createStyle("testdefault");
  KtUITextElement second(&other);
  EXPECT_EQ(second.findStyle("nosuch"), bare.findStyle("testdefault"));

  KtTestUIServices none{&pool};
  KtUITextStyleManager empty(nullptr, &pool, nullptr);
  none.styles = &empty;
  KtCaptureLog log;
  KtUITextElement lost(&none);
  EXPECT_EQ(lost.findStyle("nosuch"), nullptr);
  // A second failed lookup with another name must not log again, which the line count below
  // checks.
  EXPECT_EQ(lost.findStyle("other"), nullptr);
  EXPECT_TRUE(log.contains("no \"default\" or \"testdefault\""));
  EXPECT_EQ(log.lines().size(), 1u) << "logged once";
  // Without a style, setting a text, laying it out and drawing it all have to pass quietly, with
  // no lines and no batches.
  lost.setText("abc", 8);
  lost.layout();
  EXPECT_EQ(lost.getLines().count(), 0u);
  RecordingSink sink;
  KtUIDrawContext context;
  context.sink = &sink;
  lost.setAlwaysActive(true);
  lost.draw(context);
  EXPECT_EQ(sink.batches, 0u);
}

// Here load() has to set the debug text and lay it out itself. The order inside it matters:
// preview extents written after the layout would replace the real ones.
TEST_F(UITextElement, ADebugTextLaidOutWhileLoadingKeepsItsExtents) {
  KtValuePackageWriter w;
  const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const uint32_t id = 5;
  std::vector<uint8_t> image = w.finish(w.dict({{"transform", w.value("matrix4", m)},
                                                {"elementId", w.value("uint32", &id)},
                                                {"style", w.text("default")},
                                                {"debugText", w.text("ABC")}}));
  KtValuePackage package;
  ASSERT_EQ(package.bind(image.data(), uint32_t(image.size())), 0);
  KtUITextElement e(&services);
  ASSERT_EQ(e.load(KtUIElementDescription(KtUINodeRecord(package.root()))), 0);
  ASSERT_EQ(e.getLines().count(), 1u) << "the font is there: laid out at once";
  EXPECT_GT(e.getExtentsMax().x, e.getExtentsMin().x) << "the preview's extents do not replace the laid-out ones";
  KtBox bounds;
  EXPECT_TRUE(e.computeBounds(KtMatrix4{}, bounds, 0));
  EXPECT_GT(bounds.max.x, bounds.min.x) << "a centre group sees the text's width";
}

// Wraps modulo 2^32. The characters are added as signed values, so bytes from 0x80 up subtract.
// "a" gives 5381 * 33 + 97 = 177670.
uint32_t djb2(const char* s) {
  uint32_t h = 5381;
  for (; *s; ++s) h = h * 33u + uint32_t(int32_t(static_cast<signed char>(*s)));
  return h;
}

TEST_F(UITextElement, ATextOfTheSameHashIsStillTakenOver) {
  // Checked first, because without a real collision the rest would pass even if texts were
  // compared by hash alone.
  ASSERT_EQ(djb2("stylist"), djb2("subgenera")) << "a known djb2 collision";
  auto e = make(0);
  e->setText("stylist", 16);
  const uint16_t* first = e->getText();
  e->setText("stylist", 16);
  // An unchanged buffer address is the sign that the second call did nothing.
  EXPECT_EQ(e->getText(), first) << "the same text is not set again";
  e->setText("subgenera", 16);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(e->getText())), u"subgenera");
  EXPECT_EQ(lines(*e), std::vector<std::string>{"subgenera"});
  // After a refresh the text pointer is null and the hash 0, so getText() must not be read through
  // until a text is set again.
  e->refreshText();
  EXPECT_EQ(e->getText(), nullptr);
  EXPECT_EQ(e->getTextHash(), 0u);
}

// The no-break space joins "a" and "b" into a word 3 wide. After the gap the next word starts at
// 4, two of its characters fit at 4 and 5, and the ellipsis takes the last unit at 6, which fills
// the box of 7.
TEST_F(UITextElement, GlyphsGoToTheRendererWithTheEllipsisAndWithoutNoBreakSpaces) {
  auto e = make(7, KtUITextElement::kTruncate);
  e->setAlwaysActive(true);
  e->setText("a\xC2\xA0" "b bbbbb ccc", 64);
  RecordingSink sink;
  KtUIDrawContext context;
  context.sink = &sink;
  e->draw(context);
  EXPECT_EQ(sink.glyphs, u"abbb\u2026") << "the no-break space advances without a glyph";
  ASSERT_EQ(sink.xs.size(), 5u);
  EXPECT_FLOAT_EQ(sink.xs[1], 2.0f);
  EXPECT_FLOAT_EQ(sink.xs[4], 6.0f) << "the ellipsis after the kept characters";
  EXPECT_EQ(sink.batches, 1u);
  EXPECT_FLOAT_EQ(sink.colour.x, 1.0f);

  auto many = make(0);
  many->setAlwaysActive(true);
  many->setText("abcdefghijklmnopqrstuvwxyz", 64);
  RecordingSink counted;
  context.sink = &counted;
  many->draw(context);
  EXPECT_EQ(counted.glyphs.size(), 26u);
  // 26 letters go out as a batch of 20 and one of 6. The sink joins them, so the glyph count above
  // covers both.
  EXPECT_EQ(counted.batches, 2u) << "twenty glyphs a batch";
}
} // namespace

namespace {
// Scrolling is the exception to the rule that setting the same text again does nothing: each call
// lays out once more and moves the offset on by -0.12. The offset goes straight into the run
// positions, so the first run starts at it.
TEST_F(UITextElement, EachScrollingLayoutMovesTheTextLeft) {
  auto e = make(5);
  e->setScrolling(true, 10.0f);
  e->setText("aa bb cc dd", 32);
  EXPECT_FLOAT_EQ(e->getScrollOffset(), -0.12f);
  e->setText("aa bb cc dd", 32);
  EXPECT_FLOAT_EQ(e->getScrollOffset(), -0.24f) << "the same text lays out again while scrolling";
  ASSERT_GE(e->getLines().count(), 1u);
  EXPECT_FLOAT_EQ(e->getRuns()[0].x, -0.24f);
  // With scrolling off, setting the same text neither moves the offset on nor puts it back to 0.
  e->setScrolling(false, 0.0f);
  e->setText("aa bb cc dd", 32);
  EXPECT_FLOAT_EQ(e->getScrollOffset(), -0.24f) << "stopping keeps the offset";
}
} // namespace

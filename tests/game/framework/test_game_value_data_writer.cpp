// The data-file writer's source text, and the sample data file it makes.
#include "gamevalues/game_value_data_writer.h"

#include "framework/gamevalues/game_value_database.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Returns an empty string both for an empty file and for one that cannot be opened. Only ok tells
// them apart, so check it before using the result.
std::string readFile(const std::string& path, bool* ok) {
  std::ifstream in(path, std::ios::binary);
  *ok = static_cast<bool>(in);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(GameValueDataWriter, SourceLinesGiveLayerKindsAndTexts) {
  GameValueDataWriter writer(GameValueDatabase::kMain);
  std::string error;
  // The layer line replaces the tag given to the constructor. Blanks before the name and around
  // the kind are dropped, and so is the carriage return, but a blank at the end of the text is
  // kept. A kind may also be a number such as 13.
  ASSERT_TRUE(GameValueDataWriter::parseSource("# comment\n\nlayer ovrd\n  a.b   float  2.5 \r\nc.d string two words\n"
                                               "e.f 13 x\ng.h intlist\n\"i.Fog Start Low\"  float 3\n",
                                               writer, error))
      << error;
  EXPECT_EQ(writer.getLayerTag(), GameValueDatabase::kOverrides);
  const std::vector<GameValueDataWriter::Entry>& entries = writer.getEntries();
  // Comment, blank and layer lines make no entries.
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[0].nameHash, GameValueDatabase::hashName("a.b"));
  EXPECT_EQ(entries[0].typeCode, 1);
  EXPECT_EQ(entries[0].text, "2.5 ") << "the text is the rest of the line";
  EXPECT_EQ(entries[1].text, "two words");
  EXPECT_EQ(entries[2].typeCode, 13);
  EXPECT_EQ(entries[3].text, "");
  EXPECT_EQ(entries[4].nameHash, GameValueDatabase::hashName("i.Fog Start Low"));  // quoted: blanks kept
  EXPECT_EQ(entries[4].text, "3");
}

TEST(GameValueDataWriter, BadLinesNameTheirLine) {
  struct Case {
    const char* source;
    const char* message;
  } cases[] = {
      {"a.b nonsense 1\n", "line 1: unknown kind \"nonsense\""},
      {"\nlayer MAINX\n", "line 2: a layer tag has four characters"},
      {"a.b 256 1\n", "line 1: unknown kind \"256\""},
      {"a.b\n", "line 1: unknown kind \"\""},
      {"\"a b float 1\n", "line 1: an unclosed quoted name"},
  };
  for (const Case& c : cases) {
    GameValueDataWriter writer(GameValueDatabase::kMain);
    std::string error;
    EXPECT_FALSE(GameValueDataWriter::parseSource(c.source, writer, error)) << c.source;
    EXPECT_EQ(error, c.message);
  }
}

TEST(GameValueDataWriter, SampleDataFileIsWhatTheToolMakesOfItsSource) {
  bool ok = false;
  const std::string source = readFile(std::string(KOVA_SOURCE_DIR) + "/data/gamevalues/main.txt", &ok);
  ASSERT_TRUE(ok);
  const std::string packed = readFile(std::string(KOVA_SOURCE_DIR) + "/data/gamevalues/main.gvdb", &ok);
  ASSERT_TRUE(ok);
  // Starts from tag 0, so the layer tag in the written header has to come from the source text.
  GameValueDataWriter writer(0);
  std::string error;
  ASSERT_TRUE(GameValueDataWriter::parseSource(source, writer, error)) << error;
  const std::vector<uint8_t> bytes = writer.write();
  // Compared byte for byte, digest and entry order included, so any edit to the source text
  // requires packing the file again.
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), packed)
      << "rebuild it: kt_gamevalue_pack data/gamevalues/main.txt data/gamevalues/main.gvdb";
}

} // namespace

// The sound kit's file hook: where files are found, open modes, reads past the end, device set-up.
#include "world/audio/kt_sound_fixture.h"

#include "world/audio/kt_sound_file_hook.h"
#include "world/audio/kt_sound_memory_manager.h"

#include <cmath>

namespace {
// Opens, reads, writes and closes real files through the sound file hook and checks which path
// each request reached. Most tests write files with distinct texts, set the base path, open
// through the hook and compare the text that comes back, so a wrong folder shows up as wrong text.
// The hook asks the kit for the current language, which makes the kit's state part of each lookup.
// Reading back starts with a rewind, so the text is complete wherever the hook left the file
// position. The last test covers the device set-up, which needs memory hooks and a stream manager
// first.
std::string readAll(FILE* file) {
  std::string text;
  char buffer[256];
  rewind(file);
  size_t got = 0;
  while ((got = fread(buffer, 1, sizeof(buffer), file)) > 0) text.append(buffer, got);
  return text;
}

// Works on a kit of its own without starting the sound system, so the hook can be tested before
// any device exists.
class SoundFileHook : public KtSoundTest {
protected:
  void SetUp() override {
    KtSoundTest::SetUp();
    kitObject.reset(KtSoundKit::create("host"));
    hook = std::make_unique<KtSoundFileHook>(kitObject.get());
  }
  void TearDown() override {
    // The hook was given a raw pointer to the kit, so it has to go first. The base class measures
    // the pools after both are gone.
    hook.reset();
    kitObject.reset();
    KtSoundTest::TearDown();
  }
  // Opens by name or id and answers the opened file's text ("" when the open failed).
  std::string open(const char* name, uint32_t id, uint32_t mode, const KtSoundFileFlags& flags, int32_t& result) {
    KtSoundFileDesc desc;
    // Starts as false so that the check below proves that the hook set it.
    bool sync = false;
    result = name != nullptr ? hook->openByName(name, mode, &flags, sync, desc) : hook->openById(id, mode, &flags, sync, desc);
    if (result != KtSoundKitResult::kSuccess) {
      // A failed open must leave no handle behind, since callers don't close after a failure.
      EXPECT_EQ(desc.handle, nullptr);
      return "";
    }
    EXPECT_TRUE(sync);
    // Only files opened for reading are read back. A successful open for writing also answers "",
    // so callers have to look at result to tell it from a failure.
    const std::string text = mode == KtSoundOpenMode::kRead ? readAll(desc.handle) : "";
    EXPECT_EQ(hook->close(desc), KtSoundKitResult::kSuccess);
    return text;
  }

  std::unique_ptr<KtSoundKit> kitObject;
  std::unique_ptr<KtSoundFileHook> hook;
};

struct PathCase {
  const char* what;
  const char* language;
  const char* name;  // null: by id
  uint32_t id;
  KtSoundFileFlags flags;
  const char* expected;  // the file whose text the open must read
};

// The same bank exists in eng/ and in the base folder with different text, so the text tells which
// one was opened.
TEST_F(SoundFileHook, FilesAreFoundUnderTheBasePathAndTheLanguageFolder) {
  writeFile("eng/12345.bnk", "eng bank");
  writeFile("12345.bnk", "plain bank");
  writeFile("77.wem", "media");
  writeFile("eng/Music.bnk", "eng music");
  writeFile("Music.bnk", "plain music");
  // The last flag asks for the language folder. The second field chooses the extension for opens
  // by id: 0 leads to 12345.bnk, and the 3 in the next line leads to 77.wem.
  const KtSoundFileFlags bankInLanguage{0, 0, 0, nullptr, true};
  const KtSoundFileFlags media{0, 3, 0, nullptr, false};
  const KtSoundFileFlags bank{0, 0, 0, nullptr, false};
  const PathCase cases[] = {
      {"bank by id in the language folder", "eng", nullptr, 12345, bankInLanguage, "eng bank"},
      {"media by id, not language-specific", "eng", nullptr, 77, media, "media"},
      {"empty language: the base path", "", nullptr, 12345, bankInLanguage, "plain bank"},
      {"bank by name in the language folder", "eng", "Music.bnk", 0, bankInLanguage, "eng music"},
      {"bank by name, not language-specific", "eng", "Music.bnk", 0, bank, "plain music"},
  };
  ASSERT_EQ(hook->setBasePath(basePath.c_str()), KtSoundKitResult::kSuccess);
  for (const PathCase& c : cases) {
    // Changed after the base path was set, so the hook has to take the language at each open and
    // not keep an old one.
    kitObject->setCurrentLanguage(c.language);
    int32_t result = 0;
    EXPECT_EQ(open(c.name, c.id, KtSoundOpenMode::kRead, c.flags, result), c.expected) << c.what;
    EXPECT_EQ(result, KtSoundKitResult::kSuccess) << c.what;
  }
}

// The flags ask for the language folder and the language is set, yet a write goes to the base
// folder. The language folder must not be created as a side effect.
TEST_F(SoundFileHook, WritingABankByNameIgnoresTheLanguageFolder) {
  ASSERT_EQ(hook->setBasePath(basePath.c_str()), KtSoundKitResult::kSuccess);
  kitObject->setCurrentLanguage("eng");
  const KtSoundFileFlags bankInLanguage{0, 0, 0, nullptr, true};
  int32_t result = 0;
  (void)open("Saved.bnk", 0, KtSoundOpenMode::kWrite, bankInLanguage, result);
  EXPECT_EQ(result, KtSoundKitResult::kSuccess);
  EXPECT_TRUE(std::filesystem::exists(root / "Saved.bnk"));
  EXPECT_FALSE(std::filesystem::exists(root / "eng"));
}

TEST_F(SoundFileHook, NamesOf259CharactersOpenAnd260AreRefused) {
  // An empty base path: the name is the whole path.
  std::string name = (root / "").string();
  // The 4 makes room for ".bnk", so folder, filler and extension add up to 259.
  name += std::string(259 - name.size() - 4, 'n') + ".bnk";
  ASSERT_EQ(name.size(), 259u);
  // Folder names are limited to 255 characters: place the file in a folder chain.
  std::string nested = name;
  // Characters are replaced, not inserted, so the length stays 259. Stopping 10 short of the end
  // leaves a file name after the last slash.
  for (size_t at = root.string().size() + 100; at < nested.size() - 10; at += 100) nested[at] = '/';
  std::filesystem::create_directories(std::filesystem::path(nested).parent_path());
  std::ofstream(nested) << "long";
  const KtSoundFileFlags bank{};
  int32_t result = 0;
  EXPECT_EQ(open(nested.c_str(), 0, KtSoundOpenMode::kRead, bank, result), "long");
  // One more character makes 260, and the length alone gets it refused.
  EXPECT_EQ(open((nested + "x").c_str(), 0, KtSoundOpenMode::kRead, bank, result), "");
  EXPECT_EQ(result, KtSoundKitResult::kInvalidParameter);
}

TEST_F(SoundFileHook, OpenModeThreeAppendsAndOthersAreRefused) {
  ASSERT_EQ(hook->setBasePath(basePath.c_str()), KtSoundKitResult::kSuccess);
  writeFile("log.txt", "one");
  KtSoundFileDesc desc;
  bool sync = true;
  const KtSoundFileFlags flags{};
  // The existing "one" must survive the open and the new text must follow it, which gives
  // "onetwo".
  ASSERT_EQ(hook->openByName("log.txt", KtSoundOpenMode::kReadWrite, &flags, sync, desc), KtSoundKitResult::kSuccess);
  ASSERT_EQ(fwrite("two", 1, 3, desc.handle), 3u);
  ASSERT_EQ(hook->close(desc), KtSoundKitResult::kSuccess);
  std::ifstream in(root / "log.txt");
  std::string text;
  in >> text;
  EXPECT_EQ(text, "onetwo");
  EXPECT_EQ(hook->openByName("log.txt", 4, &flags, sync, desc), KtSoundKitResult::kInvalidParameter);
  // The descriptor was used and closed before, so this also shows that a refused mode leaves no
  // old handle in it.
  EXPECT_EQ(desc.handle, nullptr);
}

TEST_F(SoundFileHook, CompanyTwoByIdFailsWithoutTouchingFiles) {
  ASSERT_EQ(hook->setBasePath(basePath.c_str()), KtSoundKitResult::kSuccess);
  const KtSoundFileFlags company2{2, 0, 0, nullptr, false};
  int32_t result = 0;
  (void)open(nullptr, 5, KtSoundOpenMode::kWrite, company2, result);
  EXPECT_EQ(result, KtSoundKitResult::kFail);
  EXPECT_FALSE(std::filesystem::exists(root / "5.bnk"));
  bool sync = true;
  KtSoundFileDesc desc;
  // An open by id without flags fails too, here with the general failure code.
  EXPECT_EQ(hook->openById(5, KtSoundOpenMode::kRead, nullptr, sync, desc), KtSoundKitResult::kFail);
}

TEST_F(SoundFileHook, AReadPastTheEndFailsAndOneWithinReads) {
  ASSERT_EQ(hook->setBasePath(basePath.c_str()), KtSoundKitResult::kSuccess);
  writeFile("data.wem", "0123456789");
  KtSoundFileDesc desc;
  bool sync = true;
  const KtSoundFileFlags media{0, 1, 0, nullptr, false};
  ASSERT_EQ(hook->openByName("data.wem", KtSoundOpenMode::kRead, &media, sync, desc), KtSoundKitResult::kSuccess);
  EXPECT_EQ(desc.fileSize, 10);
  char buffer[8] = {};
  // Four bytes from offset 4 end at 8, inside the 10-byte file, and give "4567". Offset 20 further
  // down lies past the end and must fail.
  KtSoundTransfer transfer{4, sizeof(buffer), 4};
  KtSoundIoHeuristics heuristics;
  EXPECT_EQ(hook->read(desc, heuristics, buffer, transfer), KtSoundKitResult::kSuccess);
  EXPECT_EQ(std::string(buffer, 4), "4567");
  transfer.filePosition = 20;
  EXPECT_EQ(hook->read(desc, heuristics, buffer, transfer), KtSoundKitResult::kFail);
  EXPECT_EQ(hook->close(desc), KtSoundKitResult::kSuccess);
  EXPECT_EQ(hook->openByName("missing.wem", KtSoundOpenMode::kRead, &media, sync, desc), KtSoundKitResult::kFail);
}

TEST_F(SoundFileHook, ABasePathTooLongForTheLanguageIsRefused) {
  kitObject->setCurrentLanguage("english");
  // The language has 7 letters: 252 + 7 = 259 is refused, while 251 + 7 = 258 still fits. The
  // language must therefore be set before the base path.
  const std::string longPath(252, 'p');
  EXPECT_EQ(hook->setBasePath(longPath.c_str()), KtSoundKitResult::kInvalidParameter);
  // A refused path is not kept, not even in part.
  EXPECT_STREQ(hook->getBasePath(), "");
  EXPECT_EQ(hook->setBasePath(longPath.substr(0, 251).c_str()), KtSoundKitResult::kSuccess);
}

TEST_F(SoundFileHook, InitNeedsTheBlockingSchedulerAndADevice) {
  // The manager takes the general pool on its own and these four as engine pools, picked by their
  // index in kPoolNames.
  KtIAllocPool* engine[4] = {poolList[1], poolList[2], poolList[3], poolList[6]};
  KtSoundMemoryManager manager(poolList[0], engine);
  ASSERT_EQ(KtSoundMemoryHooks::initialise(&manager), KtSoundKitResult::kSuccess);
  // The kit gets its memory functions before the stream manager is created, and the stream manager
  // exists before the hook's init.
  kitObject->setMemoryHooks(KtSoundMemoryHooks::table());
  ASSERT_EQ(kitObject->createStreamManager(), KtSoundKitResult::kSuccess);
  KtSoundDeviceSettings deferred;
  deferred.schedulerType = KtSoundDeviceSettings::kDeferredScheduler;
  EXPECT_EQ(hook->init(deferred, false), KtSoundKitResult::kFail);
  kitObject->refuseDevice = true;
  EXPECT_EQ(hook->init(kitObject->defaultDeviceSettings(), false), KtSoundKitResult::kFail);
  // A failed init leaves the id at -1, and the same hook can be tried again, as the successful
  // call below shows.
  EXPECT_EQ(hook->getDeviceId(), -1);
  kitObject->refuseDevice = false;
  EXPECT_EQ(hook->init(kitObject->defaultDeviceSettings(), false), KtSoundKitResult::kSuccess);
  EXPECT_EQ(kitObject->getFileResolver(), hook.get());
  hook->term();
  EXPECT_EQ(kitObject->getFileResolver(), nullptr);
  // The stream manager goes while the memory hooks still work. Only then are the hooks ended,
  // before the local manager behind them goes out of scope.
  kitObject->destroyStreamManager();
  KtSoundMemoryHooks::terminate();
}
} // namespace

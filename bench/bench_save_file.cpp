// The save file's layers on a 100 KB profile text: writing (deflate, digest, AES-256, header)
// and reading (the reverse, digest checked), against the same work done with zlib and OpenSSL
// directly. No file I/O: the layers alone. Then the save text's parser on a 100 KB profile-shaped
// text beside jsoncpp reading the same tree written as JSON.
#include "framework/profile/save_tree.h"
#include "framework/save/save_file_layers.h"
#include "framework/save/save_tree_parser.h"

#include "base/core/memory/kt_memory_system.h"

#include <benchmark/benchmark.h>
#include <json/reader.h>
#include <json/value.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {
// Each benchmark of the project's own code is paired with a reference doing equivalent work on the
// same content. The layer benchmarks share one cached text, and both readers start from a file
// encoded by the project's layers, so the reference reader also shows that the two layouts agree.
// For the parsers, one templated routine prints the same document into a save-text writer and a
// JSON sink, and the pair is cached as well. Results are checked so that a failed or wrong run is
// reported as an error. This constant is the capacity shared by the work, record, file and writer
// buffers.
constexpr uint32_t kWork = 122880;

// A profile-like text of about 100 KB: blocks of named counters, as the sections print them.
const std::string& profileText() {
  // Built on the first call and then shared, so every benchmark sees the same bytes.
  static const std::string text = [] {
    std::string t;
    uint32_t seed = 7;
    for (int block = 0; t.size() < 100000; ++block) {
      t += "Block" + std::to_string(block) + " {\n";
      for (int i = 0; i < 20; ++i) {
        // Unsigned arithmetic wraps modulo 2^32, giving a repeatable sequence; the top 12 bits
        // used below yield values from 0 to 4095.
        seed = seed * 1664525u + 1013904223u;
        t += "   Entry\\ " + std::to_string(i) + " = uint " + std::to_string(seed >> 20) + "\n";
      }
      t += "}\n";
    }
    // The loop overshoots by part of a block, so the text is cut to exactly 100,000 bytes and may
    // end in the middle of an entry. The layers treat it as plain bytes, so that does not matter
    // to them.
    return t.substr(0, 100000);
  }();
  return text;
}

std::string opensslRow(const char* name) {
  // An explicit row name in the environment wins. Otherwise only the presence of OPENSSL_ia32cap,
  // OpenSSL's override of detected CPU features, picks the prefix: with neither set, the result is
  // "RefHw/save_file_write" for the write row.
  if (const char* row = std::getenv("KOVA_OPENSSL_ROW")) return std::string(row) + "/" + name;
  return std::string(std::getenv("OPENSSL_ia32cap") ? "Ref/" : "RefHw/") + name;
}

void keyBytes(uint8_t key[32]) {
  // Each key byte comes from two hex digits, so byte 3 uses characters 6 and 7. The key text must
  // therefore hold at least 64 hex digits; std::stoul throws where it finds no digit.
  for (int i = 0; i < 32; ++i) key[i] = static_cast<uint8_t>(std::stoul(std::string(kSaveCipherKey + 2 * i, 2), nullptr, 16));
}

// Holds one cipher context and the decoded key for its whole life, so neither allocation nor key
// parsing falls inside the timed loops. Its write and read mirror each other around the same fixed
// offsets.
struct Reference {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  uint8_t key[32];
  Reference() { keyBytes(key); }
  ~Reference() { EVP_CIPHER_CTX_free(ctx); }
  void cipher(bool encrypt, const uint8_t* in, uint8_t* out, int length) {
    int got = 0;
    EVP_CipherInit_ex(ctx, EVP_aes_256_ecb(), nullptr, key, nullptr, encrypt ? 1 : 0);
    // Without padding the output is as long as the input and every whole block comes out of the
    // update call, so no final call is needed. The length must be a multiple of the 16-byte AES
    // block.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_CipherUpdate(ctx, out, &got, in, length);
  }
  // The same record and layers as the game writes: returns the file's length.
  uint32_t write(const std::string& text, uint8_t* record, uint8_t* file) {
    z_stream zs{};
    // Negative window bits select a raw deflate stream with no zlib header or checksum; the record
    // carries its own sizes and digest.
    deflateInit2(&zs, 9, Z_DEFLATED, -9, 1, Z_DEFAULT_STRATEGY);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    zs.avail_in = static_cast<uInt>(text.size());
    // The first 23 bytes are reserved for the record's header: a 7-byte tag, two 4-byte sizes and
    // 8 digest bytes. They are filled in after compression, when the compressed size is known.
    zs.next_out = record + 23;
    zs.avail_out = kWork - 23;
    deflate(&zs, Z_FINISH);
    const uint32_t compressed = static_cast<uint32_t>(zs.total_out);
    deflateEnd(&zs);
    // Seven bytes are the six letters and their terminating zero.
    std::memcpy(record, "VKRQZC", 7);
    std::memcpy(record + 7, &compressed, 4);
    const uint32_t plain = static_cast<uint32_t>(text.size());
    std::memcpy(record + 11, &plain, 4);
    uint8_t digest[16];
    // The digest covers the compressed bytes, not the text, so a reader can check it before
    // inflating.
    EVP_Digest(record + 23, compressed, digest, nullptr, EVP_md5(), nullptr);
    // Keeps the first 8 of the 16 digest bytes in reverse order: record[15] is digest[7] and
    // record[22] is digest[0].
    for (int i = 0; i < 8; ++i) record[15 + i] = digest[7 - i];
    // Rounds header and data up to 128 bytes, which also satisfies the cipher's block size. With
    // 1,000 compressed bytes, (1023 + 127) / 128 * 128 gives 1024, leaving one byte of padding.
    const uint32_t length = (23 + compressed + 127) / 128 * 128;
    // The record buffer is reused between calls, so the tail is cleared to keep old bytes out of
    // the encrypted output.
    std::memset(record + 23 + compressed, 0, length - 23 - compressed);
    // A 91-byte header goes first in clear, zero except for its tag. The next 7-byte tag at 91
    // puts the encrypted record at offset 98.
    std::memset(file, 0, 91);
    std::memcpy(file, "VKRQZH", 7);
    std::memcpy(file + 91, "VKRQZE", 7);
    cipher(true, record, file + 98, static_cast<int>(length));
    return length + 98;
  }
  // Returns the text's length, or 0 when the digest differs or inflation does not reach the end of
  // the stream. The caller provides a record buffer for length - 98 bytes and a text buffer for
  // the plain size stored in the record.
  uint32_t read(const uint8_t* file, uint32_t length, uint8_t* record, uint8_t* text) {
    cipher(false, file + 98, record, static_cast<int>(length - 98));
    uint32_t compressed = 0, plain = 0;
    std::memcpy(&compressed, record + 7, 4);
    std::memcpy(&plain, record + 11, 4);
    uint8_t digest[16];
    // Checked before inflation, so damaged compressed data is rejected without being unpacked.
    EVP_Digest(record + 23, compressed, digest, nullptr, EVP_md5(), nullptr);
    for (int i = 0; i < 8; ++i)
      if (record[15 + i] != digest[7 - i]) return 0;
    z_stream zs{};
    inflateInit2(&zs, -8);
    zs.next_in = record + 23;
    zs.avail_in = compressed;
    zs.next_out = text;
    zs.avail_out = plain;
    const int result = inflate(&zs, Z_FINISH);
    inflateEnd(&zs);
    // The output limit is the recorded plain size, so a stream that needs more room does not reach
    // Z_STREAM_END and gives 0.
    return result == Z_STREAM_END ? plain : 0;
  }
};

// Reading and writing both count uncompressed text bytes, not file bytes, which keeps their rates
// comparable.
void setBytes(benchmark::State& state) { state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(profileText().size())); }

void KovaSaveWrite(benchmark::State& state) {
  SaveFileLayers layers(&KtMemorySystem::getDefault(), kSaveCipherKey);
  std::vector<uint8_t> work(kWork), file(kWork);
  SaveHeaderInfo header{};
  header.version = SaveHeaderLayer::kVersion;
  const std::string& text = profileText();
  for (auto _ : state) {
    // Goes in as the capacity of the output buffer and comes back as the file's length, so it is
    // set again for each call.
    uint32_t length = kWork;
    if (layers.encodeFile(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()), header,
                          work.data(), kWork, file.data(), length) != 0)
      state.SkipWithError("encode failed");
    benchmark::DoNotOptimize(file.data());
  }
  setBytes(state);
}

void RefSaveWrite(benchmark::State& state) {
  Reference reference;
  std::vector<uint8_t> record(kWork), file(kWork);
  for (auto _ : state) {
    benchmark::DoNotOptimize(reference.write(profileText(), record.data(), file.data()));
  }
  setBytes(state);
}

std::vector<uint8_t> savedFile() {
  SaveFileLayers layers(&KtMemorySystem::getDefault(), kSaveCipherKey);
  std::vector<uint8_t> work(kWork), file(kWork);
  SaveHeaderInfo header{};
  header.version = SaveHeaderLayer::kVersion;
  uint32_t length = kWork;
  const std::string& text = profileText();
  (void)layers.encodeFile(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()), header,
                          work.data(), kWork, file.data(), length);
  // Trims the buffer to the encoded length, because the readers take the file's size from the
  // vector.
  file.resize(length);
  return file;
}

void KovaSaveRead(benchmark::State& state) {
  SaveFileLayers layers(&KtMemorySystem::getDefault(), kSaveCipherKey);
  const std::vector<uint8_t> file = savedFile();
  // 102,400 bytes leave some room above the 100,000-byte text.
  std::vector<uint8_t> work(kWork), text(102400);
  for (auto _ : state) {
    uint32_t length = static_cast<uint32_t>(text.size());
    SaveHeaderInfo header{};
    if (layers.decodeFile(file.data(), static_cast<uint32_t>(file.size()), header, work.data(), kWork, text.data(), length) != 0)
      state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(text.data());
  }
  // Compared once after the loop, so the check costs no measured time; the buffer holds the last
  // iteration's output.
  if (std::memcmp(text.data(), profileText().data(), profileText().size()) != 0) state.SkipWithError("wrong text");
  setBytes(state);
}

void RefSaveRead(benchmark::State& state) {
  Reference reference;
  const std::vector<uint8_t> file = savedFile();
  std::vector<uint8_t> record(kWork), text(102400);
  for (auto _ : state) {
    // Only the returned length is compared: 0 from a failed digest or inflation shows up here as a
    // mismatch.
    if (reference.read(file.data(), static_cast<uint32_t>(file.size()), record.data(), text.data()) != profileText().size())
      state.SkipWithError("reference read failed");
  }
  setBytes(state);
}

// The same tree printed as JSON: blocks are objects, values their JSON numbers, bools and strings.
class JsonSink {
public:
  // Opens an object and marks it empty, so that its first key is written without a comma. Calls
  // must be balanced with endBlock, which restores the indentation.
  void beginBlock(const char* name) {
    key(name);
    text += "{";
    first = true;
    ++depth;
  }
  void endBlock() {
    --depth;
    text += "\n" + std::string(depth * 3, ' ') + "}";
    // The enclosing object now has at least one member, so whatever follows needs a comma, even if
    // the closed block was empty.
    first = false;
  }
  void writeBool(const char* name, bool v) { put(name, v ? "true" : "false"); }
  void writeInt(const char* name, int32_t v) { put(name, std::to_string(v)); }
  void writeUInt(const char* name, uint32_t v) { put(name, std::to_string(v)); }
  void writeUInt64(const char* name, uint64_t v) { put(name, std::to_string(v)); }
  // The last two arguments exist to match the save writer's signature and are ignored. Nine
  // significant digits are enough to recover any finite float exactly.
  void writeFloat(const char* name, float v, float, float) {
    char number[32];
    std::snprintf(number, sizeof(number), "%.9g", static_cast<double>(v));
    put(name, number);
  }
  // Nothing is escaped, so names and values must be free of quotes, backslashes and control
  // characters, as those in the generated profile are.
  void writeString(const char* name, const char* v) { put(name, "\"" + std::string(v) + "\""); }
  std::string text = "{";

private:
  void key(const char* name) {
    text += first ? "\n" : ",\n";
    text += std::string(depth * 3, ' ') + "\"" + name + "\": ";
  }
  void put(const char* name, const std::string& value) {
    key(name);
    text += value;
    first = false;
  }
  bool first = true;
  // Starts at 1 because the text already begins with the root's opening brace; the root is closed
  // by the caller.
  uint32_t depth = 1;
};

// A profile as the game saves one: its drivers, then per track the events' records and times.
// The parser's fixed tables bound its shape: under 4,096 entries, 2,048 blocks and 32 strings.
template <class Sink> void profileDocument(Sink& sink, int tracks) {
  // The sequence restarts on each call, so equal track counts give both sinks identical values.
  // Changing the order of the draws changes every value after that point.
  uint32_t seed = 11;
  // Dropping the low 8 bits leaves 24-bit numbers, below 16,777,216.
  auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
  sink.beginBlock("Profile");
  sink.writeString("PlayerName", "Racer_01");
  sink.writeUInt("SaveCount", 418);
  sink.writeUInt64("CreatedTime", 1767225600);
  for (int d = 0; d < 8; ++d) {
    sink.beginBlock(("Driver" + std::to_string(d)).c_str());
    sink.writeString("Name", ("Driver_" + std::to_string(d)).c_str());
    sink.writeUInt("Outfit", next() % 12);
    sink.writeUInt("Kart", next() % 20);
    sink.writeBool("Female", d % 3 == 0);
    sink.beginBlock("Level");
    sink.writeUInt("Experience", next() % 250000);
    sink.writeUInt64("LevelLastPost", 1767225600 + next() % 86400);
    sink.endBlock();
    sink.endBlock();
  }
  for (int t = 0; t < tracks; ++t) {
    sink.beginBlock(("Track" + std::to_string(t)).c_str());
    sink.writeBool("Unlocked", true);
    for (int e = 0; e < 6; ++e) {
      sink.beginBlock(("Event" + std::to_string(e)).c_str());
      // The largest value is about 60 + 99999 / 997 = 160.3, well within the 0 to 3600 passed as
      // the last two arguments.
      sink.writeFloat("BestRaceTime", 60.0f + static_cast<float>(next() % 100000) / 997.0f, 0.0f, 3600.0f);
      sink.writeFloat("BestLapTime", 20.0f + static_cast<float>(next() % 100000) / 1231.0f, 0.0f, 3600.0f);
      sink.writeUInt("Stars", next() % 4);
      sink.writeInt("BestPosition", static_cast<int32_t>(next() % 12) + 1);
      sink.writeUInt("TimesRaced", next() % 500);
      sink.writeBool("Won", next() % 2 == 0);
      sink.writeUInt64("LastRacedTime", 1767225600 + next() % 31536000);
      sink.endBlock();
    }
    sink.endBlock();
  }
  sink.endBlock();
}

struct SaveTexts {
  std::string save;
  std::string json;
};

// Tracks are added until the save text reaches 100 KB; the JSON has the same tracks.
const SaveTexts& saveTexts() {
  static const SaveTexts texts = [] {
    SaveTexts t;
    std::vector<char> buffer(kWork);
    // Every pass prints the whole document again with one more track. If the writer runs out of
    // its buffer, the loop ends before assigning, and the last pair that fitted is kept.
    for (int tracks = 1; t.save.size() < 100000; ++tracks) {
      SaveTreeWriter writer(buffer.data(), kWork);
      profileDocument(writer, tracks);
      if (writer.hasOverflowed()) break;
      t.save.assign(buffer.data(), writer.length());
      JsonSink sink;
      profileDocument(sink, tracks);
      // Closes the root object that the sink opened.
      t.json = sink.text + "\n}\n";
    }
    return t;
  }();
  return texts;
}

void KovaSaveTextParse(benchmark::State& state) {
  // One parser serves all iterations, so its construction is not timed and each parse starts from
  // a used object.
  SaveTreeParser parser(&KtMemorySystem::getDefault());
  const std::string& text = saveTexts().save;
  for (auto _ : state) {
    if (parser.parse(text.data(), static_cast<uint32_t>(text.size())) != 0) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(parser.firstOf(0));
  }
  // Walks the tree left by the last parse. Driver7 is the last of the eight drivers, so finding
  // its name shows that parsing got past the earlier ones.
  SaveTreeReader reader(&parser);
  char name[16];
  reader.beginBlock("Profile");
  reader.beginBlock("Driver7");
  if (!reader.readString("Name", name, sizeof(name), "") || std::strcmp(name, "Driver_7") != 0) state.SkipWithError("wrong tree");
  // The same tree has different lengths as save text and as JSON, so each benchmark reports its
  // own size beside its byte rate.
  state.counters["text_bytes"] = static_cast<double>(text.size());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

// jsoncpp at its fastest: one reader made up front, comments neither allowed nor kept.
void RefSaveTextParse(benchmark::State& state) {
  Json::CharReaderBuilder builder;
  builder["collectComments"] = false;
  builder["allowComments"] = false;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  const std::string& text = saveTexts().json;
  // The root is kept across iterations, so each parse replaces the previous tree and that cost is
  // part of the measurement.
  Json::Value root;
  for (auto _ : state) {
    if (!reader->parse(text.data(), text.data() + text.size(), &root, nullptr)) state.SkipWithError("jsoncpp failed");
    benchmark::DoNotOptimize(root);
  }
  if (root["Profile"]["Driver7"]["Name"].asString() != "Driver_7") state.SkipWithError("wrong tree");
  state.counters["text_bytes"] = static_cast<double>(text.size());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
} // namespace

BENCHMARK(KovaSaveWrite)->Name("Kova/save_file_write")->Unit(benchmark::kMicrosecond);
// The row name is computed during static initialisation, so the environment variables must be set
// before the program starts.
BENCHMARK(RefSaveWrite)->Name(opensslRow("save_file_write"))->Unit(benchmark::kMicrosecond);
BENCHMARK(KovaSaveRead)->Name("Kova/save_file_read")->Unit(benchmark::kMicrosecond);
BENCHMARK(RefSaveRead)->Name(opensslRow("save_file_read"))->Unit(benchmark::kMicrosecond);
BENCHMARK(KovaSaveTextParse)->Name("Kova/save_text_parse")->Unit(benchmark::kMicrosecond);
BENCHMARK(RefSaveTextParse)->Name("Ref/save_text_parse")->Unit(benchmark::kMicrosecond);

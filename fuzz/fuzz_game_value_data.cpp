// Game-value data files: the first byte picks the mode (0 verification off, 1 re-signed with
// the program's keys and verified, 2 verified as it stands), the rest is the file. Every value
// made is then read back: lists, curves sampled, x-y curves evaluated.
#include "base/core/memory/kt_memory_system.h"
#include "base/text/kt_md5.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_curve.h"
#include "framework/gamevalues/game_value_data_asset.h"
#include "framework/gamevalues/game_value_data_keys.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/gamevalues/game_value_xy_curve.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// The digest covers the salt, then everything after the first 16 bytes, and is stored with a key
// byte added to each of its bytes modulo 256: 250 plus 10 would be stored as 4.
void sign(std::vector<uint8_t>& file) {
  // There is no room for a digest, so the file goes on unsigned.
  if (file.size() < 16) return;
  KtMd5 md5;
  KtMd5::update(md5, GameValueDataKeys::kSalt, sizeof(GameValueDataKeys::kSalt));
  KtMd5::update(md5, file.data() + 16, file.size() - 16);
  KtMd5::finish(md5);
  for (int i = 0; i < 16; ++i) file[i] = static_cast<uint8_t>(md5.digest[i] + GameValueDataKeys::kDigestKey[i]);
}

// Stores to a volatile cannot be optimised away, so the reads feeding them stay.
volatile float g_sink;

void readBack(const GameValue* value) {
  if (!value) return;
  if (const GameValueControlCurve* curve = GameValueCurve::getControlPoints(value)) {
    // Covers both ends of 0 to 1, a position beyond each, and 0.99999994, the largest float below
    // 1.
    for (float t : {-1.0f, 0.0f, 0.3f, 0.99999994f, 1.0f, 2.0f}) g_sink = GameValueCurve::sample(*curve, t);
  }
  if (const GameValueXYCurveData* curve = GameValueXYCurve::getCurve(value)) {
    for (float x : {-1.0f, 0.0f, 0.5f, 1.0f}) g_sink = GameValueXYCurve::evaluate(*curve, x);
  }
  if (const KtVector<float>* list = GameValueFloatList::getList(value)) {
    for (float f : *list) g_sink = f;
  }
  // Runs for every non-null value whatever its kind, so read must return a pointer to at least one
  // readable character.
  g_sink = static_cast<float>(value->firstWord() & 0xFF) + static_cast<float>(GameValueString::read(value)[0]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  const uint8_t mode = data[0] % 3;
  // A copy, since sign writes into it; declared before db and asset, it is destroyed after both.
  std::vector<uint8_t> file(data + 1, data + size);
  if (mode == 1) sign(file);
  GameValueDatabase db(&KtMemorySystem::getDefault(), nullptr);
  GameValueDataAsset asset(file.data(), static_cast<uint32_t>(file.size()), &db, mode != 0);
  asset.submit(nullptr);
  for (const GameValueLayer* layer : db.getLayers()) {
    for (const GameValueEntry* entry : layer->entries) readBack(entry->value);
  }
  return 0;
}

// The table of contents of a bundle ("_toc.bundle"): little-endian words "_toc", the record
// count, then per asset {section, guid low, guid high, alignment, data offset, data size,
// type, C, C dependency guids, info size, info offset}. Every record is checked against the
// sizes of the bundle's files before anything is sized from it.
#pragma once

#include "storage/asset/kt_asset_guid.h"

#include <cstdint>

class KtIAllocPool;

// One asset of a bundle, as the loader carries it from the table to its creation.
struct KtDSTAssetRecord {
  KtAssetTypeCode section = 0;
  KtAssetGuid guid;
  KtAssetTypeCode type = 0;
  uint32_t dataOffset = 0;
  uint32_t dataSize = 0;
  uint32_t infoSize = 0;
  uint32_t infoOffset = 0;
  void* buffer = nullptr;        // payload buffer from the section queue
  uint32_t sectionSlot[2] = {};  // index among its section's assets, that section's asset count
  uint32_t alignment = 0;
  uint32_t depFirst = 0;         // its dependencies in the table's dependency array
  uint32_t depCount = 0;
  uint32_t missing = 0;          // the first `missing` of them are not created yet
  uint8_t waiting = 1;           // not yet sent for creation
  uint8_t created = 0;           // created or adopted by this bundle
  uint8_t hasState = 0;          // holds one reference of the shared asset state
  uint8_t needsBuffer = 0;       // its payload buffer is made for this load
  uint8_t bufferAsked = 0;
};

// A file of the bundle directory as the listing found it.
struct KtDSTBundleFile {
  KtAssetTypeCode code = 0;
  uint32_t size = 0;
};

class KtDSTBundleToc {
public:
  static constexpr KtAssetTypeCode kTocCode = ktFourCC("_toc");
  static constexpr KtAssetTypeCode kTempCode = ktFourCC("temp");
  static constexpr uint32_t kMaxAlignment = 0x10000;

  explicit KtDSTBundleToc(KtIAllocPool* pool) : m_pool(pool) {}
  ~KtDSTBundleToc() { clear(); }
  KtDSTBundleToc(const KtDSTBundleToc&) = delete;
  KtDSTBundleToc& operator=(const KtDSTBundleToc&) = delete;

  // 79 without the "_toc" word; 86 for a count, dependency count, data or info range that the
  // files do not hold, a bad alignment or bytes after the last record; 22 for a payload whose
  // section has no file; 12 no memory. All reported with a log line; nothing kept on failure.
  [[nodiscard]] KtErrorCode parse(const void* data, uint32_t size, const KtDSTBundleFile* files, uint32_t fileCount);
  void clear();

  uint32_t count() const { return m_count; }
  KtDSTAssetRecord* records() { return m_records; }
  KtDSTAssetRecord& record(uint32_t index) { return m_records[index]; }
  const KtAssetGuid* dependencies(const KtDSTAssetRecord& r) const { return m_deps + r.depFirst; }
  KtAssetGuid* dependencies(const KtDSTAssetRecord& r) { return m_deps + r.depFirst; }
  uint32_t dependencyTotal() const { return m_depTotal; }

private:
  [[nodiscard]] KtErrorCode check(const uint32_t* words, uint32_t wordCount, const KtDSTBundleFile* files, uint32_t fileCount);
  void fill(const uint32_t* words);

  KtIAllocPool* m_pool;
  KtDSTAssetRecord* m_records = nullptr;
  KtAssetGuid* m_deps = nullptr;
  uint32_t m_count = 0;
  uint32_t m_depTotal = 0;
};

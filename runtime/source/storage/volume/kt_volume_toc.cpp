// Loading and checking a volume's table of contents, and its tree and block queries. Patch
// layers and their merge are in kt_volume_toc_layers.cpp.
#include "storage/volume/kt_volume_toc.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/math/kt_big_integer.h"
#include "storage/crypto/kt_aes_decryptor.h"
#include "storage/crypto/kt_public_key.h"
#include "storage/crypto/kt_rsa_public_transform.h"
#include "storage/crypto/kt_sha256.h"

#include <cstring>

namespace {

// Builds the value byte by byte, low byte first, so p needs no alignment and the result is the
// same on any host: 78 56 34 12 reads as 0x12345678.
uint32_t get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint64_t get64(const uint8_t* p) { return uint64_t(get32(p)) | uint64_t(get32(p + 4)) << 32; }
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

// Field offsets inside the records.
constexpr uint32_t kNodeData = 0, kNodeEntry = 8, kNodeFirstBlock = 12, kNodeNextCopy = 16;
// Byte offsets inside an entry record. The child is stored as a node number local to its layer,
// the name as an offset into the name table.
constexpr uint32_t kEntryChild = 4, kEntryName = 8, kEntrySize = 12;
constexpr uint32_t kPartEnd = 0, kPartName = 8, kPartBaseOffset = 12;
// Deepest directory nesting accepted; a path of 1024 characters cannot go deeper.
constexpr uint32_t kMaxDepth = 512;
// The largest stored form of one block: deflate may grow incompressible data a little.
uint64_t maxStored(uint32_t blockSize) { return uint64_t(blockSize) + blockSize / 8 + 1024; }

} // namespace

KtVolumeToc::KtVolumeToc(KtIAllocPool* heap, const KtPublicKey* key) : m_heap(heap), m_key(key) {}

// The table came from m_heap, so the pool must outlive this object. A failed load leaves m_table
// null, which keeps this from freeing a table twice.
KtVolumeToc::~KtVolumeToc() {
  if (m_table != nullptr) ktPoolFree(m_heap, m_table);
}

uint32_t KtVolumeToc::getTocSize(const uint8_t* header) { return get32(header + kSizeAt); }

uint32_t KtVolumeToc::getHeaderPartBlockSize(const uint8_t* header) { return uint32_t(get16(header + kPartUnitsAt)) * kUnitBytes; }

// Tests for null before reading, but cannot know the length: callers holding raw bytes compare the
// size with kHeaderBytes first.
bool KtVolumeToc::isHeaderValid(const uint8_t* header) {
  return header != nullptr && memcmp(header, "KtFS", 4) == 0 && get32(header + kVersionAt) == kVersion;
}

// Recovers the plain header in two steps. The RSA public transform opens the first m bytes, m
// being the modulus length, and the key text found there opens the remaining bytes with AES. The
// AES key is handed back because loadBase needs it for the tables.
KtErrorCode KtVolumeToc::decryptHeader(const KtPublicKey& key, KtAesKey& aesKey, const uint8_t* block,
                                       uint8_t* outHeader) {
  const uint32_t m = key.modulus.getByteLength();
  // The lower bound keeps m - 2 from wrapping, the upper one keeps writes inside outHeader, and an
  // even m lets the bytes pair up into 16-bit limbs.
  KT_FAIL_IF(m < 4 || m > kHeaderBytes || (m & 1) != 0, KtErr::kInvalid, "volume: unusable public key (%u bytes)", m);
  // One limb more than the modulus needs, matching the kBits + 16 capacity given to both integers.
  uint16_t inLimbs[KtPublicKey::kLimbs + 1] = {};
  uint16_t outLimbs[KtPublicKey::kLimbs + 1] = {};
  KtBigInteger input = KtBigIntegerFromBytes(inLimbs, KtPublicKey::kBits + 16, 1, block, m);
  KtBigInteger output(outLimbs, KtPublicKey::kBits + 16);
  KtRsaPublicTransform transform(&key);
  if (KtErrorCode code = transform.transformBlock(input, output)) return code;
  // Limbs hold two bytes each, low byte first: j = 4 takes the low half of limb 2 and j = 5 its
  // high half. Only m - 2 bytes are payload.
  for (uint32_t j = 0; j + 2 < m; ++j) outHeader[j] = uint8_t(output.limbs[j / 2] >> (8 * (j % 2)));
  // Gives the last two bytes a fixed value. With a 128-byte modulus they are bytes 126 and 127,
  // which the digest in finishBase passes over.
  outHeader[m - 2] = outHeader[m - 1] = 0;
  // The key text has no terminator in the header, so it is copied out and closed before being
  // parsed as a string.
  char text[kKeyChars + 1];
  memcpy(text, outHeader + kKeyAt, kKeyChars);
  text[kKeyChars] = 0;
  if (KtErrorCode code = aesKey.setKeyFromString(text)) return code;
  // A modulus as long as the header leaves no AES part.
  if (m == kHeaderBytes) return 0;
  KtAesDecryptor decryptor(aesKey);
  uint32_t produced = 0;
  if (KtErrorCode code = decryptor.decryptMemoryRaw(kHeaderBytes - m, block + m, kHeaderBytes - m, outHeader + m, produced))
    return code;
  KT_FAIL_IF(produced != kHeaderBytes - m, KtErr::kInvalid, "volume: short header decryption (%u bytes)", produced);
  return 0;
}

// Loads an encrypted base TOC into an object that holds no table yet. The header is decrypted on
// the stack first, since the total size, and so the allocation, is only known from it. The
// caller's buffer is read but not kept.
KtErrorCode KtVolumeToc::loadBase(const uint8_t* toc, uint32_t size) {
  KT_FAIL_IF(m_table != nullptr, KtErr::kAlreadyStarted, "volume: a table is loaded already");
  KT_FAIL_IF(m_key == nullptr || toc == nullptr || size < kHeaderBytes, KtErr::kInvalid, "volume: no TOC to load");
  uint8_t header[kHeaderBytes];
  KtAesKey aesKey;
  if (KtErrorCode code = decryptHeader(*m_key, aesKey, toc, header)) return code;
  KT_FAIL_IF(!isHeaderValid(header), KtErr::kInvalid, "volume: bad header magic or version");
  const uint32_t tocSize = getTocSize(header);
  // The lower bound comes first so that the subtraction cannot wrap. What follows the header must
  // be whole 16-byte AES blocks.
  KT_FAIL_IF(tocSize < kHeaderBytes || tocSize > size || (tocSize - kHeaderBytes) % 16 != 0, KtErr::kInvalid,
             "volume: TOC size %u does not fit %u bytes", tocSize, size);
  auto* table = static_cast<uint8_t*>(m_heap->allocateAligned(tocSize, 16));
  KT_FAIL_IF(table == nullptr, KtErr::kNoMemory, "volume: no room for a %u-byte TOC", tocSize);
  memcpy(table, header, kHeaderBytes);
  KtAesDecryptor decryptor(aesKey);
  uint32_t produced = 0;
  // A TOC of just the header has nothing to decrypt; produced stays 0 and agrees with the length
  // expected below.
  KtErrorCode code = tocSize == kHeaderBytes ? 0
                                             : decryptor.decryptMemoryRaw(tocSize - kHeaderBytes, toc + kHeaderBytes,
                                                                          tocSize - kHeaderBytes, table + kHeaderBytes, produced);
  if (code == 0 && produced != tocSize - kHeaderBytes) code = KT_FAIL(KtErr::kInvalid, "volume: short TOC decryption");
  if (code != 0) {
    ktPoolFree(m_heap, table);
    return code;
  }
  // From here finishBase owns the table and frees it on failure, so nothing may touch it after an
  // error.
  return finishBase(table, tocSize);
}

// Takes the heap table: the base digest, then every check; freed on failure.
KtErrorCode KtVolumeToc::finishBase(uint8_t* table, uint32_t size) {
  // The digest has to be taken before adopt, because checkRecords rewrites flags and override
  // links inside the table. Bytes 4 up to kKeyAt, and bytes 126 and 127, stay out of the sum.
  KtSha256 sha;
  uint8_t digest[KtSha256::kDigestSize];
  (void)sha.update(table, 4);  // in-memory digest updates cannot fail
  (void)sha.update(table + kKeyAt, 126 - kKeyAt);  // as above
  (void)sha.update(table + 128, size - 128);  // as above
  (void)sha.final(digest);  // as above
  KtErrorCode code = 0;
  if (memcmp(digest, table + kDigestAt, sizeof(digest)) != 0) code = KT_FAIL(KtErr::kDigestMismatch, "volume: TOC digest mismatch");
  if (code == 0) code = adopt(table, size);
  // adopt has already cleared m_table when it fails, so this is the one place that releases the
  // memory.
  if (code != 0) ktPoolFree(m_heap, table);
  return code;
}

// Same result as loadBase for a TOC that is already plain. It needs no key, and the size need not
// be a multiple of 16 as no cipher runs.
KtErrorCode KtVolumeToc::loadDecryptedBase(const uint8_t* toc, uint32_t size) {
  KT_FAIL_IF(m_table != nullptr, KtErr::kAlreadyStarted, "volume: a table is loaded already");
  // The order matters: the size is compared before isHeaderValid reads the header fields.
  KT_FAIL_IF(toc == nullptr || size < kHeaderBytes || !isHeaderValid(toc), KtErr::kInvalid, "volume: bad header");
  const uint32_t tocSize = getTocSize(toc);
  KT_FAIL_IF(tocSize < kHeaderBytes || tocSize > size, KtErr::kInvalid, "volume: TOC size %u does not fit %u bytes", tocSize,
             size);
  auto* table = static_cast<uint8_t*>(m_heap->allocateAligned(tocSize, 16));
  KT_FAIL_IF(table == nullptr, KtErr::kNoMemory, "volume: no room for a %u-byte TOC", tocSize);
  // A private copy is needed because the checks write into the table; the caller may release its
  // buffer afterwards.
  memcpy(table, toc, tocSize);
  return finishBase(table, tocSize);
}

// Loads a plain patch TOC as a layer of its own, numbered from 0 by adopt. Unlike a base, its
// digest covers everything from kKeyAt to the end, bytes 126 and 127 included.
KtErrorCode KtVolumeToc::loadPatch(const uint8_t* toc, uint32_t size) {
  KT_FAIL_IF(m_table != nullptr, KtErr::kAlreadyStarted, "volume: a table is loaded already");
  KT_FAIL_IF(toc == nullptr || size < kHeaderBytes || !isHeaderValid(toc), KtErr::kInvalid,
             "volume: bad patch header");
  const uint32_t tocSize = getTocSize(toc);
  KT_FAIL_IF(tocSize < kHeaderBytes || tocSize > size, KtErr::kInvalid, "volume: patch TOC size %u does not fit %u bytes",
             tocSize, size);
  // Hashing the caller's bytes lets a damaged patch fail before any memory is taken.
  KtSha256 sha;
  uint8_t digest[KtSha256::kDigestSize];
  (void)sha.update(toc, 4);  // in-memory digest updates cannot fail
  (void)sha.update(toc + kKeyAt, tocSize - kKeyAt);  // as above
  (void)sha.final(digest);  // as above
  KT_FAIL_IF(memcmp(digest, toc + kDigestAt, sizeof(digest)) != 0, KtErr::kDigestMismatch, "volume: patch digest mismatch");
  auto* table = static_cast<uint8_t*>(m_heap->allocateAligned(tocSize, 16));
  KT_FAIL_IF(table == nullptr, KtErr::kNoMemory, "volume: no room for a %u-byte patch TOC", tocSize);
  memcpy(table, toc, tocSize);
  const KtErrorCode code = adopt(table, tocSize);
  if (code != 0) ktPoolFree(m_heap, table);
  return code;
}

// Takes the table once every offset, index and link in it has been checked.
KtErrorCode KtVolumeToc::adopt(uint8_t* table, uint32_t size) {
  // Set before the checks, since headerWord, record and the other accessors read through these
  // members.
  m_table = table;
  m_size = size;
  // The order is fixed: checkLayout sets the table pointers and capacities that checkRecords
  // indexes with, and checkTree follows links without range tests because checkRecords has bounded
  // them.
  KtErrorCode code = checkLayout();
  if (code == 0) code = checkRecords();
  if (code == 0) code = checkTree();
  if (code != 0) {
    // Back to the unloaded state, so that the caller can free the table and a new load is
    // accepted.
    m_table = nullptr;
    m_size = 0;
    return code;
  }
  memcpy(m_keyText, table + kKeyAt, kKeyChars);
  m_keyText[kKeyChars] = 0;
  // A layer standing alone numbers its nodes and parts from 0, so local and global numbers agree
  // and the totals equal its own counts.
  m_firstNode = m_firstPart = 0;
  m_totalNodes = m_ownNodes;
  m_totalParts = m_ownParts;
  m_root = 0;
  return 0;
}

KtErrorCode KtVolumeToc::checkLayout() {
  // The eighth offset is never read: a writer may put any value there, so it neither has to lie
  // inside the TOC nor ends another table.
  constexpr uint32_t kRead = kEighth;
  // Record sizes in the order of the header's offset words. Names are counted in bytes, hence the
  // 1.
  static constexpr uint32_t kSizes[kRead] = {kNodeBytes, kInfoBytes, kEntryBytes, kLinkBytes, 1, kBlockBytes, kPartBytes};
  uint32_t offsets[kRead];
  for (uint32_t t = 0; t < kRead; ++t) {
    offsets[t] = headerWord(kTablesAt + 4 * t);
    // An offset equal to m_size is accepted and gives a table of capacity 0; the tables that must
    // hold something are tested further down.
    KT_FAIL_IF(offsets[t] < kHeaderBytes || offsets[t] > m_size, KtErr::kInvalid, "volume: table %u at %u outside the TOC",
               t, offsets[t]);
  }
  // Tables at one offset would be one region read two ways, and an attach writes the links and
  // infos after the checks: only the blocks, which may be empty and are never written, may share
  // an offset with a table that is only read.
  for (uint32_t t = 0; t < kRead; ++t)
    for (uint32_t u = t + 1; u < kRead; ++u) {
      // With both at 4096, blocks and names pass, blocks and links fail, and names and entries
      // fail.
      const bool written = t == kInfos || t == kLinks || u == kInfos || u == kLinks;
      KT_FAIL_IF(offsets[t] == offsets[u] && (written || (t != kBlocks && u != kBlocks)), KtErr::kInvalid,
                 "volume: tables %u and %u both start at %u", t, u, offsets[t]);
    }
  // A table reaches to the next table that starts after it, or to the end of the TOC.
  for (uint32_t t = 0; t < kRead; ++t) {
    // Only strictly greater offsets count, so two tables sharing a start also get the same end.
    uint32_t end = m_size;
    for (uint32_t u = 0; u < kRead; ++u)
      if (offsets[u] > offsets[t] && offsets[u] < end) end = offsets[u];
    m_tables[t] = m_table + offsets[t];
    // The division drops a partial record at the end: 100 bytes of 8-byte records would count as
    // 12.
    m_capacity[t] = (end - offsets[t]) / kSizes[t];
  }
  m_ownNodes = headerWord(kNodeCountAt);
  m_ownParts = headerHalf(kPartCountAt);
  const uint32_t units = headerHalf(kBlockUnitsAt);
  // checkRecords and getBlockCount divide by the block size.
  KT_FAIL_IF(units == 0, KtErr::kInvalid, "volume: block size 0");
  // Node 0 is the root and must exist. Node n uses record n of both the node and the info table,
  // so the count has to fit each of them.
  KT_FAIL_IF(m_ownNodes == 0 || m_ownNodes > m_capacity[kNodes] || m_ownNodes > m_capacity[kInfos], KtErr::kInvalid,
             "volume: %u nodes do not fit their tables", m_ownNodes);
  KT_FAIL_IF(m_ownParts == 0 || m_ownParts > m_capacity[kParts], KtErr::kInvalid, "volume: %u parts do not fit their table",
             m_ownParts);
  // Links are indexed by entry number. With at least as many links as entries, one test of an
  // entry number against the entry table covers both.
  KT_FAIL_IF(m_capacity[kNames] == 0 || m_capacity[kEntries] == 0 || m_capacity[kEntries] > m_capacity[kLinks],
             KtErr::kInvalid, "volume: entry or name table missing");
  return 0;
}

// Comparing lengths first keeps a prefix from matching: "data" does not find "database". The name
// argument may run on into the rest of a path, so it is read for length characters only. Case is
// ignored.
bool KtVolumeToc::nameMatches(uint32_t node, const char* name, uint32_t length) const {
  const char* own = getName(node);
  if (own == nullptr || KtString::length(own) != length) return false;
  return KtString::compareNoCaseN(own, name, length) == 0;
}

// Every record a node reaches: entry, name, blocks (ends rising, known kinds, inside the part),
// part. Overrides from the file are dropped: only an attach sets them.
KtErrorCode KtVolumeToc::checkRecords() {
  const char* names = reinterpret_cast<const char*>(m_tables[kNames]);
  const uint32_t poolBytes = m_capacity[kNames];
  // The terminator must lie inside the pool, so that later string calls on a name stop there.
  auto nameOk = [&](uint32_t at) { return at < poolBytes && memchr(names + at, 0, poolBytes - at) != nullptr; };
  // A file or directory name is one path component: not empty, no "/".
  auto componentOk = [&](uint32_t at) { return nameOk(at) && names[at] != 0 && strchr(names + at, '/') == nullptr; };
  // Part names only have to be terminated; they may be empty or contain "/".
  for (uint32_t p = 0; p < m_ownParts; ++p)
    KT_FAIL_IF(!nameOk(get32(record(kParts, p, kPartBytes) + kPartName)), KtErr::kInvalid, "volume: bad name of part %u", p);
  const uint32_t blockSize = getBlockSize();
  for (uint32_t n = 0; n < m_ownNodes; ++n) {
    const uint8_t* node = record(kNodes, n, kNodeBytes);
    const uint32_t entry = get32(node + kNodeEntry);
    KT_FAIL_IF(entry >= m_capacity[kEntries], KtErr::kInvalid, "volume: node %u names entry %u", n, entry);
    KT_FAIL_IF(get32(node + kNodeNextCopy) >= m_ownNodes, KtErr::kInvalid, "volume: node %u has a bad next copy", n);
    uint8_t* info = record(kInfos, n, kInfoBytes);
    // checkTree uses this bit as its visited mark and relies on it being clear at the start.
    put16(info + 2, uint16_t(get16(info + 2) & ~kOverridden));
    KT_FAIL_IF(get16(info) >= m_ownParts, KtErr::kInvalid, "volume: node %u in part %u of %u", n, get16(info), m_ownParts);
    // Copies share an entry, so an entry can be checked more than once; the repeat writes the same
    // override link again.
    KT_FAIL_IF(entryWord(entry, kEntryChild) >= m_ownNodes || entryWord(entry, KtVolumeToc::kEntryOwn) >= m_ownNodes ||
                   linkWord(entry, KtVolumeToc::kLinkNext) >= m_ownNodes || !componentOk(entryWord(entry, kEntryName)),
               KtErr::kInvalid, "volume: entry %u has a bad link or name", entry);
    setLinkWord(entry, KtVolumeToc::kLinkOverride, entryWord(entry, KtVolumeToc::kEntryOwn));
    // The size and block fields of a directory go unchecked here, which is why getBlockCount must
    // report 0 for directories.
    if (get16(info + 2) & kDirectory) continue;
    // Rounds up: with 65536-byte blocks, 65537 bytes take 2 blocks and an empty file takes none.
    // The 64-bit arithmetic keeps the addition, and first + count below, from wrapping.
    const uint64_t count = (uint64_t(entryWord(entry, kEntrySize)) + blockSize - 1) / blockSize;
    const uint64_t first = get32(node + kNodeFirstBlock);
    KT_FAIL_IF(first + count > m_capacity[kBlocks], KtErr::kInvalid, "volume: node %u blocks beyond the table", n);
    uint32_t previous = 0;
    for (uint32_t b = 0; b < count; ++b) {
      const uint8_t* block = record(kBlocks, uint32_t(first) + b, kBlockBytes);
      const uint32_t end = get32(block), kind = get32(block + 4);
      // A block record stores where the block ends, counted from the start of the file's data, so
      // its stored size is the distance from the previous end. The first comparison guards the
      // subtraction.
      KT_FAIL_IF(end < previous || end - previous > maxStored(blockSize), KtErr::kInvalid,
                 "volume: node %u block %u has a bad end", n, b);
      // Encrypted blocks must fill whole 128-byte units: after an end of 1000, an end of 1128
      // passes and 1152 does not.
      KT_FAIL_IF(kind != kStored && kind != kDeflated && !(kind == kAesEncrypted && (end - previous) % 128 == 0),
                 KtErr::kInvalid, "volume: node %u block %u of kind %u", n, b, kind);
      previous = end;
    }
    // A sum smaller than one of its terms has wrapped around 64 bits, which would otherwise slip
    // under the part's end.
    const uint64_t dataEnd = get64(node + kNodeData) + previous;
    KT_FAIL_IF(dataEnd < previous || dataEnd > get64(record(kParts, get16(info), kPartBytes) + kPartEnd), KtErr::kInvalid,
               "volume: node %u data beyond its part", n);
  }
  return 0;
}

// The own links form a tree from node 0: every node is reached at most once (marked with the
// overridden bit while checking), copies form rings of one entry, directories nest boundedly.
KtErrorCode KtVolumeToc::checkTree() {
  // visits is shared by the whole recursion, so it bounds the total work whatever shape the links
  // have.
  struct Walker {
    KtVolumeToc& toc;
    uint32_t visits = 0;
    // Goes along siblings in the loop and recurses only into directories, so the stack grows with
    // nesting depth and not with the number of files.
    KtErrorCode walk(uint32_t node, uint32_t depth) {
      KT_FAIL_IF(depth > kMaxDepth, KtErr::kInvalid, "volume: directories nested too deep");
      for (;;) {
        KT_FAIL_IF(++visits > toc.m_ownNodes || (toc.nodeFlags(node) & kOverridden), KtErr::kInvalid,
                   "volume: node %u reached twice", node);
        toc.setNodeFlags(node, uint16_t(toc.nodeFlags(node) | kOverridden));
        const uint32_t entry = toc.nodeEntry(node);
        // The tree links lead to an entry's own node only; its other copies are reached through
        // the copy ring.
        KT_FAIL_IF(toc.entryWord(entry, KtVolumeToc::kEntryOwn) != node, KtErr::kInvalid, "volume: node %u is not its entry's own", node);
        if (toc.nodeFlags(node) & kDirectory) {
          const uint32_t child = toc.entryWord(entry, kEntryChild);
          // A directory that names itself as child is empty; firstChild reads it the same way.
          if (child != node)
            if (KtErrorCode code = walk(child, depth + 1)) return code;
        } else if (KtErrorCode code = checkCopies(node, entry)) {
          return code;
        }
        const uint32_t next = toc.linkWord(entry, KtVolumeToc::kLinkNext);
        // The last sibling links to itself.
        if (next == node) return 0;
        node = next;
      }
    }
    // Follows next-copy links from the own node until they return to it or stop at a copy linking
    // to itself. Each step must stay on the same entry, so all copies share one name and size.
    KtErrorCode checkCopies(uint32_t node, uint32_t entry) {
      uint32_t copy = node;
      for (uint32_t steps = 0; steps <= toc.m_ownNodes; ++steps) {
        KT_FAIL_IF(toc.nodeEntry(copy) != entry || (toc.nodeFlags(copy) & kDirectory), KtErr::kInvalid,
                   "volume: copy %u of node %u is another file", copy, node);
        const uint32_t next = get32(toc.record(kNodes, copy, kNodeBytes) + kNodeNextCopy);
        if (next == node || next == copy) return 0;
        copy = next;
      }
      // Reached by a chain such as 3, 7, 9, 7, which loops without coming back to 3.
      return KT_FAIL(KtErr::kInvalid, "volume: the copies of node %u never close", node);
    }
  };
  Walker walker{*this};
  const KtErrorCode code = walker.walk(0, 0);
  // The marks go from every node whether the walk passed or failed; one left behind would read as
  // a real override in resolve and nextSibling.
  for (uint32_t n = 0; n < m_ownNodes; ++n) setNodeFlags(n, uint16_t(nodeFlags(n) & ~kOverridden));
  return code;
}

uint32_t KtVolumeToc::headerWord(uint32_t at) const { return get32(m_table + at); }
uint16_t KtVolumeToc::headerHalf(uint32_t at) const { return get16(m_table + at); }
// These accessors take numbers local to this layer and test no range: the caller must pass values
// already checked or obtained from layerOf.
uint32_t KtVolumeToc::nodeEntry(uint32_t local) const { return get32(record(kNodes, local, kNodeBytes) + kNodeEntry); }
uint16_t KtVolumeToc::nodeFlags(uint32_t local) const { return get16(record(kInfos, local, kInfoBytes) + 2); }
void KtVolumeToc::setNodeFlags(uint32_t local, uint16_t flags) { put16(record(kInfos, local, kInfoBytes) + 2, flags); }
uint32_t KtVolumeToc::entryWord(uint32_t entry, uint32_t field) const { return get32(record(kEntries, entry, kEntryBytes) + field); }
uint32_t KtVolumeToc::linkWord(uint32_t entry, uint32_t field) const { return get32(record(kLinks, entry, kLinkBytes) + field); }
void KtVolumeToc::setLinkWord(uint32_t entry, uint32_t field, uint32_t value) {
  put32(record(kLinks, entry, kLinkBytes) + field, value);
}

// Finds the layer owning a global node number and converts it to that layer's own numbering. For a
// layer with m_firstNode 100 and 50 nodes, 130 gives local 30, while 150 goes on to the next
// layer. When nothing matches, local is left unchanged.
const KtVolumeToc* KtVolumeToc::layerOf(uint32_t global, uint32_t& local) const {
  for (const KtVolumeToc* layer = this; layer != nullptr && layer->m_table != nullptr; layer = layer->m_next) {
    if (global >= layer->m_firstNode && global - layer->m_firstNode < layer->m_ownNodes) {
      local = global - layer->m_firstNode;
      return layer;
    }
  }
  return nullptr;
}

KtVolumeToc* KtVolumeToc::layerOf(uint32_t global, uint32_t& local) {
  return const_cast<KtVolumeToc*>(static_cast<const KtVolumeToc*>(this)->layerOf(global, local));
}

// Maps any copy to the node that stands in the tree. The own link is stored locally, so the
// layer's first node is added.
uint32_t KtVolumeToc::ownNodeOf(uint32_t global) const {
  uint32_t local = 0;
  const KtVolumeToc* layer = layerOf(global, local);
  return layer ? layer->m_firstNode + layer->entryWord(layer->nodeEntry(local), KtVolumeToc::kEntryOwn) : kNoNode;
}

// Follows override links, which hold global numbers, to the node currently in force. The step
// limit ends a cycle of overrides with kNoNode.
uint32_t KtVolumeToc::resolve(uint32_t global) const {
  for (uint32_t steps = 0; steps <= m_totalNodes + 1; ++steps) {
    uint32_t local = 0;
    const KtVolumeToc* layer = layerOf(global, local);
    if (layer == nullptr) return kNoNode;
    if (!(layer->nodeFlags(local) & kOverridden)) return global;
    const uint32_t replacement = layer->linkWord(layer->nodeEntry(local), KtVolumeToc::kLinkOverride);
    // While a layer is attached its replacements may not exist yet: the node stands.
    uint32_t unused = 0;
    if (layerOf(replacement, unused) == nullptr) return global;
    global = replacement;
  }
  return kNoNode;
}

// Answers for the node as given, without resolving overrides. An unknown node has no flags, so it
// counts as neither directory nor overridden.
uint16_t KtVolumeToc::getFlags(uint32_t node) const {
  uint32_t local = 0;
  const KtVolumeToc* layer = layerOf(node, local);
  return layer ? layer->nodeFlags(local) : 0;
}

// The pointer leads into the layer's table and is valid only while that table is loaded.
const char* KtVolumeToc::getName(uint32_t node) const {
  uint32_t local = 0;
  const KtVolumeToc* layer = layerOf(node, local);
  if (layer == nullptr) return nullptr;
  return reinterpret_cast<const char*>(layer->m_tables[kNames]) + layer->entryWord(layer->nodeEntry(local), kEntryName);
}

// Gives the first child that no later layer replaced, or kNoNode for a file, an empty directory or
// an unknown node. Callers may pass an overridden directory, as it is resolved first.
uint32_t KtVolumeToc::firstChild(uint32_t node) const {
  node = resolve(node);
  uint32_t local = 0;
  const KtVolumeToc* layer = layerOf(node, local);
  if (layer == nullptr || !(layer->nodeFlags(local) & kDirectory)) return kNoNode;
  const uint32_t child = layer->entryWord(layer->nodeEntry(local), kEntryChild);
  // Both numbers are local here; the layer's first node is added only afterwards.
  if (child == local) return kNoNode;
  const uint32_t global = layer->m_firstNode + child;
  return (getFlags(global) & kOverridden) ? nextSibling(global) : global;
}

uint32_t KtVolumeToc::nextSibling(uint32_t node) const {
  // Links of attached layers are global; the walk passes over names a later layer replaced.
  for (uint32_t steps = 0; steps <= m_totalNodes + 1; ++steps) {
    uint32_t local = 0;
    const KtVolumeToc* layer = layerOf(node, local);
    if (layer == nullptr) return kNoNode;
    const uint32_t entry = layer->nodeEntry(local);
    const uint32_t next = layer->linkWord(entry, KtVolumeToc::kLinkNext);
    // The last sibling links to its entry's own node. Comparing with that node and not with the
    // argument also ends the walk when it began at a copy.
    if (next == layer->m_firstNode + layer->entryWord(entry, KtVolumeToc::kEntryOwn)) return kNoNode;
    // Here local serves only as scratch space; the call tests that the next node exists.
    if (!(getFlags(next) & kOverridden)) return layerOf(next, local) ? next : kNoNode;
    node = next;
  }
  return kNoNode;
}

// Walks a path one component at a time. For "/data/a.bin" the leading slash is dropped, "data" is
// sought from the root node along its siblings, then "a.bin" among the children of the match. An
// empty path or "/" gives the root. An empty component, as in "data//x", matches nothing because
// stored names are never empty.
uint32_t KtVolumeToc::lookup(const char* path) const {
  if (m_table == nullptr || path == nullptr) return kNoNode;
  if (*path == '/') ++path;
  uint32_t node = resolve(m_root);
  if (*path == 0) return node;
  while (node != kNoNode) {
    const char* slash = strchr(path, '/');
    const uint32_t length = slash ? uint32_t(slash - path) : uint32_t(KtString::length(path));
    while (node != kNoNode && !nameMatches(node, path, length)) node = nextSibling(node);
    if (node == kNoNode || slash == nullptr) return node;
    path = slash + 1;
    // A trailing slash finds nothing, even after a directory's name.
    if (*path == 0) return kNoNode;
    node = firstChild(node);
  }
  return kNoNode;
}

uint64_t KtVolumeToc::getFileSize(uint32_t node) const {
  uint32_t local = 0;
  const KtVolumeToc* layer = layerOf(node, local);
  return layer ? layer->entryWord(layer->nodeEntry(local), kEntrySize) : 0;
}

// Uses the block size of the object asked, also for nodes of later layers. An unknown node has
// size 0 and therefore no blocks.
uint32_t KtVolumeToc::getBlockCount(uint32_t node) const {
  const uint32_t blockSize = getBlockSize();
  if (blockSize == 0 || isDirectory(node)) return 0;
  return uint32_t((getFileSize(node) + blockSize - 1) / blockSize);
}

uint64_t KtVolumeToc::getDataOffset(uint32_t node) const {
  uint32_t local = 0;
  const KtVolumeToc* layer = layerOf(node, local);
  return layer ? get64(layer->record(kNodes, local, kNodeBytes) + kNodeData) : 0;
}

uint32_t KtVolumeToc::getPartIndex(uint32_t node) const {
  uint32_t local = 0;
  const KtVolumeToc* layer = layerOf(node, local);
  return layer ? get16(layer->record(kInfos, local, kInfoBytes)) : 0;
}

// Start of block n within the file's stored data, which is the end of block n - 1. With ends 500,
// 900 and 1300, block 0 starts at 0 and block 1 at 500; n equal to the block count is allowed and
// gives 1300, the total.
uint32_t KtVolumeToc::getBlockOffset(uint32_t node, uint32_t n) const {
  if (n == 0 || n > getBlockCount(node)) return 0;
  uint32_t local = 0;
  // Not null: passing the test above means the node has blocks, so some layer owns it.
  const KtVolumeToc* layer = layerOf(node, local);
  const uint32_t first = get32(layer->record(kNodes, local, kNodeBytes) + kNodeFirstBlock);
  return get32(layer->record(kBlocks, first + n - 1, kBlockBytes));
}

uint32_t KtVolumeToc::getBlockStoredSize(uint32_t node, uint32_t n) const {
  if (n >= getBlockCount(node)) return 0;
  uint32_t local = 0;
  const KtVolumeToc* layer = layerOf(node, local);
  const uint32_t first = get32(layer->record(kNodes, local, kNodeBytes) + kNodeFirstBlock);
  return get32(layer->record(kBlocks, first + n, kBlockBytes)) - getBlockOffset(node, n);
}

// Clips the run to the file. With ends 500, 900 and 1300, first 1 and count 5 stop at block 3 and
// give 1300 - 500 = 800.
uint64_t KtVolumeToc::getRunStoredSize(uint32_t node, uint32_t first, uint32_t count) const {
  const uint32_t blocks = getBlockCount(node);
  if (first >= blocks) return 0;
  // Compares with the blocks remaining, because first + count could wrap for a large count.
  const uint32_t end = count > blocks - first ? blocks : first + count;
  return uint64_t(getBlockOffset(node, end)) - getBlockOffset(node, first);
}

uint64_t KtVolumeToc::getStoredSize(uint32_t node) const { return getRunStoredSize(node, 0, getBlockCount(node)); }

// A block outside the file reports kStored, so callers need a valid n to tell that from a real
// answer.
uint32_t KtVolumeToc::getBlockKind(uint32_t node, uint32_t n) const {
  if (n >= getBlockCount(node)) return kStored;
  uint32_t local = 0;
  const KtVolumeToc* layer = layerOf(node, local);
  const uint32_t first = get32(layer->record(kNodes, local, kNodeBytes) + kNodeFirstBlock);
  return get32(layer->record(kBlocks, first + n, kBlockBytes) + 4);
}

uint32_t KtVolumeToc::firstCopy(uint32_t node) const { return ownNodeOf(node); }

// The link is local to the layer. A node without further copies may return itself, so loops must
// stop on that as well as on the first copy.
uint32_t KtVolumeToc::nextCopy(uint32_t node) const {
  uint32_t local = 0;
  const KtVolumeToc* layer = layerOf(node, local);
  return layer ? layer->m_firstNode + get32(layer->record(kNodes, local, kNodeBytes) + kNodeNextCopy) : kNoNode;
}

// Picks the copy whose given block lies closest to the head, in either direction, among copies in
// headPart. For a head at 1000, copies at 400 and 1500 are 600 and 500 away, so the second wins. A
// tie keeps the earlier one in the ring, and with no copy in that part the first copy is returned.
uint32_t KtVolumeToc::nearestCopy(uint32_t node, uint32_t block, uint64_t headPosition, uint32_t headPart) const {
  const uint32_t first = firstCopy(node);
  uint32_t best = first;
  uint64_t bestDistance = UINT64_MAX;
  uint32_t copy = first;
  // Rings were checked to close within the layer's node count.
  for (uint32_t steps = 0; copy != kNoNode && steps <= m_totalNodes; ++steps) {
    if (getPartIndex(copy) == headPart) {
      const uint64_t at = getDataOffset(copy) + getBlockOffset(copy, block);
      // Unsigned values, so the smaller is always taken from the larger.
      const uint64_t distance = at > headPosition ? at - headPosition : headPosition - at;
      if (distance < bestDistance) {
        bestDistance = distance;
        best = copy;
      }
    }
    const uint32_t next = nextCopy(copy);
    if (next == first || next == copy) break;
    copy = next;
  }
  return best;
}

// Returns 0 while nothing is loaded; getBlockCount tests for that before dividing.
uint32_t KtVolumeToc::getBlockSize() const { return m_table ? uint32_t(headerHalf(kBlockUnitsAt)) * kUnitBytes : 0; }

uint32_t KtVolumeToc::getPartBlockSize() const { return m_table ? uint32_t(headerHalf(kPartUnitsAt)) * kUnitBytes : 0; }

// Part numbers run across the layers as node numbers do, so the layer's first part is subtracted
// before indexing.
const char* KtVolumeToc::getPartName(uint32_t part) const {
  for (const KtVolumeToc* layer = this; layer != nullptr && layer->m_table != nullptr; layer = layer->m_next)
    if (part >= layer->m_firstPart && part - layer->m_firstPart < layer->m_ownParts)
      return reinterpret_cast<const char*>(layer->m_tables[kNames]) +
             get32(layer->record(kParts, part - layer->m_firstPart, kPartBytes) + kPartName);
  return nullptr;
}

// An unknown part gives 0, which a real part may also hold, so the result does not prove that the
// part exists.
uint64_t KtVolumeToc::getPartBase(uint32_t part) const {
  for (const KtVolumeToc* layer = this; layer != nullptr && layer->m_table != nullptr; layer = layer->m_next)
    if (part >= layer->m_firstPart && part - layer->m_firstPart < layer->m_ownParts)
      return get32(layer->record(kParts, part - layer->m_firstPart, kPartBytes) + kPartBaseOffset);
  return 0;
}

uint64_t KtVolumeToc::getPartEnd(uint32_t part) const {
  for (const KtVolumeToc* layer = this; layer != nullptr && layer->m_table != nullptr; layer = layer->m_next)
    if (part >= layer->m_firstPart && part - layer->m_firstPart < layer->m_ownParts)
      return get64(layer->record(kParts, part - layer->m_firstPart, kPartBytes) + kPartEnd);
  return 0;
}

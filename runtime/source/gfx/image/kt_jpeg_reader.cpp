// Input, markers, Huffman decoding (baseline and progressive) and line output of KtJpegReader.
#include "gfx/image/kt_jpeg_reader.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_ialloc_pool.h"

#include <cstring>

using KtJpegTransform::kZigzag;

namespace {

// refill lays out m_input as 128 bytes for an unread tail, 8192 bytes of fresh data and 128 bytes
// of end padding, so the buffer has to hold 8448 bytes. The padding is written in pairs and its
// size must stay even.
constexpr uint32_t kDataRoom = 8192;
constexpr uint32_t kFrontRoom = 128;
constexpr uint32_t kPadding = 128;
constexpr uint32_t kMarkerSoi = 0xD8, kMarkerEoi = 0xD9, kMarkerSos = 0xDA, kMarkerDqt = 0xDB, kMarkerDri = 0xDD;
constexpr uint32_t kMarkerDht = 0xC4, kMarkerJpg = 0xC8, kMarkerDac = 0xCC, kMarkerTem = 0x01;

// Keeps the low 16 bits, so oversized values from damaged data wrap instead of overflowing a
// signed type.
inline int16_t to16(uint32_t v) { return int16_t(uint16_t(v)); }
// Turns JPEG magnitude bits into a signed value: a leading 0 bit means negative. With size 3, bits
// 101 give 5, while 010 is 2, below 4, and gives 2 - 7 = -5.
inline int32_t extend(uint32_t bits, uint32_t size) {
  return size == 0 ? 0 : (bits < (1u << (size - 1)) ? int32_t(bits) - int32_t((1u << size) - 1) : int32_t(bits));
}

} // namespace

// Header at the front of a pool block; the bytes handed out follow it directly, and used counts
// how many of them are taken.
struct KtJpegReader::ArenaBlock {
  ArenaBlock* next;
  uint32_t used;
  uint32_t capacity;
};

// Entry of the first-level table: symbol in bits 0-7, bits consumed in 8-12; 0x8000 adds the
// extended magnitude in bits 16-31 (consumed bits count both); 0x4000 marks a longer code.
struct KtJpegReader::Huffman {
  uint8_t counts[17];
  uint8_t values[256];
  // Code length by symbol. A combined entry in fast counts magnitude bits as well, so a caller
  // that wants the symbol alone takes the length from here.
  uint8_t lengthOf[256];
  uint32_t fast[256];
  // Largest code of a length, or -1 where the length has none, which no code read from the stream
  // can match.
  int32_t maxCode[18];
  // Added to a code of this length, gives its index in values.
  int32_t valueOffset[17];
};

int32_t KtJpegMemorySource::read(uint8_t* buffer, int32_t maximum, uint8_t* endOfData) {
  *endOfData = 0;
  // The -1 makes refill report a failed source, unlike an empty but present buffer, which simply
  // ends.
  if (!m_data) return -1;
  uint32_t left = m_size - m_position;
  uint32_t take = maximum < 0 ? 0 : (uint32_t(maximum) < left ? uint32_t(maximum) : left);
  std::memcpy(buffer, m_data + m_position, take);
  m_position += take;
  // A read that exactly drains the data does not report the end; the next call returns 0 bytes
  // with the flag set.
  if (take < uint32_t(maximum < 0 ? 0 : maximum)) *endOfData = 1;
  return int32_t(take);
}

KtJpegReader::KtJpegReader(KtIAllocPool& pool, uint32_t alignment) : m_pool(pool), m_alignment(alignment) {}

KtJpegReader::~KtJpegReader() { releaseArena(); }

// The first error sticks and is what later calls return, so a follow-on failure cannot hide the
// cause. The result is nonzero, which lets callers write "return fail(...)".
int32_t KtJpegReader::fail(int32_t code) {
  if (m_error == KtJpegError::kNone) {
    m_error = code;
    KtLog::outputArgs("ENGINE", "JPEG decode failed with code %d\n", code);
  }
  return m_error;
}

// Hands out memory that lives until releaseArena; single pieces are not freed. Sizes round up to 4
// bytes, and the first block with enough room serves the request.
void* KtJpegReader::arenaAlloc(uint32_t bytes) {
  uint32_t need = bytes == 0 ? 4 : (bytes + 3) & ~3u;
  for (ArenaBlock* b = m_arena; b; b = b->next) {
    if (b->capacity - b->used >= need) {
      void* p = reinterpret_cast<uint8_t*>(b + 1) + b->used;
      b->used += need;
      return p;
    }
  }
  // A new block is a multiple of 2048 bytes but at least 32512: a need of 40000 makes a block of
  // 40960, while small requests share one block.
  uint32_t capacity = (need + 2047) & ~2047u;
  if (capacity < 32512) capacity = 32512;
  uint32_t ask = capacity + uint32_t(sizeof(ArenaBlock));
  auto* block = static_cast<ArenaBlock*>(m_pool.allocateAligned(ask, m_alignment));
  if (!block) {
    KtLog::outputArgs("ENGINE", "JPEG allocation failed for %d bytes\n", int32_t(ask));
    fail(KtJpegError::kNoMemory);
    return nullptr;
  }
  block->next = m_arena;
  block->used = need;
  block->capacity = capacity;
  m_arena = block;
  return block + 1;
}

// Pointers handed out earlier keep their old values, so nothing may read tables or sample buffers
// afterwards. After a failure, the m_error test in nextLine sees to that.
void KtJpegReader::releaseArena() {
  while (m_arena) {
    ArenaBlock* next = m_arena->next;
    (void)m_pool.deallocate(m_arena);  // our own block: nothing to report if the pool refuses
    m_arena = next;
  }
}

// Keeps the unread tail, reads until the data room is full or the source ends, then appends EOI
// pairs so that anything running past the end meets a marker.
bool KtJpegReader::refill() {
  // Callers arrive with at most one unread byte: fillBits refills when fewer than two are left,
  // because it must see the byte after a 0xFF. The tail moves in front of the fresh data so that
  // the two stay contiguous.
  uint32_t keep = uint32_t(m_end - m_position);
  if (keep > kFrontRoom) keep = kFrontRoom;
  uint8_t* data = m_input + kFrontRoom;
  std::memmove(data - keep, m_end - keep, keep);
  uint32_t got = 0;
  bool ok = true;
  while (!m_endOfData && got < kDataRoom && m_source) {
    uint8_t end = 0;
    int32_t n = m_source->read(data + got, int32_t(kDataRoom - got), &end);
    // A count larger than the room offered is treated like a read error. The padding is still
    // added below, so a caller that reads on meets EOI.
    if (n < 0 || uint32_t(n) > kDataRoom - got) {
      fail(KtJpegError::kSourceFailed);
      m_endOfData = 1;
      ok = false;
      break;
    }
    got += uint32_t(n);
    // A source that delivers nothing without saying so has ended too: never spin on it.
    if (end || n == 0) m_endOfData = 1;
  }
  m_position = data - keep;
  m_end = data + got;
  // Marks where source bytes stop and padding starts; truncation is judged against it, not against
  // m_end.
  m_realEnd = m_end;
  // Once the source has ended, a further call writes the padding anew, so nextByte has something
  // to return however far a damaged file makes it read.
  if (m_endOfData) {
    for (uint32_t i = 0; i < kPadding; i += 2) m_end[i] = 0xFF, m_end[i + 1] = kMarkerEoi;
    m_end += kPadding;
  }
  return ok;
}

uint32_t KtJpegReader::nextByte() {
  if (m_position >= m_end) (void)refill();  // a failed source leaves EOI padding behind
  return *m_position++;
}

uint32_t KtJpegReader::readWord() {
  uint32_t high = nextByte();
  return (high << 8) | nextByte();
}

// Entropy bytes: 0xFF 0x00 is 0xFF; at a marker the input stays put and 1-bits are supplied.
void KtJpegReader::fillBits() {
  // m_bits holds the unread bits at its top end and m_bitCount says how many are valid. Filling
  // stops above 56, since another whole byte would no longer fit.
  while (m_bitCount <= 56) {
    if (m_end - m_position < 2) (void)refill();
    uint32_t b = m_position[0];
    if (b != 0xFF) {
      ++m_position;
    } else if (m_position[1] == 0x00) {
      m_position += 2;
    } else {
      // Meeting a real marker early is not flagged; the truncation warning is for the padding
      // behind the source's last byte.
      if (m_position >= m_realEnd) m_warnings |= KtJpegWarning::kTruncated;
      // Sets every bit below the valid ones. The position stays on the marker, so processRestart
      // or nextMarker can still read it.
      m_bits |= ~uint64_t(0) >> m_bitCount;
      m_bitCount = 64;
      return;
    }
    m_bits |= uint64_t(b) << (56 - m_bitCount);
    m_bitCount += 8;
  }
}

inline uint32_t KtJpegReader::getBits(uint32_t n) {
  // Without this exit the shift below would be by 64, which is undefined for a 64-bit value.
  if (n == 0) return 0;
  if (m_bitCount < n) fillBits();
  uint32_t v = uint32_t(m_bits >> (64 - n));
  m_bits <<= n;
  m_bitCount -= n;
  return v;
}

inline int32_t KtJpegReader::decodeSymbol(const Huffman& table, int32_t* value, bool withValue) {
  // 32 bits cover the longest code, 16 bits, with its longest magnitude, 15 bits, so one fill
  // serves both.
  if (m_bitCount < 32) fillBits();
  uint32_t entry = table.fast[m_bits >> 56];
  // Short code and magnitude were resolved together by buildHuffman, so a single lookup finishes
  // the symbol.
  if (withValue && (entry & 0x8000)) {
    uint32_t used = (entry >> 8) & 31;
    m_bits <<= used;
    m_bitCount -= used;
    *value = int32_t(entry) >> 16;
    return int32_t(entry & 0xFF);
  }
  uint32_t symbol = 0, length = 0;
  if (entry & 0x4000) {
    // A canonical code of a given length is no larger than the largest one of that length, so the
    // first length that passes this test is the code's length.
    for (length = 9; length <= 16; ++length) {
      int32_t code = int32_t(m_bits >> (64 - length));
      if (code <= table.maxCode[length]) {
        symbol = table.values[table.valueOffset[length] + code];
        break;
      }
    }
    // No length matched: 9 bits are dropped and symbol 0 is returned, so decoding moves on through
    // damaged data.
    if (length > 16) {
      m_warnings |= KtJpegWarning::kBadCode;
      symbol = 0;
      length = 9;
    }
  } else if (entry != 0) {
    symbol = entry & 0xFF;
    length = table.lengthOf[symbol];
  } else {
    // Bits that begin no code read as symbol 0; the image goes on, flagged as damaged.
    m_warnings |= KtJpegWarning::kBadCode;
    // With a value wanted nothing is consumed, yet the block loops still finish: symbol 0 reads as
    // a zero DC difference or as the end of a block.
    length = withValue ? 0 : table.lengthOf[0];
  }
  m_bits <<= length;
  m_bitCount -= length;
  if (withValue) {
    // The low four bits of the symbol give the number of magnitude bits that follow the code.
    uint32_t size = symbol & 15;
    *value = extend(getBits(size), size);
  }
  return int32_t(symbol);
}

int32_t KtJpegReader::findStart() {
  uint32_t previous = nextByte();
  uint32_t current = nextByte();
  // An SOI in the first two bytes is accepted as it stands. Further in, where the two bytes may
  // match by chance, it must be followed by another 0xFF.
  if (previous == 0xFF && current == kMarkerSoi) return KtJpegError::kNone;
  for (uint32_t i = 0; i < 4095; ++i) {
    previous = current;
    current = nextByte();
    // The end padding consists of EOI markers, so a source that runs out without an SOI also stops
    // here.
    if (previous == 0xFF && current == kMarkerEoi) return fail(KtJpegError::kNoStart);
    if (previous == 0xFF && current == kMarkerSoi) {
      // The next byte is looked at without being consumed, so it has to be in the buffer first.
      if (m_position >= m_end) (void)refill();
      return *m_position == 0xFF ? KtJpegError::kNone : fail(KtJpegError::kNoStart);
    }
  }
  return fail(KtJpegError::kNoStart);
}

// Reads tables on the way; returns frame markers, SOI, EOI and SOS to the caller.
int32_t KtJpegReader::nextMarker(uint32_t* marker) {
  for (;;) {
    if (m_error) return m_error;
    uint32_t b = nextByte();
    // Bytes ahead of a marker are skipped, among them entropy data a scan left unread. The loop
    // ends even on a truncated file, because the padding supplies EOI.
    if (b != 0xFF) continue;
    // A marker may be preceded by extra 0xFF fill bytes.
    do b = nextByte(); while (b == 0xFF);
    // 0xFF 0x00 is a stuffed data byte, not a marker.
    if (b == 0x00) continue;
    int32_t rc = KtJpegError::kNone;
    if ((b >= 0xC0 && b <= 0xCF && b != kMarkerDht && b != kMarkerJpg && b != kMarkerDac) || b == kMarkerSoi ||
        b == kMarkerEoi || b == kMarkerSos) {
      *marker = b;
      return KtJpegError::kNone;
    } else if (b == kMarkerDht) {
      rc = readHuffmanTables();
    } else if (b == kMarkerDqt) {
      rc = readQuantTables();
    } else if (b == kMarkerDri) {
      rc = readRestartInterval();
    } else if (b == kMarkerDac) {
      rc = fail(KtJpegError::kArithmetic);
    } else if (b == kMarkerTem || b == kMarkerJpg || (b >= 0xD0 && b <= 0xD7)) {
      // Restart markers belong inside a scan, where processRestart consumes them; met here they
      // are an error.
      rc = fail(KtJpegError::kBadMarker);
    } else {
      rc = skipSegment();
    }
    if (rc) return rc;
  }
}

int32_t KtJpegReader::skipSegment() {
  // Segment lengths include their own two bytes, so 2 is an empty segment and anything less is
  // malformed.
  uint32_t length = readWord();
  if (length < 2) return fail(KtJpegError::kBadSegmentLength);
  for (uint32_t i = 2; i < length; ++i) (void)nextByte();
  return m_error;
}

// Reads the frame header for the marker open has accepted; 0xC2 is the progressive one. Sampling
// factors are stored as read and checked later by setUpFrame, which also turns away frames with no
// components.
int32_t KtJpegReader::readFrame(uint32_t marker) {
  m_progressive = marker == 0xC2;
  uint32_t length = readWord();
  uint32_t precision = nextByte();
  uint32_t height = readWord();
  uint32_t width = readWord();
  uint32_t count = nextByte();
  if (precision != 8) return fail(KtJpegError::kBadPrecision);
  // Both sides end at 16384, so even four bytes a pixel come to 2^30 at most and the output size
  // in decodeStream fits 32 bits.
  if (height == 0 || height > 16384) return fail(KtJpegError::kBadHeight);
  if (width == 0 || width > 16384) return fail(KtJpegError::kBadWidth);
  if (count > 4) return fail(KtJpegError::kTooManyComponents);
  if (length != 8 + 3 * count) return fail(KtJpegError::kBadFrameLength);
  m_width = int32_t(width);
  m_height = int32_t(height);
  m_componentCount = int32_t(count);
  for (uint32_t i = 0; i < count; ++i) {
    Component& c = m_components[i];
    c.id = uint8_t(nextByte());
    uint32_t factors = nextByte();
    c.h = uint8_t(factors >> 4);
    c.v = uint8_t(factors & 15);
    c.quant = uint8_t(nextByte());
  }
  return m_error;
}

// One segment may carry several tables, each a class and number byte, 16 counts and the symbols.
// Only the raw lists are stored; setUpScan builds the lookup tables, so a table redefined between
// progressive scans takes effect with the next scan.
int32_t KtJpegReader::readHuffmanTables() {
  uint32_t length = readWord();
  if (length < 2) return fail(KtJpegError::kBadHuffmanLength);
  uint32_t left = length - 2;
  while (left > 0) {
    if (left < 17) return fail(KtJpegError::kBadHuffmanLength);
    uint32_t classAndNumber = nextByte();
    uint8_t counts[17] = {};
    uint32_t total = 0;
    for (uint32_t i = 1; i <= 16; ++i) total += counts[i] = uint8_t(nextByte());
    if (total > 255) return fail(KtJpegError::kBadHuffmanCounts);
    if (left < 17 + total) return fail(KtJpegError::kBadHuffmanLength);
    // DC tables 0 to 3 take slots 0 to 3, AC tables the four after them: byte 0x12, AC table 2,
    // goes to slot 6.
    uint32_t slot = (classAndNumber & 15) + ((classAndNumber >> 4) ? 4 : 0);
    if (slot > 7) return fail(KtJpegError::kBadHuffmanSlot);
    // A redefined table reuses its memory, which keeps files that repeat their tables from growing
    // the arena.
    if (!m_huffman[slot]) {
      m_huffman[slot] = static_cast<Huffman*>(arenaAlloc(sizeof(Huffman)));
      if (!m_huffman[slot]) return m_error;
    }
    Huffman& table = *m_huffman[slot];
    std::memcpy(table.counts, counts, sizeof(counts));
    std::memset(table.values, 0, sizeof(table.values));
    for (uint32_t i = 0; i < total; ++i) table.values[i] = uint8_t(nextByte());
    left -= 17 + total;
  }
  return m_error;
}

// Entries stay in the zigzag order of the file, so q[k] pairs with the k-th coefficient as it is
// decoded, before kZigzag gives its place in the block.
int32_t KtJpegReader::readQuantTables() {
  uint32_t length = readWord();
  if (length < 2) return fail(KtJpegError::kBadQuantLength);
  uint32_t left = length - 2;
  while (left > 0) {
    uint32_t precisionAndNumber = nextByte();
    uint32_t number = precisionAndNumber & 15;
    bool wide = (precisionAndNumber >> 4) != 0;
    if (number > 3) return fail(KtJpegError::kBadQuantSlot);
    // A table takes its header byte plus 64 entries of one or two bytes, hence 65 or 129.
    if (left < (wide ? 129u : 65u)) return fail(KtJpegError::kShortQuantTable);
    if (!m_quant[number]) {
      m_quant[number] = static_cast<uint16_t*>(arenaAlloc(128));
      if (!m_quant[number]) return m_error;
    }
    for (uint32_t k = 0; k < 64; ++k) m_quant[number][k] = uint16_t(wide ? readWord() : nextByte());
    left -= wide ? 129 : 65;
  }
  return m_error;
}

// An interval of 0 turns restarts off, since the block loops test it before counting.
int32_t KtJpegReader::readRestartInterval() {
  if (readWord() != 4) return fail(KtJpegError::kBadRestartHeader);
  m_restartInterval = readWord();
  return m_error;
}

int32_t KtJpegReader::readScanHeader() {
  uint32_t length = readWord();
  uint32_t count = nextByte();
  if (count < 1 || count > 4 || length != 6 + 2 * count) return fail(KtJpegError::kBadScanHeader);
  m_scanCount = count;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t id = nextByte();
    uint32_t slots = nextByte();
    // Components are named by id in the file; the scan keeps their index in the frame instead.
    uint32_t index = 0;
    while (index < uint32_t(m_componentCount) && m_components[index].id != id) ++index;
    if (index >= uint32_t(m_componentCount)) return fail(KtJpegError::kBadScanComponent);
    m_scanComponent[i] = uint8_t(index);
    m_scanDc[i] = uint8_t(slots >> 4);
    // The added 4 moves the AC number to the upper slots. Numbers beyond the eight slots are
    // caught in setUpScan before use.
    m_scanAc[i] = uint8_t((slots & 15) + 4);
  }
  m_spectralStart = nextByte();
  m_spectralEnd = nextByte();
  uint32_t bits = nextByte();
  m_high = bits >> 4;
  m_low = bits & 15;
  // A sequential scan codes the whole block, so the header's own band is replaced by 0 to 63.
  if (!m_progressive) {
    m_spectralStart = 0;
    m_spectralEnd = 63;
  }
  return m_error;
}

// Canonical codes as T.81 Annex C orders them; codes that do not fit their length are dropped.
int32_t KtJpegReader::buildHuffman(uint32_t slot) {
  Huffman& t = *m_huffman[slot];
  std::memset(t.fast, 0, sizeof(t.fast));
  std::memset(t.lengthOf, 0, sizeof(t.lengthOf));
  uint32_t code = 0, index = 0;
  for (uint32_t length = 1; length <= 16; ++length) {
    // Codes of one length are consecutive, so one offset per length is enough. With two codes of
    // length 2 and one of length 3, the first two are 00 and 01; length 3 starts at code 4 with
    // index 2, offset -2, and code 4 finds values[2].
    t.valueOffset[length] = int32_t(index) - int32_t(code);
    t.maxCode[length] = -1;
    for (uint32_t i = 0; i < t.counts[length]; ++i, ++code, ++index) {
      // Code and index still advance for a dropped code, so the symbols after it keep their
      // places.
      if (code >= (1u << length)) continue;
      uint8_t symbol = t.values[index];
      if (t.lengthOf[symbol] == 0) t.lengthOf[symbol] = uint8_t(length);
      t.maxCode[length] = int32_t(code);
      if (length <= 8) {
        uint32_t size = symbol & 15, spare = 8 - length;
        // A code shorter than 8 bits fills each table entry that begins with it, whatever the
        // spare bits are.
        for (uint32_t low = 0; low < (1u << spare); ++low) {
          uint32_t at = (code << spare) | low;
          uint32_t entry = symbol | (length << 8);
          // When the magnitude bits also fit in the 8 looked up, the value is stored too. Code 100
          // with symbol 0x02 and next bits 01 gives extend(1, 2) = -2 with 5 bits consumed.
          if (length + size <= 8) {
            uint32_t bits = (at >> (spare - size)) & ((1u << size) - 1);
            entry = symbol | ((length + size) << 8) | 0x8000 | (uint32_t(extend(bits, size)) << 16);
          }
          t.fast[at] = entry;
        }
      } else {
        // Longer codes with the same first 8 bits share this mark, and decodeSymbol searches
        // lengths 9 to 16 for them.
        t.fast[code >> (length - 8)] = 0x4000;
      }
    }
    code <<= 1;
  }
  t.maxCode[17] = 0x7FFFFFFF;
  return KtJpegError::kNone;
}

int32_t KtJpegReader::setUpFrame() {
  const Component* c = m_components;
  if (m_componentCount == 1) {
    if (c[0].h != 1 || c[0].v != 1) return fail(KtJpegError::kBadSampling);
    m_layout = Layout::kGrey;
  } else if (m_componentCount == 3) {
    // Accepted colour frames have chroma at 1x1 and luma at 1 or 2 each way, the four layouts
    // convertLine can handle.
    if (c[1].h != 1 || c[1].v != 1 || c[2].h != 1 || c[2].v != 1 || c[0].h < 1 || c[0].h > 2 || c[0].v < 1 ||
        c[0].v > 2)
      return fail(KtJpegError::kBadSampling);
    static const Layout kLayouts[2][2] = {{Layout::k1x1, Layout::k1x2}, {Layout::k2x1, Layout::k2x2}};
    m_layout = kLayouts[c[0].h - 1][c[0].v - 1];
  } else {
    return fail(KtJpegError::kBadComponentCount);
  }
  m_maxH = c[0].h;
  m_maxV = c[0].v;
  m_mcuWidth = 8u * m_maxH;
  m_mcuHeight = 8u * m_maxV;
  // A 2x2 MCU has four luma blocks and one of each chroma, 6 in total.
  m_blocksPerMcu = m_componentCount == 1 ? 1 : uint32_t(m_maxH * m_maxV) + 2;
  uint32_t n = 0;
  for (uint32_t i = 0; i < uint32_t(m_maxH * m_maxV); ++i) m_blockOrder[n++] = 0;
  if (m_componentCount == 3) m_blockOrder[n++] = 1, m_blockOrder[n++] = 2;
  m_mcusAcross = (uint32_t(m_width) + m_mcuWidth - 1) / m_mcuWidth;
  m_mcusDown = (uint32_t(m_height) + m_mcuHeight - 1) / m_mcuHeight;
  m_bytesPerPixel = m_componentCount == 1 ? 1 : 4;
  m_lineBytes = m_bytesPerPixel * uint32_t(m_width);
  if (m_mcusAcross * m_blocksPerMcu > 8192) return fail(KtJpegError::kRowTooWide);
  for (uint32_t i = 0; i < uint32_t(m_componentCount); ++i) {
    Component& k = m_components[i];
    // A component's own size in blocks, which a scan of that component alone follows. The buffer
    // is wider, in whole MCUs: at width 100 with 2x2 luma there are 13 blocks across but 7 MCUs,
    // so the buffer holds 14.
    k.blocksAcross = ((uint32_t(m_width) * k.h + m_maxH - 1) / m_maxH + 7) / 8;
    k.blocksDown = ((uint32_t(m_height) * k.v + m_maxV - 1) / m_maxV + 7) / 8;
    k.bufferAcross = m_mcusAcross * k.h;
  }
  // convertLine writes whole MCUs, so a line has room up to the next multiple of 16 pixels: width
  // 100 gets 112.
  uint32_t lineRoom = m_bytesPerPixel * 16 * ((uint32_t(m_width) + 15) / 16);
  uint32_t lineCount = (m_layout == Layout::k1x2 || m_layout == Layout::k2x2) ? 2 : 1;
  // transformMcu expands each chroma block of a 2x2 MCU to four, so 4 + 4 + 4 blocks of samples
  // are kept instead of 6.
  uint32_t sampleBlocks = m_mcusAcross * (m_layout == Layout::k2x2 ? 12 : m_blocksPerMcu);
  m_blocks = static_cast<int16_t*>(arenaAlloc(m_blocksPerMcu * 128));
  m_extents = static_cast<uint8_t*>(arenaAlloc(10));
  m_samples = static_cast<uint8_t*>(arenaAlloc(sampleBlocks * 64));
  for (uint32_t i = 0; i < lineCount; ++i) m_lines[i] = static_cast<uint8_t*>(arenaAlloc(lineRoom));
  // A failed arenaAlloc sets m_error, so this one test covers the allocations above and must come
  // before the memory is touched.
  if (m_error) return m_error;
  // Blocks start clear; after each transform only the positions it used are cleared again.
  std::memset(m_blocks, 0, m_blocksPerMcu * 128);
  std::memset(m_extents, 0, 10);
  for (uint32_t i = 0; i < lineCount; ++i) std::memset(m_lines[i], 0, lineRoom);
  m_linesLeft = uint32_t(m_height);
  m_colour.build();
  return KtJpegError::kNone;
}

// Returns 0 when a scan is ready, 1 when EOI came instead, and an error code otherwise.
int32_t KtJpegReader::setUpScan() {
  uint32_t marker = 0;
  if (nextMarker(&marker)) return m_error;
  if (marker == kMarkerEoi) return 1;
  if (marker != kMarkerSos) return fail(KtJpegError::kBadMarker);
  if (readScanHeader()) return m_error;
  // A scan with one component is not interleaved: its MCU is a single block, and it leaves out the
  // blocks that only pad the last MCU.
  if (m_scanCount == 1) {
    const Component& c = m_components[m_scanComponent[0]];
    m_scanMcusAcross = c.blocksAcross;
    m_scanMcusDown = c.blocksDown;
    m_scanBlocksPerMcu = 1;
    m_scanOrder[0] = 0;
  } else {
    m_scanMcusAcross = ((uint32_t(m_width) + 7) / 8 + m_maxH - 1) / m_maxH;
    m_scanMcusDown = ((uint32_t(m_height) + 7) / 8 + m_maxV - 1) / m_maxV;
    uint32_t n = 0;
    for (uint32_t i = 0; i < m_scanCount; ++i) {
      const Component& c = m_components[m_scanComponent[i]];
      // An interleaved MCU holds at most ten blocks; more would run past the order table.
      if (n + uint32_t(c.h * c.v) > sizeof(m_scanOrder)) return fail(KtJpegError::kBadSampling);
      for (uint32_t j = 0; j < uint32_t(c.h * c.v); ++j) m_scanOrder[n++] = uint8_t(i);
    }
    m_scanBlocksPerMcu = n;
  }
  for (uint32_t i = 0; i < m_scanCount; ++i) {
    // Tables are required just for the band the scan codes, so a progressive DC scan needs no AC
    // table.
    bool needDc = m_spectralStart == 0, needAc = m_spectralEnd > 0;
    if ((needDc && (m_scanDc[i] > 7 || !m_huffman[m_scanDc[i]])) || (needAc && (m_scanAc[i] > 7 || !m_huffman[m_scanAc[i]])))
      return fail(KtJpegError::kNoHuffmanTable);
    uint32_t q = m_components[m_scanComponent[i]].quant;
    if (q > 3 || !m_quant[q]) return fail(KtJpegError::kNoQuantTable);
  }
  for (uint32_t slot = 0; slot < 8; ++slot)
    if (m_huffman[slot]) (void)buildHuffman(slot);  // building cannot fail
  // DC values are coded as differences, and a new scan starts them from zero.
  std::memset(m_predictor, 0, sizeof(m_predictor));
  m_eobRun = 0;
  m_restartsLeft = m_restartInterval;
  m_expectedRestart = 0;
  resetBits();
  return KtJpegError::kNone;
}

int32_t KtJpegReader::processRestart() {
  resetBits();
  uint32_t b = 0;
  uint32_t i = 0;
  // Up to 1536 bytes of leftover data are skipped in search of the marker, so a damaged interval
  // need not end the decode.
  for (; i < 1536; ++i) {
    b = nextByte();
    if (b == 0xFF) break;
  }
  if (b != 0xFF) return fail(KtJpegError::kBadRestart);
  do b = nextByte(); while (b == 0xFF);
  if (m_endOfData && m_position - 1 >= m_realEnd) {
    // The marker is the end padding's: a truncated file goes on as one without restarts does,
    // its entropy data reading as 1-bits at that marker (the padding is FF D9 pairs).
    m_position -= 2;
    m_warnings |= KtJpegWarning::kTruncated;
  } else if (b != 0xD0 + m_expectedRestart) {
    return fail(KtJpegError::kBadRestart);
  }
  std::memset(m_predictor, 0, sizeof(m_predictor));
  m_eobRun = 0;
  m_restartsLeft = m_restartInterval;
  // Restart markers count from 0xD0 to 0xD7 and start over, so one out of sequence reveals a lost
  // interval.
  m_expectedRestart = (m_expectedRestart + 1) & 7;
  return KtJpegError::kNone;
}

// Decodes one sequential block, dequantising as it goes. Zero coefficients are not written, so the
// block must be clear on entry, which transformMcu sees to after use.
int32_t KtJpegReader::decodeBlock(uint32_t scanIndex, int16_t* block, uint8_t* extent) {
  const Huffman& dc = *m_huffman[m_scanDc[scanIndex]];
  const Huffman& ac = *m_huffman[m_scanAc[scanIndex]];
  const uint16_t* q = m_quant[m_components[m_scanComponent[scanIndex]].quant];
  int32_t value = 0;
  (void)decodeSymbol(dc, &value, true);
  int32_t& predictor = m_predictor[scanIndex];
  // Adding as unsigned lets a predictor run up by damaged data wrap instead of overflowing.
  predictor = int32_t(uint32_t(predictor) + uint32_t(value));
  block[0] = to16(uint32_t(predictor) * q[0]);
  // Tracks the last coefficient written. The extent made from it tells the transform how much of
  // the block is in use.
  uint32_t last = 0;
  for (uint32_t k = 1; k < 64;) {
    uint32_t symbol = uint32_t(decodeSymbol(ac, &value, true));
    uint32_t run = symbol >> 4, size = symbol & 15;
    if (size) {
      // Symbol 0x23 at k = 1 skips two zeros, stores a 3-bit value at zigzag position 3 and goes
      // on at 4.
      k += run;
      if (k > 63) return fail(KtJpegError::kBadCoefficient);
      block[kZigzag[k]] = to16(uint32_t(value) * q[k]);
      last = k++;
    } else if (run == 15) {
      // A run of 15 with no value stands for sixteen zeros; ending exactly at 64 is allowed.
      if (k + 16 > 64) return fail(KtJpegError::kBadCoefficient);
      k += 16;
    } else {
      break;
    }
  }
  *extent = uint8_t(last + 1);
  return KtJpegError::kNone;
}

void KtJpegReader::transformMcu(uint32_t mcu, int16_t* blocks, const uint8_t* extents) {
  uint32_t perMcu = m_layout == Layout::k2x2 ? 12 : m_blocksPerMcu;
  uint8_t* out = m_samples + mcu * perMcu * 64;
  for (uint32_t i = 0; i < m_blocksPerMcu; ++i) {
    int16_t* block = blocks + i * 64;
    uint32_t extent = extents[i] ? extents[i] : 1;
    if (m_layout == Layout::k2x2 && i >= 4) {
      // Block 4 fills output blocks 4 to 7 and block 5 fills 8 to 11, so both chroma planes end up
      // with the layout of luma.
      KtJpegTransform::upsampleChroma(block, extent, out + (4 + (i - 4) * 4) * 64);
    } else {
      KtJpegTransform::inverseBlock(block, extent, out + i * 64);
    }
    // Clearing just the used positions keeps the blocks zero for the next MCU without wiping 64
    // values each time.
    for (uint32_t k = 0; k < extent; ++k) block[kZigzag[k]] = 0;
  }
}

int32_t KtJpegReader::decodeSequentialRow() {
  for (uint32_t mcu = 0; mcu < m_mcusAcross; ++mcu) {
    if (m_restartInterval) {
      // The marker is read ahead of the next MCU rather than after the last one of an interval, so
      // none is expected at the end of the image.
      if (m_restartsLeft == 0 && processRestart()) return m_error;
      --m_restartsLeft;
    }
    for (uint32_t i = 0; i < m_blocksPerMcu; ++i)
      if (decodeBlock(m_scanOrder[i], m_blocks + i * 64, m_extents + i)) return m_error;
    transformMcu(mcu, m_blocks, m_extents);
    if (m_error) return m_error;
  }
  return m_error;
}

// One block of a progressive scan, in zigzag order, by the four procedures of T.81 G.1.2.
int32_t KtJpegReader::decodeProgressiveBlock(uint32_t scanIndex, int16_t* block) {
  int32_t value = 0;
  if (m_spectralStart == 0) {
    if (m_high == 0) {
      (void)decodeSymbol(*m_huffman[m_scanDc[scanIndex]], &value, true);
      int32_t& predictor = m_predictor[scanIndex];
      predictor = int32_t(uint32_t(predictor) + uint32_t(value));
      block[0] = to16(uint32_t(predictor) << m_low);
    } else if (getBits(1)) {
      // A DC refinement scan has one bit per block, which sets the next lower bit of the stored
      // value.
      block[0] = to16(uint16_t(block[0]) | (1u << m_low));
    }
    return KtJpegError::kNone;
  }
  const Huffman& ac = *m_huffman[m_scanAc[scanIndex]];
  if (m_high == 0) {
    // An earlier end-of-band run covers this block, so it takes no bits from the stream.
    if (m_eobRun > 0) {
      --m_eobRun;
      return KtJpegError::kNone;
    }
    for (uint32_t k = m_spectralStart; k <= m_spectralEnd; ++k) {
      uint32_t symbol = uint32_t(decodeSymbol(ac, &value, true));
      uint32_t run = symbol >> 4, size = symbol & 15;
      if (size) {
        k += run;
        if (k > 63) return fail(KtJpegError::kBadCoefficient);
        // Stored in zigzag order and not yet dequantised, because later scans refine the raw
        // value; assembleProgressiveRow does both steps at output.
        block[k] = to16(uint32_t(value) << m_low);
      } else if (run == 15) {
        // The loop's own increment adds the sixteenth.
        k += 15;
      } else {
        // The run includes this block, hence the 1 taken off: run 3 with extra bits 101 gives 8 +
        // 5 - 1 = 12 further blocks.
        m_eobRun = (1u << run) + getBits(run) - 1;
        break;
      }
    }
    return KtJpegError::kNone;
  }
  return refineAc(ac, block);
}

int32_t KtJpegReader::refineAc(const Huffman& ac, int16_t* block) {
  const int32_t plus = int32_t(1u << m_low), minus = -plus;
  auto refine = [&](uint32_t k) {
    int32_t c = block[k];
    // The correction bit must be read even if the coefficient already has this bit, so getBits
    // stands first. The value moves away from zero: with m_low 0, 4 becomes 5 and -4 becomes -5.
    if (getBits(1) && (c & plus) == 0) block[k] = to16(uint32_t(c + (c >= 0 ? plus : minus)));
  };
  uint32_t k = m_spectralStart;
  if (m_eobRun == 0) {
    for (; k <= m_spectralEnd; ++k) {
      int32_t unused = 0;
      uint32_t symbol = uint32_t(decodeSymbol(ac, &unused, false));
      int32_t run = int32_t(symbol >> 4);
      uint32_t size = symbol & 15;
      int32_t fresh = 0;
      if (size) {
        // A coefficient that becomes non-zero in a refinement scan is plus or minus one step, so a
        // single sign bit follows the code.
        if (size != 1) return fail(KtJpegError::kBadCoefficient);
        fresh = getBits(1) ? plus : minus;
      } else if (run != 15) {
        // Nothing is taken off here, unlike in the first pass: the rest of this block still needs
        // its corrections below, and the run is counted down after them.
        m_eobRun = (1u << run) + getBits(uint32_t(run));
        break;
      }
      // Step over `run` zero coefficients, refining the non-zero ones passed on the way.
      for (; k <= m_spectralEnd; ++k) {
        if (block[k] != 0) {
          refine(k);
        } else if (--run < 0) {
          break;
        }
      }
      // The sign was read before the correction bits, as the stream orders them, but the place is
      // known only after the zeros are counted. The test on k keeps the write inside the block.
      if (fresh && k <= 63) block[k] = to16(uint32_t(fresh));
    }
  }
  if (m_eobRun > 0) {
    for (; k <= m_spectralEnd; ++k)
      if (block[k] != 0) refine(k);
    --m_eobRun;
  }
  return KtJpegError::kNone;
}

int32_t KtJpegReader::decodeProgressive() {
  for (uint32_t i = 0; i < uint32_t(m_componentCount); ++i) {
    Component& c = m_components[i];
    // 128 bytes hold one block of 64 coefficients. Whole MCUs are stored, since interleaved scans
    // also code the padding blocks.
    uint32_t bytes = c.bufferAcross * (m_mcusDown * c.v) * 128;
    c.coefficients = static_cast<int16_t*>(arenaAlloc(bytes));
    if (!c.coefficients) return m_error;
    // Scans build on what is stored, and a band no scan delivers stays zero.
    std::memset(c.coefficients, 0, bytes);
  }
  for (;;) {
    int32_t rc = setUpScan();
    if (rc == 1) break;
    if (rc) return m_error;
    // DC and AC must come in separate scans, and an AC scan carries one component.
    if (m_spectralStart > m_spectralEnd || m_spectralEnd > 63 || (m_spectralStart == 0 && m_spectralEnd != 0) ||
        (m_spectralStart > 0 && m_scanCount > 1))
      return fail(KtJpegError::kBadSpectrum);
    // A refinement scan adds exactly one bit below the precision reached before.
    if (m_high != 0 && m_low + 1 != m_high) return fail(KtJpegError::kBadRefinement);
    for (uint32_t my = 0; my < m_scanMcusDown; ++my) {
      for (uint32_t mx = 0; mx < m_scanMcusAcross; ++mx) {
        if (m_restartInterval) {
          if (m_restartsLeft == 0 && processRestart()) return m_error;
          --m_restartsLeft;
        }
        for (uint32_t b = 0; b < m_scanBlocksPerMcu; ++b) {
          uint32_t s = m_scanOrder[b];
          const Component& c = m_components[m_scanComponent[s]];
          uint32_t bx = mx, by = my;
          if (m_scanCount > 1) {
            uint32_t first = 0;
            while (m_scanOrder[first] != s) ++first;
            // Position of the block among its component's blocks in the MCU: for 2x2 luma, number
            // 3 is the right block of the lower row.
            uint32_t within = b - first;
            bx = mx * c.h + within % c.h;
            by = my * c.v + within / c.h;
          }
          int16_t* block = c.coefficients + (by * c.bufferAcross + bx) * 64;
          if (decodeProgressiveBlock(s, block)) return m_error;
        }
      }
    }
    resetBits();
  }
  // Output walks every frame component in frame order.
  m_scanCount = uint32_t(m_componentCount);
  for (uint32_t i = 0; i < m_scanCount; ++i) m_scanComponent[i] = uint8_t(i);
  return m_error;
}

// Turns one MCU row of stored coefficients into samples. It reads the row at m_mcuRow, so nextLine
// has to call it before moving that on.
void KtJpegReader::assembleProgressiveRow() {
  for (uint32_t mx = 0; mx < m_mcusAcross; ++mx) {
    uint32_t b = 0;
    for (uint32_t i = 0; i < uint32_t(m_componentCount); ++i) {
      const Component& c = m_components[i];
      const uint16_t* q = c.quant <= 3 ? m_quant[c.quant] : nullptr;  // null: never scanned
      for (uint32_t j = 0; j < uint32_t(c.h * c.v); ++j, ++b) {
        uint32_t bx = mx * c.h + j % c.h, by = m_mcuRow * c.v + j / c.h;
        const int16_t* source = c.coefficients + (by * c.bufferAcross + bx) * 64;
        int16_t* block = m_blocks + b * 64;
        // Trailing zeros are left out so that the transform gets the same kind of extent
        // decodeBlock would give.
        uint32_t last = 63;
        while (last > 0 && source[last] == 0) --last;
        for (uint32_t k = 0; k <= last; ++k)
          block[kZigzag[k]] = q ? to16(uint32_t(int32_t(source[k])) * q[k]) : int16_t(0);
        m_extents[b] = uint8_t(last + 1);
      }
    }
    transformMcu(mx, m_blocks, m_extents);
  }
}

void KtJpegReader::convertLine(uint32_t y, uint8_t* out) {
  const uint8_t* samples = m_samples;
  const KtJpegTransform::ColourTables& colour = m_colour;
  switch (m_layout) {
  case Layout::kGrey:
    for (uint32_t mcu = 0; mcu < m_mcusAcross; ++mcu) std::memcpy(out + mcu * 8, samples + mcu * 64 + y * 8, 8);
    break;
  case Layout::k1x1:
    for (uint32_t mcu = 0; mcu < m_mcusAcross; ++mcu, out += 32) {
      const uint8_t* s = samples + mcu * 192 + y * 8;
      KtJpegTransform::convertEight(s, s + 64, s + 128, out);
    }
    break;
  case Layout::k2x1:
    for (uint32_t mcu = 0; mcu < m_mcusAcross; ++mcu, out += 64) {
      // A 2x1 MCU is two luma blocks, then Cb, then Cr. Pixel 9 takes sample 1 of the second luma
      // block and chroma sample 4.
      const uint8_t* s = samples + mcu * 256 + y * 8;
      for (uint32_t x = 0; x < 16; ++x)
        colour.convert(s[(x >> 3) * 64 + (x & 7)], s[128 + (x >> 1)], s[192 + (x >> 1)], out + x * 4);
    }
    break;
  case Layout::k1x2:
    for (uint32_t mcu = 0; mcu < m_mcusAcross; ++mcu, out += 32) {
      const uint8_t* s = samples + mcu * 256;
      const uint8_t* luma = s + (y >> 3) * 64 + (y & 7) * 8;
      const uint8_t* chroma = s + 128 + (y >> 1) * 8;
      for (uint32_t x = 0; x < 8; ++x) colour.convert(luma[x], chroma[x], chroma[64 + x], out + x * 4);
    }
    break;
  case Layout::k2x2:
    for (uint32_t mcu = 0; mcu < m_mcusAcross; ++mcu) {
      // Y, Cb and Cr quadrant blocks share one layout: the same offset finds all three.
      const uint8_t* s = samples + mcu * 768 + (y >> 3) * 128 + (y & 7) * 8;
      for (uint32_t half = 0; half < 2; ++half, s += 64, out += 32) KtJpegTransform::convertEight(s, s + 256, s + 512, out);
    }
    break;
  }
}

int32_t KtJpegReader::open(KtJpegSource* source) {
  if (m_error) return -1;
  m_source = source;
  // An empty window makes the first nextByte fetch data from the source.
  m_position = m_end = m_realEnd = m_input + kFrontRoom;
  m_endOfData = 0;
  uint32_t marker = 0;
  if (findStart() || nextMarker(&marker)) {
    releaseArena();
    return -1;
  }
  if (marker == 0xC9) fail(KtJpegError::kArithmetic);
  else if (marker != 0xC0 && marker != 0xC1 && marker != 0xC2) fail(KtJpegError::kUnsupportedFrame);
  if (m_error || readFrame(marker)) {
    releaseArena();
    return -1;
  }
  return 0;
}

// A progressive file is decoded completely here, since any scan may still change any row. A
// sequential one is only prepared, and nextLine decodes it row by row.
int32_t KtJpegReader::begin() {
  if (m_begun) return m_error ? -1 : 0;
  m_begun = true;
  if (m_error || m_width == 0 || setUpFrame()) {
    releaseArena();
    return -1;
  }
  if (m_progressive) {
    if (decodeProgressive()) {
      releaseArena();
      return -1;
    }
    return 0;
  }
  int32_t rc = setUpScan();
  // EOI before the first scan means there is no image data.
  if (rc == 1) rc = fail(KtJpegError::kBadMarker);
  // One interleaved scan carries the whole sequential image, in frame order.
  bool frameOrder = m_scanCount == uint32_t(m_componentCount);
  for (uint32_t i = 0; frameOrder && i < m_scanCount; ++i) frameOrder = m_scanComponent[i] == i;
  if (rc == 0 && !frameOrder) rc = fail(KtJpegError::kBadMarker);
  if (rc) {
    releaseArena();
    return -1;
  }
  return 0;
}

// Returns 0 with a line, 1 after the last line and -1 on failure. The line may point into a buffer
// that later calls overwrite, so the caller has to use it first.
int32_t KtJpegReader::nextLine(const uint8_t** line, uint32_t* bytes, uint8_t* direct) {
  if (m_error || !m_begun) return -1;
  if (m_linesLeft == 0) return 1;
  if (m_lineInRow == m_rowLines) {
    if (m_progressive) {
      assembleProgressiveRow();
    } else {
      (void)decodeSequentialRow();
      // After the last row the rest of the file is read up to EOI, so a malformed segment there
      // still fails the decode.
      if (!m_error && m_mcuRow + 1 == m_mcusDown) {
        resetBits();
        uint32_t marker = 0;
        while (!m_error && nextMarker(&marker) == 0 && marker != kMarkerEoi) {
        }
      }
    }
    if (m_error) {
      releaseArena();
      return -1;
    }
    ++m_mcuRow;
    m_lineInRow = 0;
    m_rowLines = m_mcuHeight;
  }
  uint32_t y = m_lineInRow;
  uint8_t* out = m_lines[0];
  if (m_layout == Layout::k1x2) {
    // Two lines share a chroma row here, so both are converted on the even line and the second
    // waits in m_lines[1].
    if ((y & 1) == 0) {
      convertLine(y, m_lines[0]);
      convertLine(y + 1, m_lines[1]);
    } else {
      out = m_lines[1];
    }
  } else {
    // Straight into the caller's line when no MCU reaches past the image's right edge.
    if (direct != nullptr && m_layout != Layout::kGrey && m_mcusAcross * m_mcuWidth == uint32_t(m_width)) out = direct;
    convertLine(y, out);
  }
  *line = out;
  *bytes = m_lineBytes;
  ++m_lineInRow;
  --m_linesLeft;
  return 0;
}

uint8_t* KtJpegReader::decodeMemory(KtIAllocPool& pool, uint32_t alignment, const uint8_t* data, uint32_t size,
                                    int32_t* width, int32_t* height, int32_t* components, int32_t channels,
                                    KtJpegStatus* status) {
  KtJpegMemorySource source(data, size);
  return decodeStream(pool, alignment, &source, width, height, components, channels, status);
}

namespace {

// Reduces or expands a BGR-ordered or grey line to the wanted channels. The weights for one
// channel out of colour add up to 65536, so white stays 255.
void packLine(const uint8_t* in, uint32_t width, bool colour, int32_t channels, uint8_t* out) {
  if (channels == (colour ? 4 : 1)) {
    std::memcpy(out, in, width * uint32_t(channels));
    return;
  }
  for (uint32_t x = 0; x < width; ++x) {
    uint32_t b, g, r;
    if (colour) b = in[x * 4], g = in[x * 4 + 1], r = in[x * 4 + 2];
    else b = g = r = in[x];
    if (channels == 4) {
      out[0] = uint8_t(b), out[1] = uint8_t(g), out[2] = uint8_t(r), out[3] = 255, out += 4;
    } else if (channels == 3) {
      out[0] = uint8_t(b), out[1] = uint8_t(g), out[2] = uint8_t(r), out += 3;
    } else {
      *out++ = colour ? uint8_t((19595 * r + 38470 * g + 7471 * b + 32768) >> 16) : uint8_t(b);
    }
  }
}

} // namespace

// On success the caller owns the returned block and gives it back to the pool. Null means failure;
// bad arguments, or no room for the pixels, leave the reported error at kNone.
uint8_t* KtJpegReader::decodeStream(KtIAllocPool& pool, uint32_t alignment, KtJpegSource* source, int32_t* width,
                                    int32_t* height, int32_t* components, int32_t channels, KtJpegStatus* status) {
  KtJpegStatus ignored;
  KtJpegStatus& report = status ? *status : ignored;
  report = KtJpegStatus();
  if (!components) return nullptr;
  *components = 0;
  if (!source || !width || !height || (channels != 1 && channels != 3 && channels != 4)) return nullptr;
  KtJpegReader reader(pool, alignment);
  uint8_t* pixels = nullptr;
  if (reader.open(source) == 0) {
    *width = reader.m_width;
    *height = reader.m_height;
    *components = reader.m_componentCount;
    if (reader.begin() == 0) {
      uint32_t rowBytes = uint32_t(channels) * uint32_t(reader.m_width);
      uint32_t total = rowBytes * uint32_t(reader.m_height);
      pixels = static_cast<uint8_t*>(pool.allocateAligned(total, alignment));
      if (!pixels) KtLog::outputArgs("ENGINE", "JPEG allocation failed for %d bytes\n", int32_t(total));
      const uint8_t* line = nullptr;
      uint32_t bytes = 0;
      // Lines can go straight into the result only if it has the same four-byte pixels as the
      // colour lines.
      const bool colourOut = reader.m_componentCount != 1 && channels == 4;
      for (uint32_t y = 0; pixels && y < uint32_t(reader.m_height); ++y) {
        uint8_t* row = pixels + y * rowBytes;
        if (reader.nextLine(&line, &bytes, colourOut ? row : nullptr) != 0) {
          (void)pool.deallocate(pixels);  // our own block
          pixels = nullptr;
          break;
        }
        // nextLine hands back the row itself when it wrote there directly, and then there is
        // nothing to copy.
        if (line != row) packLine(line, uint32_t(reader.m_width), reader.m_componentCount != 1, channels, row);
      }
    }
  }
  report.error = reader.m_error;
  report.warnings = reader.m_warnings;
  if (pixels && reader.m_warnings)
    KtLog::outputArgs("ENGINE", "JPEG data damaged (%s%s), delivered as decoded\n",
                      (reader.m_warnings & KtJpegWarning::kTruncated) ? "truncated " : "",
                      (reader.m_warnings & KtJpegWarning::kBadCode) ? "bad codes" : "");
  return pixels;
}

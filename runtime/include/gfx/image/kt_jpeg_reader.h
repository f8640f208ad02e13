// The engine's own JPEG decoder: baseline and progressive Huffman JPEG held in memory or read
// from a source, into packed BGRA, BGR or grey pixels allocated from the caller's pool.
#pragma once

#include "gfx/image/kt_jpeg_transform.h"

#include <cstdint>

class KtIAllocPool;

// Why a decode stopped; 0 while it is sound.
namespace KtJpegError {
inline constexpr int32_t kNone = 0;
inline constexpr int32_t kNoMemory = -224;           // an arena block could not be allocated
inline constexpr int32_t kSourceFailed = -225;       // the source's read answered -1
inline constexpr int32_t kBadRefinement = -226;      // refinement low bit not high bit - 1
inline constexpr int32_t kBadSpectrum = -227;        // spectral range or AC scan of several components
inline constexpr int32_t kRowTooWide = -228;         // more than 8192 blocks in one MCU row
inline constexpr int32_t kBadRestart = -229;         // no marker, or not the expected RSTn
inline constexpr int32_t kBadCoefficient = -230;     // run past position 63, refinement size not 1
inline constexpr int32_t kBadSampling = -231;        // sampling factors not supported
inline constexpr int32_t kBadComponentCount = -232;  // components other than 1 or 3
inline constexpr int32_t kNoHuffmanTable = -234;     // a scan uses an empty Huffman slot
inline constexpr int32_t kNoQuantTable = -235;       // a scan uses an undefined quantisation table
inline constexpr int32_t kShortQuantTable = -237;    // DQT shorter than its tables
inline constexpr int32_t kUnsupportedFrame = -238;   // first frame marker not SOF0, SOF1, SOF2
inline constexpr int32_t kNoStart = -239;            // no SOI in the first 4096 bytes
inline constexpr int32_t kBadMarker = -240;          // TEM, JPG, RSTn, or no scan where one is due
inline constexpr int32_t kArithmetic = -241;         // arithmetic coding
inline constexpr int32_t kBadScanComponent = -243;   // SOS names a component the frame lacks
inline constexpr int32_t kBadScanHeader = -244;      // SOS length or component count
inline constexpr int32_t kBadRestartHeader = -245;   // DRI length not 4
inline constexpr int32_t kBadSegmentLength = -246;   // skipped segment shorter than 2
inline constexpr int32_t kBadFrameLength = -247;     // SOF length does not fit its components
inline constexpr int32_t kTooManyComponents = -248;  // more than 4 components
inline constexpr int32_t kBadWidth = -249;           // width 0 or above 16384
inline constexpr int32_t kBadHeight = -250;          // height 0 or above 16384
inline constexpr int32_t kBadPrecision = -251;       // samples not 8 bits
inline constexpr int32_t kBadQuantSlot = -252;       // DQT table number above 3
inline constexpr int32_t kBadQuantLength = -253;     // DQT length below 2
inline constexpr int32_t kBadHuffmanLength = -254;   // DHT length below 2 or shorter than its tables
inline constexpr int32_t kBadHuffmanSlot = -255;     // DHT slot above 7
inline constexpr int32_t kBadHuffmanCounts = -256;   // DHT counts above 255 symbols
} // namespace KtJpegError

// Damage that does not stop a decode: the image is delivered in full size and these say why
// parts of it may be wrong.
namespace KtJpegWarning {
inline constexpr uint32_t kTruncated = 0x1;  // entropy data ended early; the rest read as 1-bits
inline constexpr uint32_t kBadCode = 0x2;    // bits that begin no Huffman code, read as symbol 0
} // namespace KtJpegWarning

// What a decode call reports beside its pixels.
struct KtJpegStatus {
  int32_t error = KtJpegError::kNone;
  uint32_t warnings = 0;
};

class KtJpegSource {
public:
  virtual ~KtJpegSource() = default;
  // Up to maximum bytes into buffer; sets *endOfData once fewer bytes remained. -1 on an error.
  virtual int32_t read(uint8_t* buffer, int32_t maximum, uint8_t* endOfData) = 0;
};

class KtJpegMemorySource final : public KtJpegSource {
public:
  KtJpegMemorySource(const uint8_t* data, uint32_t size) : m_data(data), m_size(size) {}
  int32_t read(uint8_t* buffer, int32_t maximum, uint8_t* endOfData) override;

private:
  const uint8_t* m_data;
  uint32_t m_position = 0;
  uint32_t m_size;
};

class KtJpegReader {
public:
  // Every arena block and the output come from pool at the given alignment; both belong to this
  // decode only, so decodes with different pools may run on several threads at once.
  KtJpegReader(KtIAllocPool& pool, uint32_t alignment);
  ~KtJpegReader();
  KtJpegReader(const KtJpegReader&) = delete;
  KtJpegReader& operator=(const KtJpegReader&) = delete;

  // Pixels (channels x width x height, rows top first, packed) from pool, or null. channels is
  // 1, 3 or 4: BGRA with alpha 255, BGR, or grey (colour weighted 19595, 38470, 7471 / 65536).
  // width, height and components are written once the frame header is read.
  static uint8_t* decodeMemory(KtIAllocPool& pool, uint32_t alignment, const uint8_t* data, uint32_t size,
                               int32_t* width, int32_t* height, int32_t* components, int32_t channels,
                               KtJpegStatus* status = nullptr);
  static uint8_t* decodeStream(KtIAllocPool& pool, uint32_t alignment, KtJpegSource* source, int32_t* width,
                               int32_t* height, int32_t* components, int32_t channels,
                               KtJpegStatus* status = nullptr);

  // Step by step: 0 on success, -1 once failed (error() holds the code).
  int32_t open(KtJpegSource* source);
  int32_t begin();
  // 0 with the next line (1 byte per pixel grey, 4 BGRA), 1 when all are out, -1 on failure.
  // direct, when given, is where the caller wants the B, G, R, A line: colour lines whose MCUs
  // end exactly at the image's edge are converted straight into it (*line then points there).
  int32_t nextLine(const uint8_t** line, uint32_t* bytes, uint8_t* direct = nullptr);

  int32_t error() const { return m_error; }
  uint32_t warnings() const { return m_warnings; }
  int32_t width() const { return m_width; }
  int32_t height() const { return m_height; }
  int32_t componentCount() const { return m_componentCount; }

  struct Huffman;
  struct Component {
    uint8_t id, h, v, quant;
    uint32_t blocksAcross, blocksDown;  // of the whole image
    int16_t* coefficients;              // progressive: 64 per block, zigzag order, unquantised
    uint32_t bufferAcross;
  };

private:
  enum class Layout : uint8_t { kGrey, k1x1, k2x1, k1x2, k2x2 };

  int32_t fail(int32_t code);
  void* arenaAlloc(uint32_t bytes);
  void releaseArena();

  // Input.
  bool refill();
  uint32_t nextByte();
  uint32_t readWord();
  // Entropy bits.
  void fillBits();
  void resetBits() { m_bits = 0; m_bitCount = 0; }
  inline uint32_t getBits(uint32_t n);
  inline int32_t decodeSymbol(const Huffman& table, int32_t* value, bool withValue);

  int32_t findStart();
  int32_t nextMarker(uint32_t* marker);
  int32_t readFrame(uint32_t marker);
  int32_t readScanHeader();
  int32_t readHuffmanTables();
  int32_t readQuantTables();
  int32_t readRestartInterval();
  int32_t skipSegment();

  int32_t setUpFrame();
  int32_t setUpScan();
  int32_t buildHuffman(uint32_t slot);
  int32_t processRestart();
  int32_t decodeSequentialRow();
  int32_t decodeBlock(uint32_t scanIndex, int16_t* block, uint8_t* extent);
  int32_t decodeProgressive();
  int32_t decodeProgressiveBlock(uint32_t scanIndex, int16_t* block);
  int32_t refineAc(const Huffman& ac, int16_t* block);
  void assembleProgressiveRow();
  void transformMcu(uint32_t mcu, int16_t* blocks, const uint8_t* extents);
  void convertLine(uint32_t y, uint8_t* out);

  KtIAllocPool& m_pool;
  uint32_t m_alignment;
  int32_t m_error = KtJpegError::kNone;
  uint32_t m_warnings = 0;
  struct ArenaBlock;
  ArenaBlock* m_arena = nullptr;

  KtJpegSource* m_source = nullptr;
  uint8_t m_input[128 + 8192 + 128];
  uint8_t* m_position = nullptr;
  uint8_t* m_end = nullptr;
  uint8_t* m_realEnd = nullptr;  // where the source's bytes end and the EOI padding begins
  uint8_t m_endOfData = 0;
  uint8_t m_padToggle = 0;
  uint64_t m_bits = 0;
  uint32_t m_bitCount = 0;

  int32_t m_width = 0, m_height = 0, m_componentCount = 0;
  bool m_progressive = false;
  Component m_components[4] = {};
  uint8_t m_maxH = 1, m_maxV = 1;
  uint16_t* m_quant[4] = {};
  Huffman* m_huffman[8] = {};

  uint32_t m_scanCount = 0;
  uint8_t m_scanComponent[4] = {};
  uint8_t m_scanDc[4] = {}, m_scanAc[4] = {};
  uint32_t m_spectralStart = 0, m_spectralEnd = 63, m_high = 0, m_low = 0;
  uint32_t m_eobRun = 0;
  int32_t m_predictor[4] = {};
  uint32_t m_restartInterval = 0, m_restartsLeft = 0, m_expectedRestart = 0;

  Layout m_layout = Layout::kGrey;
  uint32_t m_mcuWidth = 8, m_mcuHeight = 8, m_mcusAcross = 0, m_mcusDown = 0, m_blocksPerMcu = 0;
  uint8_t m_blockOrder[10] = {};  // scan component index of each block of an MCU
  uint32_t m_scanMcusAcross = 0, m_scanMcusDown = 0, m_scanBlocksPerMcu = 0;
  uint8_t m_scanOrder[10] = {};
  uint32_t m_bytesPerPixel = 1, m_lineBytes = 0;
  uint32_t m_linesLeft = 0, m_mcuRow = 0, m_lineInRow = 0, m_rowLines = 0;
  bool m_begun = false;

  int16_t* m_blocks = nullptr;
  uint8_t* m_extents = nullptr;
  uint8_t* m_samples = nullptr;
  uint8_t* m_lines[2] = {};
  KtJpegTransform::ColourTables m_colour;
};

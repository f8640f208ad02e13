// The program's keys of game-value data files: shared by the reader and the writer tool, used
// nowhere else. Changing one makes every existing data file unreadable.
#pragma once

#include <cstdint>

namespace GameValueDataKeys {
// Added byte by byte (mod 256) to the MD5 digest stored at the start of a file.
inline constexpr uint8_t kDigestKey[16] = {0x5b, 0x1e, 0xc4, 0x93, 0x07, 0xd8, 0x6a, 0x21,
                                           0xf0, 0x3c, 0x88, 0x4d, 0xb6, 0x15, 0xe9, 0x72};
// Hashed before the file's bytes 16 to the end.
inline constexpr char kSalt[10] = {'k', 'o', 'v', 'a', '.', 'g', 'v', 'd', 'b', '!'};
// Added byte by byte to the concatenated texts of all entries, restarting at each file.
inline constexpr uint8_t kScrambleKey[30] = {0x4b, 0x61, 0x72, 0x74, 0x21, 0x13, 0x9e, 0x37, 0xc2, 0x05,
                                             0x7d, 0xe4, 0x58, 0xa1, 0x0f, 0x66, 0xbb, 0x29, 0xd3, 0x84,
                                             0x3a, 0xf7, 0x11, 0x9c, 0x6e, 0x42, 0xe0, 0x2d, 0xa8, 0x57};
} // namespace GameValueDataKeys

// Test images for the JPEG decoder, encoded at test time with libjpeg-turbo (the oracle only).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct JpegEncodeParams {
  int width = 16;
  int height = 16;
  int components = 3;  // 1 or 3
  int lumaH = 1, lumaV = 1;
  bool progressive = false;
  int quality = 85;
  int restartInterval = 0;  // in MCUs
};

// A smooth pattern with edges, so every coefficient position gets work; seed varies it.
std::vector<uint8_t> jpegTestPattern(int width, int height, int components, uint32_t seed);
// Pixels (RGB or grey) to a JPEG stream.
std::vector<uint8_t> jpegEncode(const JpegEncodeParams& params, const std::vector<uint8_t>& pixels);
// libjpeg-turbo's decode: integer slow transform, plain upsampling, BGRA (or grey).
std::vector<uint8_t> jpegOracleDecode(const std::vector<uint8_t>& file, int* width, int* height, int* components);
// The stream transposed losslessly by jpegtran; empty when the program is missing or fails.
std::vector<uint8_t> jpegTranspose(const std::vector<uint8_t>& file);

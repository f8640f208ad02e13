// libjpeg-turbo encoding, decoding and jpegtran transposition for the decoder's tests.
#include "jpeg_test_images.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include <jpeglib.h>

// Makes pixel patterns, encodes them as JPEG, decodes a stream for comparison and transposes a
// stream with the jpegtran program. The pattern depends on its arguments alone, so a failing image
// can be made again from its size and seed. The libjpeg calls use the library's standard error
// manager, which ends the process on a fatal error, so those functions have no failure result. The
// transposition goes through temporary files and reports failure as an empty vector.
std::vector<uint8_t> jpegTestPattern(int width, int height, int components, uint32_t seed) {
  std::vector<uint8_t> pixels(size_t(width) * height * components);
  uint32_t state = seed * 2654435761u + 1;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < components; ++c) {
        state = state * 1664525u + 1013904223u;
        // For x 10, y 20, c 1 and seed 1 this is 10 * 4 + 20 * 4 + 7 = 127; the edge term sees 2 +
        // 6 + 1 = 9, which is odd, and adds 60, so the byte is 187 plus the noise.
        int smooth = (x * (3 + c) + y * (5 - c) + int(seed) * 7) & 255;
        int edge = ((x / 5 + y / 3 + c) & 1) ? 60 : 0;
        // The top four bits give noise from 0 to 15; the low bits of such a generator repeat after
        // very few steps.
        int noise = int(state >> 28);
        pixels[(size_t(y) * width + x) * components + c] = uint8_t((smooth + edge + noise) & 255);
      }
    }
  }
  return pixels;
}

std::vector<uint8_t> jpegEncode(const JpegEncodeParams& p, const std::vector<uint8_t>& pixels) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // Starting from a null buffer, the library allocates and grows the memory itself and leaves it
  // to the caller to free.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = JDIMENSION(p.width);
  cinfo.image_height = JDIMENSION(p.height);
  cinfo.input_components = p.components;
  cinfo.in_color_space = p.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  // The defaults follow from the input colour space, so that is set first; quality, sampling and
  // progression change the defaults and come after.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, p.quality, TRUE);
  if (p.components == 3) {
    // The default for colour is 2 x 2 luma sampling, so the factors are written even when 1 x 1 is
    // wanted. 2 and 2 here give chroma at half size both ways.
    cinfo.comp_info[0].h_samp_factor = p.lumaH;
    cinfo.comp_info[0].v_samp_factor = p.lumaV;
    for (int i = 1; i < 3; ++i) cinfo.comp_info[i].h_samp_factor = cinfo.comp_info[i].v_samp_factor = 1;
  }
  if (p.progressive) jpeg_simple_progression(&cinfo);
  cinfo.restart_interval = unsigned(p.restartInterval);
  jpeg_start_compress(&cinfo, TRUE);
  int stride = p.width * p.components;
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + size_t(cinfo.next_scanline) * stride);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<uint8_t> out(buffer, buffer + size);
  free(buffer);
  return out;
}

std::vector<uint8_t> jpegOracleDecode(const std::vector<uint8_t>& file, int* width, int* height, int* components) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, file.data(), (unsigned long)file.size());
  jpeg_read_header(&cinfo, TRUE);
  // Reading the header fills in default decoding settings, so these choices must come after it and
  // before the start, which also computes the output size used below.
  cinfo.dct_method = JDCT_ISLOW;
  cinfo.do_fancy_upsampling = FALSE;
  cinfo.out_color_space = cinfo.num_components == 1 ? JCS_GRAYSCALE : JCS_EXT_BGRA;
  jpeg_start_decompress(&cinfo);
  *width = int(cinfo.output_width);
  *height = int(cinfo.output_height);
  *components = cinfo.output_components;
  std::vector<uint8_t> out(size_t(*width) * *height * *components);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = out.data() + size_t(cinfo.output_scanline) * *width * *components;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return out;
}

std::vector<uint8_t> jpegTranspose(const std::vector<uint8_t>& file) {
  char in[] = "/tmp/kt_jpeg_inXXXXXX";
  // Creates the input file under a unique name; the descriptor is closed at once because the
  // stream reopens the file by name.
  int fd = mkstemp(in);
  if (fd < 0) return {};
  close(fd);
  std::string out = std::string(in) + ".t";
  std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  std::string command = "jpegtran -transpose -outfile " + out + " " + in + " 2>/dev/null";
  std::vector<uint8_t> result;
  // Any non-zero status, a warning from jpegtran included, leaves the result empty.
  if (std::system(command.c_str()) == 0) {
    std::ifstream f(out, std::ios::binary);
    result.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  std::remove(in);
  std::remove(out.c_str());
  return result;
}

// The image downloader as callers see it: a picture's address and display size in, a texture
// handle out once the picture has been fetched, cached and uploaded (0 until then).
#pragma once

#include <cstdint>

class ImageDownloader {
public:
  // The newest downloader becomes the process's one; its destructor clears it again.
  ImageDownloader();
  virtual ~ImageDownloader();
  ImageDownloader(const ImageDownloader&) = delete;
  ImageDownloader& operator=(const ImageDownloader&) = delete;
  static ImageDownloader* get();

  // Any thread. Ask every frame: a handle is good only while it is asked for.
  virtual uint32_t request(const char* url, uint32_t width, uint32_t height) = 0;
};

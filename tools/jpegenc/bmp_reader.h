// Reading a 24-bit BMP file into the JPEG encoder's input layout: bottom-up
// rows of blue, green, red, each padded to 4 bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

struct BmpPicture {
  int width = 0;
  int height = 0;
  std::unique_ptr<uint8_t[]> pixels;  // height rows of BmpRowSize(width) bytes, bottom row first
};

size_t BmpRowSize(int width);
// False with an error text for anything but an uncompressed 24-bit picture of
// 1 to 65535 pixels each way, or a file that ends before its pixels do.
bool ReadBmp(std::FILE* file, BmpPicture* picture, std::string* error);

// The container parts of image files that fixtures need but cannot spell out byte by byte:
// PNG chunks with their CRC and zlib data with its checksum.
#pragma once

#include "ole/canvas.h"

#include <string>

// One PNG chunk: length, type, data and the CRC of type and data.
std::vector<unsigned char> pngChunk(const std::string& type, const std::vector<unsigned char>& data);

// data as a zlib stream of stored (uncompressed) deflate blocks.
std::vector<unsigned char> zlibStored(const std::vector<unsigned char>& data);

// A whole 8-bit RGBA PNG: rgba holds width * height pixels as 0xAARRGGBB, top row first.
std::vector<unsigned char> rgbaPng(int width, int height, const std::vector<std::uint32_t>& rgba);

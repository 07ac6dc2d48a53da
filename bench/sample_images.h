// The images the benchmarks load, written into a folder at run time: keyed sprites in the
// formats the saver reads, each with its top-left pixel as the transparent colour.
#pragma once

#include <string>
#include <vector>

namespace bench {

enum class ImageFormat { bmp24, bmp32, png, jpeg, tiff };
const char* extensionOf(ImageFormat format);

// A size x size sprite: a disc on the key colour (magenta), with a colour ramp that varies by
// seed. False when the file could not be written.
bool writeSprite(const std::string& posixPath, int size, ImageFormat format, int seed);

// Writes count sprites into folder, the formats taken in turn from formats, and the definitions
// file defs.txt that names them as image entries 41 on. Returns the file names, or an empty list
// when anything could not be written.
std::vector<std::string> writeSpriteSet(const std::string& folder, int count, int size,
                                        const std::vector<ImageFormat>& formats);

}  // namespace bench

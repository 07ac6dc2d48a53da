// Private to wic/: the format converter the factory makes.
#pragma once

#include "../include/qvwin/wincodec.h"

namespace qvwin::wic {

// A converter not yet initialised, with one reference; null when memory runs out.
IWICFormatConverter* newFormatConverter();

}  // namespace qvwin::wic

// Private to wic/: the decoders the factory makes.
#pragma once

#include "formats.h"

namespace qvwin::wic {

// A decoder not yet initialised, with one reference; with a format it decodes only that one
// (IWICImagingFactory::CreateDecoder), without one whatever the data's signature names.
// Null when memory runs out.
IWICBitmapDecoder* newDecoder(const Format* format);

}  // namespace qvwin::wic

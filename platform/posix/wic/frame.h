// Private to wic/: the frame objects that decoders give, and their metadata readers.
#pragma once

#include "formats.h"
#include "source.h"

namespace qvwin::wic {

// A frame of the picture with one reference; null when memory runs out.
IWICBitmapFrameDecode* newFrame(SharedSource source, Format format, const Header& header);

// The query reader of a frame's metadata, with one reference; null when memory runs out.
IWICMetadataQueryReader* newQueryReader(SharedSource source, Format format);

}  // namespace qvwin::wic

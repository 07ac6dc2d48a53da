// Private to wic/: the encoded bytes that a decoder, its frames and their metadata readers
// share, and the memory stream that lends its bytes to them without a copy.
#pragma once

#include "../include/qvwin/wincodec.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace qvwin::wic {

struct Source {
  const unsigned char* data = nullptr;
  std::size_t size = 0;
  std::vector<unsigned char> owned;  // the bytes of a stream that is not ours over memory
  IStream* lender = nullptr;         // our memory stream, held while its bytes are in use
  Source() = default;
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;
  ~Source();
};
using SharedSource = std::shared_ptr<const Source>;

// The bytes from the stream's position to its end. Our memory streams lend theirs; any other
// stream is read into memory. WINCODEC_ERR_STREAMREAD when reading fails.
HRESULT readSource(IStream* stream, SharedSource& out);

// A new stream, not yet initialised, with one reference.
IWICStream* newStream();

}  // namespace qvwin::wic

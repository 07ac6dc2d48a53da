// The prefetch of photos: workers take the next waiting file within reach of take().
#include "imaging/picturePrefetch.h"

#include <algorithm>

namespace {

// Beyond a few workers the decoders compete for memory bandwidth and the memory held ahead
// grows; the thread making the sprites decodes too.
constexpr unsigned kMaxWorkers = 3;

DecodedPicture decodeFile(const std::basic_string<WCHAR>& file, SIZE bound) {
  DecodedPicture picture;
  picture.decoded = pbitmap::decodePhotoFile(file.c_str(), bound, picture.report, picture.pixels);
  return picture;
}

}  // namespace

PicturePrefetch::PicturePrefetch(std::vector<std::basic_string<WCHAR>> files, SIZE bound) : bound_(bound) {
  items_.resize(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) items_[i].file = std::move(files[i]);
  const unsigned processors = std::thread::hardware_concurrency();
  const unsigned workers = processors > 1 ? std::min(kMaxWorkers, processors - 1) : 0;
  if (items_.size() < 2 || workers == 0) return;
  ahead_ = workers + 1;
  for (unsigned i = 0; i < workers; ++i) {
    try {
      workers_.emplace_back(&PicturePrefetch::work, this);
    } catch (const std::system_error&) {
      break;  // fewer workers: take() decodes what they do not
    }
  }
}

PicturePrefetch::~PicturePrefetch() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

std::size_t PicturePrefetch::nextToStart() {
  const std::size_t end = std::min(items_.size(), taken_ + ahead_);
  for (std::size_t i = taken_; i < end; ++i)
    if (items_[i].state == State::waiting) return i;
  return std::string::npos;
}

void PicturePrefetch::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    std::size_t i;
    changed_.wait(lock, [&] { return stopping_ || (i = nextToStart()) != std::string::npos || taken_ >= items_.size(); });
    if (stopping_ || taken_ >= items_.size()) return;
    Item& item = items_[i];
    item.state = State::decoding;
    lock.unlock();
    DecodedPicture picture = decodeFile(item.file, bound_);
    lock.lock();
    item.picture = std::move(picture);
    item.state = State::done;
    changed_.notify_all();
  }
}

DecodedPicture PicturePrefetch::take(std::size_t i) {
  if (i >= items_.size()) return DecodedPicture{};
  std::unique_lock<std::mutex> lock(mutex_);
  taken_ = std::max(taken_, i + 1);
  changed_.notify_all();  // one more file within the workers' reach
  Item& item = items_[i];
  if (item.state == State::waiting) {
    item.state = State::decoding;
    lock.unlock();
    return decodeFile(item.file, bound_);
  }
  changed_.wait(lock, [&] { return item.state == State::done; });
  return std::move(item.picture);
}

// The prefetch of photos: workers take the next waiting file within reach of take().
#include "imaging/picturePrefetch.h"

#include <algorithm>

namespace {

// Each picture in hand takes some 20 MB on its way to the screen's size: a few workers keep
// the start-up within memory a small machine has, and more would compete for its bandwidth.
constexpr unsigned kMaxWorkers = 2;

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
  const unsigned workers = processors > 1 ? std::min(kMaxWorkers, processors) : 0;
  if (items_.size() < 2 || workers == 0) return;
  // The workers read how many they are: they wait for the lock until all are started.
  std::lock_guard<std::mutex> lock(mutex_);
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
  // The workers' own pictures and one more done ahead.
  const std::size_t end = std::min(items_.size(), taken_ + workers_.size() + 1);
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
  Item& item = items_[i];
  DecodedPicture picture;
  // Without workers the caller decodes; with them it waits, so that no more pictures are in
  // hand at once than there are workers. File i stays within their reach until it is taken.
  if (item.state == State::waiting && workers_.empty()) {
    item.state = State::decoding;
    lock.unlock();
    picture = decodeFile(item.file, bound_);
    lock.lock();
  } else {
    changed_.wait(lock, [&] { return item.state == State::done; });
    picture = std::move(item.picture);
  }
  item.state = State::done;
  taken_ = std::max(taken_, i + 1);
  lock.unlock();
  changed_.notify_all();  // one more file within the workers' reach
  return picture;
}

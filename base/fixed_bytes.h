// A byte buffer of fixed capacity with a count: what the state of a run
// keeps its bytes in, so that it owns no memory and needs no destructor.
#ifndef TROVANE_BASE_FIXED_BYTES_H_
#define TROVANE_BASE_FIXED_BYTES_H_

#include <cstddef>
#include <string_view>

namespace trovane {

template <size_t N>
class FixedBytes {
 public:
  static constexpr size_t kCapacity = N;

  const char* data() const { return bytes_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  bool full() const { return size_ == N; }
  size_t room() const { return N - size_; }
  std::string_view view() const { return std::string_view(bytes_, size_); }

  void clear() { size_ = 0; }
  // Adds as much of bytes[0, n) as there is room for; returns how much.
  size_t Append(const char* bytes, size_t n) {
    size_t take = n < room() ? n : room();
    for (size_t i = 0; i < take; ++i) bytes_[size_ + i] = bytes[i];
    size_ += take;
    return take;
  }
  size_t Append(std::string_view bytes) {
    return Append(bytes.data(), bytes.size());
  }
  // Replaces the contents; what does not fit is cut off and the count of
  // bytes kept returned.
  size_t Assign(std::string_view bytes) {
    clear();
    return Append(bytes);
  }

 private:
  char bytes_[N];
  size_t size_ = 0;
};

}  // namespace trovane

#endif  // TROVANE_BASE_FIXED_BYTES_H_

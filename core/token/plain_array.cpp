/*
 * Does the byte-level work behind PlainArray: elements move by memcpy, so a block is replaced
 * without running constructors, and the element size comes with each call because the storage
 * doesn't keep it.
 */
#include "token/plain_array.hpp"

#include <cstring>

#include "token/array.hpp"

namespace velk {

PlainStorage::~PlainStorage() {
    ::operator delete(data_);
}

void PlainStorage::grow(std::size_t count, std::size_t element_size) {
    // From capacity 8, a count of 9 gives 16 and a count of 40 gives 40.
    std::size_t capacity = capacity_ < 8 ? 8 : capacity_ * 2;
    if (capacity < count) capacity = count;
    void* const bigger = array_detail::allocate(capacity, element_size);
    if (size_ != 0) std::memcpy(bigger, data_, size_ * element_size);
    ::operator delete(data_);
    data_ = bigger;
    capacity_ = capacity;
}

void PlainStorage::copy_from(const PlainStorage& other, std::size_t element_size) {
    if (other.size_ > capacity_) {
        // Allocated before the old block is freed, so a throw leaves the array as it was.
        void* const room = ::operator new(other.size_* element_size);
        ::operator delete(data_);
        data_ = room;
        capacity_ = other.size_;
    }
    if (other.size_ != 0) std::memcpy(data_, other.data_, other.size_ * element_size);
    size_ = other.size_;
}

void PlainStorage::take(PlainStorage& other) noexcept {
    // Without this, moving an array onto itself would free the elements it should keep.
    if (this == &other) return;
    ::operator delete(data_);
    data_ = other.data_;
    size_ = other.size_;
    capacity_ = other.capacity_;
    other.data_ = nullptr;
    other.size_ = 0;
    other.capacity_ = 0;
}

void PlainStorage::append_copies(const void* from, std::size_t count, std::size_t element_size) {
    if (count == 0) return;
    if (count > capacity_ - size_) grow(size_ + count, element_size);
    std::memcpy(static_cast<char*>(data_) + size_ * element_size, from, count * element_size);
    size_ += count;
}

namespace array_detail {

void* allocate(std::size_t count, std::size_t element_size) {
    // Dividing avoids the product, which could wrap and yield too small a block.
    if (count > static_cast<std::size_t>(-1) / element_size) throw std::bad_alloc();
    return ::operator new(count* element_size);
}

}  // namespace array_detail

}  // namespace velk

// A growable array of plain records (trivially copyable values such as
// tokens, spans and nodes). Growth and copies work on bytes in one untyped
// base compiled once, so that each element type adds a few one-line
// functions to a unit instead of std::vector's whole machinery.
#pragma once

#include <cstddef>
#include <new>

namespace velk {

class PlainStorage {
  protected:
    PlainStorage() = default;
    PlainStorage(PlainStorage&& other) noexcept
        : data_(other.data_), size_(other.size_), capacity_(other.capacity_) {
        other.data_ = nullptr;
        other.size_ = 0;
        other.capacity_ = 0;
    }
    PlainStorage(const PlainStorage&) = delete;
    PlainStorage& operator=(const PlainStorage&) = delete;
    PlainStorage& operator=(PlainStorage&&) = delete;
    ~PlainStorage();

    // Room for at least `count` elements of `element_size` bytes.
    void grow(std::size_t count, std::size_t element_size);
    // Makes this a copy of `other`'s elements.
    void copy_from(const PlainStorage& other, std::size_t element_size);
    // Takes `other`'s elements, leaving it empty.
    void take(PlainStorage& other) noexcept;
    // Copies `count` elements from `from`, which lies outside this array, to the end.
    void append_copies(const void* from, std::size_t count, std::size_t element_size);

    void* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

template <class T>
class PlainArray : private PlainStorage {
    static_assert(__is_trivially_copyable(T), "a PlainArray holds plain records");

  public:
    PlainArray() = default;
    PlainArray(const PlainArray& other) : PlainStorage() { copy_from(other, sizeof(T)); }
    PlainArray(PlainArray&& other) noexcept = default;
    PlainArray& operator=(const PlainArray& other) {
        if (this != &other) copy_from(other, sizeof(T));
        return *this;
    }
    PlainArray& operator=(PlainArray&& other) noexcept {
        take(other);
        return *this;
    }
    ~PlainArray() = default;

    [[nodiscard]] std::size_t size() const { return size_; }
    [[nodiscard]] bool empty() const { return size_ == 0; }
    [[nodiscard]] T* data() { return static_cast<T*>(data_); }
    [[nodiscard]] const T* data() const { return static_cast<const T*>(data_); }
    [[nodiscard]] T& operator[](std::size_t i) { return static_cast<T*>(data_)[i]; }
    [[nodiscard]] const T& operator[](std::size_t i) const {
        return static_cast<const T*>(data_)[i];
    }
    [[nodiscard]] T& back() { return static_cast<T*>(data_)[size_ - 1]; }
    [[nodiscard]] const T& back() const { return static_cast<const T*>(data_)[size_ - 1]; }
    [[nodiscard]] T* begin() { return data(); }
    [[nodiscard]] T* end() { return data() + size_; }
    [[nodiscard]] const T* begin() const { return data(); }
    [[nodiscard]] const T* end() const { return data() + size_; }

    void push_back(const T& value) {
        const T copy = value;  // `value` may be an element, which growing frees
        if (size_ == capacity_) grow(size_ + 1, sizeof(T));
        ::new (static_cast<void*>(data() + size_)) T(copy);
        ++size_;
    }
    // Copies [first, last) of another array to the end.
    void append(const T* first, const T* last) {
        append_copies(first, static_cast<std::size_t>(last - first), sizeof(T));
    }
    void pop_back() { --size_; }
    void clear() { size_ = 0; }
    void reserve(std::size_t count) {
        if (count > capacity_) grow(count, sizeof(T));
    }
    // Keeps the first `count` elements; `count` is at most size().
    void truncate(std::size_t count) { size_ = count; }
    // `count` elements, the new ones copies of `fill`.
    void resize(std::size_t count, const T& fill) {
        const T copy = fill;  // `fill` may be an element, which growing frees
        reserve(count);
        for (std::size_t k = size_; k < count; ++k) ::new (static_cast<void*>(data() + k)) T(copy);
        size_ = count;
    }
};

}  // namespace velk

// A growable array of objects that own something (texts, token buffers):
// what PlainArray is for plain records. Each element type adds its few small
// functions to a unit; none of std::vector's allocator machinery comes along.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <new>

#include "token/utility.hpp"

namespace velk {

namespace array_detail {
// Room for `count` elements of `element_size` bytes, or std::bad_alloc.
[[nodiscard]] void* allocate(std::size_t count, std::size_t element_size);
}  // namespace array_detail

template <class T>
class Array {
  public:
    Array() = default;
    // Delegating: the elements copied so far are destroyed if a copy throws.
    Array(std::initializer_list<T> items) : Array() {
        reserve(items.size());
        for (const T& item : items) push_back(item);
    }
    Array(const Array& other) : Array() {
        reserve(other.size_);
        for (const T& item : other) push_back(item);
    }
    Array(Array&& other) noexcept
        : data_(other.data_), size_(other.size_), capacity_(other.capacity_) {
        other.data_ = nullptr;
        other.size_ = 0;
        other.capacity_ = 0;
    }
    Array& operator=(const Array& other) {
        if (this != &other) {
            Array copy(other);
            swap(copy);
        }
        return *this;
    }
    Array& operator=(Array&& other) noexcept {
        Array taken(velk::move(other));
        swap(taken);
        return *this;
    }
    ~Array() {
        clear();
        ::operator delete(data_);
    }

    [[nodiscard]] std::size_t size() const { return size_; }
    [[nodiscard]] bool empty() const { return size_ == 0; }
    [[nodiscard]] T& operator[](std::size_t i) { return data_[i]; }
    [[nodiscard]] const T& operator[](std::size_t i) const { return data_[i]; }
    [[nodiscard]] T& front() { return data_[0]; }
    [[nodiscard]] const T& front() const { return data_[0]; }
    [[nodiscard]] T& back() { return data_[size_ - 1]; }
    [[nodiscard]] const T& back() const { return data_[size_ - 1]; }
    [[nodiscard]] T* begin() { return data_; }
    [[nodiscard]] T* end() { return data_ + size_; }
    [[nodiscard]] const T* begin() const { return data_; }
    [[nodiscard]] const T* end() const { return data_ + size_; }

    void push_back(const T& value) { emplace_back(value); }
    void push_back(T&& value) { emplace_back(velk::move(value)); }
    template <class... Args>
    T& emplace_back(Args&&... args) {
        // Counted only once built: a constructor that throws adds nothing.
        if (size_ == capacity_) {
            // Built before the move: an argument may be an element.
            T value(velk::forward<Args>(args)...);
            reserve(capacity_ < 4 ? 4 : 2 * capacity_);
            T* const added = ::new (static_cast<void*>(data_ + size_)) T(velk::move(value));
            ++size_;
            return *added;
        }
        T* const added = ::new (static_cast<void*>(data_ + size_)) T(velk::forward<Args>(args)...);
        ++size_;
        return *added;
    }
    void pop_back() { data_[--size_].~T(); }
    void clear() {
        while (size_ != 0) pop_back();
    }
    void reserve(std::size_t count) {
        if (count <= capacity_) return;
        T* const bigger = static_cast<T*>(array_detail::allocate(count, sizeof(T)));
        for (std::size_t k = 0; k < size_; ++k) {
            ::new (static_cast<void*>(bigger + k)) T(velk::move(data_[k]));
            data_[k].~T();
        }
        ::operator delete(data_);
        data_ = bigger;
        capacity_ = count;
    }
    void swap(Array& other) noexcept {
        velk::swap(data_, other.data_);
        velk::swap(size_, other.size_);
        velk::swap(capacity_, other.capacity_);
    }

  private:
    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace velk

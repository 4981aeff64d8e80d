// Box<T>: a heap-held T with value semantics (copying copies the T). It is
// what lets the recursive syntax tree be a plain value.
#pragma once

#include <memory>
#include <utility>

namespace velk {

template <class T>
class Box {
public:
    Box(T value) : ptr_(std::make_unique<T>(std::move(value))) {}
    Box(const Box& other) : ptr_(std::make_unique<T>(*other.ptr_)) {}
    Box(Box&&) noexcept = default;
    Box& operator=(const Box& other) {
        if (this != &other) ptr_ = std::make_unique<T>(*other.ptr_);
        return *this;
    }
    Box& operator=(Box&&) noexcept = default;
    ~Box() = default;

    [[nodiscard]] T& operator*() { return *ptr_; }
    [[nodiscard]] const T& operator*() const { return *ptr_; }
    [[nodiscard]] T* operator->() { return ptr_.get(); }
    [[nodiscard]] const T* operator->() const { return ptr_.get(); }

private:
    std::unique_ptr<T> ptr_;
};

}  // namespace velk

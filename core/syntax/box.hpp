// Box<T>: a heap-held T with value semantics (copying copies the T). It is
// what lets the recursive syntax tree be a plain value, and what keeps the
// common nodes small: a node's big or rarely written parts are held in a Box,
// so that a node is only as wide as its common forms.
#pragma once

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace velk {

template <class T>
class OptionalBox;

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
    friend class OptionalBox<T>;

    std::unique_ptr<T> ptr_;
};

// OptionalBox<T>: an optional T on the heap, one pointer wide present or not.
// For optional parts that are large or rarely written (a `for<...>` binder, a
// qualified self type, a leading `::`, a default); it reads like
// std::optional<T>.
template <class T>
class OptionalBox {
public:
    OptionalBox() = default;
    OptionalBox(std::nullopt_t) {}
    OptionalBox(T value) : ptr_(std::make_unique<T>(std::move(value))) {}
    // These take over the boxed value without copying it.
    OptionalBox(Box<T> value) noexcept : ptr_(std::move(value.ptr_)) {}
    OptionalBox(std::optional<Box<T>> value) noexcept {
        if (value) ptr_ = std::move(value->ptr_);
    }
    OptionalBox(std::optional<T> value) {
        if (value) ptr_ = std::make_unique<T>(std::move(*value));
    }
    OptionalBox(const OptionalBox& other)
        : ptr_(other.ptr_ ? std::make_unique<T>(*other.ptr_) : nullptr) {}
    OptionalBox(OptionalBox&&) noexcept = default;
    OptionalBox& operator=(const OptionalBox& other) {
        if (this != &other) ptr_ = other.ptr_ ? std::make_unique<T>(*other.ptr_) : nullptr;
        return *this;
    }
    OptionalBox& operator=(OptionalBox&&) noexcept = default;
    ~OptionalBox() = default;

    template <class... Args>
    T& emplace(Args&&... args) {
        ptr_ = std::make_unique<T>(std::forward<Args>(args)...);
        return *ptr_;
    }
    void reset() { ptr_.reset(); }

    [[nodiscard]] bool has_value() const { return ptr_ != nullptr; }
    [[nodiscard]] explicit operator bool() const { return ptr_ != nullptr; }
    [[nodiscard]] T& operator*() { return *ptr_; }
    [[nodiscard]] const T& operator*() const { return *ptr_; }
    [[nodiscard]] T* operator->() { return ptr_.get(); }
    [[nodiscard]] const T* operator->() const { return ptr_.get(); }

private:
    std::unique_ptr<T> ptr_;
};

// A node's alternatives hold either a form itself or a Box of it; which one
// is a matter of size alone. These look through the Box, so that code names
// the form it wants and not how the node holds it.

namespace box_detail {

template <class Form, class... Alternative>
inline constexpr bool holds_inline = (std::is_same_v<Alternative, Form> || ...);

template <class T>
[[nodiscard]] T& unboxed(T& held) {
    return held;
}
template <class T>
[[nodiscard]] T& unboxed(Box<T>& held) {
    return *held;
}
template <class T>
[[nodiscard]] const T& unboxed(const Box<T>& held) {
    return *held;
}

}  // namespace box_detail

// std::get_if for a form held directly or boxed.
template <class Form, class... Alternative>
[[nodiscard]] Form* get_node_if(std::variant<Alternative...>* value) {
    if constexpr (box_detail::holds_inline<Form, Alternative...>) {
        return std::get_if<Form>(value);
    } else {
        Box<Form>* boxed = std::get_if<Box<Form>>(value);
        return boxed == nullptr ? nullptr : &**boxed;
    }
}

template <class Form, class... Alternative>
[[nodiscard]] const Form* get_node_if(const std::variant<Alternative...>* value) {
    if constexpr (box_detail::holds_inline<Form, Alternative...>) {
        return std::get_if<Form>(value);
    } else {
        const Box<Form>* boxed = std::get_if<Box<Form>>(value);
        return boxed == nullptr ? nullptr : &**boxed;
    }
}

// std::holds_alternative for a form held directly or boxed.
template <class Form, class... Alternative>
[[nodiscard]] bool holds_node(const std::variant<Alternative...>& value) {
    return get_node_if<Form>(&value) != nullptr;
}

// std::get for a form held directly or boxed; throws std::bad_variant_access
// when `value` holds another.
template <class Form, class... Alternative>
[[nodiscard]] Form& get_node(std::variant<Alternative...>& value) {
    if constexpr (box_detail::holds_inline<Form, Alternative...>) {
        return std::get<Form>(value);
    } else {
        return *std::get<Box<Form>>(value);
    }
}

template <class Form, class... Alternative>
[[nodiscard]] const Form& get_node(const std::variant<Alternative...>& value) {
    if constexpr (box_detail::holds_inline<Form, Alternative...>) {
        return std::get<Form>(value);
    } else {
        return *std::get<Box<Form>>(value);
    }
}

// std::visit that hands `visitor` the form itself, never its Box.
template <class Visitor, class Variant>
decltype(auto) visit_node(Visitor&& visitor, Variant&& value) {
    return std::visit(
        [&visitor](auto&& held) -> decltype(auto) { return visitor(box_detail::unboxed(held)); },
        std::forward<Variant>(value));
}

}  // namespace velk

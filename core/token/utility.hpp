// The few pieces of <utility> and <type_traits> the core uses, in place of
// those headers (ARCHITECTURE.md, "Compile-time rules").
#pragma once

namespace velk {

template <class T>
struct RemoveReference {
    using Type = T;
};
template <class T>
struct RemoveReference<T&> {
    using Type = T;
};
template <class T>
struct RemoveReference<T&&> {
    using Type = T;
};

template <class T>
[[nodiscard]] constexpr typename RemoveReference<T>::Type&& move(T&& value) noexcept {
    return static_cast<typename RemoveReference<T>::Type&&>(value);
}

template <class T>
[[nodiscard]] constexpr T&& forward(typename RemoveReference<T>::Type& value) noexcept {
    return static_cast<T&&>(value);
}

// For the scalars and pointers of the core's owning types.
template <class T>
constexpr void swap(T& a, T& b) noexcept {
    T kept = velk::move(a);
    a = velk::move(b);
    b = velk::move(kept);
}

template <class A, class B>
inline constexpr bool kSameType = false;
template <class A>
inline constexpr bool kSameType<A, A> = true;

}  // namespace velk

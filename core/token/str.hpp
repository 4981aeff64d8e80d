// A view of characters owned elsewhere: token text in a buffer, a template, a
// message piece. It has only what the core reads, so that a unit that passes
// text around does not parse <string_view> and the character traits behind
// it.
#pragma once

#include <cstddef>
#include <cstring>

#include "token/utility.hpp"

namespace velk {

class Str;

// Any type that holds characters in one run: the tools' and tests'
// std::string and std::string_view, the core's Text.
template <class S>
concept CharRun = requires(const S& s) {
    static_cast<const char*>(s.data());
    static_cast<std::size_t>(s.size());
};

// A string type other than Str that a view can be copied into.
template <class S>
concept ForeignString = CharRun<S> && !kSameType<S, Str> && requires(const char* p, std::size_t n) {
    S(p, n);
};

class Str {
  public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    constexpr Str() = default;
    constexpr Str(const char* data, std::size_t size) : data_(data), size_(size) {}
    constexpr Str(const char* text) : data_(text), size_(__builtin_strlen(text)) {}
    template <CharRun S>
    constexpr Str(const S& text) : data_(text.data()), size_(text.size()) {}

    // Into the tools' string types: a view stays a view, a string copies.
    template <ForeignString S>
    constexpr operator S() const {
        return S(data_, size_);
    }

    [[nodiscard]] constexpr std::size_t size() const { return size_; }
    [[nodiscard]] constexpr bool empty() const { return size_ == 0; }
    [[nodiscard]] constexpr const char* data() const { return data_; }
    [[nodiscard]] constexpr const char* begin() const { return data_; }
    [[nodiscard]] constexpr const char* end() const { return data_ + size_; }
    [[nodiscard]] constexpr char operator[](std::size_t i) const { return data_[i]; }
    [[nodiscard]] constexpr char front() const { return data_[0]; }
    [[nodiscard]] constexpr char back() const { return data_[size_ - 1]; }

    // At most `count` characters from `from`; past the end is empty rather
    // than undefined.
    [[nodiscard]] constexpr Str substr(std::size_t from, std::size_t count = npos) const {
        if (from > size_) from = size_;
        const std::size_t left = size_ - from;
        return Str(data_ + from, count < left ? count : left);
    }
    [[nodiscard]] constexpr std::size_t find(char c, std::size_t from = 0) const {
        if (from >= size_) return npos;
        if (__builtin_is_constant_evaluated()) {
            for (std::size_t i = from; i < size_; ++i) {
                if (data_[i] == c) return i;
            }
            return npos;
        }
        const void* found = std::memchr(data_ + from, c, size_ - from);
        return found == nullptr ? npos
                                : static_cast<std::size_t>(static_cast<const char*>(found) - data_);
    }

    friend constexpr bool operator==(Str a, Str b) {
        return a.size_ == b.size_ &&
               (a.size_ == 0 || __builtin_memcmp(a.data_, b.data_, a.size_) == 0);
    }
    // Exact for another string type, so that `view == str` does not also
    // match that type's own comparison through a conversion.
    template <ForeignString S>
    friend constexpr bool operator==(Str a, const S& b) {
        return a == Str(b);
    }

  private:
    const char* data_ = "";
    std::size_t size_ = 0;
};

}  // namespace velk

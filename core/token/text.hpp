// An owned, growable run of characters: messages, names and the text buffer
// of a derive's tokens. Everything but the accessors is compiled once, so a
// unit that holds text pays neither for <string> nor for its instantiations.
#pragma once

#include <cstddef>
#include <cstring>

#include "token/str.hpp"
#include "token/utility.hpp"

namespace velk {

class Text {
  public:
    Text() = default;
    Text(Str text) { append(text); }
    Text(const char* text) : Text(Str(text)) {}
    // Any other string type (the tools' and tests' std::string).
    template <CharRun S>
    Text(const S& text) : Text(Str(text)) {}
    Text(const Text& other) { append(other.view()); }
    Text(Text&& other) noexcept;
    Text& operator=(const Text& other);
    Text& operator=(Text&& other) noexcept;
    ~Text();

    [[nodiscard]] std::size_t size() const { return size_; }
    [[nodiscard]] bool empty() const { return size_ == 0; }
    [[nodiscard]] const char* data() const { return size_ == 0 ? "" : data_; }
    [[nodiscard]] char* data() { return data_; }
    // Always terminated: the text can be a C string.
    [[nodiscard]] const char* c_str() const { return data(); }
    [[nodiscard]] Str view() const { return Str(data(), size_); }
    // Into the tools' string types, as a view converts.
    template <ForeignString S>
    operator S() const {
        return S(data(), size_);
    }
    [[nodiscard]] char operator[](std::size_t i) const { return data_[i]; }
    [[nodiscard]] char back() const { return data_[size_ - 1]; }

    // The common case, room to spare, inline: token text is appended a token
    // at a time.
    void append(Str text) {
        if (text.size() < capacity_ - size_) {
            std::memcpy(data_ + size_, text.data(), text.size());
            size_ += text.size();
            data_[size_] = '\0';
        } else {
            append_growing(text);
        }
    }
    void push_back(char c) {
        if (size_ + 1 < capacity_) {
            data_[size_++] = c;
            data_[size_] = '\0';
        } else {
            append_growing(Str(&c, 1));
        }
    }
    Text& operator+=(Str text) {
        append(text);
        return *this;
    }
    Text& operator+=(char c) {
        push_back(c);
        return *this;
    }
    void reserve(std::size_t size);
    void clear() { truncate(0); }
    // `size` characters, the new ones copies of `fill`.
    void resize(std::size_t size, char fill = '\0');
    // Keeps the first `size` characters; `size` is at most size().
    void truncate(std::size_t size);

    friend bool operator==(const Text& a, Str b) { return a.view() == b; }
    // Text against Text, without which clang finds `a == b` and `b == a` through
    // the view comparison equally good. A template so that a literal, which
    // converts to Text as readily as to Str, still takes the one above.
    template <class T>
    requires kSameType<T, Text>
    friend bool operator==(const Text& a, const T& b) { return a.view() == b.view(); }
    // Exact for another string type, as for a view.
    template <ForeignString S>
    friend bool operator==(const Text& a, const S& b) {
        return a.view() == Str(b);
    }

  private:
    void append_growing(Str text);
    void replace_block(std::size_t capacity, Str tail);

    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;  // not counting the terminator
};

[[nodiscard]] inline Text operator+(Text a, Str b) {
    a.append(b);
    return a;
}

}  // namespace velk

/*
 * Manages the one heap block behind a Text, a byte longer than capacity_ to hold the terminator. A
 * default-constructed text has no block until a non-empty append, a reserve or a growing resize.
 * Appends that leave room to spare finish inline in the header; the rest reach append_growing, and
 * each new block comes from replace_block.
 */
#include "token/text.hpp"
#include "token/utility.hpp"

#include <cstring>
#include <new>

namespace velk {

Text::Text(Text&& other) noexcept
    : data_(other.data_), size_(other.size_), capacity_(other.capacity_) {
    other.data_ = nullptr;
    other.size_ = 0;
    other.capacity_ = 0;
}

Text& Text::operator=(const Text& other) {
    if (this != &other) {
        // Clearing keeps the block, so the copy reuses it when the text fits.
        clear();
        append(other.view());
    }
    return *this;
}

Text& Text::operator=(Text&& other) noexcept {
    Text taken(velk::move(other));  // freed on return with what this held
    velk::swap(data_, taken.data_);
    velk::swap(size_, taken.size_);
    velk::swap(capacity_, taken.capacity_);
    return *this;
}

Text::~Text() {
    ::operator delete(data_);
}

void Text::reserve(std::size_t size) {
    // Even reserve(0) allocates when there is no block, leaving a terminated empty text.
    if (size > capacity_ || data_ == nullptr) replace_block(size, {});
}

void Text::append_growing(Str text) {
    if (text.empty()) return;
    if (text.size() <= capacity_ - size_ && data_ != nullptr) {
        std::memcpy(data_ + size_, text.data(), text.size());
        size_ += text.size();
        data_[size_] = '\0';
        return;
    }
    // With 10 of 15 characters used, adding 10 gives capacity 30 and adding 40 gives 50.
    const std::size_t doubled = capacity_ < 15 ? 15 : capacity_ * 2;
    const std::size_t needed = size_ + text.size();
    replace_block(needed > doubled ? needed : doubled, text);
}

// The old block is freed only after `tail` is copied: it may lie inside it.
void Text::replace_block(std::size_t capacity, Str tail) {
    // Keeps capacity + 1 and a later doubling of capacity_ from wrapping.
    if (capacity >= static_cast<std::size_t>(-1) / 2) throw std::bad_alloc();
    auto* const bigger = static_cast<char*>(::operator new(capacity + 1));
    if (size_ != 0) std::memcpy(bigger, data_, size_);
    if (!tail.empty()) std::memcpy(bigger + size_, tail.data(), tail.size());
    size_ += tail.size();
    bigger[size_] = '\0';
    ::operator delete(data_);
    data_ = bigger;
    capacity_ = capacity;
}

void Text::resize(std::size_t size, char fill) {
    if (size <= size_) {
        truncate(size);
        return;
    }
    // Geometric, as appending is: a text resized piece by piece stays linear.
    if (size > capacity_ || data_ == nullptr)
        replace_block(size > 2 * capacity_ ? size : 2 * capacity_, {});
    std::memset(data_ + size_, fill, size - size_);
    size_ = size;
    data_[size_] = '\0';
}

void Text::truncate(std::size_t size) {
    // Without a block the size is already 0 and there is nowhere to write a terminator.
    if (data_ == nullptr) return;
    size_ = size;
    data_[size_] = '\0';
}

}  // namespace velk

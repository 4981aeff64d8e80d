// Punctuated<T, P>: items separated by punctuation, keeping whether a trailing
// separator was written (`a, b,` prints back with its last comma).
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "token/span.hpp"

namespace velk {

// Spans of a two- or three-character operator (`::`, `->`, `..=`), one per character.
using Span2 = std::array<Span, 2>;
using Span3 = std::array<Span, 3>;

template <class T, class P = Span>
struct Punctuated {
    std::vector<T> items;
    // puncts[i] follows items[i]; there are items.size() - 1 of them, or
    // items.size() when a trailing separator was written.
    std::vector<P> puncts;

    [[nodiscard]] bool empty() const { return items.empty(); }
    [[nodiscard]] std::size_t size() const { return items.size(); }
    [[nodiscard]] bool trailing_punct() const {
        return !items.empty() && puncts.size() == items.size();
    }
    void push(T item) {
        if (!items.empty() && puncts.size() < items.size()) puncts.push_back(P{});
        items.push_back(std::move(item));
    }
    void push(T item, P punct) {
        items.push_back(std::move(item));
        puncts.push_back(punct);
    }
};

}  // namespace velk

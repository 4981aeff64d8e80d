#include "syntax/keywords.hpp"

#include <cstddef>
#include <cstdint>

namespace velk::syntax {

namespace keywords_detail {

enum class WordClass : std::uint8_t { Strict, Edition, Weak };

struct Word {
    Kw kw;
    Str text;
    WordClass word_class;
};

inline constexpr Word kWords[] = {
#define VELK_STRICT(name, text) {Kw::name, text, WordClass::Strict},
#define VELK_EDITION(name, text) {Kw::name, text, WordClass::Edition},
#define VELK_WEAK(name, text) {Kw::name, text, WordClass::Weak},
    VELK_KEYWORDS(VELK_STRICT, VELK_EDITION, VELK_WEAK)
#undef VELK_STRICT
#undef VELK_EDITION
#undef VELK_WEAK
};
inline constexpr std::size_t kWordCount = sizeof kWords / sizeof kWords[0];
static_assert(kWordCount < 64, "a KeywordSet holds every Kw as one bit of a 64-bit word");

// Kw::None is 0, and each word's Kw is its place in the list after it.
[[nodiscard]] constexpr bool listed_in_enum_order() {
    for (std::size_t k = 0; k < kWordCount; ++k) {
        if (static_cast<std::size_t>(kWords[k].kw) != k + 1) return false;
    }
    return true;
}
static_assert(listed_in_enum_order());

// No word is longer than eight bytes, so that each packs into one number.
inline constexpr std::size_t kLongestWord = 8;

// A word of at most eight bytes as one number, its first byte lowest: words
// of different lengths differ, as no identifier holds a zero byte.
[[nodiscard]] constexpr std::uint64_t packed(Str text) {
    std::uint64_t word = 0;
    for (std::size_t k = 0; k < text.size(); ++k) {
        word |= static_cast<std::uint64_t>(static_cast<unsigned char>(text[k])) << (8 * k);
    }
    return word;
}

// The words packed and sorted for a binary search: every identifier of a
// parse is looked up, and most are none of them.
struct SortedWords {
    std::uint64_t packed[kWordCount] = {};
    Kw kw[kWordCount] = {};

    constexpr SortedWords() {
        for (std::size_t k = 0; k < kWordCount; ++k) {
            if (kWords[k].text.size() > kLongestWord) throw "a keyword longer than eight bytes";
            const std::uint64_t word = keywords_detail::packed(kWords[k].text);
            std::size_t at = k;
            for (; at > 0 && packed[at - 1] > word; --at) {
                packed[at] = packed[at - 1];
                kw[at] = kw[at - 1];
            }
            packed[at] = word;
            kw[at] = kWords[k].kw;
        }
    }
};

inline constexpr SortedWords kSorted;

[[nodiscard]] const Word* word_of(Kw kw) {
    const auto k = static_cast<std::size_t>(kw);
    return k == 0 || k > kWordCount ? nullptr : &kWords[k - 1];
}

}  // namespace keywords_detail

Kw classify_word(Str text) {
    using namespace keywords_detail;
    if (text.empty() || text.size() > kLongestWord) return Kw::None;
    const std::uint64_t word = packed(text);
    std::size_t low = 0;
    std::size_t high = kWordCount;
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        if (kSorted.packed[middle] < word) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low < kWordCount && kSorted.packed[low] == word ? kSorted.kw[low] : Kw::None;
}

Str keyword_text(Kw kw) {
    const keywords_detail::Word* word = keywords_detail::word_of(kw);
    return word == nullptr ? Str() : word->text;
}

bool is_name(Kw kw) {
    const keywords_detail::Word* word = keywords_detail::word_of(kw);
    return word == nullptr || word->word_class != keywords_detail::WordClass::Strict;
}

}  // namespace velk::syntax

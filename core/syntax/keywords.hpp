// The words the grammar tells apart from other identifiers: each identifier
// of a parse is classified once, when the parse takes its tokens, and the
// grammar asks for a class (`at(Kw::As)`) or a set of them, never for a text.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "token/str.hpp"

namespace velk::syntax {

// Every such word, once: the enum, the texts and the classes are made from
// this list.
//   STRICT:  never a name: the strict and reserved keywords, and `_`.
//   EDITION: a keyword of the 2018 edition or later and a name in 2015 code.
//            The core is not told the crate's edition, so these read as names
//            wherever a name may stand, and as keywords where only the
//            keyword may.
//   WEAK:    a name everywhere but where the grammar asks for the word.
#define VELK_KEYWORDS(STRICT, EDITION, WEAK) \
    STRICT(Underscore, "_")                  \
    STRICT(Abstract, "abstract")             \
    STRICT(As, "as")                         \
    EDITION(Async, "async")                  \
    EDITION(Await, "await")                  \
    STRICT(Become, "become")                 \
    STRICT(Box, "box")                       \
    STRICT(Break, "break")                   \
    STRICT(Const, "const")                   \
    STRICT(Continue, "continue")             \
    STRICT(Crate, "crate")                   \
    STRICT(Do, "do")                         \
    EDITION(Dyn, "dyn")                      \
    STRICT(Else, "else")                     \
    STRICT(Enum, "enum")                     \
    STRICT(Extern, "extern")                 \
    STRICT(False, "false")                   \
    STRICT(Final, "final")                   \
    STRICT(Fn, "fn")                         \
    STRICT(For, "for")                       \
    EDITION(Gen, "gen")                      \
    STRICT(If, "if")                         \
    STRICT(Impl, "impl")                     \
    STRICT(In, "in")                         \
    STRICT(Let, "let")                       \
    STRICT(Loop, "loop")                     \
    STRICT(Macro, "macro")                   \
    STRICT(Match, "match")                   \
    STRICT(Mod, "mod")                       \
    STRICT(Move, "move")                     \
    STRICT(Mut, "mut")                       \
    STRICT(Override, "override")             \
    STRICT(Priv, "priv")                     \
    STRICT(Pub, "pub")                       \
    STRICT(Ref, "ref")                       \
    STRICT(Return, "return")                 \
    STRICT(SelfValue, "self")                \
    STRICT(SelfType, "Self")                 \
    STRICT(Static, "static")                 \
    STRICT(Struct, "struct")                 \
    STRICT(Super, "super")                   \
    STRICT(Trait, "trait")                   \
    STRICT(True, "true")                     \
    EDITION(Try, "try")                      \
    STRICT(Type, "type")                     \
    STRICT(Typeof, "typeof")                 \
    STRICT(Unsafe, "unsafe")                 \
    STRICT(Unsized, "unsized")               \
    STRICT(Use, "use")                       \
    STRICT(Virtual, "virtual")               \
    STRICT(Where, "where")                   \
    STRICT(While, "while")                   \
    STRICT(Yield, "yield")                   \
    WEAK(Auto, "auto")                       \
    WEAK(Default, "default")                 \
    WEAK(Raw, "raw")                         \
    WEAK(Union, "union")

// An identifier's class: one of the words above, or None for every other
// identifier (raw identifiers included: `r#as` is a name).
enum class Kw : std::uint8_t {
    None,
#define VELK_KEYWORD(name, text) name,
    VELK_KEYWORDS(VELK_KEYWORD, VELK_KEYWORD, VELK_KEYWORD)
#undef VELK_KEYWORD
};

// The class of the identifier `text`.
[[nodiscard]] Kw classify_word(Str text);
// The word as written, for messages; empty for Kw::None.
[[nodiscard]] Str keyword_text(Kw kw);
// Whether an identifier of class `kw` may be a name: a type's, a field's,
// a path segment's.
[[nodiscard]] bool is_name(Kw kw);

// A set of words, for the places that take any of several.
class KeywordSet {
  public:
    constexpr KeywordSet(std::initializer_list<Kw> words) {
        for (const Kw kw : words) bits_ |= bit(kw);
    }

    [[nodiscard]] constexpr bool contains(Kw kw) const { return (bits_ & bit(kw)) != 0; }

  private:
    [[nodiscard]] static constexpr std::uint64_t bit(Kw kw) {
        return std::uint64_t{1} << static_cast<unsigned>(kw);
    }

    std::uint64_t bits_ = 0;
};

// The words a path segment may be besides a name.
inline constexpr KeywordSet kPathSegmentWords{Kw::SelfValue, Kw::SelfType, Kw::Super, Kw::Crate};
// `true` and `false`.
inline constexpr KeywordSet kBooleans{Kw::True, Kw::False};
// What may start a function pointer type or a function item.
inline constexpr KeywordSet kFnStart{Kw::Fn, Kw::Unsafe, Kw::Extern};

}  // namespace velk::syntax

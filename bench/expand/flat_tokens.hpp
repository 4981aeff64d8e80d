// A token stream as the Rust bridge hands it to the core: the flat VelkToken
// array, every token with its own span handle, texts in one arena.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ffi/velk_ffi.h"
#include "token_tree/token_tree.hpp"

namespace velk::bench {

class FlatTokens {
  public:
    explicit FlatTokens(const TokenStream& stream);
    // Lexes `source`; a lexing error is the benchmark's own fault and throws.
    [[nodiscard]] static FlatTokens lex(std::string_view source);

    [[nodiscard]] const VelkToken* data() const { return tokens_.data(); }
    [[nodiscard]] std::size_t size() const { return tokens_.size(); }

  private:
    void push_stream(const TokenStream& stream);
    void push_leaf(const TokenTree& tree);
    void push(VelkToken token, std::size_t text_start);
    void push_group_end();
    void point_into_arena();

    std::vector<VelkToken> tokens_;
    std::vector<std::size_t> text_starts_;
    // Not a std::string: a short string's buffer would not survive a move.
    std::vector<char> arena_;
    std::uint32_t next_span_ = 0;
};

}  // namespace velk::bench

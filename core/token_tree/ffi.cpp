// The C ABI's array read as a token tree, and its entries with a tree-facing
// derive in place of the derive itself: for tools and tests.
#include "token_tree/ffi.hpp"

#include <string>
#include <utility>
#include <vector>

#include "ffi/ffi_detail.hpp"
#include "token_tree/entries.hpp"

namespace velk::tree_ffi_detail {

[[nodiscard]] TokenTree read_leaf(const VelkToken& token, std::uint32_t origin) {
    const Span span = Span::compiler(token.span);
    std::string text(token.text, token.text_len);
    switch (token.kind) {
        case VELK_IDENT: return Ident(std::move(text), span, origin);
        case VELK_LITERAL: return Literal{std::move(text), span, origin};
        default: {
            const Spacing spacing = token.spacing == VELK_JOINT ? Spacing::Joint : Spacing::Alone;
            return Punct{text[0], spacing, span, origin};
        }
    }
}

// Builds the stream of a validated array with an explicit stack of open groups.
// Origins count the leaves, as the derive's flat reading does.
[[nodiscard]] TokenStream build_stream(const VelkToken* tokens, std::size_t count) {
    TokenStream root;
    std::vector<Group> open;
    std::uint32_t next_origin = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const VelkToken& token = tokens[k];
        TokenStream& current = open.empty() ? root : open.back().stream;
        if (token.kind == VELK_GROUP) {
            open.push_back(Group{static_cast<Delimiter>(token.delimiter), {},
                                 Span::compiler(token.span)});
        } else if (token.kind == VELK_GROUP_END) {
            Group done = std::move(open.back());
            open.pop_back();
            (open.empty() ? root : open.back().stream).push(std::move(done));
        } else {
            current.push(read_leaf(token, next_origin++));
        }
    }
    return root;
}

// `context` is the ffi::DeriveFn given to expand_with.
[[nodiscard]] syntax::TokenBuffer derive_tree(const void* context, const VelkToken* tokens,
                                              std::size_t count) {
    const ffi::DeriveFn derive = *static_cast<const ffi::DeriveFn*>(context);
    return syntax::flatten(derive(build_stream(tokens, count)));
}

}  // namespace velk::tree_ffi_detail

namespace velk::ffi {

ReadResult read_tokens(const VelkToken* tokens, std::size_t count) {
    const ArrayFault fault = ffi_detail::find_fault(tokens, count);
    if (fault.found()) {
        if (const InvalidTokens* invalid = fault.invalid_tokens()) return *invalid;
        return *fault.nesting_too_deep();
    }
    return tree_ffi_detail::build_stream(tokens, count);
}

VelkOutput* expand_with(DeriveFn derive, const VelkToken* tokens, std::size_t count) noexcept {
    if (derive == nullptr) return velk_derive_expand(tokens, count);
    return ffi_detail::expand_flat(tree_ffi_detail::derive_tree, &derive, tokens, count);
}

VelkOutput* expand_text_with(DeriveFn derive, const VelkToken* tokens, std::size_t count,
                             std::uint32_t flags) noexcept {
    if (derive == nullptr) return velk_derive_expand_text(tokens, count, flags);
    return ffi_detail::expand_flat_text(tree_ffi_detail::derive_tree, &derive, tokens, count,
                                        flags);
}

VelkOutput* out_of_memory_output() noexcept { return ffi_detail::out_of_memory_output(); }

}  // namespace velk::ffi

// Printer: builds the token stream of a syntax tree with canonical spacing. A
// multi-character operator is its characters, all joined but the last; every
// other punctuation character stands alone; a lifetime is an apostrophe joined
// to its identifier. Verbatim token bodies are appended exactly as received.
#pragma once

#include <string_view>
#include <utility>

#include "syntax/punctuated.hpp"
#include "token/token.hpp"

namespace velk {

class Printer {
public:
    Printer() = default;

    void ident(const Ident& ident) { out_.push(ident); }
    // A keyword or other fixed identifier written by the syntax, on `span`.
    void keyword(std::string_view text, Span span) { out_.push(Ident(std::string(text), span)); }
    void punct(char c, Span span, Spacing spacing = Spacing::Alone) {
        out_.push(Punct{c, spacing, span});
    }
    void op(std::string_view text, const Span2& spans);
    void op(std::string_view text, const Span3& spans);
    void literal(const Literal& literal) { out_.push(literal); }
    void tokens(const TokenStream& stream) { out_.append(stream); }
    void tree(const TokenTree& tree) { out_.push(tree); }

    // A group of `delimiter` on `span` whose contents `body(Printer&)` prints.
    template <class Body>
    void group(Delimiter delimiter, Span span, Body&& body) {
        Printer inner;
        std::forward<Body>(body)(inner);
        out_.push(Group{delimiter, std::move(inner.out_), span});
    }

    // Items with single-character separators, the trailing one if written.
    template <class T, class PrintItem>
    void punctuated(const Punctuated<T, Span>& list, char sep, PrintItem&& print_item) {
        for (std::size_t k = 0; k < list.items.size(); ++k) {
            print_item(list.items[k], *this);
            if (k < list.puncts.size()) punct(sep, list.puncts[k]);
        }
    }
    // Items separated by a two-character operator (`::`).
    template <class T, class PrintItem>
    void punctuated(const Punctuated<T, Span2>& list, std::string_view sep, PrintItem&& print_item) {
        for (std::size_t k = 0; k < list.items.size(); ++k) {
            print_item(list.items[k], *this);
            if (k < list.puncts.size()) op(sep, list.puncts[k]);
        }
    }

    [[nodiscard]] TokenStream& stream() { return out_; }
    [[nodiscard]] TokenStream finish() && { return std::move(out_); }

private:
    TokenStream out_;
};

// The tokens of any node that has a `print(const Node&, Printer&)` overload.
template <class Node>
[[nodiscard]] TokenStream to_tokens(const Node& node) {
    Printer printer;
    print(node, printer);
    return std::move(printer).finish();
}

}  // namespace velk

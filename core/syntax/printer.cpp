/*
 * Writes a multi-character operator as one punctuation token per character, each with its own
 * span; both overloads share push_op.
 */
#include "syntax/printer.hpp"

namespace velk {

namespace printer_detail {

template <std::size_t N>
void push_op(TokenStream& out, std::string_view text, const std::array<Span, N>& spans) {
    for (std::size_t k = 0; k < text.size() && k < N; ++k) {
        // For `..=` the two dots are Joint and the `=` is Alone.
        const Spacing spacing = k + 1 < text.size() ? Spacing::Joint : Spacing::Alone;
        out.push(Punct{text[k], spacing, spans[k]});
    }
}

}  // namespace printer_detail

void Printer::op(std::string_view text, const Span2& spans) {
    printer_detail::push_op(out_, text, spans);
}

void Printer::op(std::string_view text, const Span3& spans) {
    printer_detail::push_op(out_, text, spans);
}

}  // namespace velk

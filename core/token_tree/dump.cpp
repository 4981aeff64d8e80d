/*
 * Walks a token stream with an explicit stack and writes one indented line per tree, plus a
 * closing line for each group. dump_tokens writes the group lines itself and leaves the other
 * kinds to write_leaf; both take a span's text from dump_span, which asks place for all but a
 * plain call site.
 */
#include "token_tree/dump.hpp"

#include <vector>

namespace velk {

namespace dump_detail {

[[nodiscard]] const char* delimiter_name(Delimiter d) {
    switch (d) {
        case Delimiter::Parenthesis:
            return "()";
        case Delimiter::Brace:
            return "{}";
        case Delimiter::Bracket:
            return "[]";
        case Delimiter::None:
            break;
    }
    return "none";
}

[[nodiscard]] std::string place(const Span& span) {
    if (span.origin == Span::Origin::Compiler) return "input#" + std::to_string(span.handle);
    return std::to_string(span.start.line) + ":" + std::to_string(span.start.column);
}

// Adds no indent and no newline, which are the caller's part, and writes nothing for a group.
void write_leaf(const TokenTree& tree, std::string& out) {
    if (const Ident* i = tree.ident()) {
        out += "ident " + i->text + " " + dump_span(i->span);
    } else if (const Punct* p = tree.punct()) {
        out += "punct ";
        out += p->ch;
        out += p->spacing == Spacing::Joint ? " joint " : " alone ";
        out += dump_span(p->span);
    } else if (const Literal* l = tree.literal()) {
        out += "literal " + l->text + " " + dump_span(l->span);
    }
}

// A group being written: its contents and how far they have been written.
struct OpenGroup {
    const TokenStream* stream;
    std::size_t next = 0;
};

}  // namespace dump_detail

std::string dump_span(const Span& span) {
    if (span.origin == Span::Origin::None) return "call";
    const std::string where = dump_detail::place(span);
    return span.resolves_at_call_site ? "call@" + where : where;
}

// Iterative, so that no depth of nesting can exhaust the stack.
std::string dump_tokens(const TokenStream& stream) {
    std::string out;
    std::vector<dump_detail::OpenGroup> open{{&stream}};
    while (!open.empty()) {
        dump_detail::OpenGroup& top = open.back();
        const std::string indent(2 * (open.size() - 1), ' ');
        if (top.next == top.stream->size()) {
            open.pop_back();
            // The stack is already one shorter, so `end` lines up with its group's line: for a
            // group in the root the size is 1 and the indent 0. The root has no such line.
            if (!open.empty()) out += std::string(2 * (open.size() - 1), ' ') + "end\n";
            continue;
        }
        // `next` moves on before the push below, which may reallocate the stack and leave `top`
        // dangling. `tree` refers into the stream, so it stays valid.
        const TokenTree& tree = top.stream->trees[top.next++];
        out += indent;
        if (const Group* g = tree.group()) {
            out += std::string("group ") + dump_detail::delimiter_name(g->delimiter) + " " +
                   dump_span(g->span) + "\n";
            open.push_back({&g->stream});
            continue;
        }
        dump_detail::write_leaf(tree, out);
        out += '\n';
    }
    return out;
}

}  // namespace velk

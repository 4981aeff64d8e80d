// Expressions, patterns and statements. Items inside blocks are taken as
// their tokens, as the derive never looks into them.
#include "syntax/grammar.hpp"
#include "token/plain_array.hpp"
#include "token/str.hpp"

namespace velk::syntax::grammar {

namespace exprs_detail {

// The few forms the grammar itself asks about after reading an expression:
// whether a match arm or a statement needs a separator after it. None: no
// expression was read.
enum class Form : std::uint8_t { Other, BlockLike, Macro, BraceMacro, None };

// Binding strength of the binary operators, weakest first. Assignment and
// ranges bind weaker still and have layers of their own; prefix operators and
// the postfix forms bind tighter than all of these.
enum class Prec : std::uint8_t { Or, And, Compare, BitOr, BitXor, BitAnd, Shift, Sum, Product };

// One row of the operator table, and also the answer of peek_binary_operator. A null `text` means
// that no binary operator is at the cursor, so `prec` may be read only after `text` has been
// checked.
struct BinaryOperator {
    const char* text = nullptr;
    Prec prec = Prec::Or;
};

// Longest first, so that `<<` is not read as `<` and `&&` not as `&`.
inline constexpr BinaryOperator kBinaryOperators[] = {
    {"&&", Prec::And},     {"||", Prec::Or},      {"<<", Prec::Shift},   {">>", Prec::Shift},
    {"==", Prec::Compare}, {"!=", Prec::Compare}, {"<=", Prec::Compare}, {">=", Prec::Compare},
    {"+", Prec::Sum},      {"-", Prec::Sum},      {"*", Prec::Product},  {"/", Prec::Product},
    {"%", Prec::Product},  {"^", Prec::BitXor},   {"&", Prec::BitAnd},   {"|", Prec::BitOr},
    {"<", Prec::Compare},  {">", Prec::Compare},
};

// These are kept apart from the binary table because they share first characters with it.
// parse_assign handles them in a weaker layer, and peek_binary_operator asks for them first so
// that `a += b` is not read as `a + (= b)`.
inline constexpr const char* kCompoundAssignments[] = {
    "<<=", ">>=", "+=", "-=", "*=", "/=", "%=", "^=", "&=", "|="};

// The operator at the cursor, or null.
[[nodiscard]] const char* peek_compound_assignment(const Parser& input) {
    for (const char* op : kCompoundAssignments) {
        if (input.peek_op(op)) return op;
    }
    return nullptr;
}

// The operator at the cursor, or one with null text.
[[nodiscard]] BinaryOperator peek_binary_operator(const Parser& input) {
    // The table below would match the `-` of `-=` or `->` and the `>>` of `>>=`. Such a match
    // would swallow half of a longer token, so these are ruled out before the table is searched.
    if (peek_compound_assignment(input) != nullptr || input.peek_op("->")) return {};
    for (const BinaryOperator& op : kBinaryOperators) {
        if (input.peek_op(op.text)) return op;
    }
    return {};
}

// A binary operator is taken as the tree took it: one character alone, or
// its characters joint but the last.
void take_operator(Parser& input, const char* text) {
    // `text` must have at least one character. `+` has its terminator at index 1 and is taken as a
    // plain token, while `<<` has a second character there and goes through expect_op.
    if (text[1] == '\0') {
        input.advance();
    } else {
        input.expect_op(text);
    }
}

// Whether an expression can start at the cursor: decides whether `return`,
// `break`, `yield` and `a..` take an operand.
[[nodiscard]] bool can_begin_expr(const Parser& input, bool allow_struct) {
    const TokenIndex t = input.peek();
    if (t == kNoToken) return false;
    const Token& token = input.tokens()[t];
    // `as` and `else` are identifiers to the token stream but continue what came before. In `let x
    // = return else { ... }` the `else` must stay for parse_stmt and not become the operand of
    // `return`.
    if (token.kind == TokenKind::Ident) return !input.at_any({Kw::As, Kw::Else});
    if (token.kind == TokenKind::Literal) return true;
    // Where struct literals are barred, a brace opens the body of the enclosing construct. In
    // `while break { }` the braces are the loop's block, so `break` gets no operand.
    if (token.kind == TokenKind::Open) return token.delimiter != Delimiter::Brace || allow_struct;
    // What remains is punctuation. A character that can open an expression is refused when it is
    // really the start of a longer operator, so `&x` begins an operand but `&= x` does not.
    switch (input.tokens().punct_char(t)) {
        case '!':
            return !input.peek_op("!=");
        case '-':
            return !input.peek_op("-=") && !input.peek_op("->");
        case '*':
            return !input.peek_op("*=");
        case '|':
            return !input.peek_op("|=");
        case '&':
            return !input.peek_op("&=");
        case '<':
            return !input.peek_op("<=") && !input.peek_op("<<=");
        // A lone `.` would continue an expression rather than start one, so it takes two dots to
        // count. parse_range_end has to exclude this case again for itself.
        case '.':
            return input.peek_op("..");
        case ':':
            return input.peek_op("::");
        case '#':
            return true;
        case '\'':
            return input.peek_lifetime();
        default:
            return false;
    }
}

// A chain of operators or postfix forms (`1 + 1 + ...`, `x.a.b...`) is read
// by a loop, but the tree it stands for is as deep as the chain is long: each
// link enters a level of nesting (see Nesting).

// `..`, `..=` or `...`; false for the half-open `..`.
bool parse_range_limits(Parser& input) {
    // The three-character forms are tested first. Callers ask for `..` to detect a range of
    // whichever form, and taking `..` too early would leave the `=` or the third dot behind as a
    // stray token.
    if (input.peek_op("..=")) {
        input.expect_op("..=");
        return true;
    }
    if (input.peek_op("...")) {
        input.expect_op("...");
        return true;
    }
    input.expect_op("..");
    return false;
}

// `'label:` in front of a loop or a block.
[[nodiscard]] bool peek_label(const Parser& input) {
    // A lifetime takes up two places, the quote and the name, which is why the colon is looked for
    // at offset 2.
    return input.peek_lifetime() && input.peek_punct(':', 2);
}

// An operand that was read before the operator layers were entered. parse_expr_early fills it
// after reading a block-like head, and it passes down through parse_assign, parse_range and
// parse_binary. An empty one tells them to read the operand from the cursor.
struct FirstOperand {
    bool ready = false;  // already parsed, with its attributes
    Form form = Form::Other;
    // Where that operand began, before its first token. It is meaningful only when `ready` is set,
    // and nodes built later start here, so that they cover the operand as well as what follows it.
    Tree::Marker start{};
};

Form parse_unary(Parser& input, bool allow_struct);
Form parse_atom(Parser& input, bool allow_struct);
Form parse_postfix(Parser& input, Form form, Tree::Marker start);
Form parse_full(Parser& input, bool allow_struct);
Form parse_binary(Parser& input, bool allow_struct, Prec min, FirstOperand first);
void parse_pat_single(Parser& input);
Form parse_expr_early(Parser& input);

// A precedence-climbing loop over explicit stacks, so that a long chain
// costs no stack; each reduction completes the node of one operator over its
// two operands, which are always the last two subtrees built.
Form parse_binary(Parser& input, bool allow_struct, Prec min, FirstOperand first) {
    // `operands` holds the start of each operand not yet absorbed and `ops` the operators between
    // them, so there is always one more operand than operators. For `1 + 2 * 3` the loop holds
    // three starts and Sum, Product. It then completes `2 * 3` from the second start and the whole
    // from the first.
    PlainArray<Tree::Marker> operands;
    PlainArray<Prec> ops;
    operands.push_back(first.ready ? first.start : input.start());
    Form form = first.ready ? first.form : parse_unary(input, allow_struct);
    Nesting links(input, 0);
    for (;;) {
        // `as` binds tighter than every binary operator: it takes the operand
        // just parsed.
        if (input.at(Kw::As)) {
            // Nothing is pushed, because the cast replaces the last operand in place. `a + b as T`
            // completes a node from the start of `b`, and `-x as T` casts the negated value, since
            // parse_unary has already read `-x` as the operand.
            links.enter();
            input.expect_keyword(Kw::As);
            parse_type_no_plus(input);
            input.finish(operands.back(), NodeKind::Expr);
            form = Form::Other;
            continue;
        }
        const BinaryOperator next = peek_binary_operator(input);
        // An operator weaker than `min` ends the loop as if none were there and stays for the
        // caller. parse_let passes Compare, so `&&` and `||` are left at the cursor.
        const bool more = next.text != nullptr && next.prec >= min;
        if (more) {
            links.enter();
        }
        // Reduces what binds at least as tightly as the next operator, and
        // all that is left once no operator follows.
        while (!ops.empty() && (!more || ops.back() >= next.prec)) {
            // Equal strength normally reduces to the left, so `a - b - c` becomes `(a - b) - c`.
            // Comparisons have no such grouping in Rust, and `a < b < c` is reported here, when
            // the second `<` meets the first on the stack.
            if (more && next.prec == Prec::Compare && ops.back() == Prec::Compare) {
                input.error("comparison operators cannot be chained");
            }
            // Dropping the right operand's start leaves the left one's on top, and the node
            // completed from there spans both operands and the operator between them.
            operands.pop_back();
            input.finish(operands.back(), NodeKind::Expr);
            ops.pop_back();
            form = Form::Other;
        }
        if (!more) break;
        ops.push_back(next.prec);
        take_operator(input, next.text);
        // The start is recorded before the operand is read, because a later reduction or `as`
        // needs a marker that lies in front of its first token, attributes included.
        operands.push_back(input.start());
        parse_unary(input, allow_struct);
    }
    // This is the first operand's form if no operator or cast followed, and Other if one did.
    // parse_stmt and parse_arm depend on it to tell a bare `m!()` from `m!() + 1`.
    return form;
}

void parse_range_end(Parser& input, bool allow_struct, bool end_required) {
    // For the half-open `..` the end may be missing. can_begin_expr says yes to a second `..`, so
    // that is refused separately, since the end of a range is not itself a range. For `..=` the
    // operand is read without asking, and a missing one is reported by the atom parser.
    if (!end_required && (!can_begin_expr(input, allow_struct) || input.peek_op(".."))) return;
    parse_binary(input, allow_struct, Prec::Or, {});
}

// `..`, `..end`, `..=end`
Form parse_prefix_range(Parser& input, bool allow_struct, Tree::Marker start) {
    const bool closed = parse_range_limits(input);
    parse_range_end(input, allow_struct, closed);
    input.finish(start, NodeKind::Expr);
    return Form::Other;
}

Form parse_range(Parser& input, bool allow_struct, FirstOperand first) {
    // With an operand already in hand, a `..` at the cursor belongs after that operand and is
    // handled below. It opens a prefix range only when nothing has been read yet.
    if (!first.ready && input.peek_op("..")) {
        return parse_prefix_range(input, allow_struct, input.start());
    }
    const Tree::Marker start = first.ready ? first.start : input.start();
    // Both ends are read by parse_binary, which makes ranges weaker than the binary operators: `a
    // + 1..b * 2` is `(a + 1)..(b * 2)`.
    const Form form = parse_binary(input, allow_struct, Prec::Or, first);
    if (!input.peek_op("..")) return form;
    const bool closed = parse_range_limits(input);
    parse_range_end(input, allow_struct, closed);
    input.finish(start, NodeKind::Expr);
    return Form::Other;
}

[[nodiscard]] bool peek_assignment(const Parser& input) {
    // `==` is a comparison and `=>` ends a match arm's pattern or guard, so neither counts as an
    // assignment. Without this, the guard in `x if a => b` would run on into the arm's body.
    return input.peek_lone_punct('=', "=>") || peek_compound_assignment(input) != nullptr;
}

Form parse_assign(Parser& input, bool allow_struct, FirstOperand first) {
    // The starts are collected first and the nodes completed afterwards, because an assignment
    // groups to the right. For `a = b = c` the list has three starts. The node from `b` is
    // completed first and then the one from `a`, and `c` needs none because parse_range has
    // already built it.
    PlainArray<Tree::Marker> operands;
    operands.push_back(first.ready ? first.start : input.start());
    const Form form = parse_range(input, allow_struct, first);
    Nesting links(input, 0);
    while (peek_assignment(input)) {
        links.enter();
        if (input.peek_lone_punct('=', "=>")) {
            input.expect_punct('=');
        } else {
            take_operator(input, peek_compound_assignment(input));
        }
        operands.push_back(input.start());
        parse_range(input, allow_struct, {});
    }
    // A single operand means no assignment was written. Its form is passed on untouched so that
    // the caller still learns whether a macro or a block was read.
    if (operands.size() == 1) return form;
    // `a = b = c` is `a = (b = c)`: complete from the right.
    for (std::size_t k = operands.size() - 1; k-- > 0;) input.finish(operands[k], NodeKind::Expr);
    return Form::Other;
}

Form parse_full(Parser& input, bool allow_struct) {
    return parse_assign(input, allow_struct, {});
}

// An expression filling a whole group (parentheses, brackets, an invisible group).
void parse_group_contents(Parser& contents) {
    // Inside delimiters a brace cannot be mistaken for the body of an `if` or a loop, so struct
    // literals are allowed again, whatever the surroundings had set.
    parse_full(contents, true);
    contents.expect_end();
}

void parse_reference(Parser& input, bool allow_struct) {
    // One `&` is taken per call. `&&x` comes back through parse_unary for the second and gives a
    // reference to a reference.
    input.expect_punct('&');
    // `raw` is a keyword only when `const` or `mut` follows it. In `&raw` or `&raw.len` it is an
    // ordinary name, and parse_unary reads it as the operand.
    if (input.at(Kw::Raw) && input.at_any({Kw::Const, Kw::Mut}, 1)) {
        input.take_keyword();
        input.take_keyword();
    } else if (input.at(Kw::Mut)) {
        input.take_keyword();
    }
    parse_unary(input, allow_struct);
}

Form parse_unary(Parser& input, bool allow_struct) {
    // Nested operands pass through here, so this is where recursion depth is counted. Chains read
    // by loops add their own levels through `links`.
    const Nesting level(input);
    const Tree::Marker start = input.start();
    parse_outer_attributes(input);
    // Attributes leave no return value behind, but they do move the cursor, so comparing it with
    // the starting token shows whether there were some.
    const bool attributed = input.pos() != start.first_token;
    Form form = Form::Other;
    // An operator's operand, or an atom with attributes, is an expression
    // of its own around what was read.
    bool wrapped = true;
    if (input.peek_punct('&')) {
        parse_reference(input, allow_struct);
    } else if (input.peek_punct('*') || input.peek_punct('!') || input.peek_punct('-')) {
        input.advance();
        // The operand is another unary expression, which takes its postfix forms with it, so
        // `-x.y` is `-(x.y)`. Its form is dropped: `-{ 1 }` must not count as block-like.
        parse_unary(input, allow_struct);
    } else {
        const Tree::Marker atom = input.start();
        form = parse_postfix(input, parse_atom(input, allow_struct), atom);
        // A plain atom was completed by parse_atom or parse_postfix, and a second node around it
        // would cover the same tokens. One is added only to take in the attributes in front.
        wrapped = attributed;
    }
    if (wrapped) input.finish(start, NodeKind::Expr);
    return form;
}

void parse_comma_separated(Parser& contents) {
    while (!contents.at_end()) {
        parse_full(contents, true);
        // Checking for the end before asking for a comma makes the last comma optional: `f(a, b)`
        // and `f(a, b,)` are both accepted, and so is an empty list.
        if (contents.at_end()) break;
        contents.expect_punct(',');
    }
}

[[nodiscard]] bool is_decimal_digits(Str text) {
    // An empty text is not a number. parse_tuple_index relies on that to refuse a literal with
    // nothing on one side of its point. Suffixes, underscores and hex prefixes fail in the loop,
    // so `0u8` is not an index.
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// `base.0`, and `base.0.1`, which arrives as the float literal `0.1` and
// prints as two fields.
void parse_tuple_index(Parser& input) {
    const TokenIndex lit = input.expect_literal();
    const Str text = input.text(lit);
    if (is_decimal_digits(text)) return;
    // For `x.0.1` the literal is `0.1`: the point is at 1, and `0` before it and `1` after it are
    // both digits, so it is kept as one token with a flag. `1e3` has no point and `0.1f32` has a
    // suffix, so both are errors.
    const std::size_t point = text.find('.');
    if (point == Str::npos || !is_decimal_digits(text.substr(0, point)) ||
        !is_decimal_digits(text.substr(point + 1))) {
        input.error_at(lit, "expected unsuffixed integer");
    }
    input.add_flag(lit, kSplitIndex);
}

void parse_method_or_field(Parser& input) {
    parse_name(input);
    if (input.peek_op("::")) {
        // The marker sits in front of the `::`, so that the argument list, which is built from the
        // `<` onwards, can then be extended back over it.
        const Tree::Marker args = input.start();
        input.expect_op("::");
        parse_angle_bracketed(input);
        input.state().tree->extend_last(args);
        // Generic arguments make sense only on a call. `x.f::<T>(y)` is accepted and `x.f::<T>` is
        // an error, while a plain `x.f` leaves at the next test as a field.
        if (!input.peek_group(Delimiter::Parenthesis)) input.expected("parentheses");
    }
    if (!input.peek_group(Delimiter::Parenthesis)) return;
    Parser contents = input.enter_group(Delimiter::Parenthesis);
    parse_comma_separated(contents);
}

void parse_dot_suffix(Parser& input) {
    input.expect_punct('.');
    if (input.at(Kw::Await)) {
        input.take_keyword();
    } else if (input.peek_literal()) {
        parse_tuple_index(input);
    } else {
        parse_method_or_field(input);
    }
}

Form parse_postfix(Parser& input, Form form, Tree::Marker start) {
    Nesting links(input, 0);
    bool extended = false;
    for (;;) {
        const bool call = input.peek_group(Delimiter::Parenthesis);
        // Two dots are a range, not a field access, so the chain in `x.len()..n` stops before the
        // `..` and leaves it to parse_range.
        const bool dot = input.peek_lone_punct('.', ".");
        const bool index = input.peek_group(Delimiter::Bracket);
        if (!call && !dot && !index && !input.peek_punct('?')) break;
        links.enter();
        if (call) {
            Parser contents = input.enter_group(Delimiter::Parenthesis);
            parse_comma_separated(contents);
        } else if (dot) {
            // `.0.1`: one float token, two fields.
            if (input.peek_literal(1) && input.text(input.peek(1)).find('.') != Str::npos) {
                links.enter();
            }
            parse_dot_suffix(input);
        } else if (index) {
            Parser contents = input.enter_group(Delimiter::Bracket);
            parse_group_contents(contents);
        } else {
            input.advance();
        }
        // Each link is an expression over the chain so far.
        input.finish(start, NodeKind::Expr);
        extended = true;
    }
    // A continued expression loses the form of its head. `m!()` alone is reported as a macro, but
    // `m!().x` is an ordinary expression that needs a separator after it.
    return extended ? Form::Other : form;
}

void parse_paren_or_tuple(Parser& input) {
    // Four shapes are accepted: `()`, `(a)`, `(a,)` and `(a, b)`. The comma is what makes a tuple,
    // so after the first expression there must be either the end or a comma.
    Parser contents = input.enter_group(Delimiter::Parenthesis);
    if (contents.at_end()) return;
    parse_full(contents, true);
    if (contents.at_end()) return;
    contents.expect_punct(',');
    parse_comma_separated(contents);
}

void parse_array_or_repeat(Parser& input) {
    Parser contents = input.enter_group(Delimiter::Bracket);
    if (contents.at_end()) return;
    parse_full(contents, true);
    // One expression must be read before the two forms can be told apart. After a `;` the length
    // has to fill the rest of the brackets, so `[0; 4, 5]` is an error.
    if (contents.peek_punct(';')) {
        contents.advance();
        parse_group_contents(contents);
        return;
    }
    if (contents.at_end()) return;
    if (!contents.peek_punct(',')) contents.expected("one of: `,`, `;`");
    contents.advance();
    parse_comma_separated(contents);
}

void parse_member(Parser& input) {
    if (input.peek_literal()) {
        const TokenIndex index = input.expect_literal();
        if (!is_decimal_digits(input.text(index))) {
            input.error_at(index, "expected unsuffixed integer");
        }
        return;
    }
    parse_name(input);
}

void parse_field_value(Parser& contents) {
    parse_outer_attributes(contents);
    // This has to be noted before parse_member moves past the token. A name may stand alone as
    // shorthand, as in `S { a }`, but an index names no variable, so `S { 0 }` is refused below
    // for lack of a colon.
    const bool literal = contents.peek_literal();
    parse_member(contents);
    if (contents.peek_lone_punct(':', ":")) {
        contents.advance();
        parse_full(contents, true);
        return;
    }
    if (literal) contents.expected("`:`");
}

// `{ a, b: 1, ..base }` after a struct literal's path.
void parse_struct_body(Parser& input) {
    Parser contents = input.enter_group(Delimiter::Brace);
    while (!contents.at_end()) {
        if (contents.peek_op("..")) {
            contents.expect_op("..");
            // The base may be left out, as in `S { a, .. }`. Whatever is written there must end
            // the body, so even a comma after the base is an error.
            if (!contents.at_end()) parse_full(contents, true);
            contents.expect_end();
            break;
        }
        parse_field_value(contents);
        if (contents.at_end()) break;
        contents.expect_punct(',');
    }
}

// Whether any segment of the path just read carries generic arguments.
[[nodiscard]] bool path_has_arguments(const Parser& input, NodeIndex path) {
    const Tree& tree = input.tree();
    for (const NodeIndex segment : tree.reverse_children(path)) {
        // A segment without arguments is a node with nothing beneath it and has size 1. A larger
        // size means that arguments were attached to it.
        if (tree[segment].subtree_size != 1) return true;
    }
    return false;
}

// A path, then maybe `!(...)` (a macro) or `{ ... }` (a struct literal).
Form parse_path_expr(Parser& input, bool allow_struct) {
    const Tree::Marker start = input.start();
    const QualifiedPath path = parse_qpath(input, PathStyle::Expr);
    // A `!` makes a macro call only after a plain path. `a != b` is a comparison, and a qualified
    // path or one with arguments, such as `a::<T>`, cannot name a macro, so its `!` is left at the
    // cursor.
    if (!path.qualified && input.peek_punct('!') && !input.peek_op("!=") &&
        !path_has_arguments(input, path.path)) {
        const TokenIndex body = parse_macro_rest(input, start);
        const bool brace = input.tokens()[body].delimiter == Delimiter::Brace;
        input.finish(start, NodeKind::Expr);
        return brace ? Form::BraceMacro : Form::Macro;
    }
    // When struct literals are barred, the brace stays for the caller: in `if x { }` the path ends
    // at `x` and parse_if reads the block.
    if (allow_struct && input.peek_group(Delimiter::Brace)) {
        parse_struct_body(input);
        input.finish(start, NodeKind::Expr);
        return Form::Other;
    }
    input.finish(start, NodeKind::ExprPath);
    return Form::Other;
}

void parse_if(Parser& input) {
    Nesting links(input, 0);
    // An `else if` chain is read by this loop instead of by recursion. The tree still gets deeper
    // with each link, so rounds after the first enter a level of nesting.
    for (bool first = true;; first = false) {
        if (!first) links.enter();
        input.expect_keyword(Kw::If);
        // Struct literals are barred in the condition. Otherwise `if a == b { }` would take `b {
        // }` as a literal and leave no block.
        parse_full(input, false);
        parse_block(input);
        if (!input.at(Kw::Else)) return;
        input.take_keyword();
        if (!input.at(Kw::If)) break;
    }
    if (!input.peek_group(Delimiter::Brace)) input.expected("one of: `if`, curly braces");
    parse_block(input);
}

void parse_while(Parser& input) {
    input.expect_keyword(Kw::While);
    parse_full(input, false);
    parse_block(input);
}

void parse_for(Parser& input) {
    input.expect_keyword(Kw::For);
    parse_pat(input);
    input.expect_keyword(Kw::In);
    parse_full(input, false);
    parse_block(input);
}

void parse_loop(Parser& input) {
    input.expect_keyword(Kw::Loop);
    parse_block(input);
}

void parse_arm(Parser& contents) {
    const Tree::Marker start = contents.start();
    parse_outer_attributes(contents);
    parse_pat(contents);
    if (contents.at(Kw::If)) {
        contents.take_keyword();
        // A guard is followed by `=>` and not by a block, so a struct literal is not ambiguous
        // here, unlike in the condition of an `if`.
        parse_full(contents, true);
    }
    contents.expect_op("=>");
    // The early form stops a block body at its closing brace. In `0 => {} -1 => {}` the minus then
    // begins the next pattern, where parse_full would have read a subtraction.
    const Form body = parse_expr_early(contents);
    if (contents.peek_punct(',')) {
        contents.advance();
    } else if (!contents.at_end() && body != Form::BlockLike) {
        contents.expected("`,`");
    }
    contents.finish(start, NodeKind::Arm);
}

void parse_match(Parser& input) {
    // Arms' bodies reach the next `match` without passing an operand.
    const Nesting level(input);
    input.expect_keyword(Kw::Match);
    parse_full(input, false);
    Parser contents = input.enter_group(Delimiter::Brace);
    parse_inner_attributes(contents);
    while (!contents.at_end()) parse_arm(contents);
}

Form parse_labeled(Parser& input) {
    const Tree::Marker start = input.start();
    parse_lifetime(input);
    // The label becomes a node of its own before the loop or block is read. After it only those
    // are accepted, which is why the function can report BlockLike without looking back at what
    // was read.
    input.expect_punct(':');
    input.finish(start, NodeKind::ExprLabel);
    if (input.at(Kw::Loop)) {
        parse_loop(input);
    } else if (input.at(Kw::While)) {
        parse_while(input);
    } else if (input.at(Kw::For)) {
        parse_for(input);
    } else if (input.peek_group(Delimiter::Brace)) {
        parse_block(input);
    } else {
        input.expected("one of: `loop`, `while`, `for`, curly braces");
    }
    return Form::BlockLike;
}

void parse_let(Parser& input, bool allow_struct) {
    input.expect_keyword(Kw::Let);
    parse_pat(input);
    input.expect_punct('=');
    // `let p = a && b` is `(let p = a) && b`: the scrutinee stops before `&&`.
    parse_binary(input, allow_struct, Prec::Compare, {});
}

void parse_optional_operand(Parser& input, bool allow_struct) {
    if (can_begin_expr(input, allow_struct)) parse_full(input, allow_struct);
}

void parse_break(Parser& input, bool allow_struct) {
    input.expect_keyword(Kw::Break);
    if (input.peek_lifetime()) {
        // In `break 'a: loop { }` the lifetime belongs to the loop and is not the target of the
        // `break`. It is refused before parse_lifetime would take it as the target.
        if (peek_label(input)) {
            input.error("parentheses required around a labeled expression after `break`");
        }
        parse_lifetime(input);
    }
    parse_optional_operand(input, allow_struct);
}

// Closures: `|a, b: T| body`, `move || body`, `async move |x| body`,
// `for<'a> |x: &'a u8| -> R { ... }`, `static ||`, `const ||`.
[[nodiscard]] bool peek_closure_start(const Parser& input) {
    std::size_t n = 0;
    if (input.at(Kw::For)) {
        // A loop may also begin with `for <`, when its pattern is a qualified path such as
        // `<T>::A`. A binder has either `>` or a lifetime right after the `<`, and that decides
        // it.
        if (!input.peek_punct('<', 1)) return false;
        return input.peek_punct('>', 2) || input.peek_lifetime(2);
    }
    // `n` steps over the optional words in the order parse_closure takes them. For `async move |x|
    // x` it ends at 2, where the `|` is. `const {` is a const block, so there the word is not
    // skipped and the test fails.
    if (input.at(Kw::Const, n) && !input.peek_group(Delimiter::Brace, n + 1)) ++n;
    if (input.at(Kw::Static, n)) ++n;
    if (input.at(Kw::Async, n)) ++n;
    if (input.at(Kw::Move, n)) ++n;
    return input.peek_punct('|', n);
}

void take_keyword_if(Parser& input, Kw keyword) {
    if (input.at(keyword)) input.take_keyword();
}

void parse_closure_param(Parser& input) {
    const Tree::Marker start = input.start();
    parse_outer_attributes(input);
    // A single pattern is read, without alternatives, because a `|` at this level closes the
    // parameter list: in `|a| b` the second bar must not start another alternative.
    parse_pat_single(input);
    if (input.peek_lone_punct(':', ":")) {
        input.advance();
        parse_type(input);
    }
    input.finish(start, NodeKind::Pat);
}

void parse_closure(Parser& input, bool allow_struct) {
    if (input.at(Kw::For)) parse_binder(input);
    take_keyword_if(input, Kw::Const);
    take_keyword_if(input, Kw::Static);
    take_keyword_if(input, Kw::Async);
    take_keyword_if(input, Kw::Move);
    // Each `|` is taken alone: `||` is an empty parameter list.
    input.expect_punct('|');
    while (!input.peek_punct('|')) {
        parse_closure_param(input);
        // Leaving before the comma test ends the list when no comma was written. After a comma the
        // loop condition makes the same check, so `|a, |` is accepted too.
        if (input.peek_punct('|')) break;
        if (!input.peek_punct(',')) input.expected("one of: `,`, `|`");
        input.advance();
    }
    input.expect_punct('|');
    if (input.peek_op("->")) {
        // With a return type the body must be a block.
        parse_return_type(input);
        parse_block(input);
        return;
    }
    // Without a return type the body is a full expression and takes in what follows, so `|x| x +
    // 1` adds inside the closure. The ban on struct literals carries over from the surroundings.
    parse_full(input, allow_struct);
}

// The words that make a block an expression of its own: `unsafe { }`.
inline constexpr KeywordSet kBlockPrefixes{Kw::Const, Kw::Unsafe, Kw::Try};

[[nodiscard]] bool peek_prefixed_block(const Parser& input) {
    return input.at_any(kBlockPrefixes) && input.peek_group(Delimiter::Brace, 1);
}

[[nodiscard]] bool peek_path_start(const Parser& input) {
    if (input.peek_op("::") || input.peek_punct('<')) return true;
    return peek_name(input) || input.at_any(kPathSegmentWords);
}

// Atoms that begin with a keyword; Form::None when none does.
Form parse_keyword_atom(Parser& input, bool allow_struct) {
    // Closures come first because their leading words also begin other forms: `for<'a> |x| x`
    // would be taken for a loop and `const || 1` would match nothing below.
    if (peek_closure_start(input)) {
        parse_closure(input, allow_struct);
        return Form::Other;
    }
    // An async block gives Other, not BlockLike, and peek_block_like does not list it. As a
    // statement it therefore needs a `;` before the next one, and operators may follow it
    // directly.
    if (input.at(Kw::Async) &&
        input.peek_group(Delimiter::Brace, input.at(Kw::Move, 1) ? 2 : 1)) {
        input.take_keyword();
        take_keyword_if(input, Kw::Move);
        parse_block(input);
        return Form::Other;
    }
    if (peek_prefixed_block(input)) {
        input.take_keyword();
        parse_block(input);
        return Form::BlockLike;
    }
    switch (input.peek_keyword()) {
        case Kw::True:
        case Kw::False:
            input.advance();
            return Form::Other;
        case Kw::Underscore:
            input.take_keyword();
            return Form::Other;
        case Kw::If:
            parse_if(input);
            return Form::BlockLike;
        case Kw::Match:
            parse_match(input);
            return Form::BlockLike;
        case Kw::Loop:
            parse_loop(input);
            return Form::BlockLike;
        case Kw::While:
            parse_while(input);
            return Form::BlockLike;
        case Kw::For:
            parse_for(input);
            return Form::BlockLike;
        case Kw::Let:
            parse_let(input, allow_struct);
            return Form::Other;
        case Kw::Break:
            parse_break(input, allow_struct);
            return Form::Other;
        case Kw::Continue:
            input.take_keyword();
            if (input.peek_lifetime()) parse_lifetime(input);
            return Form::Other;
        case Kw::Return:
        case Kw::Yield:
            input.take_keyword();
            parse_optional_operand(input, allow_struct);
            return Form::Other;
        default:
            return Form::None;
    }
}

Form parse_atom_form(Parser& input, bool allow_struct) {
    if (input.peek_literal()) {
        input.advance();
        return Form::Other;
    }
    if (input.peek_group(Delimiter::Parenthesis)) {
        parse_paren_or_tuple(input);
        return Form::Other;
    }
    if (input.peek_group(Delimiter::Bracket)) {
        parse_array_or_repeat(input);
        return Form::Other;
    }
    if (input.peek_group(Delimiter::Brace)) {
        parse_block(input);
        return Form::BlockLike;
    }
    if (input.peek_group(Delimiter::None)) {
        Parser contents = input.enter_group(Delimiter::None);
        // An invisible group holds what a macro substituted for one of its parameters. Reading it
        // as a whole keeps it one operand: with `1 + 2` inside, a following `* 3` multiplies the
        // sum.
        parse_group_contents(contents);
        return Form::Other;
    }
    if (peek_label(input)) return parse_labeled(input);
    if (input.peek_op("..")) return parse_prefix_range(input, allow_struct, input.start());
    if (input.peek_punct('|')) {
        parse_closure(input, allow_struct);
        return Form::Other;
    }
    // Keywords are tried before paths, and None means that no token was taken, so the path test
    // still sees the same cursor.
    if (const Form form = parse_keyword_atom(input, allow_struct); form != Form::None) return form;
    if (peek_path_start(input)) return parse_path_expr(input, allow_struct);
    // There is no value to return after this call, so it must not come back. It reports the error
    // and leaves the function for good.
    input.expected("an expression");
}

Form parse_atom(Parser& input, bool allow_struct) {
    const Tree::Marker start = input.start();
    const Form form = parse_atom_form(input, allow_struct);
    input.finish(start, NodeKind::Expr);
    return form;
}

// A statement's leading block-like expression: `{}`, `if`, `match`, loops,
// `unsafe {}`, `const {}`, `try {}`, and labeled blocks and loops.
[[nodiscard]] bool peek_block_like(const Parser& input) {
    if (input.peek_group(Delimiter::Brace) || peek_label(input)) return true;
    // `for` may also introduce a closure's binder, and a closure is not block-like, so the two are
    // told apart by the same test that parse_keyword_atom uses.
    if (input.at(Kw::For)) return !peek_closure_start(input);
    return input.at_any({Kw::If, Kw::Match, Kw::Loop, Kw::While}) ||
           peek_prefixed_block(input);
}

// An expression where a statement or a match arm begins: a leading
// block-like expression ends it unless `.` or `?` continues it.
Form parse_expr_early(Parser& input) {
    if (!peek_block_like(input)) return parse_assign(input, true, {});
    const Tree::Marker start = input.start();
    const Form head = parse_atom(input, true);
    const bool continues = (input.peek_lone_punct('.', ".")) || input.peek_punct('?');
    // Returning here leaves an operator for the next statement: after `match x {}` a `- 1` is not
    // taken. With `match x {}.y() - 1` the dot continues the expression and the subtraction
    // belongs to it.
    if (!continues) return head;
    // The postfix chain is read first and the result handed on as a finished operand. `start` lies
    // in front of the block, so nodes completed by the operator layers cover it too.
    FirstOperand first{true, parse_postfix(input, head, start), start};
    return parse_assign(input, true, first);
}

// ---------------------------------------------------------------------------
// Patterns

[[nodiscard]] bool peek_joint(const Parser& input, std::size_t n, char first, char second) {
    // `t` may be kNoToken near the end of the input. The punctuation test comes first in the
    // condition below, so the token array is not indexed in that case.
    const TokenIndex t = input.peek(n);
    return input.peek_punct(first, n) && input.tokens()[t].spacing == Spacing::Joint &&
           input.peek_punct(second, n + 1);
}

[[nodiscard]] bool peek_path_pattern(const Parser& input) {
    if (input.peek_op("::") || input.peek_punct('<')) return true;
    if (input.at_any({Kw::SelfType, Kw::Super, Kw::Crate})) return true;
    // `self` alone is a binding; `self::x` and the like are paths.
    const bool self = input.at(Kw::SelfValue);
    if (!self && !peek_name(input)) return false;
    const TokenIndex next = input.peek(1);
    // A name with nothing after it is a binding. Past this point the next token decides: `a::b`,
    // `m!(..)`, `A..=B`, `S { .. }` and `T(..)` are paths, while `x`, `x @ p` and `x: T` are
    // bindings.
    if (next == kNoToken) return false;
    const Token& n = input.tokens()[next];
    if (n.kind == TokenKind::Punct) {
        const char c = input.tokens().punct_char(next);
        if (c == ':') return peek_joint(input, 1, ':', ':');
        if (c == '!') return !peek_joint(input, 1, '!', '=');
        if (c == '.') return peek_joint(input, 1, '.', '.');
        return false;
    }
    return !self && n.kind == TokenKind::Open &&
           (n.delimiter == Delimiter::Brace || n.delimiter == Delimiter::Parenthesis);
}

void parse_literal_bound(Parser& input) {
    if (input.peek_punct('-')) input.advance();
    if (!input.peek_literal() && !input.at_any(kBooleans)) input.expected("literal");
    input.advance();
}

[[nodiscard]] bool at_range_bound_end(const Parser& input) {
    // These are the tokens that can follow a complete pattern, and `=` also covers the `=>` of a
    // match arm. The colon must stand alone, because `::` can begin a path that serves as the
    // upper bound.
    if (input.at_end() || input.peek_punct('|') || input.peek_punct('=') || input.peek_punct(',') ||
        input.peek_punct(';') || input.at(Kw::If)) {
        return true;
    }
    return input.peek_lone_punct(':', ":");
}

[[nodiscard]] bool peek_literal_start(const Parser& input) {
    return input.peek_literal() || (input.peek_punct('-') && input.peek_literal(1)) ||
           input.at_any(kBooleans);
}

void parse_const_block(Parser& input) {
    input.expect_keyword(Kw::Const);
    parse_block(input);
}

// Whether a bound was written.
bool parse_range_bound(Parser& input) {
    // Nothing is consumed and no node is built when the bound is absent, so the caller is free to
    // decide whether that is an error.
    if (at_range_bound_end(input)) return false;
    const Tree::Marker start = input.start();
    if (peek_literal_start(input)) {
        parse_literal_bound(input);
    } else if (input.at(Kw::Const) && input.peek_group(Delimiter::Brace, 1)) {
        parse_const_block(input);
    } else if (input.peek_op("::") || input.peek_punct('<') || input.peek_any_ident()) {
        (void)parse_qpath(input, PathStyle::Expr);
        input.finish(start, NodeKind::ExprPath);
        return true;
    } else {
        input.expected("range bound");
    }
    input.finish(start, NodeKind::Expr);
    return true;
}

void finish_range(Parser& input) {
    const bool closed = parse_range_limits(input);
    // `1..` may stay open but `1..=` may not, since an inclusive range has no meaning without an
    // upper end.
    if (!parse_range_bound(input) && closed) input.error("expected range upper bound");
}

void parse_rest_or_open_range(Parser& input) {
    const Tree::Marker mark = input.start();
    // This reads ahead only to see what follows the dots. The rewind below puts the cursor back,
    // and the chosen branch takes the same tokens again: `..` alone is the rest pattern, while
    // `..5` and `..=5` are ranges.
    const bool closed = parse_range_limits(input);
    const bool bare_rest = !closed && at_range_bound_end(input);
    input.rewind(mark);
    if (bare_rest) {
        input.expect_op("..");
        return;
    }
    finish_range(input);
}

void parse_pattern_list(Parser& contents) {
    while (!contents.at_end()) {
        parse_pat(contents);
        if (contents.at_end()) break;
        contents.expect_punct(',');
    }
}

void parse_binding(Parser& input) {
    take_keyword_if(input, Kw::Ref);
    take_keyword_if(input, Kw::Mut);
    if (input.at(Kw::SelfValue)) {
        input.advance();
    } else {
        parse_name(input);
    }
}

void parse_field_pat(Parser& contents) {
    // Only a single colon after the identifier gives the field a pattern of its own. Without it
    // the field is shorthand and may carry `ref` or `mut`, which parse_binding takes.
    const bool named = contents.peek_any_ident() && contents.peek_punct(':', 1) &&
                       !peek_joint(contents, 1, ':', ':');
    if (!contents.peek_literal() && !named) {
        parse_binding(contents);
        return;
    }
    if (contents.peek_literal()) {
        contents.expect_literal();
    } else {
        parse_name(contents);
    }
    contents.expect_punct(':');
    parse_pat(contents);
}

void parse_struct_pattern(Parser& input) {
    Parser contents = input.enter_group(Delimiter::Brace);
    while (!contents.at_end()) {
        parse_outer_attributes(contents);
        if (contents.peek_op("..")) {
            contents.expect_op("..");
            // `..` must come last in a struct pattern. Unlike the dots of a struct literal it
            // takes no base, and a comma after it is an error.
            contents.expect_end();
            break;
        }
        parse_field_pat(contents);
        if (contents.at_end()) break;
        contents.expect_punct(',');
    }
}

void parse_path_pattern(Parser& input) {
    const Tree::Marker start = input.start();
    const QualifiedPath path = parse_qpath(input, PathStyle::Expr);
    if (!path.qualified && input.peek_punct('!') && !input.peek_op("!=") &&
        !path_has_arguments(input, path.path)) {
        parse_macro_rest(input, start);
        return;
    }
    if (input.peek_group(Delimiter::Brace)) {
        parse_struct_pattern(input);
        return;
    }
    if (input.peek_group(Delimiter::Parenthesis)) {
        Parser contents = input.enter_group(Delimiter::Parenthesis);
        parse_pattern_list(contents);
        return;
    }
    // Only the path goes into this node, because it may be the lower bound of a range such as
    // `A..=B`. The range tokens that follow are left to the enclosing pattern node.
    const NodeIndex bound = input.finish(start, NodeKind::ExprPath);
    (void)bound;
    if (input.peek_op("..")) finish_range(input);
}

// `box p` and a macro's `$p:pat` in an invisible group are checked, then
// kept as received.
void parse_verbatim_pattern(Parser& input) {
    const Tree::Marker start = input.start();
    if (input.peek_group(Delimiter::None)) {
        Parser contents = input.enter_group(Delimiter::None);
        parse_pat(contents);
        contents.expect_end();
    } else {
        input.advance();
        parse_pat_single(input);
    }
    input.mark_verbatim(start);
}

void parse_pat_single(Parser& input) {
    const Nesting level(input);
    const Tree::Marker start = input.start();
    // The order of these tests matters. `box`, literals and const blocks are recognised first, and
    // paths are tried before bindings, because `A::B` and `x` both begin with a name.
    if (input.peek_group(Delimiter::None) || input.at(Kw::Box)) {
        parse_verbatim_pattern(input);
    } else if (input.at(Kw::Underscore)) {
        input.take_keyword();
    } else if (peek_literal_start(input)) {
        parse_literal_bound(input);
        if (input.peek_op("..")) finish_range(input);
    } else if (input.at(Kw::Const) && input.peek_group(Delimiter::Brace, 1)) {
        parse_const_block(input);
        if (input.peek_op("..")) finish_range(input);
    } else if (peek_path_pattern(input)) {
        parse_path_pattern(input);
    } else if (input.at_any({Kw::Ref, Kw::Mut, Kw::SelfValue}) || peek_name(input)) {
        parse_binding(input);
        if (input.peek_punct('@')) {
            input.advance();
            // The pattern after `@` is a single one, so in `x @ 1 | 2` the `| 2` is left to
            // parse_pat and becomes an alternative to the whole binding.
            parse_pat_single(input);
        }
    } else if (input.peek_punct('&')) {
        // One `&` at a time: `&&p` is a reference to a reference.
        input.expect_punct('&');
        take_keyword_if(input, Kw::Mut);
        parse_pat_single(input);
    } else if (input.peek_group(Delimiter::Parenthesis)) {
        Parser contents = input.enter_group(Delimiter::Parenthesis);
        parse_pattern_list(contents);
    } else if (input.peek_group(Delimiter::Bracket)) {
        Parser contents = input.enter_group(Delimiter::Bracket);
        parse_pattern_list(contents);
    } else if (input.peek_op("..")) {
        parse_rest_or_open_range(input);
    } else {
        input.expected("pattern");
    }
    input.finish(start, NodeKind::Pat);
}

// ---------------------------------------------------------------------------
// Items inside blocks, kept as their tokens

// How an item's tokens end: at the first top-level `;` (`use a::{b};`,
// `const X: T = { 3 };`), or at that or the first brace group outside angle
// brackets (`fn f() -> Foo<{ 3 }> { }`, `struct S;`, `struct S { }`).
enum class ItemEnd : std::uint8_t { None, Semicolon, SemicolonOrBody };

// `name! other_name ...`: `macro_rules! m { }` and other item-defining macros.
[[nodiscard]] bool peek_item_macro(const Parser& input, std::size_t n) {
    // The name after the `!` is what marks an item: `macro_rules! m { }` has one, whereas
    // `vec![1]` has a group there and is an expression.
    return peek_name(input, n) && input.peek_punct('!', n + 1) &&
           !peek_joint(input, n + 1, '!', '=') && input.peek_any_ident(n + 2);
}

// `const` starts an item unless it starts a const block or a const closure.
[[nodiscard]] ItemEnd classify_const(const Parser& input, std::size_t n) {
    // The tokens after `const` decide. A function may end with its body, but a constant has to run
    // to the `;`, because its value may itself contain braces. None leaves `const { }` and `const
    // || x` to the expression parser.
    if (input.at_any(kFnStart, n + 1)) return ItemEnd::SemicolonOrBody;
    if (input.at(Kw::Async, n + 1) && input.at_any(kFnStart, n + 2)) {
        return ItemEnd::SemicolonOrBody;
    }
    if (input.at(Kw::Underscore, n + 1) ||
        (peek_name(input, n + 1) && !input.at(Kw::Async, n + 1))) {
        return ItemEnd::Semicolon;
    }
    return ItemEnd::None;
}

// The item keyword at `n`, after any visibility.
[[nodiscard]] ItemEnd classify_item_keyword(const Parser& input, std::size_t n) {
    if (input.at_any({Kw::Use, Kw::Type}, n)) return ItemEnd::Semicolon;
    if (input.at(Kw::Extern, n)) {
        // `extern crate a;` has no body. An `extern "C"` block or function may have one and ends
        // there.
        return input.at(Kw::Crate, n + 1) ? ItemEnd::Semicolon : ItemEnd::SemicolonOrBody;
    }
    if (input.at(Kw::Const, n)) return classify_const(input, n);
    if (input.at(Kw::Static, n)) {
        // An item unless a static closure (`static || ..`).
        const bool item = input.at(Kw::Mut, n + 1) ||
                          (peek_name(input, n + 1) && !input.at(Kw::Async, n + 1));
        return item ? ItemEnd::Semicolon : ItemEnd::None;
    }
    if (input.at_any({Kw::Fn, Kw::Mod, Kw::Struct, Kw::Enum, Kw::Trait, Kw::Impl, Kw::Macro}, n)) {
        return ItemEnd::SemicolonOrBody;
    }
    // Several of these words are also ordinary names or begin expressions, so the next token has
    // to confirm them: `union U` is an item but `union + 1` is not, and `unsafe {` is a block
    // expression.
    const bool qualified =
        (input.at(Kw::Unsafe, n) && !input.peek_group(Delimiter::Brace, n + 1)) ||
        (input.at(Kw::Async, n) && input.at_any(kFnStart, n + 1)) ||
        (input.at(Kw::Union, n) && peek_name(input, n + 1)) ||
        (input.at(Kw::Auto, n) && input.at(Kw::Trait, n + 1)) ||
        (input.at(Kw::Default, n) && input.at_any({Kw::Impl, Kw::Unsafe}, n + 1)) ||
        peek_item_macro(input, n);
    return qualified ? ItemEnd::SemicolonOrBody : ItemEnd::None;
}

// Whether an item starts at the cursor (after its outer attributes).
[[nodiscard]] ItemEnd peek_item(const Parser& input) {
    if (!input.at(Kw::Pub)) return classify_item_keyword(input, 0);
    // Skips the visibility to reach the item's keyword: the offset is 1 for `pub fn` and 2 for
    // `pub(crate) fn`, where the parentheses count as one tree.
    const std::size_t n = input.peek_group(Delimiter::Parenthesis, 1) ? 2 : 1;
    // Only items take a visibility.
    const ItemEnd end = classify_item_keyword(input, n);
    return end == ItemEnd::None ? ItemEnd::SemicolonOrBody : end;
}

void skip_item(Parser& input, ItemEnd end) {
    std::size_t angle_depth = 0;
    bool after_joint_minus_or_eq = false;  // a `>` then closes `->` or `=>`, not an angle
    while (!input.at_end()) {
        const TokenIndex t = input.advance_verbatim();
        const Token& token = input.tokens()[t];
        if (token.kind == TokenKind::Punct) {
            const char c = input.tokens().punct_char(t);
            // For an item that can end only at a `;`, the angle count is ignored. In `const X:
            // bool = a < b;` the `<` is a comparison that is never closed, and waiting for depth 0
            // would run past the end.
            if (c == ';' && (end == ItemEnd::Semicolon || angle_depth == 0)) return;
            if (c == '<') ++angle_depth;
            // In `fn f() -> Foo<{ 3 }> { }` the `>` of the arrow is skipped because a joint `-`
            // came before it. The depth is then 1 at `{ 3 }`, which is passed over, and 0 again at
            // the body, which ends the item.
            if (c == '>' && !after_joint_minus_or_eq && angle_depth > 0) --angle_depth;
            after_joint_minus_or_eq = (c == '-' || c == '=') && token.spacing == Spacing::Joint;
            continue;
        }
        after_joint_minus_or_eq = false;
        if (end == ItemEnd::SemicolonOrBody && angle_depth == 0 && token.kind == TokenKind::Open &&
            token.delimiter == Delimiter::Brace) {
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// Statements

// `path! { ... }` not continued by `.method()` or `?`: a statement macro.
[[nodiscard]] bool peek_brace_macro_statement(const Parser& input) {
    // `n` moves along the path without taking tokens. For `a::b! { }` it is 1 after `a`, 3 after
    // the `::` and 4 after `b`. The `!` is then at 4, the braces at 5 and a possible continuation
    // at 6.
    std::size_t n = peek_joint(input, 0, ':', ':') ? 2 : 0;
    for (;;) {
        if (!input.peek_any_ident(n)) return false;
        ++n;
        if (!peek_joint(input, n, ':', ':')) break;
        n += 2;
    }
    if (!input.peek_punct('!', n) || peek_joint(input, n, '!', '=')) return false;
    if (!input.peek_group(Delimiter::Brace, n + 1)) return false;
    // A method call or `?` makes the macro the head of an expression, which parse_expr_early reads
    // instead. Two dots do not count as a continuation.
    const bool continued = (input.peek_punct('.', n + 2) && !peek_joint(input, n + 2, '.', '.')) ||
                           input.peek_punct('?', n + 2);
    return !continued;
}

// Whether another statement may follow only after a `;`.
enum class StmtEnd : std::uint8_t { Free, NeedsSemicolon };

StmtEnd parse_stmt(Parser& input) {
    const Tree::Marker start = input.start();
    parse_outer_attributes(input);
    StmtEnd end = StmtEnd::Free;
    NodeKind kind = NodeKind::Stmt;
    // This is tested before items and expressions so that `m! { }` ends at its brace.
    // `macro_rules! m { }` does not match, as a name follows its `!`, and it goes on to the item
    // test.
    if (peek_brace_macro_statement(input)) {
        const Tree::Marker mac = input.start();
        parse_path(input, PathStyle::Mod);
        parse_macro_rest(input, mac);
        if (input.peek_punct(';')) input.advance();
        kind = NodeKind::MacroStmt;
    } else if (input.at(Kw::Let)) {
        kind = NodeKind::Local;
        input.take_keyword();
        // A `let` statement takes a single pattern, without top-level alternatives; parse_let,
        // used in conditions, reads the full form.
        parse_pat_single(input);
        if (input.peek_lone_punct(':', ":")) {
            input.advance();
            parse_type(input);
        }
        if (input.peek_lone_punct('=', "=")) {
            input.advance();
            parse_full(input, true);
            // `else` is neither an operator nor the start of an operand, so the initializer has
            // stopped in front of it. The block belongs to the `let` statement, whose `;` is still
            // required.
            if (input.at(Kw::Else)) {
                input.take_keyword();
                parse_block(input);
            }
        }
        input.expect_punct(';');
    } else if (const ItemEnd item = peek_item(input); item != ItemEnd::None) {
        skip_item(input, item);
        // The attributes stay with the item's tokens.
        input.mark_verbatim(start);
        input.finish(start, NodeKind::Item);
        return StmtEnd::Free;
    } else {
        const Form form = parse_expr_early(input);
        const bool semi = input.peek_punct(';');
        if (semi) input.advance();
        // Only ordinary expressions and macros in parentheses or brackets ask for a `;`.
        // Block-like expressions and brace macros end themselves, so `if a { } b` is two
        // statements.
        if (!semi && (form == Form::Other || form == Form::Macro)) end = StmtEnd::NeedsSemicolon;
        // A macro that a `;` or its braces end is a statement of its own.
        if (form == Form::BraceMacro || (form == Form::Macro && semi)) kind = NodeKind::MacroStmt;
    }
    input.finish(start, kind);
    return end;
}

}  // namespace exprs_detail

void parse_block(Parser& input) {
    const Nesting level(input);
    const Tree::Marker start = input.start();
    Parser contents = input.enter_group(Delimiter::Brace);
    parse_inner_attributes(contents);
    for (;;) {
        // A bare `;` becomes an empty statement of its own, one node for each, so that no token in
        // the block is left outside a statement.
        while (contents.peek_punct(';')) {
            const Tree::Marker empty = contents.start();
            contents.advance();
            contents.finish(empty, NodeKind::Stmt);
        }
        if (contents.at_end()) break;
        const exprs_detail::StmtEnd end = exprs_detail::parse_stmt(contents);
        // The end is checked before the separator because the last expression of a block is its
        // value and needs no `;`: `{ a; b }` is accepted, while `{ a b }` is an error.
        if (contents.at_end()) break;
        if (end == exprs_detail::StmtEnd::NeedsSemicolon) contents.expected("`;`");
    }
    input.finish(start, NodeKind::Block);
}

void parse_expr(Parser& input) {
    exprs_detail::parse_full(input, true);
}

void parse_pat(Parser& input) {
    const Tree::Marker start = input.start();
    const bool leading_vert = input.peek_lone_punct('|', "|=");
    if (leading_vert) input.advance();
    exprs_detail::parse_pat_single(input);
    // A single pattern without bars already has its node, so no second one is put around it. With
    // a leading bar, as in `| A`, the outer node is built even for one alternative, because it has
    // to hold the bar.
    if (!leading_vert && !input.peek_lone_punct('|', "|=")) return;
    while (input.peek_lone_punct('|', "|=")) {
        input.advance();
        exprs_detail::parse_pat_single(input);
    }
    input.finish(start, NodeKind::Pat);
}

void parse_const_argument(Parser& input) {
    const Tree::Marker start = input.start();
    if (input.peek_literal() || input.at_any(kBooleans)) {
        input.advance();
    } else if (input.peek_punct('-') && input.peek_literal(1)) {
        // Two tokens are taken, the minus and the literal. More than this is not read as
        // arithmetic: a const argument such as `{ N + 1 }` has to be written in braces.
        input.advance();
        input.advance();
    } else if (input.peek_group(Delimiter::Brace)) {
        parse_block(input);
    } else if (input.peek_group(Delimiter::None)) {
        Parser contents = input.enter_group(Delimiter::None);
        exprs_detail::parse_group_contents(contents);
    } else if (exprs_detail::peek_path_start(input) && !input.peek_punct('<')) {
        parse_path(input, PathStyle::Expr);
        // A path is completed as ExprPath and returns at once, so that the general Expr node below
        // is not put around it as well.
        input.finish(start, NodeKind::ExprPath);
        return;
    } else {
        input.expected("one of: literal, `-`, curly braces, identifier");
    }
    input.finish(start, NodeKind::Expr);
}

}  // namespace velk::syntax::grammar

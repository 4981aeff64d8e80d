//! Source text as the token tree an IDE hands a derive, and a token tree back
//! as source text.
//!
//! The input is lexed with rustc's own lexer and split as a proc macro sees
//! it: one punct a character (joint when the next character is punctuation),
//! lifetimes as a joint `'` and an identifier. Every token carries the range
//! of its text relative to the item, anchored at the item, as rust-analyzer
//! anchors the spans of a derive's input.

use ra_ap_rustc_lexer::{self as lexer, FrontmatterAllowed, LiteralKind, TokenKind};
use span::{Edition, EditionedFileId, ErasedFileAstId, FileId, Span, SpanAnchor, SyntaxContext, TextRange, TextSize};
use tt::{DelimiterKind, IdentIsRaw, Leaf, Spacing, TopSubtree, TopSubtreeBuilder, TtElement};

/// The item's anchor, as the IDE writes a struct's: the kind (2, a struct) in
/// the top 5 bits, the index among items of its name (0) in the next 11, and
/// a hash of its name in the low 16. Not the root and none of the markers
/// (kind 0 and the last kinds) that the client and server treat as made up.
pub const ITEM_AST_ID: u32 = (2 << 27) | 0x5e1c;

pub fn anchor() -> SpanAnchor {
    SpanAnchor {
        file_id: EditionedFileId::new(FileId::from_raw(0), Edition::Edition2021),
        ast_id: ErasedFileAstId::from_raw(ITEM_AST_ID),
    }
}

pub fn span_at(start: usize, end: usize) -> Span {
    Span {
        range: TextRange::new(TextSize::from(start as u32), TextSize::from(end as u32)),
        anchor: anchor(),
        ctx: SyntaxContext::root(Edition::Edition2021),
    }
}

/// What the input says about each place a span may point to.
pub struct Input {
    pub tree: TopSubtree,
    /// Where the item starts in the file.
    pub item_start: usize,
    /// The span of the derive's name in `#[derive(Velkable)]`: the call site.
    pub call_site: Span,
    /// Every leaf's range relative to the item, with its text.
    pub leaves: Vec<(TextRange, String)>,
    /// Every group's opening, closing and whole range.
    pub groups: Vec<TextRange>,
    /// The item's length.
    pub item_len: usize,
}

struct Lexeme<'a> {
    kind: TokenKind,
    start: usize,
    text: &'a str,
}

fn lex(text: &str) -> Vec<Lexeme<'_>> {
    let mut out = Vec::new();
    let mut at = 0;
    for token in lexer::tokenize(text, FrontmatterAllowed::No) {
        let len = token.len as usize;
        match token.kind {
            TokenKind::Whitespace | TokenKind::LineComment { doc_style: None } => {}
            TokenKind::BlockComment { doc_style: None, .. } => {}
            kind => out.push(Lexeme { kind, start: at, text: &text[at..at + len] }),
        }
        at += len;
    }
    out
}

fn is_punct(kind: TokenKind) -> bool {
    use TokenKind::*;
    matches!(
        kind,
        Semi | Comma
            | Dot
            | At
            | Pound
            | Tilde
            | Question
            | Colon
            | Dollar
            | Eq
            | Bang
            | Lt
            | Gt
            | Minus
            | And
            | Or
            | Plus
            | Star
            | Slash
            | Caret
            | Percent
    )
}

/// The item is everything after the prelude's line; the derive attribute that
/// calls the macro is not part of its input, as in rustc and in the IDE.
pub fn input(file: &str, item_start: usize) -> Result<Input, String> {
    let item_text = &file[item_start..];
    let lexemes = lex(item_text);
    let attribute = ["#", "[", "derive", "(", "Velkable", ")", "]"];
    if lexemes.len() < attribute.len() || lexemes.iter().zip(attribute).any(|(l, a)| l.text != a) {
        return Err("the item does not start with #[derive(Velkable)]".into());
    }
    let name = &lexemes[4];
    let call_site = span_at(name.start, name.start + name.text.len());
    let whole = span_at(0, item_text.len());
    let mut builder = TopSubtreeBuilder::new(tt::Delimiter::invisible_spanned(whole));
    let mut leaves = Vec::new();
    let mut groups = Vec::new();
    let mut open: Vec<(DelimiterKind, usize)> = Vec::new();
    let rest = &lexemes[attribute.len()..];
    for (k, lexeme) in rest.iter().enumerate() {
        let (start, end) = (lexeme.start, lexeme.start + lexeme.text.len());
        let span = span_at(start, end);
        let next_is_joined_punct = rest.get(k + 1).map_or(false, |next| next.start == end && is_punct(next.kind));
        match lexeme.kind {
            TokenKind::OpenParen | TokenKind::OpenBrace | TokenKind::OpenBracket => {
                let kind = match lexeme.kind {
                    TokenKind::OpenParen => DelimiterKind::Parenthesis,
                    TokenKind::OpenBrace => DelimiterKind::Brace,
                    _ => DelimiterKind::Bracket,
                };
                builder.open(kind, span);
                open.push((kind, start));
                groups.push(span.range);
            }
            TokenKind::CloseParen | TokenKind::CloseBrace | TokenKind::CloseBracket => {
                let Some((_, opened)) = open.pop() else {
                    return Err(format!("`{}` at {} closes no group", lexeme.text, start));
                };
                builder.close(span);
                groups.push(span.range);
                groups.push(TextRange::new(TextSize::from(opened as u32), TextSize::from(end as u32)));
            }
            TokenKind::Ident | TokenKind::RawIdent => {
                let (is_raw, name) = IdentIsRaw::split_from_symbol(lexeme.text);
                builder.push(Leaf::Ident(tt::Ident { sym: intern::Symbol::intern(name), span, is_raw }));
                leaves.push((span.range, lexeme.text.to_string()));
            }
            TokenKind::Lifetime { .. } => {
                let quote = span_at(start, start + 1);
                let name_span = span_at(start + 1, end);
                builder.push(Leaf::Punct(tt::Punct { char: '\'', spacing: Spacing::Joint, span: quote }));
                let name = &lexeme.text[1..];
                builder.push(Leaf::Ident(tt::Ident::new(name, name_span)));
                leaves.push((quote.range, "'".into()));
                leaves.push((name_span.range, name.into()));
            }
            TokenKind::Literal { kind, .. } => {
                // An unterminated literal runs to the end of the text, as the
                // IDE's lexer reads it; rustc stops at it.
                if let LiteralKind::Str { terminated: false } = kind {
                    if open.is_empty() {
                        return Err("an unterminated literal outside every group".into());
                    }
                }
                builder.push(Leaf::Literal(tt::token_to_literal(lexeme.text, span)));
                leaves.push((span.range, lexeme.text.to_string()));
            }
            kind if is_punct(kind) => {
                let spacing = if next_is_joined_punct { Spacing::Joint } else { Spacing::Alone };
                let char = lexeme.text.chars().next().unwrap_or('?');
                builder.push(Leaf::Punct(tt::Punct { char, spacing, span }));
                leaves.push((span.range, lexeme.text.to_string()));
            }
            kind => return Err(format!("no token tree for {:?} `{}` at {}", kind, lexeme.text, start)),
        }
    }
    // Groups left open at the end are closed there, as the IDE recovers them.
    while open.pop().is_some() {
        builder.close(span_at(item_text.len(), item_text.len()));
    }
    Ok(Input { tree: builder.build(), item_start, call_site, leaves, groups, item_len: item_text.len() })
}

/// The token tree as source text: a space after every token but a joint
/// punct, so that reading it back gives the same tokens.
pub fn print(tree: &TopSubtree) -> String {
    let mut out = String::new();
    print_trees(tree.iter(), &mut out);
    out
}

fn print_trees(trees: tt::TtIter<'_>, out: &mut String) {
    for tree in trees {
        match tree {
            TtElement::Leaf(leaf) => {
                out.push_str(&leaf.to_string());
                if !matches!(leaf, Leaf::Punct(tt::Punct { spacing: Spacing::Joint, .. })) {
                    out.push(' ');
                }
            }
            TtElement::Subtree(subtree, inner) => {
                let (open, close) = match subtree.delimiter.kind {
                    DelimiterKind::Parenthesis => ("( ", ") "),
                    DelimiterKind::Brace => ("{ ", "} "),
                    DelimiterKind::Bracket => ("[ ", "] "),
                    DelimiterKind::Invisible => ("", ""),
                };
                out.push_str(open);
                print_trees(inner, out);
                out.push_str(close);
            }
        }
    }
}

/// Source text as a list of token texts, one punct a character: how both
/// rustc's printed expansion and the IDE's are compared.
pub fn token_texts(text: &str) -> Vec<String> {
    lex(text).into_iter().map(|lexeme| lexeme.text.to_string()).collect()
}

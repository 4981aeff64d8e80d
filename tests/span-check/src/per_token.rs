//! The output built one token at a time, each with its span set: the bridge's
//! construction before runs of call-site tokens went over as text, kept as it
//! was to compare with.

use crate::abi::*;
use crate::input::FlatInput;
use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

pub fn rebuild(input: &FlatInput, expansion: &Expansion) -> Result<TokenStream, String> {
    let mut root: Vec<TokenTree> = Vec::new();
    let mut open: Vec<OpenGroup> = Vec::new();
    let all_text = expansion.all_text()?;
    for (index, token) in expansion.tokens().iter().enumerate() {
        let tree = match token.kind {
            VELK_GROUP => {
                open.push(OpenGroup {
                    delimiter: delimiter(token.delimiter)?,
                    span: span(input, token)?,
                    trees: Vec::new(),
                });
                continue;
            }
            VELK_GROUP_END => match open.pop() {
                Some(group) => TokenTree::Group(group.close()),
                None => return Err(format!("output token {} closes a group that is not open", index)),
            },
            VELK_IDENT | VELK_PUNCT | VELK_LITERAL => {
                let text = text_at(all_text, token.text_offset, token.text_len)?;
                leaf(input, token, text).map_err(|e| format!("output token {}: {}", index, e))?
            }
            kind => return Err(format!("output token {} has unknown kind {}", index, kind)),
        };
        match open.last_mut() {
            Some(group) => group.trees.push(tree),
            None => root.push(tree),
        }
    }
    if !open.is_empty() {
        return Err(format!("the output leaves {} groups open", open.len()));
    }
    Ok(root.into_iter().collect())
}

fn leaf(input: &FlatInput, token: &VelkOutputToken, text: &str) -> Result<TokenTree, String> {
    let span = span(input, token)?;
    if let Some(original) = input.original(token, text) {
        let mut tree = original.clone();
        tree.set_span(span);
        return Ok(tree);
    }
    match token.kind {
        VELK_IDENT => new_ident(text, span).map(TokenTree::Ident),
        VELK_PUNCT => new_punct(text, token.spacing, span).map(TokenTree::Punct),
        _ => new_literal(text, span).map(TokenTree::Literal),
    }
}

fn span(input: &FlatInput, token: &VelkOutputToken) -> Result<Span, String> {
    match token.span_kind {
        VELK_SPAN_CALL_SITE => Ok(Span::call_site()),
        VELK_SPAN_INPUT => input.input_span(token.span),
        VELK_SPAN_LOCATED_AT => Ok(Span::call_site().located_at(input.input_span(token.span)?)),
        kind => Err(format!("unknown span kind {}", kind)),
    }
}

struct OpenGroup {
    delimiter: Delimiter,
    span: Span,
    trees: Vec<TokenTree>,
}

impl OpenGroup {
    fn close(self) -> Group {
        let mut group = Group::new(self.delimiter, self.trees.into_iter().collect());
        group.set_span(self.span);
        group
    }
}

fn delimiter(code: u8) -> Result<Delimiter, String> {
    match code {
        VELK_PARENTHESIS => Ok(Delimiter::Parenthesis),
        VELK_BRACE => Ok(Delimiter::Brace),
        VELK_BRACKET => Ok(Delimiter::Bracket),
        VELK_NONE => Ok(Delimiter::None),
        code => Err(format!("unknown delimiter {}", code)),
    }
}

fn new_ident(text: &str, span: Span) -> Result<Ident, String> {
    match text.strip_prefix("r#") {
        Some(name) if is_identifier(name) && !matches!(name, "_" | "crate" | "self" | "Self" | "super") => {
            Ok(Ident::new_raw(name, span))
        }
        None if is_identifier(text) => Ok(Ident::new(text, span)),
        _ => Err(format!("`{}` is not an identifier", text)),
    }
}

fn is_identifier(text: &str) -> bool {
    let mut chars = text.chars();
    match chars.next() {
        Some(first) if first == '_' || first.is_alphabetic() => chars.all(|c| c == '_' || c.is_alphanumeric()),
        _ => false,
    }
}

fn new_punct(text: &str, spacing: u8, span: Span) -> Result<Punct, String> {
    const PUNCTUATION: &str = "=<>!~+-*/%^&|@.,;:#$?'";
    let spacing = match spacing {
        VELK_ALONE => Spacing::Alone,
        VELK_JOINT => Spacing::Joint,
        code => return Err(format!("unknown spacing {}", code)),
    };
    let mut chars = text.chars();
    match (chars.next(), chars.next()) {
        (Some(ch), None) if PUNCTUATION.contains(ch) => {
            let mut punct = Punct::new(ch, spacing);
            punct.set_span(span);
            Ok(punct)
        }
        _ => Err(format!("`{}` is not a punctuation character", text)),
    }
}

fn new_literal(text: &str, span: Span) -> Result<Literal, String> {
    let mut literal: Literal = text.parse().map_err(|_| format!("`{}` is not a literal", text))?;
    literal.set_span(span);
    Ok(literal)
}

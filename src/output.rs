//! The core's output as the compiler's tokens.
//!
//! Each token handed to the compiler on its own is a call across the
//! proc-macro interface, and at opt-level 0 (as cargo builds every proc macro)
//! each costs the bridge hundreds of instructions. Most output tokens are
//! template text with the call-site span, which rustc gives to every token it
//! reads from text: the core writes runs of them as text beside its tokens
//! (see core/ffi/text_runs.cpp for which tokens may go into one), and each run
//! goes over in one `TokenStream::from_str` in place of its tokens. Only
//! tokens with an input span or a located-at span, and the groups that hold
//! one, are built here; every token is, where the server gives text other
//! spans (see text_spans.rs) and the core is asked for no runs.

use crate::abi::*;
use crate::input::FlatInput;
use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

pub fn rebuild(input: &FlatInput, expansion: &Expansion, call_site: Span) -> Result<TokenStream, String> {
    let tokens = expansion.tokens();
    let all_text = expansion.all_text()?;
    let run_text = expansion.run_text()?;
    let runs = expansion.runs();
    // Each run and each token outside one adds at most one tree, one piece or
    // one open group.
    let in_runs: usize = runs.iter().map(|run| run.end.saturating_sub(run.first) as usize).sum();
    let steps = tokens.len().saturating_sub(in_runs) + runs.len();
    let mut runs = runs.iter().peekable();
    let mut out = Builder {
        input,
        call_site,
        located: Vec::new(),
        trees: Vec::with_capacity(steps),
        pieces: Vec::with_capacity(steps),
    };
    let mut open: Vec<OpenGroup> = Vec::new();
    let mut k = 0;
    while k < tokens.len() {
        if let Some(run) = runs.next_if(|run| run.first as usize == k) {
            if run.end as usize <= k || run.end as usize > tokens.len() {
                return Err(format!("the run at output token {} ends outside the tokens", k));
            }
            out.flush_trees(open.last().map_or(0, |group| group.trees_start));
            let text = text_at(run_text, run.text_offset, run.text_len).map_err(|e| format!("the run at output token {}: {}", k, e))?;
            let piece = text.parse().map_err(|e| format!("the run at output token {} does not read back: {}", k, e))?;
            out.pieces.push(piece);
            k = run.end as usize;
            continue;
        }
        let token = &tokens[k];
        match token.kind {
            VELK_GROUP => open.push(OpenGroup {
                delimiter: delimiter(token.delimiter)?,
                span: out.span(token)?,
                trees_start: out.trees.len(),
                pieces_start: out.pieces.len(),
            }),
            VELK_GROUP_END => {
                let open_group = match open.pop() {
                    Some(open_group) => open_group,
                    None => return Err(format!("output token {} closes a group that is not open", k)),
                };
                let stream = out.close(open_group.trees_start, open_group.pieces_start);
                let mut group = Group::new(open_group.delimiter, stream);
                group.set_span(open_group.span);
                out.trees.push(TokenTree::Group(group));
            }
            VELK_IDENT | VELK_PUNCT | VELK_LITERAL => {
                match text_at(all_text, token.text_offset, token.text_len).and_then(|text| out.leaf(token, text)) {
                    Ok(tree) => out.trees.push(tree),
                    Err(fault) => return Err(format!("output token {}: {}", k, fault)),
                }
            }
            kind => return Err(format!("output token {} has unknown kind {}", k, kind)),
        }
        k += 1;
    }
    if runs.next().is_some() {
        return Err("a run of output text is out of order".to_string());
    }
    if !open.is_empty() {
        return Err(format!("the output leaves {} groups open", open.len()));
    }
    Ok(out.close(0, 0))
}

struct OpenGroup {
    delimiter: Delimiter,
    span: Span,
    trees_start: usize,
    pieces_start: usize,
}

/// The output as it is built. Open groups share `trees` and `pieces`: each
/// owns the tail from where it opened, so no group has vectors of its own.
struct Builder<'a> {
    input: &'a FlatInput,
    call_site: Span,
    /// `Span::call_site().located_at(..)` by input span handle, made once each.
    located: Vec<Option<Span>>,
    /// Trees built one by one, not yet joined into a piece.
    trees: Vec<TokenTree>,
    /// Runs of text and of trees, as streams, in order.
    pieces: Vec<TokenStream>,
}

impl Builder<'_> {
    fn flush_trees(&mut self, start: usize) {
        if self.trees.len() > start {
            let stream: TokenStream = self.trees.drain(start..).collect();
            self.pieces.push(stream);
        }
    }

    /// The stream of the group whose trees and pieces start at these indices.
    fn close(&mut self, trees_start: usize, pieces_start: usize) -> TokenStream {
        self.flush_trees(trees_start);
        match self.pieces.len() - pieces_start {
            0 => TokenStream::new(),
            1 => self.pieces.pop().unwrap_or_default(),
            _ => self.pieces.drain(pieces_start..).collect(),
        }
    }

    fn leaf(&mut self, token: &VelkOutputToken, text: &str) -> Result<TokenTree, String> {
        let span = self.span(token)?;
        if let Some(original) = self.input.original(token, text) {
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

    fn span(&mut self, token: &VelkOutputToken) -> Result<Span, String> {
        match token.span_kind {
            VELK_SPAN_CALL_SITE => Ok(self.call_site),
            VELK_SPAN_INPUT => self.input.input_span(token.span),
            VELK_SPAN_LOCATED_AT => self.located_at(token.span),
            kind => Err(format!("unknown span kind {}", kind)),
        }
    }

    fn located_at(&mut self, handle: u32) -> Result<Span, String> {
        let at = self.input.input_span(handle)?;
        if self.located.is_empty() {
            self.located = vec![None; self.input.span_count()];
        }
        let call_site = self.call_site;
        // `input_span` has checked the handle against the table's size.
        Ok(*self.located[handle as usize].get_or_insert_with(|| call_site.located_at(at)))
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

/// `Ident::new` panics on text that is no identifier; checking first turns a
/// fault of the core into an internal error that says so.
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
    // Byte by byte while ASCII: at opt-level 0, as cargo builds proc macros,
    // the `char` iterators below (and even `is_ascii`) cost several times as
    // much, and almost every identifier is ASCII.
    let bytes = text.as_bytes();
    let mut k = 0;
    while k < bytes.len() {
        let b = bytes[k];
        if b >= 0x80 {
            return is_unicode_identifier(text);
        }
        if !(b == b'_' || b.is_ascii_alphabetic() || (k > 0 && b.is_ascii_digit())) {
            return false;
        }
        k += 1;
    }
    k > 0
}

fn is_unicode_identifier(text: &str) -> bool {
    let mut chars = text.chars();
    match chars.next() {
        Some(first) if first == '_' || first.is_alphabetic() => chars.all(|c| c == '_' || c.is_alphanumeric()),
        _ => false,
    }
}

fn new_punct(text: &str, spacing: u8, span: Span) -> Result<Punct, String> {
    let spacing = match spacing {
        VELK_ALONE => Spacing::Alone,
        VELK_JOINT => Spacing::Joint,
        code => return Err(format!("unknown spacing {}", code)),
    };
    match text.as_bytes() {
        [ch @ (b'=' | b'<' | b'>' | b'!' | b'~' | b'+' | b'-' | b'*' | b'/' | b'%' | b'^' | b'&' | b'|' | b'@'
        | b'.' | b',' | b';' | b':' | b'#' | b'$' | b'?' | b'\'')] => {
            let mut punct = Punct::new(char::from(*ch), spacing);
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

//! The compiler's token stream as the ABI's flat token array, with the tables
//! that the output's span handles and origins index.

use crate::abi::*;
use proc_macro::{Delimiter, Group, Spacing, Span, TokenStream, TokenTree};
use std::fmt::Write as _;
use std::os::raw::c_char;

pub struct FlatInput {
    pub tokens: Vec<VelkToken>,
    /// Every leaf token's text, one after the other in token order; `tokens`
    /// point into it.
    text: String,
    /// One entry per ident, punct, literal and group: a token's `span` indexes it.
    spans: Vec<Span>,
    /// The input's leaf tokens in order, with where their text is in `text`:
    /// `origin` indexes it.
    leaves: Vec<(TokenTree, std::ops::Range<usize>)>,
}

impl FlatInput {
    /// Walks the input with an explicit stack, so that deeply nested groups
    /// cannot overflow the compiler thread's stack.
    pub fn flatten(input: TokenStream) -> FlatInput {
        // Room for a declaration of a usual size from the start: grown from
        // empty by doubling, the four vectors would be reallocated some twenty
        // times for a declaration of fifty tokens.
        const USUAL_TOKENS: usize = 128;
        let mut flat = FlatInput {
            tokens: Vec::with_capacity(USUAL_TOKENS),
            text: String::with_capacity(4 * USUAL_TOKENS),
            spans: Vec::with_capacity(USUAL_TOKENS),
            leaves: Vec::with_capacity(USUAL_TOKENS),
        };
        let mut open = vec![input.into_iter()];
        while let Some(trees) = open.last_mut() {
            match trees.next() {
                Some(TokenTree::Group(group)) => {
                    flat.push_group(&group);
                    open.push(group.stream().into_iter());
                }
                Some(leaf) => flat.push_leaf(leaf),
                None => {
                    open.pop();
                    if !open.is_empty() {
                        flat.tokens.push(blank(VELK_GROUP_END, 0));
                    }
                }
            }
        }
        // Checked once here instead of at every token: no handle and no
        // token's text length can exceed these.
        if flat.spans.len() > u32::MAX as usize {
            crate::internal_error("the input has more than 2^32 tokens");
        }
        if flat.text.len() > u32::MAX as usize {
            crate::internal_error("the input's text exceeds 4 GiB");
        }
        flat.point_into_text();
        flat
    }

    fn push_group(&mut self, group: &Group) {
        let mut token = blank(VELK_GROUP, self.push_span(group.span()));
        token.delimiter = match group.delimiter() {
            Delimiter::Parenthesis => VELK_PARENTHESIS,
            Delimiter::Brace => VELK_BRACE,
            Delimiter::Bracket => VELK_BRACKET,
            Delimiter::None => VELK_NONE,
        };
        self.tokens.push(token);
    }

    /// The text is written straight into `text`: no string of its own per token.
    fn push_leaf(&mut self, leaf: TokenTree) {
        let mut token = blank(VELK_IDENT, self.push_span(leaf.span()));
        let start = self.text.len();
        match &leaf {
            TokenTree::Ident(ident) => write!(self.text, "{}", ident).expect("a String takes any text"),
            TokenTree::Punct(punct) => {
                token.kind = VELK_PUNCT;
                if punct.spacing() == Spacing::Joint {
                    token.spacing = VELK_JOINT;
                }
                self.text.push(punct.as_char());
            }
            TokenTree::Literal(literal) => {
                token.kind = VELK_LITERAL;
                write!(self.text, "{}", literal).expect("a String takes any text");
            }
            TokenTree::Group(_) => unreachable!("groups are flattened by push_group"),
        }
        // Wraps only past 4 GiB of text, which `flatten` refuses.
        token.text_len = (self.text.len() - start) as u32;
        self.tokens.push(token);
        self.leaves.push((leaf, start..self.text.len()));
    }

    /// Wraps only past 2^32 spans, which `flatten` refuses.
    fn push_span(&mut self, span: Span) -> u32 {
        let handle = self.spans.len() as u32;
        self.spans.push(span);
        handle
    }

    /// Text pointers are set only once `text` has stopped growing. Leaves'
    /// texts follow each other in token order, so each starts where the one
    /// before it ended.
    fn point_into_text(&mut self) {
        let base = self.text.as_ptr();
        let mut start = 0usize;
        for token in &mut self.tokens {
            if token.text_len != 0 {
                token.text = base.wrapping_add(start).cast::<c_char>();
                start += token.text_len as usize;
            }
        }
    }

    /// The input token that `token` of the output is a copy of, if its origin
    /// names one of the same kind and text (and, for punctuation, the same
    /// spacing).
    pub fn original(&self, token: &VelkOutputToken, text: &str) -> Option<&TokenTree> {
        if token.link == VELK_NO_ORIGIN {
            return None;
        }
        let (leaf, range) = self.leaves.get(token.link as usize)?;
        if range.end - range.start != text.len() {
            return None;
        }
        let same_kind = match leaf {
            TokenTree::Ident(_) => token.kind == VELK_IDENT,
            TokenTree::Punct(punct) => {
                let spacing = if token.spacing == VELK_JOINT { Spacing::Joint } else { Spacing::Alone };
                token.kind == VELK_PUNCT && punct.spacing() == spacing
            }
            TokenTree::Literal(_) => token.kind == VELK_LITERAL,
            TokenTree::Group(_) => false,
        };
        if same_kind && self.text[range.clone()] == *text {
            Some(leaf)
        } else {
            None
        }
    }

    pub fn input_span(&self, handle: u32) -> Result<Span, String> {
        match self.spans.get(handle as usize) {
            Some(span) => Ok(*span),
            None => Err(format!("span handle {} is not in the table of {} spans", handle, self.spans.len())),
        }
    }

    pub fn span_count(&self) -> usize {
        self.spans.len()
    }
}

fn blank(kind: u8, span: u32) -> VelkToken {
    VelkToken {
        kind,
        spacing: VELK_ALONE,
        delimiter: VELK_PARENTHESIS,
        span_kind: VELK_SPAN_INPUT,
        span,
        origin: VELK_NO_ORIGIN,
        text_len: 0,
        text: std::ptr::null(),
    }
}

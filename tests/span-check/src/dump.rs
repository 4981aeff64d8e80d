//! One line per token tree, with everything the compiler tells about it.

use proc_macro::{TokenStream, TokenTree};
use std::fmt::Write as _;

pub fn dump(stream: TokenStream) -> String {
    let mut out = String::new();
    write_trees(stream, 0, &mut out);
    out
}

fn write_trees(stream: TokenStream, depth: usize, out: &mut String) {
    for tree in stream {
        let indent = "  ".repeat(depth);
        let _ = match &tree {
            TokenTree::Group(group) => writeln!(
                out,
                "{}group {:?} {:?} open {:?} close {:?}",
                indent,
                group.delimiter(),
                group.span(),
                group.span_open(),
                group.span_close()
            ),
            TokenTree::Ident(ident) => writeln!(out, "{}ident {} {:?}", indent, ident, ident.span()),
            TokenTree::Punct(punct) => {
                writeln!(out, "{}punct {} {:?} {:?}", indent, punct.as_char(), punct.spacing(), punct.span())
            }
            TokenTree::Literal(literal) => writeln!(out, "{}literal {} {:?}", indent, literal, literal.span()),
        };
        if let TokenTree::Group(group) = tree {
            write_trees(group.stream(), depth + 1, out);
            let _ = writeln!(out, "{}end", indent);
        }
    }
}

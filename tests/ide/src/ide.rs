//! rust-analyzer's side: the derive expanded in the server, and what its
//! output says about errors and spans.

use crate::tokens::{self, Input};
use proc_macro_api::bidirectional_protocol::msg::{SubRequest, SubResponse};
use proc_macro_api::bidirectional_protocol::reject_subrequests;
use proc_macro_api::{MacroDylib, ProcMacro, ProcMacroClient, ServerError};
use span::Span;
use std::cell::RefCell;
use std::path::Path;
use tt::{Leaf, TopSubtree, TtElement};

pub struct Server {
    /// Kept alive: the server exits when its client is dropped.
    pub client: ProcMacroClient,
    pub derive: ProcMacro,
}

impl Server {
    pub fn start(server: &Path, derive: &Path, toolchain: &semver::Version) -> Result<Server, String> {
        let env: Vec<(String, Option<String>)> = Vec::new();
        let server_path = paths::AbsPathBuf::assert_utf8(server.to_path_buf());
        let client = ProcMacroClient::spawn(&server_path, env.iter().map(|(k, v)| (k, v)), Some(toolchain), 1)
            .map_err(|e| format!("cannot start {}: {}", server.display(), e))?;
        let macros = client
            .load_dylib(MacroDylib::new(paths::AbsPathBuf::assert_utf8(derive.to_path_buf())))
            .map_err(|e| format!("the server cannot load {}: {}", derive.display(), e))?;
        let derive = macros
            .into_iter()
            .find(|m| m.name() == "Velkable")
            .ok_or_else(|| format!("{} has no derive named Velkable", derive.display()))?;
        Ok(Server { client, derive })
    }

    /// How the client and server talk, as the client describes itself.
    pub fn protocol(&self) -> String {
        let description = format!("{:?}", self.client);
        let at = description.find("protocol: ").map_or(0, |at| at + "protocol: ".len());
        description[at..].split(" }").next().unwrap_or_default().to_string() + " }"
    }

    /// Ok(Ok(tree)) for an expansion, Ok(Err(message)) for a panic.
    pub fn expand(&self, input: &Input) -> Result<Result<TopSubtree, String>, String> {
        let asked = RefCell::new(Vec::new());
        // The derive asks the IDE nothing; a request is noted and refused.
        let callback = |request: SubRequest| -> Result<SubResponse, ServerError> {
            asked.borrow_mut().push(format!("{:?}", request));
            reject_subrequests(request)
        };
        let site = input.call_site;
        let result = self.derive.expand(
            input.tree.view(),
            None,
            Vec::new(),
            site,
            site,
            site,
            std::env::temp_dir().display().to_string(),
            Some(&callback),
        );
        let asked = asked.into_inner();
        if !asked.is_empty() {
            return Err(format!("the server asked the client: {}", asked.join(", ")));
        }
        result.map_err(|e| format!("the server failed: {}", e))
    }
}

/// The `compile_error!` invocations in an output: message and the 1-based
/// line and column of the macro's name.
pub fn compile_errors(output: &TopSubtree, input: &Input, file: &str) -> Vec<(String, usize, usize)> {
    let mut flat = Vec::new();
    flatten(output.iter(), &mut flat);
    let mut out = Vec::new();
    for k in 0..flat.len() {
        let Flat::Leaf(Leaf::Ident(name)) = &flat[k] else { continue };
        if name.sym.as_str() != "compile_error" {
            continue;
        }
        let bang = matches!(flat.get(k + 1), Some(Flat::Leaf(Leaf::Punct(p))) if p.char == '!');
        let Some(Flat::Leaf(Leaf::Literal(message))) = flat.get(k + 3) else { continue };
        if !bang || !matches!(flat.get(k + 2), Some(Flat::Open(_))) {
            continue;
        }
        let (line, column) = line_column(file, input.item_start + u32::from(name.span.range.start()) as usize);
        out.push((unescape(message.text()), line, column));
    }
    out
}

fn line_column(file: &str, offset: usize) -> (usize, usize) {
    let before = &file[..offset.min(file.len())];
    let line = before.matches('\n').count() + 1;
    let column = before.rsplit('\n').next().unwrap_or_default().chars().count() + 1;
    (line, column)
}

fn unescape(text: &str) -> String {
    let mut out = String::new();
    let mut chars = text.chars();
    while let Some(c) = chars.next() {
        if c != '\\' {
            out.push(c);
            continue;
        }
        match chars.next() {
            Some('n') => out.push('\n'),
            Some('t') => out.push('\t'),
            Some(other) => out.push(other),
            None => {}
        }
    }
    out
}

enum Flat {
    Leaf(Leaf),
    Open(tt::Subtree),
    Close(tt::Subtree),
}

fn flatten(trees: tt::TtIter<'_>, out: &mut Vec<Flat>) {
    for tree in trees {
        match tree {
            TtElement::Leaf(leaf) => out.push(Flat::Leaf(leaf.clone())),
            TtElement::Subtree(subtree, inner) => {
                out.push(Flat::Open(subtree));
                flatten(inner, out);
                out.push(Flat::Close(subtree));
            }
        }
    }
}

/// Every span of the output, of leaves and of both delimiters of every group
/// at every depth, must be exactly the call site or the place of the token's
/// own input text: the same anchor, and the range of an input token of the
/// same text or of an input group. An identifier located at the input may be
/// at any input token, and the tokens of a `compile_error!` at the input
/// token or group that the error is about.
pub fn misplaced_spans(output: &TopSubtree, input: &Input) -> Vec<String> {
    let mut flat = Vec::new();
    flatten(output.iter(), &mut flat);
    let in_error = error_tokens(&flat);
    let mut faults = Vec::new();
    for (k, token) in flat.iter().enumerate() {
        let (what, span, fault) = match token {
            Flat::Leaf(leaf) => {
                let text = leaf.to_string();
                let fault = if in_error[k] {
                    error_fault(*leaf.span(), input)
                } else {
                    leaf_fault(leaf, &text, *leaf.span(), input)
                };
                (text, *leaf.span(), fault)
            }
            Flat::Open(group) | Flat::Close(group) => {
                let (what, span) = match token {
                    Flat::Open(_) => ("group open", group.delimiter.open),
                    _ => ("group close", group.delimiter.close),
                };
                let fault = if in_error[k] { error_fault(span, input) } else { group_fault(span, input) };
                (what.to_string(), span, fault)
            }
        };
        if let Some(fault) = fault {
            faults.push(format!("token {} `{}` at {:#?}: {}", k, what, span, fault));
        }
    }
    faults
}

/// The tokens of each `compile_error!` invocation: its path, up to two
/// segments before the name, through the group of its arguments.
fn error_tokens(flat: &[Flat]) -> Vec<bool> {
    let mut marked = vec![false; flat.len()];
    for k in 0..flat.len() {
        let Flat::Leaf(Leaf::Ident(name)) = &flat[k] else { continue };
        if name.sym.as_str() != "compile_error" {
            continue;
        }
        let mut start = k;
        while start > 0 && k - start < 5 && matches!(&flat[start - 1], Flat::Leaf(Leaf::Punct(p)) if p.char == ':')
            || start > 0
                && k - start < 5
                && matches!(&flat[start - 1], Flat::Leaf(Leaf::Ident(i)) if i.sym.as_str() == "core")
        {
            start -= 1;
        }
        let mut end = k + 2;
        let mut depth = 0usize;
        while end < flat.len() {
            match flat[end] {
                Flat::Open(_) => depth += 1,
                Flat::Close(_) => depth -= 1,
                Flat::Leaf(_) => {}
            }
            end += 1;
            if depth == 0 {
                break;
            }
        }
        marked[start..end].iter_mut().for_each(|m| *m = true);
    }
    marked
}

fn error_fault(span: Span, input: &Input) -> Option<String> {
    if span == input.call_site {
        return None;
    }
    if let Some(fault) = common_fault(span, input) {
        return Some(fault);
    }
    if input.leaves.iter().any(|(range, _)| *range == span.range) || input.groups.contains(&span.range) {
        None
    } else {
        Some("an error at no input token and not at the call site".into())
    }
}

fn common_fault(span: Span, input: &Input) -> Option<String> {
    if span.anchor != tokens::anchor() {
        return Some("anchored neither at the call site nor at the item".into());
    }
    if span.ctx != input.call_site.ctx {
        return Some("in a syntax context the input does not have".into());
    }
    if usize::from(span.range.end()) > input.item_len {
        return Some("past the end of the item".into());
    }
    None
}

fn leaf_fault(leaf: &Leaf, text: &str, span: Span, input: &Input) -> Option<String> {
    if span == input.call_site {
        return None;
    }
    if let Some(fault) = common_fault(span, input) {
        return Some(fault);
    }
    let at = input.leaves.iter().find(|(range, _)| *range == span.range);
    match at {
        Some((_, own)) if own == text => None,
        Some(_) if matches!(leaf, Leaf::Ident(_)) => None,
        Some((_, own)) => Some(format!("at the input's `{}`, not at its own text", own)),
        None => Some("at no input token and not at the call site".into()),
    }
}

fn group_fault(span: Span, input: &Input) -> Option<String> {
    if span == input.call_site {
        return None;
    }
    if let Some(fault) = common_fault(span, input) {
        return Some(fault);
    }
    if input.groups.contains(&span.range) {
        None
    } else {
        Some("at no input group and not at the call site".into())
    }
}

//! Whether the proc-macro server the derive runs in gives every token that
//! `TokenStream::from_str` reads exactly the call-site span.
//!
//! rustc does, and the bridge hands it runs of call-site tokens as text for
//! speed. rust-analyzer's proc-macro server does not: it keeps the call
//! site's anchor but gives each token the range of its offset in the text,
//! which the IDE then resolves to unrelated source. Where the server does
//! not, every token is built one by one with `Span::call_site()`.

use proc_macro::{Span, TokenStream};
use std::sync::atomic::{AtomicU8, Ordering};

const UNKNOWN: u8 = 0;
const AT_CALL_SITE: u8 = 1;
const ELSEWHERE: u8 = 2;

/// A process serves one compiler or one IDE, whose answer does not change:
/// asked once. Two expansions that race to ask both find the same answer.
static TEXT_SPANS: AtomicU8 = AtomicU8::new(UNKNOWN);

pub fn text_is_at_call_site() -> bool {
    match TEXT_SPANS.load(Ordering::Relaxed) {
        AT_CALL_SITE => true,
        ELSEWHERE => false,
        _ => {
            let answer = probe();
            TEXT_SPANS.store(if answer { AT_CALL_SITE } else { ELSEWHERE }, Ordering::Relaxed);
            answer
        }
    }
}

/// Spans have no equality in the proc-macro API, but each server describes
/// a span's place in its `Debug` form: two tokens, so that a server whose
/// call site happens to start where the text does is still caught at the
/// second one.
fn probe() -> bool {
    let call_site = format!("{:?}", Span::call_site());
    let spans: Vec<String> = match "a b".parse::<TokenStream>() {
        Ok(stream) => stream.into_iter().map(|tree| format!("{:?}", tree.span())).collect(),
        Err(_) => return false,
    };
    all_at_call_site(&call_site, &spans)
}

fn all_at_call_site(call_site: &str, probed: &[String]) -> bool {
    probed.len() == 2 && probed.iter().all(|span| span == call_site)
}

#[cfg(test)]
mod tests {
    use super::all_at_call_site;

    #[test]
    fn text_is_trusted_only_when_both_tokens_are_at_the_call_site() {
        let rustc = "#0 bytes(40..48)";
        let ide = |range: &str| format!("Span {{ range: {}, anchor: SpanAnchor(FileId(0), 1), ctx: Root }}", range);
        let cases: [(&str, String, Vec<String>, bool); 5] = [
            ("rustc: both at the call site", rustc.into(), vec![rustc.into(), rustc.into()], true),
            ("ranges of the text", ide("9..17"), vec![ide("0..1"), ide("2..3")], false),
            ("the call site where the text starts", ide("0..1"), vec![ide("0..1"), ide("2..3")], false),
            ("a token lost", rustc.into(), vec![rustc.into()], false),
            ("nothing read", rustc.into(), Vec::new(), false),
        ];
        for (case, call_site, probed, expected) in cases {
            assert_eq!(all_at_call_site(&call_site, &probed), expected, "{}", case);
        }
    }
}

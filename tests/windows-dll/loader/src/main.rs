//! Loads the derive's DLL the way the compiler loads a procedural macro, by
//! LoadLibrary and by name, and expands a table of declarations through it
//! with the bridge's own code (src/abi.rs, src/input.rs, src/output.rs):
//! every strategy, a compile error, the union's panic, and token arrays the
//! bridge could not have built.
//!
//!     velk-derive-dll-loader PATH_TO_DLL

// The bridge's code names the compiler's `proc_macro`; proc-macro2 has the
// same types, and lexes text itself outside a procedural macro.
extern crate proc_macro2 as proc_macro;

#[path = "../../../../src/abi.rs"]
#[allow(dead_code)]
mod abi;
#[path = "../../../../src/input.rs"]
#[allow(dead_code)]
mod input;
#[path = "../../../../src/output.rs"]
mod output;

mod dll;

use abi::{Expansion, VelkToken, VELK_INTERNAL_ERROR, VELK_OK, VELK_PANIC};
use proc_macro::{Span, TokenStream};
use std::process::ExitCode;

fn internal_error(message: &str) -> ! {
    panic!("velk_derive internal error: {}", message)
}

/// One declaration and what its expansion must hold.
struct Case {
    what: &'static str,
    input: &'static str,
    status: i32,
    /// Text the output (without its whitespace) or the message must contain.
    holds: &'static str,
}

const CASES: &[Case] = &[
    Case {
        what: "lifetime-free",
        input: "struct Point { x: i32, y: i32 }",
        status: VELK_OK,
        holds: "velk::Velkable<'a>forPoint<>whereSelf:Sized{typeOutput=Self;",
    },
    Case {
        what: "one lifetime",
        input: "enum Line<'text> { Blank, Words(Vec<&'text str>) }",
        status: VELK_OK,
        holds: "forLine<'static,>where{typeOutput=Line<'a,>;",
    },
    Case {
        what: "covariance proven field by field",
        input: "#[velk(prove_covariance_manually)] struct Table<'data, T> { rows: Wrapper<'data, T>, n: u8 }",
        status: VELK_OK,
        holds: "Wrapper<'static,T>:velk::Velkable<'a,Output=Wrapper<'a,T>>",
    },
    Case {
        what: "two lifetimes: a compile error",
        input: "struct Two<'x, 'y>(&'x u8, &'y u8);",
        status: VELK_OK,
        holds: "compile_error!",
    },
    Case {
        what: "the union's panic",
        input: "#[velk(prove_covariance_manually)] union U<'d> { a: &'d u8 }",
        status: VELK_PANIC,
        holds: "union",
    },
];

fn main() -> ExitCode {
    let path = match std::env::args_os().nth(1) {
        Some(path) => path,
        None => {
            eprintln!("usage: velk-derive-dll-loader PATH_TO_DLL");
            return ExitCode::from(2);
        }
    };
    if let Err(e) = dll::load(&path) {
        eprintln!("FAIL cannot load {}: {}", path.to_string_lossy(), e);
        return ExitCode::FAILURE;
    }
    let mut failed = 0;
    for case in CASES {
        let problem = expand_case(case).err();
        report(case.what, problem, &mut failed);
    }
    report("a count that cuts a group", malformed(|tokens| tokens.truncate(tokens.len() - 1)), &mut failed);
    report("an unknown kind code", malformed(|tokens| tokens[0].kind = 9), &mut failed);
    println!("{} passed, {} failed", CASES.len() + 2 - failed, failed);
    if failed == 0 {
        ExitCode::SUCCESS
    } else {
        ExitCode::FAILURE
    }
}

fn report(what: &str, problem: Option<String>, failed: &mut usize) {
    match problem {
        None => println!("ok   {}", what),
        Some(problem) => {
            *failed += 1;
            println!("FAIL {}: {}", what, problem);
        }
    }
}

fn expand_case(case: &Case) -> Result<(), String> {
    let input = input::FlatInput::flatten(lex(case.input));
    let expansion = Expansion::run(&input.tokens, 0);
    if expansion.status() != case.status {
        return Err(format!("status {}, expected {}: {}", expansion.status(), case.status, expansion.message()));
    }
    let text = if case.status == VELK_OK {
        let output = output::rebuild(&input, &expansion, Span::call_site())?;
        output.to_string().split_whitespace().collect::<String>()
    } else {
        expansion.message()
    };
    if text.contains(case.holds) {
        Ok(())
    } else {
        Err(format!("no {:?} in {}", case.holds, text))
    }
}

/// A declaration's token array, damaged by `damage`, must come back as an
/// internal error with a message.
fn malformed(damage: impl Fn(&mut Vec<VelkToken>)) -> Option<String> {
    let input = input::FlatInput::flatten(lex("struct S { f: u8 }"));
    let mut tokens = input.tokens.clone();
    damage(&mut tokens);
    let expansion = Expansion::run(&tokens, 0);
    if expansion.status() != VELK_INTERNAL_ERROR || expansion.message().is_empty() {
        return Some(format!("status {}: {:?}", expansion.status(), expansion.message()));
    }
    None
}

fn lex(text: &str) -> TokenStream {
    text.parse().unwrap_or_else(|e| panic!("{:?} does not lex: {}", text, e))
}

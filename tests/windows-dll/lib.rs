//! The core's C ABI in a DLL. src/abi.rs, compiled here as the derive
//! compiles it, checks the records' layout for this target and keeps the
//! core's entry points in the link.

#[path = "../../src/abi.rs"]
#[allow(dead_code)] // the derive's safe face, which the DLL does not use
mod abi;

/// What src/abi.rs calls when the core breaks its contract, as the derive's
/// own does.
#[allow(dead_code)]
fn internal_error(message: &str) -> ! {
    panic!("velk_derive internal error: {}", message)
}

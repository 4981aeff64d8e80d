//! Compiles the C++ core into the derive.
//!
//! core/sources.txt lists the core's translation units for CMake and for this
//! script alike, in groups. Each group is compiled here as one unity
//! translation unit, so that a clean build parses the shared headers once per
//! group instead of once per source, and the groups are compiled in parallel
//! (as many at a time as cargo's NUM_JOBS allows), so that the core takes the
//! time of its largest group. With one job allowed, the groups are one unity
//! (two when some are cold: see below).
//!
//! With GCC, a proc macro's opt-level 0 becomes -Og, which every expansion
//! runs faster for; a group the list marks cold (code an expansion seldom
//! runs) keeps cargo's level, which compiles faster. A group it marks tools
//! only (the lexer, which the derive never runs) is not compiled at all, and
//! the others see VELK_DERIVE_ONLY defined.
//!
//! Before that, a few lines of the C++20 the core is written in are compiled
//! with the same compiler and flags: a missing or too old compiler then fails
//! the build with one message saying which compiler was tried and what is
//! needed, instead of hundreds of errors from deep inside the core's headers.

use std::env;
use std::fmt::Write as _;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::{self, Command};
use std::sync::atomic::{AtomicUsize, Ordering};
use std::sync::Mutex;
use std::thread;

#[path = "core/build_support.rs"]
mod build_support;
use build_support::{read_source_groups, watch_tree, write_unity_source, SourceGroup};

fn main() {
    let root = PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").expect("cargo sets CARGO_MANIFEST_DIR"));
    build_core(&root);
}

/// Compiles the core found under `root` and tells cargo to link it. The
/// Windows DLL check (tests/windows-dll) runs this too, from a package of its
/// own, so that the DLL holds the core exactly as the derive builds it.
pub fn build_core(root: &Path) {
    let core = root.join("core");
    let list = core.join("sources.txt");

    let mut groups = read_source_groups(root, &list);
    groups.retain(|group| !group.tools_only);
    // One compile at a time gains nothing from groups and would parse the
    // headers once per group: then the core is one unity at each level.
    if allowed_jobs() == 1 {
        groups = merge_by_level(groups);
    }
    let mut build = cc::Build::new();
    build.cpp(true).std("c++20").warnings(true).extra_warnings(true).include(&core);
    build.define("VELK_DERIVE_ONLY", None);
    let compiler = require_cxx20_compiler(&mut build);
    let mut raised = build.clone();
    choose_optimisation(&mut raised);
    let units: Vec<(PathBuf, cc::Tool)> = groups
        .iter()
        .enumerate()
        .map(|(k, group)| {
            let unity = write_unity_source(&core, &group.sources, &format!("velk_core_unity_{}.cpp", k + 1));
            let level = if group.cold { &build } else { &raised };
            (unity, level.get_compiler())
        })
        .collect();

    // cc compiles its files one after another (it needs a feature with more
    // crates to do otherwise), so the groups are compiled here and cc only
    // archives them and tells cargo how to link the archive.
    let mut archive = build.clone();
    for object in compile_in_parallel(&units) {
        archive.object(object);
    }
    let static_runtime = static_cxx_runtime(&compiler);
    if static_runtime.is_some() {
        archive.cpp_link_stdlib(None);
    }
    archive.compile("velk_core");
    // After the core, which needs it, in the link.
    if let Some(library_dir) = static_runtime {
        println!("cargo:rustc-link-search=native={}", library_dir.display());
        println!("cargo:rustc-link-lib=static=stdc++");
        println!("cargo:rustc-link-arg=-static-libgcc");
    }

    // The compiler loads the derive with dlopen, which reports a missing core
    // symbol only as "can't find crate"; make the link itself say which.
    if env::var("CARGO_CFG_TARGET_OS").as_deref() == Ok("linux") {
        println!("cargo:rustc-link-arg=-Wl,-z,defs");
    }

    println!("cargo:rerun-if-changed={}", root.join("build.rs").display());
    println!("cargo:rerun-if-changed={}", list.display());
    watch_tree(&core);
}

/// cc links the C++ runtime as a shared library. On windows-gnu that makes
/// the derive's DLL import libstdc++-6.dll, libgcc_s_seh-1.dll and
/// libwinpthread-1.dll, which Windows finds only through PATH: rustc, or an
/// IDE's proc-macro server started with another PATH, then fails to load the
/// derive (error 126) or loads another copy of them. There the runtime is
/// linked statically, from the directory this returns (the compiler's own),
/// and the DLL imports only system DLLs. A CXXSTDLIB the user set is left as
/// cc reads it.
fn static_cxx_runtime(compiler: &cc::Tool) -> Option<PathBuf> {
    let windows_gnu = env::var("CARGO_CFG_TARGET_OS").as_deref() == Ok("windows")
        && env::var("CARGO_CFG_TARGET_ENV").as_deref() == Ok("gnu");
    if !windows_gnu || !compiler.is_like_gnu() || compiler.is_like_clang() || user_set_cxx_stdlib() {
        return None;
    }
    gcc_library_dir(compiler)
}

/// cc reads these, most specific first. It asks cargo to rerun the build when
/// a variable it read changes, and with the runtime chosen here it reads none
/// of these: so the build asks.
fn user_set_cxx_stdlib() -> bool {
    let target = env::var("TARGET").unwrap_or_default();
    let kind = if env::var("HOST").ok().as_deref() == Some(target.as_str()) { "HOST" } else { "TARGET" };
    let names = [
        format!("CXXSTDLIB_{}", target),
        format!("CXXSTDLIB_{}", target.replace('-', "_")),
        format!("{}_CXXSTDLIB", kind),
        "CXXSTDLIB".to_string(),
    ];
    let mut set = false;
    for name in &names {
        println!("cargo:rerun-if-env-changed={}", name);
        set |= env::var_os(name).is_some();
    }
    set
}

/// The directory of the compiler's own libstdc++.a.
fn gcc_library_dir(compiler: &cc::Tool) -> Option<PathBuf> {
    let output = Command::new(compiler.path()).arg("-print-file-name=libstdc++.a").output().ok()?;
    let found = PathBuf::from(String::from_utf8_lossy(&output.stdout).trim());
    // A compiler that lacks the file prints its bare name.
    if !output.status.success() || !found.is_absolute() {
        return None;
    }
    found.parent().map(Path::to_path_buf)
}

/// The cold groups as one and the others as another, each in list order.
fn merge_by_level(groups: Vec<SourceGroup>) -> Vec<SourceGroup> {
    let mut raised = SourceGroup { sources: Vec::new(), cold: false, tools_only: false };
    let mut cold = SourceGroup { sources: Vec::new(), cold: true, tools_only: false };
    for group in groups {
        let merged = if group.cold { &mut cold } else { &mut raised };
        merged.sources.extend(group.sources);
    }
    vec![raised, cold].into_iter().filter(|group| !group.sources.is_empty()).collect()
}

/// How many compiles cargo lets a build script run at once.
fn allowed_jobs() -> usize {
    env::var("NUM_JOBS").ok().and_then(|n| n.parse::<usize>().ok()).unwrap_or(1).max(1)
}

/// Compiles each unity source to an object file in OUT_DIR with its compiler
/// and flags, at most NUM_JOBS at a time; returns the objects in the order of
/// `units`. The warnings of a compile that succeeds are passed on to cargo, as
/// cc passes them; a failed compile ends the build script with the compiler's
/// output.
fn compile_in_parallel(units: &[(PathBuf, cc::Tool)]) -> Vec<PathBuf> {
    let out_dir = PathBuf::from(env::var_os("OUT_DIR").expect("cargo sets OUT_DIR"));
    let objects: Vec<PathBuf> = units
        .iter()
        .map(|(source, _)| out_dir.join(source.file_name().expect("a unity source has a name")).with_extension("o"))
        .collect();
    let jobs = allowed_jobs().min(units.len().max(1));
    let next = AtomicUsize::new(0);
    let failures = Mutex::new(Vec::new());
    thread::scope(|scope| {
        for _ in 0..jobs {
            scope.spawn(|| loop {
                let k = next.fetch_add(1, Ordering::Relaxed);
                if k >= units.len() {
                    break;
                }
                let (source, compiler) = &units[k];
                let mut command = compiler.to_command();
                if compiler.is_like_msvc() {
                    command.arg("-c").arg(source).arg(format!("-Fo{}", objects[k].display()));
                } else {
                    command.arg("-c").arg(source).arg("-o").arg(&objects[k]);
                }
                let outcome = command.output();
                let mut failures = failures.lock().expect("no compile thread panics while holding the lock");
                match outcome {
                    Ok(output) => {
                        let diagnostics =
                            String::from_utf8_lossy(&[output.stderr, output.stdout].concat()).into_owned();
                        if output.status.success() {
                            for line in diagnostics.lines().filter(|line| !line.trim().is_empty()) {
                                println!("cargo:warning={}", line);
                            }
                        } else {
                            let source = source.display();
                            failures.push(format!("{} failed ({}):\n{}", source, output.status, diagnostics));
                        }
                    }
                    Err(e) => failures.push(format!("cannot run {}: {}", compiler.path().display(), e)),
                }
            });
        }
    });
    let failures = failures.into_inner().expect("the compile threads have ended");
    if !failures.is_empty() {
        eprintln!("velk_derive could not compile its core:\n\n{}", failures.join("\n"));
        process::exit(1);
    }
    objects
}

/// The C++20 the core relies on: concepts, `if constexpr` on a requires
/// expression, aggregates built from parentheses (what `emplace_back` does
/// with the core's plain records), designated initializers, generic lambdas,
/// and a standard library that declares C++20 support. Clang before 16 accepts
/// `-std=c++20` but not the parentheses, so the probe holds them too. It
/// includes only `<version>` and is evaluated at compile time: the probe runs
/// in front of every clean build, so it costs a few milliseconds, not the
/// better part of a second that instantiating the library's containers would.
const CXX20_PROBE: &str = r#"// Written by velk_derive's build.rs to check the C++ compiler.
#if (defined(_MSVC_LANG) ? _MSVC_LANG : __cplusplus) < 202002L
#error "the compiler does not support C++20"
#elif defined(__has_include)
#if !__has_include(<version>)
#error "no C++ standard library found: the compiler has no <version> header"
#endif
#endif
#include <version>
#if !defined(__cpp_lib_concepts) || !defined(__cpp_lib_string_view) || !defined(__cpp_lib_variant)
#error "the C++ standard library does not support C++20"
#endif

namespace velk_probe {
template <typename Node>
concept Named = requires(const Node& node) { node.name; };

struct Item {
    const char* name;
    int depth = 0;
};

template <typename Node>
[[nodiscard]] constexpr int named(const Node&) {
    if constexpr (Named<Node>) {
        return 1;
    } else {
        return 0;
    }
}

[[nodiscard]] constexpr int count_named() {
    const Item designated{.name = "probe", .depth = 1};
    const Item direct("built from parentheses", 2);
    auto generic = [](const auto& node) { return named(node); };
    return generic(designated) + generic(direct) + generic(3);
}
static_assert(count_named() == 2);
}  // namespace velk_probe
"#;

/// What the README says a user needs, repeated where the build fails.
const CXX20_NEEDED: &str = "a C++20 compiler with its standard library: GCC 12 or newer, \
Clang 16 or newer, Apple clang 16 (Xcode 16) or newer, or MSVC from Visual Studio 2022";

/// Marks the probe's error for a compiler that runs without its standard
/// library (clang-cl without MSVC's headers, a clang without libc++ or
/// libstdc++), which needs another remedy than a newer compiler.
const NO_LIBRARY: &str = "no C++ standard library found";

/// Compiles `CXX20_PROBE` with the compiler and flags of `build`, and ends the
/// build script with one message when that fails. Adds to `build` what an
/// MSVC-like compiler needs, and returns the compiler the probe ran.
fn require_cxx20_compiler(build: &mut cc::Build) -> cc::Tool {
    // The real build reports cc's settings to cargo; the probe stays quiet, so
    // that the one message below is all a failed build shows.
    let mut probe = build.clone();
    probe.cargo_metadata(false).cargo_warnings(false);
    let found = match probe.try_get_compiler() {
        Ok(compiler) => compiler,
        Err(e) => fail_without_cxx20(&format!("cc found no C++ compiler: {}", e), None, None),
    };
    if found.is_like_msvc() {
        build_support::add_msvc_flags(build);
        build_support::add_msvc_flags(&mut probe);
    }
    let compiler = probe.get_compiler();
    let out_dir = PathBuf::from(env::var_os("OUT_DIR").expect("cargo sets OUT_DIR"));
    let source = out_dir.join("cxx20_probe.cpp");
    fs::write(&source, CXX20_PROBE).unwrap_or_else(|e| panic!("cannot write {}: {}", source.display(), e));

    let mut command = compiler.to_command();
    if compiler.is_like_msvc() {
        command.arg("-c").arg(&source).arg(format!("-Fo{}", out_dir.join("cxx20_probe.obj").display()));
    } else {
        command.arg("-c").arg(&source).arg("-o").arg(out_dir.join("cxx20_probe.o"));
    }
    let tried = TriedCompiler::describe(&compiler);
    match command.output() {
        Ok(output) if output.status.success() => {}
        Ok(output) => {
            let diagnostics = String::from_utf8_lossy(&[output.stderr, output.stdout].concat()).into_owned();
            let result = if diagnostics.contains(NO_LIBRARY) {
                "the compiler runs, but finds no C++ standard library (no <version> header): install the \
                 one it uses, or run cl and clang-cl from a Visual Studio developer prompt"
                    .to_string()
            } else {
                first_error(&diagnostics)
            };
            fail_without_cxx20(&result, Some(&tried), other_machine(&compiler).as_deref())
        }
        Err(e) if e.kind() == std::io::ErrorKind::NotFound => {
            fail_without_cxx20("no such program", Some(&tried), None)
        }
        Err(e) => fail_without_cxx20(&format!("cannot be run: {}", e), Some(&tried), None),
    }
    compiler
}

/// The machine that `compiler` builds for, when it is not the one the core is
/// built for: a cross compiler named by CXX is cc's choice for the host too.
fn other_machine(compiler: &cc::Tool) -> Option<String> {
    if compiler.is_like_msvc() {
        return None;
    }
    let output = Command::new(compiler.path()).arg("-dumpmachine").output().ok()?;
    let machine = String::from_utf8_lossy(&output.stdout).trim().to_string();
    if !output.status.success() || machine.is_empty() {
        return None;
    }
    let arch = match machine.split('-').next().unwrap_or_default() {
        "i386" | "i486" | "i586" | "i686" => "x86",
        "amd64" => "x86_64",
        "arm64" => "aarch64",
        arch if arch.starts_with("arm") || arch.starts_with("thumb") => "arm",
        arch => arch,
    };
    let os = if machine.contains("mingw") || machine.contains("windows") {
        Some("windows")
    } else if machine.contains("darwin") || machine.contains("macos") {
        Some("macos")
    } else if machine.contains("linux") {
        Some("linux")
    } else {
        None
    };
    let target_arch = env::var("CARGO_CFG_TARGET_ARCH").ok()?;
    let target_os = env::var("CARGO_CFG_TARGET_OS").ok()?;
    let other_os = os.map_or(false, |os| os != target_os);
    if arch != target_arch || other_os {
        Some(machine)
    } else {
        None
    }
}

/// The compiler the probe ran, and where the choice came from.
struct TriedCompiler {
    path: String,
    chosen_by: String,
    version: Option<String>,
}

impl TriedCompiler {
    fn describe(compiler: &cc::Tool) -> TriedCompiler {
        TriedCompiler {
            path: compiler.path().display().to_string(),
            chosen_by: compiler_choice(),
            version: if compiler.is_like_msvc() { None } else { first_version_line(compiler.path()) },
        }
    }
}

/// cc reads these variables, most specific first, before it falls back to the
/// platform's default compiler.
fn compiler_choice() -> String {
    let target = env::var("TARGET").unwrap_or_default();
    let host = env::var("HOST").unwrap_or_default();
    let kind = if target == host { "HOST_CXX" } else { "TARGET_CXX" };
    let candidates =
        [format!("CXX_{}", target), format!("CXX_{}", target.replace('-', "_")), kind.to_string(), "CXX".to_string()];
    candidates
        .iter()
        .find(|name| env::var_os(name).is_some())
        .map(|name| format!("from {}", name))
        .unwrap_or_else(|| format!("the default for {}; set CXX to choose another", target))
}

fn first_version_line(compiler: &Path) -> Option<String> {
    let output = Command::new(compiler).arg("--version").output().ok()?;
    let text = String::from_utf8_lossy(&output.stdout).into_owned();
    text.lines().map(str::trim).find(|line| !line.is_empty()).map(str::to_string)
}

/// The line a reader needs from the compiler's output: the first that reports
/// an error, or else the first that says anything.
fn first_error(diagnostics: &str) -> String {
    let lines: Vec<&str> = diagnostics.lines().map(str::trim).filter(|line| !line.is_empty()).collect();
    let line = lines.iter().find(|line| line.contains("error")).or_else(|| lines.first());
    match line {
        Some(line) => format!("rejected C++20: {}", line),
        None => "rejected C++20 without saying why".to_string(),
    }
}

fn fail_without_cxx20(result: &str, tried: Option<&TriedCompiler>, other_machine: Option<&str>) -> ! {
    let mut message = String::from("velk_derive cannot build its core: it needs a C++20 compiler.\n\n");
    if let Some(tried) = tried {
        writeln!(message, "  tried:   {} ({})", tried.path, tried.chosen_by).expect("writing to a String cannot fail");
        if let Some(version) = &tried.version {
            writeln!(message, "  version: {}", version).expect("writing to a String cannot fail");
        }
    }
    writeln!(message, "  result:  {}", result).expect("writing to a String cannot fail");
    if let Some(machine) = other_machine {
        writeln!(message, "{}", other_machine_advice(machine)).expect("writing to a String cannot fail");
    }
    writeln!(message, "  needed:  {}.", CXX20_NEEDED).expect("writing to a String cannot fail");
    message.push_str("\nThe crate's README says how to install one on Linux, macOS and Windows.");
    eprintln!("{}", message);
    process::exit(1);
}

/// What to do about a compiler for another machine. A proc macro's build
/// script runs with TARGET the host: there CXX, which also names the cross
/// compiler in many setups, is the wrong choice.
fn other_machine_advice(machine: &str) -> String {
    let target = env::var("TARGET").unwrap_or_default();
    if env::var("HOST").ok().as_deref() != Some(target.as_str()) {
        return format!("  targets: {}, not {}", machine, target);
    }
    format!(
        "  targets: {}, but velk_derive is a procedural macro, built for this machine ({}) whatever --target says\n  \
         host:    name this machine's C++ compiler in HOST_CXX (or CXX_{}), and the cross compiler in CXX_<target>",
        machine,
        target,
        target.replace('-', "_")
    )
}

/// Cargo builds a proc macro at opt-level 0 unless told otherwise. For GCC,
/// -Og is then the better choice for code that every expansion runs: it runs
/// three to four times faster, in every build that uses the derive, for about
/// a quarter more compile time. Clang's -Og is its -O1, much slower to compile
/// than its -O0, so other compilers keep cargo's level.
fn choose_optimisation(build: &mut cc::Build) {
    if env::var("OPT_LEVEL").as_deref() == Ok("0") && build.get_compiler().is_like_gnu() {
        build.opt_level_str("g");
    }
}

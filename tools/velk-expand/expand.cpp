/*
 * Parses the command line, then takes the named inputs in turn: reads the text, lexes it, finds
 * the derive sites, runs the derive on them and writes the results as Rust text or a token dump.
 * One Expander carries the streams, the recorded file names and the exit status through that walk.
 * Spans hold a numeric handle instead of a file name, so a name has to be recorded before its text
 * is lexed or a place in it is printed. An unreadable file or a failed site is reported on the
 * error stream and raises the status, and the walk goes on; a derive's panic or compile error is
 * ordinary output.
 */
#include "expand.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <iterator>
#include <optional>
#include <variant>

#include "compile_errors.hpp"
#include "derive/lib.hpp"
#include "derive_sites.hpp"
#include "lexer/lexer.hpp"
#include "rust_layout.hpp"
#include "rustfmt.hpp"
#include "token_tree/str_stream.hpp"
#include "token_tree/dump.hpp"
#include "token_tree/entries.hpp"

namespace velk::expand_detail {

inline constexpr const char* kUsage =
    "usage: velk-expand [--emit rust|tokens] [--no-rustfmt] FILE...\n";

inline constexpr const char* kHelp =
    "Shows what #[derive(Velkable)] generates for every struct, enum and union\n"
    "in the FILEs that derives it, at any depth, in source order. FILE '-' is\n"
    "standard input.\n"
    "\n"
    "  --emit rust    readable Rust (the default), each implementation after a\n"
    "                 comment naming its type and place; compile errors as the\n"
    "                 compiler reports them; formatted by rustfmt when it is on PATH\n"
    "  --emit tokens  every emitted token tree with its span, one per line\n"
    "  --no-rustfmt   the built-in layout even when rustfmt is on PATH\n"
    "  --help         this text\n"
    "\n"
    "Exit status: 0 when every derive site expanded (a compile error, or the\n"
    "derive's panic, prints as the site's result), 1 when a file could not be\n"
    "read or lexed (the other files are still expanded), 2 for bad arguments,\n"
    "3 for an internal error.\n";

enum class Emit { Rust, Tokens };

struct Options {
    Emit emit = Emit::Rust;
    bool use_rustfmt = true;
    std::vector<std::string> files;
};

struct UsageError {
    std::string message;
};

// Ends parsing at once: `--help --emit foo` shows the help, while `--emit foo --help` is a usage
// error because the bad value is met first.
struct HelpRequest {};

using ParsedArguments = std::variant<Options, UsageError, HelpRequest>;

[[nodiscard]] std::optional<Emit> emit_named(std::string_view name) {
    if (name == "rust") return Emit::Rust;
    if (name == "tokens") return Emit::Tokens;
    return std::nullopt;
}

// One pass in which options and files may mix. Options hold for the whole run wherever they stand,
// and of several `--emit` the last wins.
[[nodiscard]] ParsedArguments parse_arguments(const std::vector<std::string>& arguments) {
    Options options;
    bool options_ended = false;
    for (std::size_t k = 0; k < arguments.size(); ++k) {
        const std::string& a = arguments[k];
        // A lone `-` is a file in spite of its dash. After `--` everything is a file, even
        // `--help` or a second `--`.
        if (options_ended || a == "-" || !a.starts_with('-')) {
            options.files.push_back(a);
        } else if (a == "--") {
            options_ended = true;
        } else if (a == "--help" || a == "-h") {
            return HelpRequest{};
        } else if (a == "--no-rustfmt") {
            options.use_rustfmt = false;
        } else if (a == "--emit" || a.starts_with("--emit=")) {
            std::string value;
            if (a != "--emit") {
                // `--emit=` is 7 characters long, so `--emit=tokens` leaves `tokens`.
                value = a.substr(7);
            } else if (k + 1 < arguments.size()) {
                // Stepping `k` keeps the value from being read again as a file name. The next
                // argument is taken whatever it looks like, so `--emit --help` is refused as a bad
                // value.
                value = arguments[++k];
            } else {
                return UsageError{"--emit needs a value: rust or tokens"};
            }
            const std::optional<Emit> emit = emit_named(value);
            if (!emit) return UsageError{"--emit takes rust or tokens, not '" + value + "'"};
            options.emit = *emit;
        } else {
            return UsageError{"unknown option '" + a + "'"};
        }
    }
    if (options.files.empty()) return UsageError{"no input files"};
    return options;
}

// Where a span points, as `file:line:column` with the column counted from 1
// the way compilers and editors show it; the file alone for the call site.
[[nodiscard]] std::string place(const Span& span, const std::vector<std::string>& file_names) {
    // A span that comes from no text, or whose handle has no recorded name, gives an empty string;
    // the bounds check also guards the index below.
    if (span.origin != Span::Origin::Text || span.handle >= file_names.size()) return "";
    return file_names[span.handle] + ":" + std::to_string(span.start.line) + ":" +
           std::to_string(span.start.column + 1);
}

// `L:C` as the token dump writes places: the column counted from 0.
[[nodiscard]] std::string dump_place(const Span& span) {
    return std::to_string(span.start.line) + ":" + std::to_string(span.start.column);
}

// A panic kept as a value, so that it is printed as the site's result and leaves the exit status
// alone.
struct Panic {
    std::string message;
};

using DeriveOutcome = std::variant<TokenStream, Panic>;

// Turns DerivePanic alone into a result. Any other exception passes through to expand_site, which
// reports it as an internal error.
[[nodiscard]] DeriveOutcome run_derive(const TokenStream& input) {
    try {
        return velkable_derive(input);
    } catch (const DerivePanic& panic) {
        return Panic{panic.what()};
    }
}

// Keeps references to the options and the streams, so these must outlive it. File names, the site
// count and the status build up over all files of a run.
class Expander {
public:
    Expander(const Options& options, std::istream& in, std::ostream& out, std::ostream& err)
        : options_(options), in_(in), out_(out), err_(err) {}

    [[nodiscard]] int run() {
        for (const std::string& file : options_.files) expand_file(file);
        out_.flush();
        return status_;
    }

private:
    // Relies on the exit codes growing with severity: after a 3, a later unreadable file (1)
    // leaves the status at 3.
    void report(int status) { status_ = std::max(status_, status); }

    [[nodiscard]] std::optional<std::string> read_source(const std::string& file) {
        if (file == "-") {
            std::string text{std::istreambuf_iterator<char>(in_), std::istreambuf_iterator<char>()};
            if (in_.bad()) return read_failure("<stdin>", "read error");
            return text;
        }
        // Binary mode hands the lexer the bytes as stored, with no line-ending translation that
        // could shift positions.
        std::FILE* f = std::fopen(file.c_str(), "rb");
        if (f == nullptr) return read_failure(file, std::strerror(errno));
        std::string text;
        char buffer[8192];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
        // fread returns 0 at the end of the file and on an error alike, so ferror has to tell them
        // apart. Some failures show up only here: on Linux a directory opens but cannot be read.
        const bool failed = std::ferror(f) != 0;
        // Saved before fclose, which may overwrite errno.
        const int error = errno;
        std::fclose(f);
        if (failed) return read_failure(file, std::strerror(error));
        return text;
    }

    // Reports the failure and returns nullopt, so that a failing path in read_source is a single
    // return statement.
    [[nodiscard]] std::nullopt_t read_failure(const std::string& name, const char* reason) {
        err_ << name << ": error: cannot read the file: " << reason << "\n";
        report(expand::kUnreadableInput);
        return std::nullopt;
    }

    void expand_file(const std::string& file) {
        const std::string name = file == "-" ? "<stdin>" : file;
        const std::optional<std::string> text = read_source(file);
        if (!text) return;
        // The handle is the index that the name gets on the next line, so the two steps belong
        // together and come before lexing. An unreadable file has already returned and takes no
        // number: if the first of three files is missing, the other two get 0 and 1.
        const auto source_id = static_cast<std::uint32_t>(file_names_.size());
        file_names_.push_back(name);
        try {
            Result<TokenStream> lexed = lex(*text, source_id);
            // A lexing error gives up the whole file: none of its sites is expanded, even those
            // before the error.
            if (const SpannedError* error = lexed.error_if()) {
                return report_lex_error(*error);
            }
            for (const expand::DeriveSite& site :
                 expand::find_derive_sites(lexed.value())) {
                expand_site(site);
            }
        } catch (const std::exception& e) {
            // Reached when lexing or the search for sites throws. Failures of the derive or of the
            // text building are caught per site in expand_site, so they do not end the file.
            err_ << name << ": internal error: " << e.what() << "\n";
            report(expand::kInternalError);
        }
    }

    // One error may carry several messages, each printed on its own line with its own place.
    void report_lex_error(const SpannedError& error) {
        for (const ErrorMessage& m : error.messages) {
            err_ << place(m.start, file_names_) << ": error: " << m.text.view() << "\n";
        }
        report(expand::kUnreadableInput);
    }

    // The site's text is built whole before it is written, so that an internal
    // error leaves no half of it on standard output.
    void expand_site(const expand::DeriveSite& site) {
        std::string text;
        try {
            const DeriveOutcome outcome = run_derive(site.input);
            text = options_.emit == Emit::Tokens ? tokens_text(site, outcome)
                                                 : rust_text(site, outcome);
        } catch (const std::exception& e) {
            err_ << place(site.derive_name, file_names_) << ": internal error in the derive of "
                 << site.type_name.text.view() << ": " << e.what() << "\n";
            report(expand::kInternalError);
            return;
        } catch (...) {
            err_ << place(site.derive_name, file_names_) << ": internal error in the derive of "
                 << site.type_name.text.view() << "\n";
            report(expand::kInternalError);
            return;
        }
        // The blank line goes between sites, across file borders too. Since the counter leaves out
        // failed sites, the output does not start with a blank line when the first site fails. The
        // token dump has no separators besides its header lines.
        if (options_.emit == Emit::Rust && sites_written_ > 0) out_ << "\n";
        out_ << text;
        ++sites_written_;
    }

    // Needs no file names, as the header gives line and column alone. Compile errors are not split
    // out here: their tokens are dumped like the rest.
    [[nodiscard]] static std::string tokens_text(const expand::DeriveSite& site,
                                                 const DeriveOutcome& outcome) {
        std::string text = "# derive Velkable at " + dump_place(site.derive_attribute) + "\n";
        if (const Panic* panic = std::get_if<Panic>(&outcome)) {
            return text + "panic: " + panic->message + "\n";
        }
        return text + dump_tokens(std::get<TokenStream>(outcome));
    }

    // The header points at the declared type's name, whereas a panic is placed at the name inside
    // the derive attribute.
    [[nodiscard]] std::string rust_text(const expand::DeriveSite& site,
                                        const DeriveOutcome& outcome) const {
        std::string text = "// " + std::string(site.type_name.text.view()) + " at " +
                           place(site.type_name.span, file_names_) + "\n";
        if (const Panic* panic = std::get_if<Panic>(&outcome)) {
            return text + place(site.derive_name, file_names_) + ": panic: " + panic->message +
                   "\n";
        }
        // Parts keep the order of the derive's output, so an error line stands between the code
        // that surrounded it. Each code run is formatted separately, which can start rustfmt
        // several times for one site.
        for (const expand::ExpansionPart& part :
             expand::split_compile_errors(std::get<TokenStream>(outcome))) {
            if (const auto* error = std::get_if<expand::CompileError>(&part)) {
                text += error_line(*error, site);
            } else {
                text += formatted(std::get<TokenStream>(part));
            }
        }
        return text;
    }

    // A message without a place of its own is reported where the compiler puts
    // the derive's call site: at the name in `#[derive(...)]`.
    [[nodiscard]] std::string error_line(const expand::CompileError& error,
                                         const expand::DeriveSite& site) const {
        const Span& at = error.span.origin == Span::Origin::Text ? error.span : site.derive_name;
        return place(at, file_names_) + ": error: " + error.message + "\n";
    }

    // The built-in layout is made in either case: it is both the text rustfmt reads and the
    // fallback when rustfmt gives nothing back.
    [[nodiscard]] std::string formatted(const TokenStream& code) const {
        std::string laid_out = expand::layout_rust(code);
        if (!options_.use_rustfmt) return laid_out;
        std::optional<std::string> by_rustfmt = expand::format_with_rustfmt(laid_out);
        return by_rustfmt ? std::move(*by_rustfmt) : laid_out;
    }

    const Options& options_;
    std::istream& in_;
    std::ostream& out_;
    std::ostream& err_;
    // Indexed by a span's handle. Entries are only appended, so the handles of earlier files stay
    // valid.
    std::vector<std::string> file_names_;
    int sites_written_ = 0;
    // The highest status reported so far.
    int status_ = expand::kExpanded;
};

}  // namespace velk::expand_detail

namespace velk::expand {

int run(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out,
        std::ostream& err) {
    using namespace expand_detail;
    // Must stay alive until the Expander below has finished, because that refers to the Options
    // stored inside it.
    const ParsedArguments parsed = parse_arguments(arguments);
    if (const auto* usage = std::get_if<UsageError>(&parsed)) {
        err << "velk-expand: " << usage->message << "\n" << kUsage;
        return kBadArguments;
    }
    if (std::holds_alternative<HelpRequest>(parsed)) {
        // Requested help goes to the output with status 0; the usage text after a mistake goes to
        // the error stream with status 2.
        out << kUsage << "\n" << kHelp;
        out.flush();
        return kExpanded;
    }
    return Expander(std::get<Options>(parsed), in, out, err).run();
}

}  // namespace velk::expand

// Catches everything, because a C++ exception must not cross the C boundary into a caller that may
// be Rust.
extern "C" int velk_expand_main(int argc, const char* const* argv) {
    try {
        // Skips the program name: an argc of 3 gives two arguments. With an argc of 0 both ends
        // are `argv`, and the empty list ends as the "no input files" error.
        const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
        return velk::expand::run(arguments, std::cin, std::cout, std::cerr);
    } catch (const std::exception& e) {
        std::cerr << "velk-expand: internal error: " << e.what() << "\n";
    } catch (...) {
        std::cerr << "velk-expand: internal error\n";
    }
    // Reached only from the handlers above, as the try block itself returns.
    return velk::expand::kInternalError;
}

// velk-expand: shows what `#[derive(Velkable)]` generates for the types of
// Rust source files, as Rust code or as token trees with their spans.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace velk::expand {

enum ExitStatus : int {
    kExpanded = 0,
    kUnreadableInput = 1,  // a file could not be read or lexed
    kBadArguments = 2,
    kInternalError = 3,
};

// The tool on its arguments (the program name left out), reading `-` from
// `in`. Returns the exit status.
[[nodiscard]] int run(const std::vector<std::string>& arguments, std::istream& in,
                      std::ostream& out, std::ostream& err);

}  // namespace velk::expand

// The whole program behind one C function, so that the CMake executable and the
// cargo binary run the same code.
extern "C" int velk_expand_main(int argc, const char* const* argv);

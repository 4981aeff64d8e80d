// Formatting through rustfmt, when it is installed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velk::expand {

// `code` formatted by `rustfmt --edition 2021 --emit stdout` (found on PATH),
// or nothing when rustfmt cannot be run or refuses the code.
[[nodiscard]] std::optional<std::string> format_with_rustfmt(std::string_view code);

}  // namespace velk::expand

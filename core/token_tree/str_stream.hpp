// How the tools and tests print the core's texts. The core itself never
// streams, so no unit of the derive includes this.
#pragma once

#include <ostream>
#include <string_view>

#include "token/str.hpp"
#include "token/text.hpp"

namespace velk {

// Found by argument-dependent lookup, for gtest's messages and any stream.
inline std::ostream& operator<<(std::ostream& out, Str text) {
    return out << std::string_view(text);
}

inline std::ostream& operator<<(std::ostream& out, const Text& text) {
    return out << text.view();
}

}  // namespace velk

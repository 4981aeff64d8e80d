// The smallest C++ a derive could call. It includes the standard headers the
// core includes, since reading those is most of a small file's compile time.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

extern "C" std::size_t velk_cc_floor_count(std::size_t tokens) noexcept {
    const std::variant<std::size_t, std::string_view> counted = tokens;
    return std::get_if<std::size_t>(&counted) != nullptr ? tokens : 0;
}

// The declarations the benchmarks expand, as the source text a user writes
// (without the `#[derive(Velkable)]` line, which the compiler strips).
#pragma once

#include <cstddef>
#include <string>

namespace velk::bench {

// One small type per strategy.
[[nodiscard]] std::string lifetime_free_struct();
[[nodiscard]] std::string single_lifetime_struct();
[[nodiscard]] std::string manual_struct();

// A marked struct whose fields cycle through nested generic types that name
// the type parameters and the lifetime in every position the derive walks.
[[nodiscard]] std::string marked_struct(std::size_t fields);

// The same fields without the marker: the single-lifetime strategy, whose
// output does not grow with the input.
[[nodiscard]] std::string plain_struct(std::size_t fields);

// A marked enum whose variants cycle through unit, tuple and named forms, with
// a doc comment on some of them.
[[nodiscard]] std::string marked_enum(std::size_t variants);

// A marked enum of at least `bytes` bytes of text.
[[nodiscard]] std::string marked_enum_of_size(std::size_t bytes);

}  // namespace velk::bench

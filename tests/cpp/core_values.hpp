// The core's Text, arrays and errors as tests compare and print them: gtest
// shows a Text as its characters, and an array compares with an expected
// std::vector once copied into one.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "token/array.hpp"
#include "token/error.hpp"
#include "token/plain_array.hpp"
#include "token_tree/str_stream.hpp"
#include "token/text.hpp"

namespace velk_test {

template <class T>
[[nodiscard]] std::vector<T> to_vector(const velk::PlainArray<T>& array) {
    return std::vector<T>(array.begin(), array.end());
}

template <class T>
[[nodiscard]] std::vector<T> to_vector(const velk::Array<T>& array) {
    return std::vector<T>(array.begin(), array.end());
}

[[nodiscard]] inline std::string to_string(const velk::Text& text) {
    return std::string(text.view());
}

// The first message of an error. An error without one fails the test that
// reads it, which then goes on with an empty message instead of reading past
// the end.
[[nodiscard]] inline const velk::ErrorMessage& first_message(const velk::SpannedError& error) {
    if (error.messages.empty()) {
        ADD_FAILURE() << "an error without a message";
        static const velk::ErrorMessage none;
        return none;
    }
    return error.messages[0];
}

}  // namespace velk_test

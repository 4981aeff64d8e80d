// The derive holds every token of the input in one array and every node of
// its syntax in another: their records' widths are what a declaration costs
// per token, so growing one should be a decision, not an accident.
#include <gtest/gtest.h>

#include <cstddef>
#include <type_traits>

#include "syntax/tree.hpp"
#include "token/span.hpp"
#include "token/token_buffer.hpp"

namespace {

struct Width {
    const char* record;
    std::size_t size;
    std::size_t at_most;
};

TEST(RecordSize, TokensNodesAndSpansStayNarrow) {
    const Width widths[] = {
        // A kind, spacing, delimiter and span kind in a byte each, then the text's
        // offset and length, the span's index and the link.
        {"Token", sizeof(velk::syntax::Token), 20},
        // A kind, the first and end tokens and the subtree size.
        {"Node", sizeof(velk::syntax::Node), 16},
        {"Span", sizeof(velk::Span), 24},
    };
    for (const Width& w : widths) {
        EXPECT_LE(w.size, w.at_most) << w.record << " grew to " << w.size << " bytes";
    }
}

TEST(RecordSize, RecordsArePlainData) {
    // Copied, moved and dropped as bytes: no per-record code to instantiate.
    EXPECT_TRUE(std::is_trivially_copyable_v<velk::syntax::Token>);
    EXPECT_TRUE(std::is_trivially_copyable_v<velk::syntax::Node>);
    EXPECT_TRUE(std::is_trivially_destructible_v<velk::syntax::Token>);
    EXPECT_TRUE(std::is_trivially_destructible_v<velk::syntax::Node>);
}

}  // namespace

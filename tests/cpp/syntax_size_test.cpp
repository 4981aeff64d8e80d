// The derive holds the input tokens, the whole parsed declaration and its
// output at once, and a declaration is mostly spans, identifiers, types and
// paths: their widths decide its peak memory. A member held inline where a
// Box would do multiplies over every field, segment and argument, so growing
// one of these nodes should be a decision, not an accident.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "derive/structure.hpp"
#include "syntax/syntax.hpp"

namespace {

struct Width {
    const char* node;
    std::size_t size;
    std::size_t at_most;
};

TEST(SyntaxSize, CommonNodesStayNarrow) {
    // The figures are those of a 64-bit libstdc++ (a 32-byte std::string);
    // other libraries lay the standard types out differently.
#if !defined(__GLIBCXX__) || UINTPTR_MAX != 0xFFFFFFFFFFFFFFFFu
    GTEST_SKIP() << "widths are checked against 64-bit libstdc++ only";
#endif
    const Width widths[] = {
        {"Span", sizeof(velk::Span), 24},
        {"Ident", sizeof(velk::Ident), 64},
        {"Lifetime", sizeof(velk::Lifetime), 88},
        {"Type", sizeof(velk::Type), 72},
        {"Path", sizeof(velk::Path), 56},
        {"PathSegment", sizeof(velk::PathSegment), 80},
        {"GenericArgument", sizeof(velk::GenericArgument), 16},
        {"TypeParamBound", sizeof(velk::TypeParamBound), 144},
        {"WherePredicate", sizeof(velk::WherePredicate), 120},
        {"Expr", sizeof(velk::Expr), 104},
        {"Pat", sizeof(velk::Pat), 104},
        {"Stmt", sizeof(velk::Stmt), 48},
        {"Attribute", sizeof(velk::Attribute), 200},
        {"Field", sizeof(velk::Field), 224},
        {"Variant", sizeof(velk::Variant), 240},
        // A binding refers to its field instead of holding a copy.
        {"BindingInfo", sizeof(velk::BindingInfo), 88},
    };
    for (const Width& w : widths) {
        EXPECT_LE(w.size, w.at_most) << w.node << " grew to " << w.size << " bytes";
    }
}

}  // namespace

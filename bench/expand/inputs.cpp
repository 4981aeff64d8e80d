/*
 * Builds Rust declarations as text: the small ones are fixed strings, the large ones a head
 * followed by generated fields or variants and a closing brace. What is appended depends only on
 * the running index, so a given size yields the same text on every run. The heads declare the
 * lifetime and type parameters that the shared table of field types names.
 */
#include "inputs.hpp"

#include <array>
#include <string_view>

namespace velk::bench::inputs_detail {

// Field types as they occur in zero-copy data structures: borrowed text and
// bytes, containers of borrows, the trait crate's Wrapper, function pointers,
// trait objects, arrays with const lengths, qualified paths.
constexpr std::array<std::string_view, 12> kFieldTypes = {
    "Vec<Option<&'data str>>",
    "HashMap<&'data str, Vec<(u32, Wrapper<'data, T>)>>",
    "Option<Box<[Cow<'data, str>]>>",
    "Result<BTreeMap<u64, &'data [u8]>, Box<dyn Error + Send + Sync + 'static>>",
    "Wrapper<'data, Vec<Option<T>>>",
    "[u8; 16]",
    "fn(&'data str) -> Option<U>",
    "&'data [(T, U)]",
    "Option<<T as Iterator>::Item>",
    "core::marker::PhantomData<&'data (T, U)>",
    "std::collections::VecDeque<Wrapper<'data, U>>",
    "u64",
};

// Wraps round the table, so any index is valid: with 12 entries, field 13 gets entry 1, the
// HashMap.
std::string field_type(std::size_t k) {
    return std::string(kFieldTypes[k % kFieldTypes.size()]);
}

// The form follows k % 3 and the type k % 12. As 3 divides 12, tuple variants meet only entries 1,
// 4, 7 and 10, named ones only 2, 5, 8 and 11, and the other four never occur in an enum. The doc
// comment on every tenth variant does reach all forms: 0 is a unit, 10 a tuple, 20 a named
// variant.
void append_variant(std::string& out, std::size_t k) {
    const std::string name = "Variant" + std::to_string(k);
    if (k % 10 == 0) out += "    /// The variant numbered " + std::to_string(k) + ".\n";
    switch (k % 3) {
        case 0:
            out += "    " + name + ",\n";
            break;
        case 1:
            out += "    " + name + "(&'data str, " + field_type(k) + "),\n";
            break;
        default:
            out += "    " + name + " { key: &'data str, value: " + field_type(k) +
                   ", count: usize },\n";
    }
}

// Shared by both enum builders, so that their results differ only in the number of variants. It
// leaves the brace open for them to close.
constexpr std::string_view kEnumHead =
    "/// Every kind of record the index holds.\n"
    "#[velk(prove_covariance_manually)]\n"
    "pub enum Record<'data, T: Clone, U = ()> {\n";

// `head` must end with the open brace and a line break, and declare 'data, T and U. Zero fields
// give an empty body.
std::string struct_with_fields(std::string_view head, std::size_t fields) {
    std::string out(head);
    for (std::size_t k = 0; k < fields; ++k) {
        out += "    pub field_" + std::to_string(k) + ": " + inputs_detail::field_type(k) + ",\n";
    }
    out += "}\n";
    return out;
}

}  // namespace velk::bench::inputs_detail

namespace velk::bench {

std::string lifetime_free_struct() {
    return "#[derive(Clone, Debug)]\n"
           "pub struct Point<T> {\n"
           "    pub x: i32,\n"
           "    pub y: i32,\n"
           "    pub label: Option<T>,\n"
           "}\n";
}

std::string single_lifetime_struct() {
    return "pub struct Record<'data, T: Clone = u8> where T: Send {\n"
           "    pub name: &'data str,\n"
           "    pub tags: Vec<&'data str>,\n"
           "    pub value: T,\n"
           "}\n";
}

std::string manual_struct() {
    return "#[velk(prove_covariance_manually)]\n"
           "pub struct Table<'data, T> {\n"
           "    pub rows: Wrapper<'data, T>,\n"
           "    pub title: &'data str,\n"
           "    pub count: u32,\n"
           "}\n";
}

std::string marked_struct(std::size_t fields) {
    return inputs_detail::struct_with_fields(
        "/// A row of the wide table.\n"
        "#[velk(prove_covariance_manually)]\n"
        "pub struct Wide<'data, T: Clone + 'static, U = ()> where U: Default {\n",
        fields);
}

std::string plain_struct(std::size_t fields) {
    return inputs_detail::struct_with_fields(
        "/// A row of the wide table.\n"
        "pub struct Wide<'data, T: Clone + 'static, U = ()> where U: Default {\n",
        fields);
}

std::string marked_enum(std::size_t variants) {
    std::string out(inputs_detail::kEnumHead);
    for (std::size_t k = 0; k < variants; ++k) inputs_detail::append_variant(out, k);
    out += "}\n";
    return out;
}

// The size is tested before each variant, so the last one may carry the text past `bytes`, and the
// closing brace comes on top. A `bytes` no larger than the head gives an enum without variants.
std::string marked_enum_of_size(std::size_t bytes) {
    std::string out(inputs_detail::kEnumHead);
    for (std::size_t k = 0; out.size() < bytes; ++k) inputs_detail::append_variant(out, k);
    out += "}\n";
    return out;
}

}  // namespace velk::bench

// Typed views over the flat tree: a node index and the parse it belongs to,
// with accessors for the parts the derive reads. They own nothing and cost
// nothing to copy.
#pragma once

#include "syntax/syntax.hpp"
#include "token/plain_array.hpp"

namespace velk::syntax {

enum class DataKind : std::uint8_t { Struct, Enum, Union };
enum class FieldsKind : std::uint8_t { Named, Unnamed, Unit };

// The identifier at `token` as printing writes it: its text, span and origin.
[[nodiscard]] Ident ident_at(const TokenBuffer& tokens, TokenIndex token);
// The identifier of the `Lifetime` node `lifetime`: its name.
[[nodiscard]] TokenIndex lifetime_ident(const Syntax& syntax, NodeIndex lifetime);

class View {
  public:
    View(const Syntax& syntax, NodeIndex node) : syntax_(&syntax), node_(node) {}

    [[nodiscard]] const Syntax& syntax() const { return *syntax_; }
    [[nodiscard]] NodeIndex node() const { return node_; }
    [[nodiscard]] const Node& info() const { return syntax_->tree[node_]; }
    [[nodiscard]] NodeKind kind() const { return info().kind; }
    // The first child of `kind`, or kNoNode; every child of `kind`.
    [[nodiscard]] NodeIndex child(NodeKind kind) const { return syntax_->tree.child(node_, kind); }
    [[nodiscard]] PlainArray<NodeIndex> children(NodeKind kind) const;
    // The identifier of the `Name` child.
    [[nodiscard]] Ident name() const;

  protected:
    const Syntax* syntax_;
    NodeIndex node_;
};

// A type: a node of one of the type kinds.
class TypeView : public View {
  public:
    // Throws TreeFault unless `node` stands for a type.
    TypeView(const Syntax& syntax, NodeIndex node);
};

// A struct's or a variant's fields.
class FieldsView : public View {
  public:
    using View::View;
    // A unit struct or variant has no fields node; its view is at kNoNode.
    [[nodiscard]] FieldsKind fields_kind() const;
    [[nodiscard]] PlainArray<NodeIndex> fields() const;
};

class FieldView : public View {
  public:
    using View::View;
    [[nodiscard]] bool named() const { return child(NodeKind::Name) != kNoNode; }
    // The declared type, the field's last child.
    [[nodiscard]] TypeView type() const;
    // Where the field's printed tokens start: its attributes, visibility,
    // name or type, whichever comes first.
    [[nodiscard]] Span first_span() const;
};

class VariantView : public View {
  public:
    using View::View;
    [[nodiscard]] FieldsView fields() const;
};

// A generic parameter: a lifetime, type or const parameter.
class GenericParamView : public View {
  public:
    using View::View;
    // A type or const parameter's identifier, a lifetime parameter's name.
    [[nodiscard]] Ident ident() const;
    // Its tokens without `= default`, as printing writes them.
    [[nodiscard]] TokenIndex end_without_default() const;
};

class DeclarationView : public View {
  public:
    explicit DeclarationView(const Syntax& syntax) : View(syntax, syntax.root) {}

    [[nodiscard]] DataKind data() const;
    // The `struct`, `enum` or `union` that says which.
    [[nodiscard]] TokenIndex data_keyword() const;
    [[nodiscard]] PlainArray<NodeIndex> attributes() const { return children(NodeKind::Attribute); }
    // The `<...>` parameter list, or kNoNode.
    [[nodiscard]] NodeIndex generics() const { return child(NodeKind::Generics); }
    [[nodiscard]] PlainArray<GenericParamView> generic_params() const;
    // The predicates of the where clause, wherever it is written.
    [[nodiscard]] PlainArray<NodeIndex> where_predicates() const;
    // A struct's or union's fields.
    [[nodiscard]] FieldsView fields() const;
    [[nodiscard]] PlainArray<VariantView> variants() const;
};

// `#[path(ident)]` in any delimiters: the one identifier between them, or
// kNoToken for an attribute of another form.
[[nodiscard]] TokenIndex sole_list_argument(const Syntax& syntax, NodeIndex attribute);

}  // namespace velk::syntax

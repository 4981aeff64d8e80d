#include "derive/lib.hpp"

namespace velk {

// Placeholder until the analysis lands: emits nothing.
TokenStream velkable_derive(const TokenStream& /*input*/) { return {}; }

}  // namespace velk

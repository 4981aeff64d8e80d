// The whole syntax tree, for code that works on all of it.
#pragma once

#include "syntax/attr.hpp"
#include "syntax/data.hpp"
#include "syntax/derive_input.hpp"
#include "syntax/expr.hpp"
#include "syntax/generics.hpp"
#include "syntax/lifetime.hpp"
#include "syntax/mac.hpp"
#include "syntax/pat.hpp"
#include "syntax/path.hpp"
#include "syntax/stmt.hpp"
#include "syntax/ty.hpp"

// The expression parser has landed in the core library, so nothing is stubbed
// here any more. Tests that included this header while it held stand-ins still
// build; drop the include.
#pragma once

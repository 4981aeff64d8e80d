/*
 * Hands the process arguments to `velk_expand_main` and returns its status.
 */
#include "expand.hpp"

int main(int argc, char** argv) { return velk_expand_main(argc, argv); }

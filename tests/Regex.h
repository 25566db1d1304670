#pragma once
// <regex> for the tests. GCC 12 warns falsely (-Wmaybe-uninitialized) from
// inside the library's own headers when they are built with the sanitizers;
// the warning is kept off for those headers alone.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop

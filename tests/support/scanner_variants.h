// Runs a test body once with each scanner variant this build and processor
// can run, forced in turn, and then goes back to the best one.
#pragma once

#include <gtest/gtest.h>

#include "scanner.h"

namespace qfind::test_support {

template <typename Body>
void for_each_scanner(Body body)
{
    for (int variant = 0; variant < SCAN_VARIANTS; ++variant) {
        if (!scanner_available(variant))
            continue;
        scanner_choose(variant);
        SCOPED_TRACE(std::string("scanner ") + scanner_variant(variant).name);
        body();
        if (::testing::Test::HasFatalFailure())
            break;
    }
    scanner_choose(scanner_best());
}

}  // namespace qfind::test_support

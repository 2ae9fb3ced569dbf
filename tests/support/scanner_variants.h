// Runs a test body once with each scanner variant this build and processor
// can run, forced in turn, and then goes back to the best one.
#pragma once

#include <gtest/gtest.h>

#include "platform/byte_scan.h"

namespace qfind::test_support {

template <typename Body>
void for_each_scanner(Body body)
{
    int best = SCAN_PORTABLE;
    for (int variant = 0; variant < SCAN_VARIANTS; ++variant) {
        if (!scanner_available(variant))
            continue;
        best = variant;
        scanner_choose(variant);
        SCOPED_TRACE(std::string("scanner ") + scanner_variant(variant).name);
        body();
        if (::testing::Test::HasFatalFailure())
            break;
    }
    scanner_choose(best);
}

}  // namespace qfind::test_support

#pragma once

#include <QTest>

// The bound of every wait on work that runs on another thread or in another process: long
// enough for a sanitizer build on a loaded machine, so that it only catches a hang. Tests
// prove order with gates; speed is for the benchmarks.
constexpr int hangBoundMs = 60000;

// QTestLib's own QTRY_* bound (5 s) breaks on a loaded machine: ours is the hang bound.
#undef QTRY_VERIFY
#undef QTRY_VERIFY2
#undef QTRY_COMPARE
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, hangBoundMs)
#define QTRY_VERIFY2(expr, messageExpression) QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, hangBoundMs)
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, hangBoundMs)

#pragma once

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

// Test main that points HOME at a fresh temporary folder, so no test can reach the
// real home folder, then runs the test object.
#define KORVANE_TEST_MAIN(TestObject)                                                   \
    int main(int argc, char **argv)                                                     \
    {                                                                                   \
        QTemporaryDir home;                                                             \
        if (!home.isValid())                                                            \
            return 1;                                                                   \
        qputenv("HOME", QFile::encodeName(home.path()));                                \
        QCoreApplication app(argc, argv);                                               \
        TestObject test;                                                                \
        return QTest::qExec(&test, argc, argv);                                         \
    }

#pragma once

#include "HangBound.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

// Test main that points HOME at a fresh temporary folder, so no test can reach the
// real home folder, then runs the test object under an application object of the given
// type (QCoreApplication, or QGuiApplication for tests of palettes and URL handlers).
#define KORVANE_TEST_MAIN_WITH_APPLICATION(ApplicationType, TestObject)                \
    int main(int argc, char **argv)                                                     \
    {                                                                                   \
        QTemporaryDir home;                                                             \
        if (!home.isValid())                                                            \
            return 1;                                                                   \
        qputenv("HOME", QFile::encodeName(home.path()));                                \
        ApplicationType app(argc, argv);                                                \
        TestObject test;                                                                \
        return QTest::qExec(&test, argc, argv);                                         \
    }

#define KORVANE_TEST_MAIN(TestObject) KORVANE_TEST_MAIN_WITH_APPLICATION(QCoreApplication, TestObject)

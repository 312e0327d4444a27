#pragma once

#include <QStandardPaths>
#include <QString>
#include <QtGlobal>
#include <gtest/gtest.h>

// What a test needs of the machine: a tool, a locale, a session bus. On CI
// (CI=true) scripts/deps has installed every tool and scripts/test gives the
// tests a session bus, so a missing one fails the test, named; elsewhere the
// test is skipped, named too. Use in the test's body or SetUp().
inline bool onCI() { return qEnvironmentVariable("CI") == QLatin1String("true"); }

#define VELMORA_REQUIRE(available, what)                                                                     \
    do {                                                                                                     \
        if (!(available)) {                                                                                  \
            if (onCI())                                                                                      \
                FAIL() << "missing on CI: " << (what);                                                       \
            GTEST_SKIP() << "missing: " << (what);                                                           \
        }                                                                                                    \
    } while (false)

inline bool isInstalled(const char *tool) { return !QStandardPaths::findExecutable(QString::fromUtf8(tool)).isEmpty(); }

#define VELMORA_REQUIRE_TOOL(tool) VELMORA_REQUIRE(isInstalled(tool), tool " is not installed (scripts/deps installs it)")

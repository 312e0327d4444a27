#pragma once

#include <QStandardPaths>
#include <QString>
#include <gtest/gtest.h>

// What a test needs of the machine: a tool, a locale, a session bus.
// scripts/deps installs every tool and locale, and scripts/test gives the
// tests a session bus, so a missing one fails the test, named. Use in the
// test's body or SetUp().
#define VELMORA_REQUIRE(available, what)                                                                     \
    do {                                                                                                     \
        if (!(available))                                                                                    \
            FAIL() << "missing: " << (what);                                                                 \
    } while (false)

inline bool isInstalled(const char *tool) { return !QStandardPaths::findExecutable(QString::fromUtf8(tool)).isEmpty(); }

#define VELMORA_REQUIRE_TOOL(tool) VELMORA_REQUIRE(isInstalled(tool), tool " is not installed (scripts/deps installs it)")

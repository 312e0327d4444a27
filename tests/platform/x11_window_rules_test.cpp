#include "platform/linux/X11WindowProperties.h"
#include "platform/linux/X11WindowServer.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

X11WindowFacts visibleWindow() {
    X11WindowFacts facts;
    facts.id = 0x1a00007;
    facts.viewable = true;
    facts.desktop = 1;
    facts.geometry = QRect(100, 50, 800, 600);
    facts.title = QStringLiteral("Notes");
    facts.pid = 4321;
    return facts;
}

TEST(X11WindowRules, OnScreenOnlyWhenViewableUnhiddenAndOnThisDesktop) {
    struct Case {
        const char *label;
        void (*change)(X11WindowFacts &);
        std::optional<quint32> currentDesktop;
        bool onScreen;
    };
    const Case cases[] = {
        {"plain", [](X11WindowFacts &) {}, 1, true},
        {"not mapped", [](X11WindowFacts &f) { f.viewable = false; }, 1, false},
        {"minimised", [](X11WindowFacts &f) { f.hidden = true; }, 1, false},
        {"other desktop", [](X11WindowFacts &f) { f.desktop = 2; }, 1, false},
        {"on every desktop", [](X11WindowFacts &f) { f.desktop = 0xFFFFFFFF; }, 1, true},
        {"no desktop given", [](X11WindowFacts &f) { f.desktop.reset(); }, 1, true},
        {"manager without desktops", [](X11WindowFacts &) {}, std::nullopt, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        X11WindowFacts facts = visibleWindow();
        c.change(facts);
        EXPECT_EQ(x11WindowIsOnScreen(facts, c.currentDesktop), c.onScreen);
        EXPECT_EQ(x11WindowInfo(facts, c.currentDesktop).isOnScreen, c.onScreen);
    }
}

TEST(X11WindowRules, OnlyOrdinaryWindowsAndDialogsSitAtLayerZero) {
    for (X11WindowKind kind : {X11WindowKind::none, X11WindowKind::normal, X11WindowKind::dialog}) {
        EXPECT_EQ(x11WindowLayer(kind, false), 0) << int(kind);
        EXPECT_NE(x11WindowLayer(kind, true), 0) << "kept above " << int(kind);
    }
    for (X11WindowKind kind : {X11WindowKind::desktop, X11WindowKind::dock, X11WindowKind::toolbar,
                               X11WindowKind::menu, X11WindowKind::utility, X11WindowKind::splash,
                               X11WindowKind::dropdownMenu, X11WindowKind::popupMenu, X11WindowKind::tooltip,
                               X11WindowKind::notification, X11WindowKind::combo, X11WindowKind::dnd})
        EXPECT_NE(x11WindowLayer(kind, false), 0) << int(kind);
}

TEST(X11WindowRules, BoundsLeaveOutTheClientShadow) {
    struct Case {
        const char *label;
        std::optional<QMargins> shadow;
        QRect expected;
    };
    const QRect window(100, 50, 800, 600);
    const Case cases[] = {
        {"no shadow", std::nullopt, window},
        {"shadow all round", QMargins(10, 8, 12, 20), QRect(110, 58, 778, 572)},
        {"shadow as big as the window is ignored", QMargins(400, 0, 400, 0), window},
        {"negative margins are ignored", QMargins(-5, 0, 0, 0), window},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(x11WindowBounds(window, c.shadow), c.expected);
    }

    X11WindowFacts facts = visibleWindow();
    facts.clientShadow = QMargins(10, 8, 12, 20);
    const WindowInfo info = x11WindowInfo(facts, 1);
    EXPECT_EQ(info.bounds, QRectF(110, 58, 778, 572));
    EXPECT_EQ(info.number, facts.id);
    EXPECT_EQ(info.ownerPid, facts.pid);
    EXPECT_EQ(info.title, facts.title);
    EXPECT_EQ(info.layer, 0);

    facts.geometry.reset();
    facts.title.reset();
    const WindowInfo bare = x11WindowInfo(facts, 1);
    EXPECT_FALSE(bare.bounds.has_value());
    EXPECT_FALSE(bare.title.has_value()) << "no title is not an empty title";
}

} // namespace

// Titles written as COMPOUND_TEXT (xterm's WM_NAME) read as their writer
// meant them, not as Latin-1 with the escape bytes in them.
TEST(X11WindowRules, CompoundTextTitlesDecode) {
    struct Case {
        const char *what;
        QByteArray bytes;
        QString text;
    };
    const QByteArray utf8On("\x1b%G"), utf8Off("\x1b%@");
    const Case cases[] = {
        {"plain ASCII", "notes.txt - vim", "notes.txt - vim"},
        {"Latin-1 right half", "caf\xe9", QStringLiteral("café")},
        {"a UTF-8 segment", "notes.txt " + utf8On + "\xe2\x80\x94" + utf8Off + " vim", QStringLiteral("notes.txt — vim")},
        {"UTF-8 to the end", utf8On + "\xc3\xa9t\xc3\xa9", QStringLiteral("été")},
        {"designations dropped", "\x1b(B" "abc" "\x1b-A" "\xe9", QStringLiteral("abcé")},
        {"a direction mark dropped", "a\x9b" "1]b\x9b]", "ab"},
        {"an escape cut short", "abc\x1b", "abc"},
        {"empty", "", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(decodeCompoundText(c.bytes), c.text) << c.what;
}

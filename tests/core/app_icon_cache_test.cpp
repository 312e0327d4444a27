#include "core/AppIconCache.h"
#include "platform/sim/SimAppIcons.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmora;

namespace {

// A cache over a stub resolver with two apps whose icons are image files.
struct IconDesk {
    IconDesk() {
        editorIcon = writeIcon("editor.png", Qt::red);
        termIcon = writeIcon("term.png", Qt::blue);
        icons.byId.insert("org.example.Editor", AppIconSource{{}, editorIcon});
        // A theme name the theme does not have, then the file.
        icons.byId.insert("org.example.Term", AppIconSource{{"velmora-no-such-icon"}, termIcon});
        icons.byName.insert("Terminal", AppIconSource{{}, termIcon});
        // An entry whose icon is gone from disk gives no icon.
        icons.byId.insert("org.example.Broken", AppIconSource{{}, dir.path() + "/missing.png"});
        cache.setResolver(&icons);
    }
    QString writeIcon(const QString &name, Qt::GlobalColor colour) {
        QImage image(64, 64, QImage::Format_ARGB32);
        image.fill(colour);
        const QString path = dir.path() + "/" + name;
        EXPECT_TRUE(image.save(path));
        return path;
    }
    static QRgb centre(const std::optional<QIcon> &icon) {
        return icon->pixmap(kAppIconSize).toImage().pixel(16, 16);
    }

    QTemporaryDir dir;
    QString editorIcon, termIcon;
    SimAppIcons icons;
    AppIconCache cache;
};

} // namespace

TEST(AppIconCache, LooksUpByIdThenByNameAndKeepsOnlyFoundIcons) {
    struct Case {
        const char *what;
        QString name, bundleID;
        bool found;
        QRgb colour;
        QStringList idQueries, nameQueries; // what reached the resolver
        QString key;                        // where a found icon is kept
    };
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255);
    const Case cases[] = {
        {"by ID", "Editor", "org.example.Editor", true, red, {"org.example.Editor"}, {}, "org.example.Editor"},
        {"theme name missing: the file", "", "org.example.Term", true, blue, {"org.example.Term"}, {}, "org.example.Term"},
        {"unknown ID: by name", " Terminal\n", "org.example.Gone", true, blue, {"org.example.Gone"}, {"Terminal"},
         "name:Terminal"},
        {"empty ID: only the name", "Terminal", "", true, blue, {}, {"Terminal"}, "name:Terminal"},
        {"blank name, unknown ID", "  ", "org.example.Gone", false, 0, {"org.example.Gone"}, {}, {}},
        {"icon file gone", "", "org.example.Broken", false, 0, {"org.example.Broken"}, {}, {}},
        {"nothing at all", "Nobody", "", false, 0, {}, {"Nobody"}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        IconDesk desk;
        const std::optional<QIcon> icon = desk.cache.appIconByBundleOrName(c.name, c.bundleID);
        ASSERT_EQ(icon.has_value(), c.found);
        EXPECT_EQ(desk.icons.idQueries, c.idQueries);
        EXPECT_EQ(desk.icons.nameQueries, c.nameQueries);
        EXPECT_EQ(desk.cache.size(), c.found ? 1 : 0);
        if (!c.found)
            continue;
        EXPECT_EQ(IconDesk::centre(icon), c.colour);
        EXPECT_EQ(icon->pixmap(kAppIconSize).size(), kAppIconSize);
        EXPECT_TRUE(desk.cache.contains(c.key));

        // Asked again: from the cache, without a lookup.
        desk.icons.idQueries.clear();
        desk.icons.nameQueries.clear();
        EXPECT_EQ(IconDesk::centre(desk.cache.appIconByBundleOrName(c.name, c.bundleID)), c.colour);
        EXPECT_EQ(desk.icons.idQueries.size() + desk.icons.nameQueries.size(),
                  c.key.startsWith("name:") ? c.idQueries.size() : 0); // a missed ID is asked again
    }
}

TEST(AppIconCache, MissesAreAskedAgainAndNamesShareOneEntry) {
    IconDesk desk;
    // Not installed yet: nothing, and nothing kept.
    EXPECT_FALSE(desk.cache.appIcon("org.example.New"));
    EXPECT_FALSE(desk.cache.appIcon("org.example.New"));
    EXPECT_EQ(desk.icons.idQueries, QStringList({"org.example.New", "org.example.New"}));
    // Installed later: the next lookup finds it.
    desk.icons.byId.insert("org.example.New", AppIconSource{{}, desk.editorIcon});
    EXPECT_TRUE(desk.cache.appIcon("org.example.New"));
    EXPECT_FALSE(desk.cache.appIcon("")); // an empty ID is never asked

    // Whitespace around a name does not make a second entry.
    for (const char *name : {"Terminal", "  Terminal", "Terminal \n"})
        EXPECT_TRUE(desk.cache.appIconByBundleOrName(name, ""));
    EXPECT_EQ(desk.icons.nameQueries, QStringList({"Terminal"}));
    EXPECT_EQ(desk.cache.size(), 2);
    // An icon kept by name is not handed out for an ID lookup.
    EXPECT_FALSE(desk.cache.appIcon("Terminal"));

    // Without a resolver nothing is found, and what was found stays.
    desk.cache.setResolver(nullptr);
    EXPECT_FALSE(desk.cache.appIcon("org.example.Editor"));
    EXPECT_TRUE(desk.cache.appIcon("org.example.New"));
}

#include "core/AppIconCache.h"
#include "platform/AppCatalog.h"
#include "platform/linux/DesktopEntryAppCatalog.h"
#include "platform/sim/SimAppIcons.h"

#include "TestFiles.h"

#include <QImage>
#include <QImageReader>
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

// Velmora's own row shows its installed icon, or, run where nothing is
// installed, the icon the program carries; never the fallback glyph.
TEST(AppIconCache, VelmorasOwnIconIsTheInstalledOneElseTheOneItCarries) {
    ASSERT_TRUE(QImageReader::supportedImageFormats().contains("svg")) << "scripts/deps installs Qt's SVG support";
    {
        IconDesk desk; // nothing installed under our ID
        const std::optional<QIcon> own = desk.cache.appIcon(ownDesktopFileId());
        ASSERT_TRUE(own.has_value());
        EXPECT_FALSE(own->pixmap(kAppIconSize).isNull());
        EXPECT_FALSE(desk.cache.appIcon("org.example.Other")) << "only our own ID has a built-in icon";
    }
    IconDesk desk;
    desk.icons.byId.insert(ownDesktopFileId(), AppIconSource{{}, desk.editorIcon});
    EXPECT_EQ(IconDesk::centre(desk.cache.appIcon(ownDesktopFileId())), qRgb(255, 0, 0)) << "the installed one first";
}

// An app's icon as its desktop entry names it, found through the desktop's
// data folders ($XDG_DATA_DIRS): a theme name with its image in the fallback
// theme's folders or in "pixmaps", or an image file named by its full path.
TEST(AppIconLookup, AnEntrysIconKeyIsFoundThroughTheDataFolders) {
    QTemporaryDir tmp;
    const QString share = tmp.path() + "/share", home = tmp.path() + "/home";
    const auto image = [](const QString &path, Qt::GlobalColor colour, const char *format) {
        QDir().mkpath(QFileInfo(path).path());
        QImage picture(48, 48, QImage::Format_RGB32);
        picture.fill(colour);
        EXPECT_TRUE(picture.save(path, format)) << path.toStdString();
    };
    image(share + "/icons/hicolor/48x48/apps/velmora-test-term.png", Qt::red, "PNG");
    image(share + "/icons/hicolor/16x16/apps/velmora-test-term.png", Qt::green, "PNG"); // a smaller one loses
    image(share + "/pixmaps/velmora-test-old.xpm", Qt::blue, "XPM");
    image(tmp.path() + "/elsewhere/tool.png", Qt::yellow, "PNG");
    const auto entry = [&](const QString &id, const QString &icon) {
        writeFile(share + "/applications/" + id + ".desktop",
                  "[Desktop Entry]\nType=Application\nName=" + id.toUtf8() + "\nExec=sh\nIcon=" + icon.toUtf8() + "\n");
    };
    entry("debian-term", "velmora-test-term");
    entry("old-tool", "velmora-test-old");
    entry("path-tool", tmp.path() + "/elsewhere/tool.png");
    entry("no-icon-file", "velmora-test-nowhere");
    entry("sneaky", "../../elsewhere/tool");

    ScopedEnv env;
    env.set("XDG_DATA_HOME", home);
    env.set("XDG_DATA_DIRS", share);
    const DesktopEntryAppCatalog catalog;
    struct Case {
        const char *id;
        std::optional<QRgb> colour;
    };
    const Case cases[] = {
        {"debian-term", qRgb(255, 0, 0)},
        {"old-tool", qRgb(0, 0, 255)},
        {"path-tool", qRgb(255, 255, 0)},
        {"no-icon-file", std::nullopt},
        {"sneaky", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        AppIconCache cache;
        cache.setResolver(&catalog);
        const std::optional<QIcon> icon = cache.appIcon(c.id);
        ASSERT_EQ(icon.has_value(), c.colour.has_value());
        if (c.colour)
            EXPECT_EQ(IconDesk::centre(icon), *c.colour);
    }
}

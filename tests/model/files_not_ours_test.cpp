// Files of ours that this user may not open, as after one run as root with
// the user's folders: they are no damaged files. Nothing is set aside, read
// as empty and then written over; the start-up check names each of them.
// As root the files are root's 0600 in folders given to "nobody", and the
// checks run as "nobody"; as anyone else the files are made 0000.
#include "platform/FileSafety.h"
#include "platform/linux/JsonFileUserDefaults.h"
#include "platform/sim/MemoryUserDefaults.h"
#include "platform/sim/SimClock.h"
#include "store/StillStore.h"

#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velmora;

namespace {

QByteArray contents(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

class FilesNotOurs : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(base.isValid());
        // The child must see this very folder: forked, not started afresh.
        GTEST_FLAG_SET(death_test_style, "fast");
        ASSERT_EQ(::chmod(QFile::encodeName(base.path()).constData(), 0755), 0);
        if (::geteuid() == 0) {
            const passwd *nobody = ::getpwnam("nobody");
            ASSERT_NE(nobody, nullptr) << "the test needs the user nobody";
            other = {nobody->pw_uid, nobody->pw_gid};
        }
        ASSERT_TRUE(QDir().mkpath(support + "/stills"));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(preferences).path()));
        writeFile(support + "/samples.json",
                  R"([{"id": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "capturedAt": "2025-01-31T09:05:00Z",
                      "appName": "Editor", "bundleID": "", "windowTitle": "", "fileName": "a.jpg"}])");
        writeFile(support + "/samples.journal", "{\"removedIDs\": []}\n");
        writeFile(support + "/slot-notes.json", R"({"1-2": "a note"})");
        writeFile(support + "/tape.json", "[]");
        writeFile(preferences, R"({"screenRecordingAllowed": true, "stillRetentionHours": 0})");
    }

    // Makes `paths` not ours to open, and the folders ours when we are root.
    void takeAway(const QStringList &paths) {
        for (const QString &path : paths) {
            before[path] = contents(path);
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), other ? 0600 : 0), 0);
        }
        if (!other)
            return;
        for (const QString &folder : {base.path() + "/data", QFileInfo(support).path(), support, support + "/stills",
                                      base.path() + "/config", QFileInfo(preferences).path()})
            ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), other->first, other->second), 0);
        for (const QString &file : {support + "/tape.json"})
            ASSERT_EQ(::chown(QFile::encodeName(file).constData(), other->first, other->second), 0);
    }
    // Runs the rest of a forked child as the other user, when there is one.
    void becomeTheUser() const {
        if (other && (::setgroups(0, nullptr) != 0 || ::setgid(other->second) != 0 || ::setuid(other->first) != 0))
            std::_Exit(90);
    }

    QTemporaryDir base;
    const QString support = base.path() + "/data/Velmora";
    const QString preferences = base.path() + "/config/Velmora/preferences.json";
    std::optional<std::pair<uid_t, gid_t>> other;
    QMap<QString, QByteArray> before;
};

} // namespace

TEST_F(FilesNotOurs, AreLeftInPlaceUnwrittenAndNamedByTheStartUpCheck) {
    const QStringList notOurs{support + "/samples.json", support + "/samples.journal", support + "/slot-notes.json",
                              preferences};
    takeAway(notOurs);
    QStringList checked{support, support + "/stills", QFileInfo(preferences).path(), preferences};
    for (const QString &name : StillStore::recordFileNames())
        checked << support + "/" + name;

    EXPECT_EXIT(
        {
            becomeTheUser();
            int wrong = 0;
            // The start-up check: exactly these, for lack of permission.
            const QList<FileAccessProblem> problems = filesWeMayNotOpen(checked);
            QStringList named;
            for (const FileAccessProblem &p : problems)
                if (p.error == EACCES || p.error == EPERM)
                    named << p.path;
            named.sort();
            QStringList expected = notOurs;
            expected.sort();
            if (named != expected)
                wrong |= 1;
            // Had they been read all the same: nothing set aside or written.
            SimClock clock;
            MemoryUserDefaults defaults;
            StillStore store(SupportFolderLocation(support), clock, defaults);
            if (!store.loadSamples().isEmpty() || !store.loadSlotNotes().isEmpty() || !store.loadTape().isEmpty())
                wrong |= 2;
            JsonFileUserDefaults prefs(preferences);
            prefs.set(QStringLiteral("hasCompletedOnboarding"), true);
            std::_Exit(wrong);
        },
        ::testing::ExitedWithCode(0), "");

    for (const QString &path : notOurs) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_TRUE(QFileInfo::exists(path));
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0600), 0);
        EXPECT_EQ(contents(path), before.value(path));
    }
    const auto aside = [](const QString &folder) {
        return QDir(folder).entryList({"*.corrupt-*"}, QDir::AllEntries | QDir::Hidden | QDir::System);
    };
    EXPECT_EQ(aside(support), QStringList());
    EXPECT_EQ(aside(QFileInfo(preferences).path()), QStringList());
}

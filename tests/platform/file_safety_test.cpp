#include "platform/FileSafety.h"

#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace velmora;

namespace {

QByteArray contents(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Lets this process write files of at most `bytes`: a stand-in for a disk
// that fills up, which needs no root. Writes past it fail with EFBIG.
void limitFileSize(rlim_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, bytes};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
        std::_Exit(90);
}

} // namespace

class FileSafetyTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
    QString path(const QString &name) const { return dir.filePath(name); }
    QStringList entries() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }
    // A death test's child runs the test again with a folder of its own and
    // leaves without destructors: it takes its folder away first.
    [[noreturn]] void leaveChild(int code) {
        dir.remove();
        std::_Exit(code);
    }

    QTemporaryDir dir;
};

TEST_F(FileSafetyTest, AFullDiskFailsAndKeepsThePreviousFile) {
    const QString target = path(QStringLiteral("samples.json"));
    writeFile(target, "[ \"earlier records\" ]");
    // Small and large writes alike: the small one would sit in a write buffer
    // until the very end.
    for (const qsizetype size : {qsizetype(40), qsizetype(200000)}) {
        EXPECT_EXIT(
            {
                limitFileSize(16);
                const bool written = writeFileAtomically(target, QByteArray(size, 'x'));
                leaveChild(written ? 1 : 0);
            },
            ::testing::ExitedWithCode(0), "")
            << size << " bytes";
        EXPECT_EQ(contents(target), QByteArray("[ \"earlier records\" ]"));
        EXPECT_EQ(entries(), QStringList{QStringLiteral("samples.json")}) << "no temporary file is left";
    }
    // Piece by piece: the first failed piece ends the write.
    EXPECT_EXIT(
        {
            limitFileSize(16);
            const bool written = writeFileAtomically(target, [](QIODevice &out) {
                for (int i = 0; i < 10; ++i)
                    out.write("0123456789");
                return true;
            });
            leaveChild(written ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(contents(target), QByteArray("[ \"earlier records\" ]"));
}

TEST_F(FileSafetyTest, WritesReplaceALinkInsteadOfFollowingIt) {
    QTemporaryDir outside;
    const QString victim = outside.filePath(QStringLiteral("notes.txt"));
    writeFile(victim, "not ours");
    const QString target = path(QStringLiteral("samples.json"));
    ASSERT_TRUE(QFile::link(victim, target));

    ASSERT_TRUE(writeFileAtomically(target, QByteArray("[]")));
    EXPECT_EQ(contents(victim), QByteArray("not ours"));
    EXPECT_FALSE(QFileInfo(target).isSymLink());
    EXPECT_EQ(contents(target), QByteArray("[]"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(FileSafetyTest, AppendsAreWholeOrNotAtAll) {
    const QString journal = path(QStringLiteral("samples.journal"));
    ASSERT_TRUE(appendToFileChecked(journal, "{\"a\":1}\n"));
    ASSERT_TRUE(appendToFileChecked(journal, "{\"b\":2}\n"));
    EXPECT_EQ(contents(journal), QByteArray("{\"a\":1}\n{\"b\":2}\n"));

    EXPECT_EXIT(
        {
            limitFileSize(20);
            const bool appended = appendToFileChecked(journal, "{\"c\":\"longer than what is left\"}\n");
            leaveChild(appended ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(contents(journal), QByteArray("{\"a\":1}\n{\"b\":2}\n")) << "no torn line is left";

    QTemporaryDir outside;
    const QString victim = outside.filePath(QStringLiteral("other"));
    writeFile(victim, "x");
    const QString link = path(QStringLiteral("tape.journal"));
    ASSERT_TRUE(QFile::link(victim, link));
    EXPECT_FALSE(appendToFileChecked(link, "{}\n"));
    EXPECT_EQ(contents(victim), QByteArray("x"));
}

namespace {
QStringList g_logged;
void keepMessage(QtMsgType, const QMessageLogContext &, const QString &message) { g_logged << message; }
} // namespace

// A disk that stays full fails every write: one line per change of reason.
// A write killed halfway leaves its temporary file; the next start removes
// those and nothing else: no link (nor what it points to), no folder, no
// FIFO, no file of another name, nothing below the folder.
TEST_F(FileSafetyTest, LeftoverWriteFilesAreRemovedAndNothingElse) {
    QTemporaryDir outside;
    const QString outsideFile = outside.filePath("theirs");
    writeFile(outsideFile, "not ours");
    writeFile(path(".velmora-write-a1B2c3"), QByteArray(1 << 20, 'x'));
    writeFile(path(".velmora-write-"), "empty suffix");
    writeFile(path("samples.json"), "[]");
    writeFile(path(".velmora-writer"), "another name");
    writeFile(path("sub/.velmora-write-deeper"), "below the folder");
    ASSERT_TRUE(QFile::link(outsideFile, path(".velmora-write-link")));
    ASSERT_TRUE(QDir().mkpath(path(".velmora-write-folder")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(".velmora-write-fifo")).constData(), 0600), 0);

    EXPECT_EQ(removeLeftoverWriteFiles(dir.path()), 2);
    QStringList left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    left.sort();
    EXPECT_EQ(left, (QStringList{".velmora-write-fifo", ".velmora-write-folder", ".velmora-write-link",
                                 ".velmora-writer", "samples.json", "sub"}));
    EXPECT_EQ(contents(outsideFile), "not ours");
    EXPECT_TRUE(QFile::exists(path("sub/.velmora-write-deeper")));

    // A folder given as a link is not listed through it.
    writeFile(outside.filePath(".velmora-write-x"), "theirs too");
    ASSERT_TRUE(QFile::link(outside.path(), path("linked")));
    EXPECT_EQ(removeLeftoverWriteFiles(path("linked")), 0);
    EXPECT_TRUE(QFile::exists(outside.filePath(".velmora-write-x")));
    EXPECT_EQ(removeLeftoverWriteFiles(path("missing")), 0);
}

// A folder is made private (0700, with its parents) whatever it was; one
// that already is is not touched (its inode change time stays), since every
// still's path asks for it.
TEST_F(FileSafetyTest, PrivateFoldersAreMadeSoAndOtherwiseLeftAlone) {
    auto mode = [](const QString &p) {
        struct stat st {};
        return ::stat(QFile::encodeName(p).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    auto changed = [](const QString &p) {
        struct stat st {};
        ::stat(QFile::encodeName(p).constData(), &st);
        return std::pair(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
    };
    const QString nested = path(QStringLiteral("a/b"));
    ASSERT_TRUE(ensurePrivateFolder(nested));
    EXPECT_EQ(mode(nested), 0700);

    for (const int before : {0755, 0500, 0777}) {
        ASSERT_EQ(::chmod(QFile::encodeName(nested).constData(), mode_t(before)), 0);
        EXPECT_TRUE(ensurePrivateFolder(nested)) << std::oct << before;
        EXPECT_EQ(mode(nested), 0700) << std::oct << before;
    }

    const auto stamp = changed(nested);
    QThread::msleep(20);
    EXPECT_TRUE(ensurePrivateFolder(nested));
    EXPECT_EQ(changed(nested), stamp) << "a private folder is not written";

    writeFile(path(QStringLiteral("file")), "x");
    EXPECT_FALSE(ensurePrivateFolder(path(QStringLiteral("file/c"))));
}

// A file is read whole only up to the bound its reader gives; one byte more
// and not a byte of it is read. A link is never followed, whatever its size.
TEST_F(FileSafetyTest, FilesAreReadOnlyUpToTheirBound) {
    using Outcome = RegularFileRead::Outcome;
    writeFile(path(QStringLiteral("ten")), "0123456789");
    ASSERT_TRUE(QFile::link(path(QStringLiteral("ten")), path(QStringLiteral("link"))));
    const struct {
        const char *name;
        qint64 bound;
        Outcome outcome;
        QByteArray data;
    } cases[] = {
        {"ten", 10, Outcome::read, "0123456789"},
        {"ten", 9, Outcome::tooLarge, {}},
        {"ten", 0, Outcome::tooLarge, {}},
        {"link", 100, Outcome::notRegular, {}},
        {"missing", 100, Outcome::missing, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.bound));
        const RegularFileRead read = readRegularFile(path(QString::fromLatin1(c.name)), c.bound);
        EXPECT_EQ(read.outcome, c.outcome);
        EXPECT_EQ(read.data, c.data);
        int pieces = 0;
        EXPECT_EQ(readRegularFileInPieces(path(QString::fromLatin1(c.name)), c.bound, 4,
                                          [&pieces](QByteArrayView) { return ++pieces > 0; }),
                  c.outcome);
        EXPECT_EQ(pieces > 0, c.outcome == Outcome::read);
    }
}

// A link in place of a subfolder of ours (stills moved to another disk) is
// set aside, never followed, and said once in the log: where it pointed and
// where it went; the folder it pointed to is left as it was.
TEST_F(FileSafetyTest, ASubfolderLinkIsKeptAsideWithOneLogLine) {
    QTemporaryDir elsewhere;
    writeFile(elsewhere.filePath(QStringLiteral("theirs.jpg")), "not ours");
    const QString parent = path(QStringLiteral("support"));
    ASSERT_TRUE(QDir().mkpath(parent));
    ASSERT_TRUE(QFile::link(elsewhere.path(), parent + QStringLiteral("/stills")));

    g_logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepMessage);
    const QString folder = ensurePrivateSubfolder(parent, QStringLiteral("stills"));
    ensurePrivateSubfolder(parent, QStringLiteral("stills"));
    qInstallMessageHandler(previous);

    const QStringList aside = QDir(parent).entryList({QStringLiteral("stills.corrupt-*")}, QDir::System | QDir::AllEntries);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_FALSE(QFileInfo(folder).isSymLink());
    EXPECT_EQ(contents(elsewhere.filePath(QStringLiteral("theirs.jpg"))), QByteArray("not ours"));
    ASSERT_EQ(g_logged.size(), 1) << g_logged.join('\n').toStdString();
    EXPECT_TRUE(g_logged[0].contains(folder)) << g_logged[0].toStdString();
    EXPECT_TRUE(g_logged[0].contains(elsewhere.path())) << g_logged[0].toStdString();
    EXPECT_TRUE(g_logged[0].contains(aside[0])) << g_logged[0].toStdString();
}

TEST(WriteFailureLog, LogsOncePerChangeOfReasonAndOnceOnRecovery) {
    g_logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepMessage);
    WriteFailureLog log(QStringLiteral("a still"));
    for (int i = 0; i < 5; ++i)
        log.failed(ENOSPC);
    log.failed(EACCES);
    log.failed(EACCES);
    log.succeeded();
    log.succeeded();
    log.failed(ENOSPC);
    qInstallMessageHandler(previous);
    ASSERT_EQ(g_logged.size(), 4) << g_logged.join('\n').toStdString();
    EXPECT_TRUE(g_logged[0].contains(QString::fromLocal8Bit(std::strerror(ENOSPC))));
    EXPECT_TRUE(g_logged[1].contains(QString::fromLocal8Bit(std::strerror(EACCES))));
    EXPECT_TRUE(g_logged[2].contains(QStringLiteral("works again")));
    EXPECT_EQ(log.lastError(), ENOSPC);
}

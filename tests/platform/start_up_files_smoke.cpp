// Velmora started on folders a kill and a hostile desktop left behind: the
// temporary files of writes cut short are gone once it runs, a FIFO in the
// lock's place neither blocks it nor passes for a running copy, and nothing
// outside its folders is touched.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

constexpr int kStartMs = 15000;

void writeBytes(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

bool isRegularFile(const QString &path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

TEST(StartUpFilesSmoke, LeftoversAreRemovedAndAFifoLockIsSetAside) {
    QTemporaryDir data, config, home, outside;
    const QString support = data.path() + "/Velmora";
    const QString prefsFolder = config.path() + "/Velmora";
    writeBytes(prefsFolder + "/preferences.json", "{\"screenRecordingAllowed\": true}\n");
    // Every folder it writes in: its own, the screenshots' and the autostart
    // folder, which it shares with other programs.
    const QStringList leftovers{support + "/.velmora-write-Ab12Cd", support + "/stills/.velmora-write-Ef34Gh",
                                prefsFolder + "/.velmora-write-Ij56Kl",
                                home.path() + "/Downloads/Velmora/.velmora-write-Mn78Op",
                                config.path() + "/autostart/.velmora-write-Qr90St"};
    for (const QString &path : leftovers)
        writeBytes(path, QByteArray(1 << 20, 'x'));
    const QStringList othersFiles{config.path() + "/autostart/other.desktop",
                                  config.path() + "/autostart/.other-write-Uv12Wx"};
    for (const QString &path : othersFiles)
        writeBytes(path, "theirs");
    writeBytes(outside.path() + "/theirs", "not ours");
    ASSERT_TRUE(QFile::link(outside.path() + "/theirs", support + "/.velmora-write-link"));
    const QString lock = support + "/velmora.lock";
    ASSERT_EQ(::mkfifo(QFile::encodeName(lock).constData(), 0600), 0);

    QProcess velmora;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", data.path());
    env.insert("XDG_CONFIG_HOME", config.path());
    env.insert("HOME", home.path());
    velmora.setProcessEnvironment(env);
    velmora.setProcessChannelMode(QProcess::ForwardedChannels);
    velmora.start(VELMORA_BINARY, {});
    ASSERT_TRUE(velmora.waitForStarted());
    const bool started = QTest::qWaitFor(
        [&] {
            for (const QString &path : leftovers)
                if (QFileInfo::exists(path))
                    return false;
            return isRegularFile(lock);
        },
        kStartMs);
    const bool running = velmora.state() == QProcess::Running;
    velmora.terminate();
    if (!velmora.waitForFinished(5000))
        velmora.kill();
    velmora.waitForFinished(3000);

    EXPECT_TRUE(started) << "leftovers or the FIFO lock still there";
    EXPECT_TRUE(running) << "the program left at once";
    EXPECT_EQ(QDir(support).entryList({"velmora.lock.corrupt-*"}, QDir::System | QDir::AllEntries).size(), 1);
    EXPECT_TRUE(QFileInfo(support + "/.velmora-write-link").isSymLink());
    for (const QString &path : othersFiles)
        EXPECT_TRUE(QFileInfo::exists(path)) << qPrintable(path);
    QFile theirs(outside.path() + "/theirs");
    ASSERT_TRUE(theirs.open(QIODevice::ReadOnly));
    EXPECT_EQ(theirs.readAll(), QByteArray("not ours"));
}

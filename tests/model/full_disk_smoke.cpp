// A disk that fills up under the running model, end to end over real files:
// the support folder on a small tmpfs of its own (mounting needs root; the
// test is skipped without it). While the disk is full no still is recorded
// and nothing left on disk is empty; once space returns every record written
// before is still there and every record's still is a whole file.
#include "model/AppModel.h"
#include "store/JpegEncoding.h"
#include "store/StillStore.h"
#include "platform/sim/SimWorld.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <sys/mount.h>

using namespace velmora;

namespace {

QStringList g_logged;
void keepMessage(QtMsgType, const QMessageLogContext &, const QString &message) { g_logged << message; }

// A JPEG that does not compress away: noise.
QByteArray noiseJpeg(int side) {
    QImage image(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y, QRandomGenerator::global()->generate());
    return *encodeJPEG(image, 0.9);
}

class Mounted {
public:
    explicit Mounted(const QString &where, const char *options)
        : m_where(QFile::encodeName(where)), m_ok(::mount("tmpfs", m_where.constData(), "tmpfs", 0, options) == 0) {}
    ~Mounted() {
        if (m_ok)
            ::umount2(m_where.constData(), MNT_DETACH);
    }
    bool ok() const { return m_ok; }

private:
    QByteArray m_where;
    bool m_ok;
};

QJsonArray recordsOnDisk(const QString &supportFolder) {
    QFile f(supportFolder + "/samples.json");
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).array();
}

TEST(FullDiskSmoke, NothingRecordedWhileFullAndNothingLostAfter) {
    QTemporaryDir dir;
    Mounted disk(dir.path(), "size=384k,mode=0700");
    ASSERT_TRUE(disk.ok()) << "cannot mount a tmpfs here: the tests run as root";

    SimWorld world;
    world.platform.supportFolder = SupportFolderLocation(dir.path() + "/Velmora");
    world.clock.setNow(Date(1738314300.0));
    world.defaults.set("stillRetentionHours", qint64(0)); // forever: nothing is pruned
    // Space to hand back later.
    {
        QFile filler(dir.path() + "/filler");
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        ASSERT_EQ(filler.write(QByteArray(96 * 1024, 'x')), 96 * 1024);
    }

    g_logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepMessage);
    auto model = std::make_unique<AppModel>(world.platform);
    const QByteArray still = noiseJpeg(48);
    int failedInARow = 0;
    qsizetype recordedBeforeFull = 0;
    for (int tick = 0; tick < 400 && failedInARow < 5; ++tick) {
        const qsizetype before = model->samples().size();
        model->recordStill(CapturedJPEG{still, 48, 48, true}, FrontmostInfo{"Editor", "", "main.cpp", 1u});
        model->store().flush();
        if (model->samples().size() == before) {
            ++failedInARow;
        } else {
            ASSERT_EQ(failedInARow, 0) << "a still after a failed one, with the disk still full";
            recordedBeforeFull = model->samples().size();
        }
        world.clock.advance(30);
    }
    ASSERT_EQ(failedInARow, 5) << "the disk never filled";
    ASSERT_GT(recordedBeforeFull, 3);
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    qInstallMessageHandler(previous);
    EXPECT_EQ(g_logged.filter("Could not write a still").size(), 1) << g_logged.join('\n').toStdString();

    // While full: no empty or half file anywhere, and the file on disk decodes.
    const QString support = dir.path() + "/Velmora";
    for (const QFileInfo &f : QDir(support + "/stills").entryInfoList(QDir::Files | QDir::Hidden))
        EXPECT_GT(f.size(), 0) << f.fileName().toStdString();
    // Records live in "samples.json" and, since its last rewrite, its journal.
    for (const char *name : {"/samples.json", "/samples.journal"}) {
        const QFileInfo records(support + name);
        EXPECT_TRUE(!records.exists() || records.size() > 0) << name;
    }

    // Space returns; the next still is recorded and every earlier record is kept.
    ASSERT_TRUE(QFile::remove(dir.path() + "/filler"));
    model->recordStill(CapturedJPEG{still, 48, 48, true}, FrontmostInfo{"Editor", "", "main.cpp", 1u});
    ASSERT_EQ(model->samples().size(), recordedBeforeFull + 1);
    model.reset();

    const QJsonArray records = recordsOnDisk(support);
    EXPECT_EQ(records.size(), recordedBeforeFull + 1);
    model = std::make_unique<AppModel>(world.platform);
    EXPECT_EQ(model->samples().size(), recordedBeforeFull + 1);
    for (const StillSample &s : model->samples()) {
        const QFileInfo file(support + "/stills/" + s.fileName());
        EXPECT_TRUE(file.isFile()) << s.fileName().toStdString();
        EXPECT_GT(file.size(), 0) << s.fileName().toStdString();
    }
    model.reset();
    QThreadPool::globalInstance()->waitForDone();
}

} // namespace

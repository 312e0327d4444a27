#include "core/PrivacyExclusions.h"
#include "store/StillStore.h"
#include "platform/sim/MemoryUserDefaults.h"
#include "platform/sim/SimClock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmora;

// The exclusion list in force, read from and written to the real file.
TEST(ExclusionRegistry, OverTheStoresFile) {
    QTemporaryDir tmp;
    SimClock clock;
    MemoryUserDefaults defaults;
    StillStore store(SupportFolderLocation(tmp.path() + "/Velmora"), clock, defaults);
    const QString path = store.supportFilePath(StillStore::privacyFile);
    const auto wire = [&store, &path](ExclusionRegistry &registry) {
        registry.configure([&store] { return store.loadPrivacyExclusionsFile(); },
                           [&store, &path](const QList<PrivacyExclusion> &list) {
                               store.writeJSON(list, path);
                           });
    };

    ExclusionRegistry missing;
    wire(missing);
    EXPECT_EQ(missing.effectiveExclusions(), builtInExclusions());
    EXPECT_FALSE(QFile::exists(path)); // nothing written until an edit

    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[{\"id\": \"not a uuid\"}]");
    }
    ExclusionRegistry corrupt;
    wire(corrupt);
    EXPECT_EQ(corrupt.effectiveExclusions(), builtInExclusions());
    EXPECT_TRUE(corrupt.isExcluded("1Password", "1password", "Vault"));
    EXPECT_EQ(QDir(store.supportFolder()).entryList({"privacy.json.corrupt-*"}).size(), 1);

    // A save writes the whole list, which the next launch reads back as is.
    QList<PrivacyExclusion> list = corrupt.effectiveExclusions();
    removeExclusion(list, builtInExclusions()[4].id);
    list.append({QUuid::createUuid(), "Ledger", "org.example.Ledger", "Q3", {}, {}});
    corrupt.saveExclusions(list);
    ExclusionRegistry next;
    wire(next);
    EXPECT_EQ(next.effectiveExclusions(), list);
}

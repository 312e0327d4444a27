#pragma once

#include <QHash>
#include <QSet>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <functional>
#include <list>
#include <memory>
#include <optional>

namespace velmora {

class AppModel;
class BackgroundExecutor;
class DecodeGate;
class ScreenScale;
class StillStore;

// The pixel size to ask for a card `cardWidth` points wide on a screen of
// `scale` (2 without a main screen): the device pixels rounded up to a
// multiple of 160, at least 160. The buckets keep a resize that stays within
// one from loading anything again.
int thumbnailPixelSize(double cardWidth, std::optional<double> scale);
int thumbnailPixelSize(double cardWidth, const ScreenScale *screen);

// The process's thumbnails of stills, by file name and pixel size. A lookup
// is answered from the cache, by joining a load of the same key that is in
// flight, or by a new load: the gate grants it a decode slot, the file is
// decoded at reduced size on the executor's decode lane, and the image is
// cached (at most countLimit images and costLimit bytes, least recently used
// first out). A load ends when no caller waits for it any more: still at the
// gate, it is withdrawn; granted but not started, its decode is skipped;
// decoding, the decode finishes, the grant goes back and the image is
// dropped. Every caller hears the result once, on the main thread; a file
// that is missing, not a bare name or cannot be decoded gives a null image
// and is tried again next time. Main thread only.
class StillThumbCache : public QObject {
    Q_OBJECT
public:
    static constexpr int countLimit = 64;
    // The cards near the list's view hold their own images; the cache beside
    // them only spares a decode when a card comes back, a few cards' worth.
    static constexpr qint64 costLimit = 6LL * 1024 * 1024;

    // Turns a record's fileName into a path, or none when it is not a bare
    // name (the store's rule).
    using PathResolver = std::function<std::optional<QString>(const QString &fileName)>;
    using Deliver = std::function<void(const QImage &image)>;

    // One caller's wait for a thumbnail; destroying it (or cancel) withdraws
    // the caller, and the load with it once nobody else waits.
    class Request {
    public:
        ~Request() { cancel(); }
        void cancel();
        bool isWaiting() const;

    private:
        friend class StillThumbCache;
        Request(StillThumbCache *cache, QString key, quint64 serial)
            : m_cache(cache), m_key(std::move(key)), m_serial(serial) {}
        QPointer<StillThumbCache> m_cache;
        QString m_key;
        quint64 m_serial = 0;
    };

    StillThumbCache(PathResolver resolve, BackgroundExecutor &executor, DecodeGate &gate, QObject *parent = nullptr);
    ~StillThumbCache() override;

    // The cache over the model's stills, made on first use and kept as long
    // as the model (the life of the process).
    static StillThumbCache &shared(AppModel &model);

    static QString key(const QString &fileName, int maxPixel);

    // Answers a cached image at once (`deliver` runs before this returns, and
    // the answer is null); otherwise `deliver` runs once the load ends, unless
    // the returned request is destroyed first.
    std::unique_ptr<Request> image(const QString &fileName, int maxPixel, Deliver deliver);
    std::optional<QImage> cached(const QString &key);

    // Decodes `path` at most `maxPixel` pixels along its longer side, letting
    // the reader scale while it decodes. Any thread.
    static QImage decodeImage(const QString &path, int maxPixel);

    // The executor the thumbnails are decoded on.
    BackgroundExecutor &executor() const { return m_executor; }

    // For tests and benchmarks.
    int decodesStarted() const { return m_decodesStarted; }
    qsizetype inFlightCount() const { return m_loads.size(); }
    qsizetype cachedCount() const { return m_entries.size(); }
    qint64 cachedCost() const { return m_totalCost; }

private:
    struct Load;
    void withdraw(const QString &key, quint64 serial);
    bool isWaiting(const QString &key, quint64 serial) const;
    void granted(const std::shared_ptr<Load> &load, bool granted);
    void finish(const std::shared_ptr<Load> &load, const QImage &image);
    void store(const QString &key, const QImage &image);

    PathResolver m_resolve;
    BackgroundExecutor &m_executor;
    DecodeGate &m_gate;
    QHash<QString, std::shared_ptr<Load>> m_loads;
    QSet<std::shared_ptr<Load>> m_decoding; // holding a grant, waited for or not
    quint64 m_nextSerial = 0;
    int m_decodesStarted = 0;

    struct Entry {
        QImage image;
        qint64 cost = 0;
        std::list<QString>::iterator use;
    };
    QHash<QString, Entry> m_entries;
    std::list<QString> m_uses; // most recently used first
    qint64 m_totalCost = 0;
};

} // namespace velmora

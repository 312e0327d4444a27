#include "replay/carousel/StillThumbCache.h"

#include "platform/BackgroundExecutor.h"
#include "platform/ScreenScale.h"
#include "model/AppModel.h"
#include "replay/carousel/DecodeGate.h"
#include "replay/carousel/PileFrame.h"
#include "store/StillFileRead.h"
#include "store/StillStore.h"

#include <QImageReader>
#include <algorithm>
#include <cmath>

namespace velmora {

int thumbnailPixelSize(double cardWidth, std::optional<double> scale) {
    const double w = std::max(1.0, cardWidth);
    const double s = scale.value_or(2.0);
    const int p = static_cast<int>(std::ceil(w * s / 160.0)) * 160;
    return std::max(160, p);
}

int thumbnailPixelSize(double cardWidth, const ScreenScale *screen) {
    return thumbnailPixelSize(cardWidth, screen ? screen->mainScreenScale() : std::nullopt);
}

struct StillThumbCache::Load {
    QString key;
    std::optional<QString> path;
    int maxPixel = 0;
    QHash<quint64, Deliver> waiters;
    QUuid gateWaiter;  // set while parked at the gate
    bool parked = false;
    bool cancelled = false; // nobody waits any more
    std::shared_ptr<BackgroundCancel> decodeCancel = std::make_shared<BackgroundCancel>();
};

void StillThumbCache::Request::cancel() {
    if (m_cache)
        m_cache->withdraw(m_key, m_serial);
    m_cache = nullptr;
}

bool StillThumbCache::Request::isWaiting() const { return m_cache && m_cache->isWaiting(m_key, m_serial); }

StillThumbCache::StillThumbCache(PathResolver resolve, BackgroundExecutor &executor, DecodeGate &gate,
                                 QObject *parent)
    : QObject(parent), m_resolve(std::move(resolve)), m_executor(executor), m_gate(gate) {}

StillThumbCache::~StillThumbCache() {
    // Parked loads leave the gate; decodes under way give their grant back
    // when they end (their results have nobody to go to).
    const auto loads = m_loads;
    for (const auto &load : loads) {
        load->waiters.clear();
        load->cancelled = true;
        if (load->parked)
            m_gate.cancel(load->gateWaiter);
    }
    // Their ends will not be heard (this object is their context): the
    // grants go back now.
    for (qsizetype i = 0; i < m_decoding.size(); ++i)
        m_gate.release();
}

StillThumbCache &StillThumbCache::shared(AppModel &model) {
    if (auto *cache = model.findChild<StillThumbCache *>(QString(), Qt::FindDirectChildrenOnly))
        return *cache;
    StillStore *store = &model.store();
    return *new StillThumbCache([store](const QString &fileName) { return store->stillPath(fileName); },
                                sharedBackgroundExecutor(), DecodeGate::shared(), &model);
}

QString StillThumbCache::key(const QString &fileName, int maxPixel) {
    return fileName + QLatin1Char('#') + QString::number(maxPixel);
}

std::optional<QImage> StillThumbCache::cached(const QString &key) {
    auto it = m_entries.find(key);
    if (it == m_entries.end())
        return std::nullopt;
    m_uses.splice(m_uses.begin(), m_uses, it->use);
    return it->image;
}

std::unique_ptr<StillThumbCache::Request> StillThumbCache::image(const QString &fileName, int maxPixel,
                                                                  Deliver deliver) {
    const QString k = key(fileName, maxPixel);
    if (auto image = cached(k)) {
        deliver(*image);
        return nullptr;
    }
    const quint64 serial = ++m_nextSerial;
    if (auto it = m_loads.find(k); it != m_loads.end()) {
        (*it)->waiters.insert(serial, std::move(deliver));
        return std::unique_ptr<Request>(new Request(this, k, serial));
    }
    auto load = std::make_shared<Load>();
    load->key = k;
    load->maxPixel = maxPixel;
    load->path = m_resolve(fileName);
    if (!load->path) {
        // Not a bare name: nothing to read, and nothing to retry later either.
        deliver(QImage());
        return nullptr;
    }
    load->waiters.insert(serial, std::move(deliver));
    m_loads.insert(k, load);
    auto request = std::unique_ptr<Request>(new Request(this, k, serial));
    QPointer<StillThumbCache> self(this);
    DecodeGate *gate = &m_gate;
    const QUuid waiter = m_gate.acquire([self, gate, load](bool ok) {
        if (self)
            self->granted(load, ok);
        else if (ok)
            gate->release(); // a grant is never lost
    });
    if (!waiter.isNull()) {
        load->gateWaiter = waiter;
        load->parked = true;
    }
    return request;
}

bool StillThumbCache::isWaiting(const QString &key, quint64 serial) const {
    auto it = m_loads.find(key);
    return it != m_loads.end() && (*it)->waiters.contains(serial);
}

void StillThumbCache::withdraw(const QString &key, quint64 serial) {
    auto it = m_loads.find(key);
    if (it == m_loads.end())
        return;
    std::shared_ptr<Load> load = *it;
    load->waiters.remove(serial);
    if (!load->waiters.isEmpty())
        return; // another caller still waits for this load
    // Nobody waits: the key is free for a fresh load, and this one ends as
    // early as its stage allows.
    load->cancelled = true;
    m_loads.erase(it);
    load->decodeCancel->cancel();
    if (load->parked) {
        load->parked = false;
        m_gate.cancel(load->gateWaiter);
    }
}

void StillThumbCache::granted(const std::shared_ptr<Load> &load, bool granted) {
    load->parked = false;
    if (!granted) {
        finish(load, QImage());
        return;
    }
    if (load->cancelled) {
        m_gate.release();
        finish(load, QImage());
        return;
    }
    ++m_decodesStarted;
    m_decoding.insert(load);
    auto result = std::make_shared<QImage>();
    const QString path = *load->path;
    const int maxPixel = load->maxPixel;
    m_executor.runCancellable(
        BackgroundLane::decode, this, load->decodeCancel,
        [result, path, maxPixel] { *result = decodeImage(path, maxPixel); },
        [this, load, result](bool) {
            m_decoding.remove(load);
            m_gate.release();
            if (load->cancelled || result->isNull()) {
                finish(load, QImage());
                return;
            }
            store(load->key, *result);
            finish(load, *result);
        });
}

void StillThumbCache::finish(const std::shared_ptr<Load> &load, const QImage &image) {
    if (auto it = m_loads.find(load->key); it != m_loads.end() && *it == load)
        m_loads.erase(it);
    const auto waiters = std::exchange(load->waiters, {});
    for (const Deliver &deliver : waiters)
        deliver(image);
}

void StillThumbCache::store(const QString &key, const QImage &image) {
    if (auto it = m_entries.find(key); it != m_entries.end()) {
        m_totalCost -= it->cost;
        releaseOnDrawingLane(m_executor, std::move(it->image));
        m_uses.erase(it->use);
        m_entries.erase(it);
    }
    m_uses.push_front(key);
    const qint64 cost = image.sizeInBytes();
    m_entries.insert(key, Entry{image, cost, m_uses.begin()});
    m_totalCost += cost;
    while (!m_uses.empty() && (m_entries.size() > countLimit || m_totalCost > costLimit)) {
        const QString oldest = m_uses.back();
        m_uses.pop_back();
        auto it = m_entries.find(oldest);
        m_totalCost -= it->cost;
        releaseOnDrawingLane(m_executor, std::move(it->image));
        m_entries.erase(it);
    }
}

QImage StillThumbCache::decodeImage(const QString &path, int maxPixel) {
    // Only a regular file of a still's size is read: a link, a folder or a
    // file far larger than any still under the name gives nothing.
    const std::unique_ptr<QFile> file = openStillFile(path);
    if (!file)
        return {};
    QImageReader reader(file.get());
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (!full.isValid() || maxPixel <= 0)
        return {};
    const int longer = std::max(full.width(), full.height());
    if (longer > maxPixel) {
        // The JPEG reader scales while it decodes, so the full-size picture is
        // never held in memory.
        const double f = static_cast<double>(maxPixel) / longer;
        reader.setScaledSize(QSize(std::max(1, static_cast<int>(std::lround(full.width() * f))),
                                   std::max(1, static_cast<int>(std::lround(full.height() * f)))));
    }
    QImage image = reader.read();
    if (image.isNull())
        return {};
    return image;
}

} // namespace velmora

#pragma once

#include "replay/carousel/StillThumbCache.h"

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <memory>

namespace velmora {

// A still's thumbnail, stretched over the whole widget (the card sets the
// proportions), clipped to a rounded rectangle and drawn with a border and
// an opacity that the carousel sets per card. Without an image it shows a
// faint placeholder. Its load starts when it is shown or its file or pixel
// size changes, and is withdrawn when it is hidden or destroyed; until a new
// load ends it keeps the image it had.
class StillThumb : public QWidget {
    Q_OBJECT
public:
    StillThumb(StillThumbCache &cache, QWidget *parent = nullptr);
    ~StillThumb() override;

    void setSource(const QString &fileName, int maxPixel);
    QString fileName() const { return m_fileName; }
    int maxPixel() const { return m_maxPixel; }
    const QImage &image() const { return m_image; }
    bool isLoading() const { return m_request != nullptr; }

    void setCornerRadius(double radius);
    void setBorder(const QColor &colour, double width);
    void setOpacity(double opacity);
    double opacity() const { return m_opacity; }

Q_SIGNALS:
    void imageChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void load();

    StillThumbCache &m_cache;
    QString m_fileName;
    int m_maxPixel = 0;
    QString m_loadedKey; // the key of the latest load
    QString m_imageKey;  // the key `m_image` was made for
    QImage m_image;
    QPixmap m_scaled; // m_image at the widget's device size
    qint64 m_scaledFor = 0;
    std::unique_ptr<StillThumbCache::Request> m_request;
    double m_radius = 12;
    QColor m_border = Qt::transparent;
    double m_borderWidth = 0;
    double m_opacity = 1;
};

} // namespace velmora

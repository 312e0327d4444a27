#pragma once

#include "replay/carousel/PileFrame.h"
#include "replay/carousel/StillThumbCache.h"

#include <QColor>
#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>

namespace velmora {

// A still's thumbnail, stretched over the whole widget (the card sets the
// proportions), clipped to a rounded rectangle and drawn with a border and
// an opacity that the carousel sets per card. Without an image it shows a
// faint placeholder. The image is asked for once per card width (see
// thumbnailPixelSize), whatever place of the fan the card is in, so a step
// loads nothing and the painter scales the image to the card's size. Its
// load starts when it is shown or its file or pixel size changes, on screen
// (not while its window is minimised), and is withdrawn when it is hidden or
// destroyed; until a new load ends it keeps the image it had. A card whose
// carousel is out of the list's view neither loads nor keeps an image.
class StillThumb : public QWidget {
    Q_OBJECT
public:
    StillThumb(StillThumbCache &cache, QWidget *parent = nullptr);
    ~StillThumb() override;

    void setSource(const QString &fileName, int maxPixel);
    // Starts the load of the source when the thumbnail is on screen (its
    // carousel calls it when a minimised window is restored).
    void loadWhenOnScreen();
    // Out of the list's view the card lets go of its image and any load;
    // back in view it loads again.
    void setNearView(bool near);
    QString fileName() const { return m_fileName; }
    int maxPixel() const { return m_maxPixel; }
    const QImage &image() const { return m_image; }
    bool isLoading() const { return m_request != nullptr; }

    void setCornerRadius(double radius);
    void setBorder(const QColor &colour, double width);
    void setOpacity(double opacity);
    double opacity() const { return m_opacity; }
    // How it is drawn, placed at `rect`.
    CardLook look(const QRectF &rect) const;
    // While `drawn` answers true, the carousel's picture shows this card and
    // the card paints nothing itself.
    void setDrawnElsewhere(std::function<bool()> drawn) { m_drawnElsewhere = std::move(drawn); }

Q_SIGNALS:
    void imageChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void load();
    // Repaints unless the carousel's picture shows this card.
    void redraw();

    StillThumbCache &m_cache;
    QString m_fileName;
    int m_maxPixel = 0;
    bool m_nearView = true;
    QString m_loadedKey; // the key of the latest load
    QString m_imageKey;  // the key `m_image` was made for
    QImage m_image;
    std::unique_ptr<StillThumbCache::Request> m_request;
    double m_radius = 12;
    QColor m_border = Qt::transparent;
    double m_borderWidth = 0;
    double m_opacity = 1;
    std::function<bool()> m_drawnElsewhere;
};

} // namespace velmora

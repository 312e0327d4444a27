#pragma once

#include <QWidget>
#include <QtGlobal>

namespace velmora {

// The widths, in points, of the capacity bar's parts.
struct CapacityBarWidths {
    double ours = 0;  // Velmora's files
    double other = 0; // everything else that is used on the volume
    double free = 0;
    double gap = 0;   // between ours and other, when both show
    friend bool operator==(const CapacityBarWidths &, const CapacityBarWidths &) = default;
};

// Splits a bar `width` wide between our bytes, the volume's other used bytes
// and its free bytes. Our part is at least 2 pt when we use anything (taken
// from the free part, else the other part, when they have it to give); our
// bytes exceeding what the volume calls used shrink the free part instead.
CapacityBarWidths capacityBarWidths(qint64 usedBytes, qint64 freeBytes, qint64 totalBytes, double width);

// A thin rounded bar: our share in the accent colour, the rest of the used
// space greyed, the free space the bare track. Hidden from accessibility: the
// storage row's label says it all.
class StorageCapacityBar : public QWidget {
    Q_OBJECT
public:
    StorageCapacityBar(qint64 usedBytes, qint64 freeBytes, qint64 totalBytes, QWidget *parent = nullptr);
    void setBytes(qint64 usedBytes, qint64 freeBytes, qint64 totalBytes);
    QSize sizeHint() const override { return {200, 6}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qint64 m_used, m_free, m_total;
};

} // namespace velmora

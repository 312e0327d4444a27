#include "core/DesktopPalette.h"
#include "core/ReadableEdgesStyle.h"
#include "core/TextContrast.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <gtest/gtest.h>
#include <memory>

using namespace velmora;

namespace {

// The colour that stands out most from the window on the row through the
// middle of a check box's indicator, as `style` draws it.
QColor strongestEdge(QStyle &style, const QPalette &palette, bool checked) {
    QCheckBox box(QStringLiteral("Open at login"));
    box.setStyle(&style);
    box.setPalette(palette);
    box.setChecked(checked);
    box.resize(box.sizeHint());
    QStyleOptionButton option;
    option.initFrom(&box);
    option.state |= checked ? QStyle::State_On : QStyle::State_Off;
    const QRect indicator = style.subElementRect(QStyle::SE_CheckBoxIndicator, &option, &box);
    QImage image(box.size(), QImage::Format_RGB32);
    image.fill(palette.color(QPalette::Window));
    box.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const QColor window = palette.color(QPalette::Window);
    QColor strongest = window;
    // The left edge, where the frame is drawn over the window.
    const int y = indicator.center().y();
    for (int x = indicator.left(); x <= indicator.left() + 2; ++x) {
        const QColor pixel = image.pixelColor(x, y);
        if (contrastRatio(pixel, window) > contrastRatio(strongest, window))
            strongest = pixel;
    }
    return strongest;
}

} // namespace

// Over Fusion a check box's edge stands out from the window by 3:1, in the
// light and in the dark palette, checked or not; Fusion alone falls short.
TEST(ReadableEdgesStyle, ACheckBoxsEdgeStandsOutFromTheWindow) {
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    const struct Case {
        const char *what;
        QPalette palette;
    } cases[] = {
        {"dark", readablePalette(darkSchemePalette())},
        {"light", readablePalette(fusion->standardPalette())},
    };
    ReadableEdgesStyle readable;
    ASSERT_EQ(readable.baseStyle()->name().toLower(), "fusion") << "the tests' default style";
    for (const Case &c : cases) {
        const QColor window = c.palette.color(QPalette::Window);
        EXPECT_LT(contrastRatio(strongestEdge(*fusion, c.palette, false), window), minimumEdgeContrast)
            << c.what << ": Fusion's own edge";
        for (const bool checked : {false, true}) {
            const QColor edge = strongestEdge(readable, c.palette, checked);
            EXPECT_GE(contrastRatio(edge, window), minimumEdgeContrast - 0.05)
                << c.what << (checked ? ", checked: " : ": ") << edge.name().toStdString();
        }
        // Taken from the palette: the window's text colour, mixed in no more than needed.
        const QColor edge = ReadableEdgesStyle::checkBoxEdge(c.palette);
        EXPECT_GE(contrastRatio(edge, window), minimumEdgeContrast) << c.what;
        EXPECT_LT(contrastRatio(edge, window), 3.6) << c.what;
    }
}

#include "core/DesktopPalette.h"

#include "core/TextContrast.h"
#include "platform/DesktopPrefs.h"

#include <QApplication>
#include <QStyle>

namespace velmora {

namespace {

constexpr QPalette::ColorGroup shownGroups[] = {QPalette::Active, QPalette::Inactive};

} // namespace

bool isDarkPalette(const QPalette &palette) {
    return relativeLuminance(palette.color(QPalette::Window)) < relativeLuminance(palette.color(QPalette::WindowText));
}

QPalette darkSchemePalette() {
    // Neutral greys as the common dark styles have them; fields darker than
    // the window, the accent blue lightened for links.
    const QColor window(0x30, 0x30, 0x30), base(0x24, 0x24, 0x24), button(0x3a, 0x3a, 0x3a);
    const QColor text(0xff, 0xff, 0xff), off(0x8c, 0x8c, 0x8c);
    QPalette p(button, window);
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, disabled ? off : text);
        p.setColor(group, QPalette::Base, disabled ? window : base);
        p.setColor(group, QPalette::AlternateBase, QColor(0x2b, 0x2b, 0x2b));
        p.setColor(group, QPalette::Text, disabled ? off : text);
        p.setColor(group, QPalette::Button, button);
        p.setColor(group, QPalette::ButtonText, disabled ? off : text);
        p.setColor(group, QPalette::BrightText, QColor(0xff, 0x7b, 0x63));
        p.setColor(group, QPalette::Light, QColor(0x50, 0x50, 0x50));
        p.setColor(group, QPalette::Midlight, QColor(0x44, 0x44, 0x44));
        p.setColor(group, QPalette::Mid, QColor(0x2a, 0x2a, 0x2a));
        p.setColor(group, QPalette::Dark, QColor(0x1e, 0x1e, 0x1e));
        p.setColor(group, QPalette::Shadow, QColor(0x00, 0x00, 0x00));
        p.setColor(group, QPalette::Highlight, disabled ? QColor(0x50, 0x50, 0x50) : QColor(0x35, 0x84, 0xe4));
        p.setColor(group, QPalette::HighlightedText, text);
        p.setColor(group, QPalette::Link, QColor(0x78, 0xae, 0xed));
        p.setColor(group, QPalette::LinkVisited, QColor(0xc6, 0xa0, 0xf6));
        p.setColor(group, QPalette::ToolTipBase, button);
        p.setColor(group, QPalette::ToolTipText, text);
        QColor placeholder = text;
        placeholder.setAlphaF(0.55f);
        p.setColor(group, QPalette::PlaceholderText, placeholder);
    }
    return p;
}

QPalette readablePalette(QPalette palette) {
    struct Pair {
        QPalette::ColorRole text;
        QPalette::ColorRole background;
        QPalette::ColorRole ink;
    };
    // Each text on what it is drawn on; secondary text and links on the
    // window and on fields alike (the window once more, so the last step
    // cannot have spoiled it).
    static const Pair pairs[] = {
        {QPalette::WindowText, QPalette::Window, QPalette::WindowText},
        {QPalette::Text, QPalette::Base, QPalette::Text},
        {QPalette::ButtonText, QPalette::Button, QPalette::ButtonText},
        {QPalette::ToolTipText, QPalette::ToolTipBase, QPalette::ToolTipText},
        {QPalette::HighlightedText, QPalette::Highlight, QPalette::HighlightedText},
        {QPalette::PlaceholderText, QPalette::Window, QPalette::WindowText},
        {QPalette::PlaceholderText, QPalette::Base, QPalette::Text},
        {QPalette::PlaceholderText, QPalette::Window, QPalette::WindowText},
        {QPalette::Link, QPalette::Window, QPalette::WindowText},
        {QPalette::Link, QPalette::Base, QPalette::Text},
        {QPalette::Link, QPalette::Window, QPalette::WindowText},
        {QPalette::LinkVisited, QPalette::Window, QPalette::WindowText},
        {QPalette::LinkVisited, QPalette::Base, QPalette::Text},
        {QPalette::LinkVisited, QPalette::Window, QPalette::WindowText},
    };
    for (const auto group : shownGroups) {
        for (const Pair &pair : pairs) {
            const QColor background = palette.color(group, pair.background);
            const QColor colour = palette.color(group, pair.text);
            if (contrastRatio(composited(colour, composited(background, Qt::white)),
                              composited(background, Qt::white))
                >= minimumTextContrast)
                continue;
            palette.setColor(group, pair.text, readableOn(colour, background, palette.color(group, pair.ink)));
        }
    }
    return palette;
}

QColor tertiaryTextColor(const QPalette &palette) {
    QColor tertiary = palette.color(QPalette::PlaceholderText);
    tertiary.setAlphaF(tertiary.alphaF() * 0.6f);
    return readableOn(tertiary, palette.color(QPalette::Window), palette.color(QPalette::WindowText));
}

DesktopPalette::DesktopPalette(const DesktopPrefs *prefs, QObject *parent)
    : QObject(parent), m_prefs(prefs), m_desktop(QApplication::palette()) {
    if (prefs)
        connect(prefs, &DesktopPrefs::changed, this, &DesktopPalette::apply);
    apply();
}

DesktopPalette::~DesktopPalette() { QApplication::setPalette(m_desktop); }

void DesktopPalette::apply() {
    const ColorScheme scheme = m_prefs ? m_prefs->colorScheme() : ColorScheme::noPreference;
    QPalette chosen = m_desktop;
    if (scheme == ColorScheme::dark && !isDarkPalette(m_desktop))
        chosen = darkSchemePalette();
    else if (scheme == ColorScheme::light && isDarkPalette(m_desktop))
        chosen = QApplication::style()->standardPalette();
    const QPalette readable = readablePalette(chosen);
    m_dark = isDarkPalette(readable);
    if (readable != QApplication::palette())
        QApplication::setPalette(readable);
}

} // namespace velmora

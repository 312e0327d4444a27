#pragma once

#include <QObject>
#include <QPalette>
#include <QPointer>

namespace velmora {

class DesktopPrefs;

// Whether a palette is a dark one: its window darker than its text.
bool isDarkPalette(const QPalette &palette);

// Our dark palette, for a desktop that asks for dark windows while its own
// palette (the Qt platform theme's) is a light one.
QPalette darkSchemePalette();

// `palette` with every text colour readable at 4.5:1 on what it is drawn on:
// secondary text (PlaceholderText) and links on the window and on fields,
// each text role on its own background. A colour that reads already stays;
// one that does not is moved only as far as it takes (see readableOn).
QPalette readablePalette(QPalette palette);

// Tertiary text (a count beside its share): the secondary colour
// (PlaceholderText) fainter still, as far as it reads at 4.5:1 on the window.
QColor tertiaryTextColor(const QPalette &palette);

// The application's palette follows the desktop's colour scheme: the
// desktop's own palette, as the Qt platform theme gave it before we set any,
// when the desktop states no preference or its palette already is of the
// kind preferred; else our dark palette or the style's light one. Either way
// through readablePalette. Applied when made and again on every change of
// the preferences (the portal's announcement); the palette it found is put
// back when it goes.
class DesktopPalette : public QObject {
    Q_OBJECT
public:
    explicit DesktopPalette(const DesktopPrefs *prefs, QObject *parent = nullptr);
    ~DesktopPalette() override;

    // The palette in force is a dark one.
    bool isDark() const { return m_dark; }

private:
    void apply();

    QPointer<const DesktopPrefs> m_prefs;
    QPalette m_desktop;
    bool m_dark = false;
};

} // namespace velmora

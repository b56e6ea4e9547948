#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QImage;
class QRect;
class QWidget;

// What the render tests share: saving a picture for the screenshot scripts, finding texts drawn with
// missing glyphs or cut short, and the theme packs a series of shots is drawn in.
namespace renderShot {

// The folder PLINDO_SCREENSHOT_DIR names (made when missing); empty when the variable is not set.
QString folder();
// Saves the picture as <name>.png in that folder; does nothing without it.
void save(const QImage& image, const QString& name);
// Grabs the widget and saves it the same way.
void save(QWidget* widget, const QString& name);
// Fails the running test when a visible text of the widget lacks glyphs (naming the shot), then saves it.
void checkAndSave(QWidget* widget, const QString& name);
// The milliseconds `widget` takes to be drawn `times` over, each time whole with its children as the window
// draws it.
qint64 drawMs(QWidget* widget, int times = 3);
// A generous bound for drawMs of a row, card or page, under the sanitizers on a loaded machine: many times what
// one with short texts takes, and far under what measuring a title of 300,000 characters whole takes.
inline constexpr qint64 kQuickDrawMs = 1000;
// A long record text as one held from before the limits: 300,000 characters (a title, a note, a name).
QString heldLongText();

// The visible texts under `top` (labels, buttons, line and plain-text edits with their placeholders) that
// the font and its fallbacks cannot draw: they would show as empty boxes.
QStringList missingGlyphs(QWidget* top);
// The visible one-line labels and push buttons under `top` narrower than their text.
QStringList clippedTexts(QWidget* top);
// The visible texts under `top` whose widget runs past its right edge.
QStringList pastRightEdge(QWidget* top);
// The visible labels' texts, buttons, fields, text areas, sliders and scroll bars, and cards under `top`
// whose shown part (what its ancestors do not clip) reaches into `area`, given in the window's coordinates:
// what a widget floating over that area would cover. `except` (the floating widget itself, when it lies
// under `top`) and its children are left out.
QStringList coveredBy(QWidget* top, const QRect& area, const QWidget* except = nullptr);

// The visible controls under `top` (buttons, fields, text areas, sliders, combo boxes) whose centre, where
// it shows, lies under another widget: a click there lands on that widget instead. Controls scrolled out
// of their list (the centre hidden by a scroll area's edge) are left out.
QStringList coveredControls(QWidget* top);
// The visible labels under `top` whose text is cut: wrapped lines taller than the label, a line or a word
// wider than it, or the text cut mid-line by a container that does not scroll (a scroll area's edge cuts
// what the user scrolls to).
QStringList cutTexts(QWidget* top);
// The visible widgets under `top` squeezed below the least size they ask for (what they draw is cut), and
// the scroll areas under it too low to show two rows (less than 120 px of a list that scrolls).
QStringList squeezedWidgets(QWidget* top);

// A wrapped text's last line that leaves a character or two alone (closing marks and spaces not counted).
bool isLonelyLastLine(const QString& line);

// A theme pack in light or dark mode.
struct Theme {
    QString pack;
    bool dark = false;
    // "<pack>_light" or "<pack>_dark", for file names.
    QString suffix() const;
};

// The packs the shots are drawn in unless a test names its own: a light and a dark one.
const QList<Theme>& defaultThemes();
// Adds the columns "pack" (QString) and "dark" (bool) and a row per theme, named "<pack> light|dark".
void addThemeRows(const QList<Theme>& themes = defaultThemes());

// Applies a theme for the life of the scope; the light first pack again afterwards.
class ThemeScope final {
public:
    explicit ThemeScope(const Theme& theme);
    ThemeScope(const QString& pack, bool dark) : ThemeScope(Theme{pack, dark}) {}
    ~ThemeScope();
    ThemeScope(const ThemeScope&) = delete;
    ThemeScope& operator=(const ThemeScope&) = delete;

    const Theme& theme() const { return m_theme; }
    QString suffix() const { return m_theme.suffix(); }

private:
    Theme m_theme;
};

} // namespace renderShot

#include "render_shot.h"

#include "theme/theme_controller.h"
#include "theme/theme_pack.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QDir>
#include <QGlyphRun>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextLayout>

namespace renderShot {

QString folder()
{
    const QString dir = qEnvironmentVariable("PLINDO_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        QDir().mkpath(dir);
    return dir;
}

void save(const QImage& image, const QString& name)
{
    const QString dir = folder();
    if (!dir.isEmpty())
        image.save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

void save(QWidget* widget, const QString& name)
{
    if (!folder().isEmpty())
        save(widget->grab().toImage(), name);
}

void checkAndSave(QWidget* widget, const QString& name)
{
    const QStringList missing = missingGlyphs(widget);
    QVERIFY2(missing.isEmpty(), qPrintable(name + u": " + missing.join(u'|')));
    save(widget, name);
}

namespace {

QString shownText(QWidget* w)
{
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        return button->text();
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit->text().isEmpty() ? edit->placeholderText() : edit->text();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
        return plain->toPlainText().isEmpty() ? plain->placeholderText() : plain->toPlainText();
    return {};
}

bool lacksGlyphs(const QString& text, const QFont& font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    for (const QGlyphRun& run : layout.glyphRuns()) {
        if (run.glyphIndexes().contains(0))
            return true;
    }
    return false;
}

} // namespace

QStringList missingGlyphs(QWidget* top)
{
    QStringList missing;
    for (QWidget* w : top->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(top))
            continue;
        const QString text = shownText(w);
        if (!text.isEmpty() && lacksGlyphs(text, w->font()))
            missing << text;
    }
    return missing;
}

QStringList clippedTexts(QWidget* top)
{
    QStringList clipped;
    for (QWidget* w : top->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(top))
            continue;
        if (auto* label = qobject_cast<QLabel*>(w); label && !label->text().isEmpty() && !label->wordWrap() &&
                                                     label->width() < label->sizeHint().width())
            clipped << label->text();
        if (auto* button = qobject_cast<QPushButton*>(w); button && !button->text().isEmpty() &&
                                                           button->width() < button->sizeHint().width())
            clipped << button->text();
    }
    return clipped;
}

QStringList pastRightEdge(QWidget* top)
{
    QStringList out;
    for (QWidget* w : top->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(top))
            continue;
        const QString text = shownText(w);
        if (!text.isEmpty() && w->mapTo(top, QPoint(w->width(), 0)).x() > top->width() + 1)
            out << text;
    }
    return out;
}

QStringList coveredBy(QWidget* top, const QRect& area, const QWidget* except)
{
    QStringList out;
    QWidget* window = top->window();
    for (QWidget* w : top->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(top) || (except && (w == except || except->isAncestorOf(w))))
            continue;
        QWidget* shown = w;
        if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
            shown = plain->viewport();
        const bool content = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                             qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QAbstractSlider*>(w) ||
                             qobject_cast<QComboBox*>(w) || w->inherits("AppCard") ||
                             (qobject_cast<QLabel*>(w) && !shownText(w).isEmpty());
        if (!content)
            continue;
        QRect rect(shown->mapTo(window, QPoint(0, 0)), shown->size());
        // A label counts where its text is drawn, not its whole box.
        if (auto* label = qobject_cast<QLabel*>(w); label && label->pixmap().isNull()) {
            const int flags = int(label->alignment()) | (label->wordWrap() ? int(Qt::TextWordWrap) : 0);
            const QRect text = label->fontMetrics().boundingRect(label->contentsRect(), flags, label->text());
            rect = QRect(label->mapTo(window, text.topLeft()), text.size());
        }
        for (QWidget* p = shown->parentWidget(); p && p != window; p = p->parentWidget())
            rect &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
        if (rect.intersects(area)) {
            const QString text = shownText(w);
            out << QString::fromLatin1(w->metaObject()->className()) + u' ' + (text.isEmpty() ? w->objectName() : text);
        }
    }
    return out;
}

QString Theme::suffix() const
{
    return pack + (dark ? QStringLiteral("_dark") : QStringLiteral("_light"));
}

const QList<Theme>& defaultThemes()
{
    static const QList<Theme> themes{{QStringLiteral("indigo"), false}, {QStringLiteral("aurora"), true}};
    return themes;
}

void addThemeRows(const QList<Theme>& themes)
{
    QTest::addColumn<QString>("pack");
    QTest::addColumn<bool>("dark");
    for (const Theme& theme : themes)
        QTest::addRow("%s %s", qPrintable(theme.pack), theme.dark ? "dark" : "light") << theme.pack << theme.dark;
}

ThemeScope::ThemeScope(const Theme& theme) : m_theme(theme)
{
    ThemeController::instance().setThemePackId(theme.pack);
    ThemeController::instance().setDark(theme.dark);
}

ThemeScope::~ThemeScope()
{
    ThemeController::instance().setDark(false);
    ThemeController::instance().setThemePackId(ThemePack::all().first().id);
}

} // namespace renderShot

/*
 * Inspects live widgets for drawing and layout faults, and saves pictures of them when a
 * screenshot folder is set. The checks walk the descendants of a top widget, not the widget
 * itself, and return one readable entry per finding, so an empty list means nothing was found.
 * Some filter with isVisibleTo(top), which accepts a top widget that is not shown yet;
 * coveredControls, cutTexts and squeezedWidgets use isVisible() and find nothing until the window
 * is shown. Theme scopes change a process-wide controller, so they affect everything drawn while
 * they live.
 */
#include "render_shot.h"

#include "theme/theme_controller.h"
#include "theme/theme_pack.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QGlyphRun>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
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
    // Checked before the grab, so a run without a folder does not pay for drawing the widget.
    if (!folder().isEmpty())
        save(widget->grab().toImage(), name);
}

QString heldLongText()
{
    // The phrase has 24 characters with its closing space, and 24 times 12,500 makes 300,000.
    return QStringLiteral("整理季度汇报的数据和图表，准备下周五的评审会议 ").repeated(12'500);
}

qint64 drawMs(QWidget* widget, int times)
{
    QElapsedTimer clock;
    clock.start();
    // grab() draws into a pixmap before it returns, so no event loop is needed; the result is the
    // total of all rounds, not an average.
    for (int i = 0; i < times; ++i)
        (void)widget->grab();
    return clock.elapsed();
}

void checkAndSave(QWidget* widget, const QString& name)
{
    const QStringList missing = missingGlyphs(widget);
    // On failure QVERIFY2 returns from this function only: the picture is not saved, but the
    // calling test runs on unless it checks for the failure itself.
    QVERIFY2(missing.isEmpty(), qPrintable(name + u": " + missing.join(u'|')));
    save(widget, name);
}

namespace {

// The text a user sees in the widget, with the placeholder standing in for an empty field. Other
// widget types give an empty string, which callers take as no text to check.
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
        // Glyph index 0 is the font's missing-glyph box. The layout has tried the fallback fonts
        // by now, so a 0 means none of them had the character.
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
        // Wrapping labels are left out, since one narrower than its size hint can simply take more
        // lines.
        if (auto* label = qobject_cast<QLabel*>(w);
            label && !label->text().isEmpty() && !label->wordWrap() && label->width() < label->sizeHint().width())
            clipped << label->text();
        if (auto* button = qobject_cast<QPushButton*>(w);
            button && !button->text().isEmpty() && button->width() < button->sizeHint().width())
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
        // One pixel of overrun is tolerated: with a top 400 px wide, a right edge at 401 passes
        // and one at 402 is reported.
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
        // The viewport leaves out the frame and the scroll bars, which the search meets as widgets
        // of their own.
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
        // Cuts the rectangle to each ancestor below the window. A widget scrolled fully out of
        // view ends up with an empty rectangle, which intersects nothing.
        for (QWidget* p = shown->parentWidget(); p && p != window; p = p->parentWidget())
            rect &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
        if (rect.intersects(area)) {
            const QString text = shownText(w);
            out << QString::fromLatin1(w->metaObject()->className()) + u' ' + (text.isEmpty() ? w->objectName() : text);
        }
    }
    return out;
}

namespace {

bool isControl(QWidget* w)
{
    return qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
           qobject_cast<QTextEdit*>(w) || qobject_cast<QAbstractSlider*>(w) || qobject_cast<QComboBox*>(w);
}

// Names a widget in a finding by its class and the first non-empty of shown text, accessible name,
// tool tip and object name, cut to 24 characters so that long texts keep the message readable.
QString describe(QWidget* w)
{
    QString text = shownText(w);
    if (text.isEmpty())
        text = w->accessibleName();
    if (text.isEmpty())
        text = w->toolTip();
    if (text.isEmpty())
        text = w->objectName();
    return QString::fromLatin1(w->metaObject()->className()) + u" 「" + text.left(24) + u"」";
}

bool isViewport(const QWidget* w)
{
    const auto* area = w->parentWidget() ? qobject_cast<const QAbstractScrollArea*>(w->parentWidget()) : nullptr;
    return area && area->viewport() == w;
}

// `rect` (in the window's coordinates) cut to what the ancestors of `w` show; with `scrolling` false, only
// up to the first scroll area's viewport: what lies beyond it is there to be scrolled to.
QRect shownPart(const QWidget* w, QRect rect, bool scrolling)
{
    const QWidget* window = w->window();
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
        // Containers inside the scroll area have already cut the rectangle at this point; the
        // viewport, whatever lies around it and the window's edge have not.
        if (!scrolling && isViewport(p))
            return rect;
        rect &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
    }
    return rect & window->rect();
}

} // namespace

QStringList coveredControls(QWidget* top)
{
    QStringList out;
    QWidget* window = top->window();
    for (QWidget* w : top->findChildren<QWidget*>()) {
        if (!w->isVisible() || !w->isEnabled() || !isControl(w))
            continue;
        // Controls that let clicks through (faded out until hovered, say) take none now.
        bool clickable = true;
        // The attribute also switches off mouse events for a widget's children, so one transparent
        // ancestor is enough to rule the control out.
        for (const QWidget* p = w; p && p != window; p = p->parentWidget())
            clickable = clickable && !p->testAttribute(Qt::WA_TransparentForMouseEvents);
        if (!clickable)
            continue;
        QWidget* shown = w;
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w))
            shown = area->viewport();
        const QRect full(shown->mapTo(window, QPoint(0, 0)), shown->size());
        const QPoint centre = full.center();
        // Passing true also cuts at scroll area viewports, so a button whose centre is scrolled
        // out of sight is skipped even if its edge still shows.
        if (full.isEmpty() || !shownPart(shown, full, true).contains(centre))
            continue;
        QWidget* hit = window->childAt(centre);
        // A hit on the control's own child, such as a text area's viewport or an icon button
        // inside a line edit, still counts as reaching the control.
        if (!hit || hit == w || w->isAncestorOf(hit))
            continue;
        out << describe(w) + u" under " + describe(hit);
    }
    return out;
}

QStringList cutTexts(QWidget* top)
{
    QStringList out;
    QWidget* window = top->window();
    for (QLabel* label : top->findChildren<QLabel*>()) {
        const QString text = label->text();
        // Pictures have no text to measure, and rich text would be measured with its tags as if
        // they were letters.
        if (!label->isVisible() || text.isEmpty() || !label->pixmap().isNull() ||
            (label->textFormat() != Qt::PlainText && Qt::mightBeRichText(text)))
            continue;
        const QString what = describe(label);
        // contentsRect() does not take off the label's own margin(), so it is removed here to get
        // the box the text is laid out in.
        const QRect box = label->contentsRect().marginsRemoved(
            QMargins(label->margin(), label->margin(), label->margin(), label->margin()));
        if (label->wordWrap()) {
            if (label->heightForWidth(label->width()) > label->height() + 1)
                out << what + u": wrapped lines below its box";
            QTextLayout layout(text, label->font());
            QTextOption option;
            option.setWrapMode(QTextOption::WordWrap);
            layout.setTextOption(option);
            layout.beginLayout();
            // WordWrap breaks only between words, so a line wider than the box means that a single
            // word does not fit. Each line needs its width set before the next is created.
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(box.width());
                if (line.naturalTextWidth() > box.width() + 1) {
                    out << what + u": a word wider than the label";
                    break;
                }
            }
            layout.endLayout();
        }
        const int flags = int(label->alignment()) | (label->wordWrap() ? int(Qt::TextWordWrap) : 0);
        const QRect drawn = label->fontMetrics().boundingRect(box, flags, text);
        // Limited to the label's own box, so text that overflows the label itself is not blamed on
        // the container below.
        const QRect inWindow = QRect(label->mapTo(window, drawn.topLeft()), drawn.size()) &
                               QRect(label->mapTo(window, QPoint(0, 0)), label->size());
        const QRect shown = shownPart(label, inWindow, false);
        // Text hidden entirely is not counted as cut. Of a text 20 px high, 19 px showing passes
        // and 18 is reported.
        if (!shown.isEmpty() && (shown.height() < inWindow.height() - 1 || shown.width() < inWindow.width() - 1))
            out << what + u": cut by its container";
    }
    return out;
}

namespace {

// The least size a layout should give the widget: its minimum size where set, else its minimum size hint,
// or its size hint where its policy does not let it shrink; a height for its width where it has one.
QSize leastSize(const QWidget* w)
{
    const QSizePolicy policy = w->sizePolicy();
    const QSize hint = w->sizeHint();
    const QSize minHint = w->minimumSizeHint();
    // A minimum of 0 means none was set. The Fixed, Minimum and MinimumExpanding policies lack the
    // shrink flag, so for them the size hint is the floor.
    int width = w->minimumWidth() > 0                                   ? w->minimumWidth()
                : (policy.horizontalPolicy() & QSizePolicy::ShrinkFlag) ? minHint.width()
                                                                        : hint.width();
    int height = w->minimumHeight() > 0                                ? w->minimumHeight()
                 : w->hasHeightForWidth()                              ? w->heightForWidth(w->width())
                 : (policy.verticalPolicy() & QSizePolicy::ShrinkFlag) ? minHint.height()
                                                                       : hint.height();
    // A maximum below the hint wins: a widget capped at 40 px whose hint is 60 is measured against
    // 40.
    return QSize(width, height).boundedTo(w->maximumSize());
}

} // namespace

QStringList squeezedWidgets(QWidget* top)
{
    constexpr int kLeastListHeight = 120;
    QStringList out;
    for (QWidget* w : top->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->isWindow())
            continue;
        // A maximum above 0 means the content does not fit, so a low area that shows everything is
        // not reported.
        if (auto* area = qobject_cast<QScrollArea*>(w); area && area->widget() &&
                                                        area->verticalScrollBar()->maximum() > 0 &&
                                                        area->viewport()->height() < kLeastListHeight)
            out << describe(w) + u": a scrolling list " + QString::number(area->viewport()->height()) + u" px high";
        const QWidget* parent = w->parentWidget();
        // Only widgets placed by their parent's own layout are judged, since the others get their
        // size from elsewhere, such as a scroll area or a direct setGeometry call.
        if (!parent || !parent->layout() || parent->layout()->indexOf(w) < 0 || isViewport(parent))
            continue;
        const QSize least = leastSize(w);
        const QSizePolicy policy = w->sizePolicy();
        // With a least height of 40, 39 passes and 38 is reported. A widget short both ways is
        // listed once, for its height; an Ignored policy skips that direction, as layouts
        // disregard the hint there.
        if (policy.verticalPolicy() != QSizePolicy::Ignored && w->height() < least.height() - 1)
            out << describe(w) + u": squeezed to " + QString::number(w->height()) + u" of " +
                       QString::number(least.height()) + u" px high";
        else if (policy.horizontalPolicy() != QSizePolicy::Ignored && w->width() < least.width() - 1)
            out << describe(w) + u": squeezed to " + QString::number(w->width()) + u" of " +
                       QString::number(least.width()) + u" px wide";
    }
    return out;
}

bool isLonelyLastLine(const QString& line)
{
    static const QString marks = QStringLiteral("」』）)】》〉。，、！？!?.,;；：:…\"'”’ ");
    int characters = 0;
    // Skipping low surrogates counts an emoji pair as one character. "好的。" counts 2 and is lonely,
    // "可以了" counts 3 and is not; an empty line counts 0 and is lonely too.
    for (const QChar c : line)
        characters += !marks.contains(c) && !c.isLowSurrogate() ? 1 : 0;
    return characters < 3;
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
    // QTest needs the columns before the first row, and each row must stream its values in the
    // same order and with the same types.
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
    // Returns to fixed defaults, not to the theme set before, so when a nested scope ends the
    // outer scope's theme no longer applies.
    ThemeController::instance().setDark(false);
    ThemeController::instance().setThemePackId(ThemePack::all().first().id);
}

} // namespace renderShot

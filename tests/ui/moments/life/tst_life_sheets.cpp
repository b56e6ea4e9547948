/*
 * Drives the life settings sheet, the quote library and the quote dialog inside a LifeRig, and
 * checks both the widgets and what ends up in rig.state. The helpers open a sheet, let it settle
 * and hand back the form inside it; openSettings also keeps the sheet's answer in a SettingsRun,
 * since that answer arrives only when the sheet closes. A click that opens or closes something
 * needs a settle() before the next lookup. Expected day counts rest on the rig's today being 10
 * March 2025, and the quote tests on a built-in list of 16.
 */
#include "config/life_quotes.h"
#include "accessible_names.h"
#include "kit/controls/length_limit.h"
#include "kit/icons/calendar_icons.h"
#include "kit/sheets/app_sheet.h"
#include "kit/sheets/confirm_dialog.h"
#include "kit/sheets/date_picker_dialog.h"
#include "life_rig.h"
#include "moments/life_quotes_editor_sheet.h"
#include "moments/life_settings_sheet.h"
#include "moments/quote_edit_dialog.h"
#include "overlay_find.h"
#include "render_shot.h"
#include "sheet_fit.h"
#include "test_registry.h"
#include "theme/theme_controller.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTextCharFormat>
#include <QToolButton>

namespace {

// Two levels hold three endings: an inner true for saved, false for switched off and nullopt for
// dismissed. An empty outer level means that the sheet is still open.
struct SettingsRun {
    std::optional<std::optional<bool>> result; // set once the sheet's wait ended
};

// The run is taken by value, so the coroutine frame shares its ownership and can write the answer
// after openSettings has returned. The rig is only referenced, so the test must keep it alive
// while the sheet is open.
QCoro::Task<void> runSettings(LifeRig& rig, std::shared_ptr<SettingsRun> run)
{
    const std::optional<bool> value = co_await showLifeSettingsSheet(rig.nav(), *rig.state);
    // emplace fills the outer level even when `value` is empty, which tells a dismissed sheet from
    // one still waiting.
    run->result.emplace(value);
}

// Dropping the returned task does not end the coroutine: it runs on until the sheet closes and
// then fills `run`. The form is a descendant of the sheet, so the pointer is good only while that
// sheet exists.
LifeSettingsForm* openSettings(LifeRig& rig, const std::shared_ptr<SettingsRun>& run)
{
    (void)runSettings(rig, run);
    settle();
    return openOverlay<AppSheet>(rig.root.get())->findChild<LifeSettingsForm*>();
}

// Nothing waits for this sheet to end: edits made in the library reach rig.state while it is open,
// and the tests read them there.
LifeQuotesEditorForm* openQuotes(LifeRig& rig)
{
    (void)showLifeQuotesEditorSheet(rig.nav(), *rig.state);
    settle();
    return openOverlay<AppSheet>(rig.root.get())->findChild<LifeQuotesEditorForm*>();
}

// Takes a row index, or a negative number for the add button, and returns the dialog this opens.
// The rows are fetched anew on each call because saving and deleting change the list; an index has
// to be below rows().size().
QuoteEditDialog* editRow(LifeRig& rig, LifeQuotesEditorForm* form, int row)
{
    if (row < 0)
        form->addButton()->click();
    else
        QTest::mouseClick(form->rows().at(row), Qt::LeftButton);
    settle();
    return openOverlay<QuoteEditDialog>(rig.root.get());
}

// Selecting everything first makes the insertion replace the old quote; in an empty field it just
// inserts. The text must leave the save button enabled, since click() does nothing on a disabled
// button. Callers treat `dialog` as closed afterwards.
void answer(QuoteEditDialog* dialog, const QString& text)
{
    dialog->field()->selectAll();
    dialog->field()->insertPlainText(text);
    dialog->saveButton()->click();
    settle();
}

// The widest run of empty columns between the first and the last inked column of `area`: the gap a reader
// sees inside a line of text. Ink is what stands out from the area's top-left pixel.
int widestGapLifeSheets(const QImage& image, QRect area)
{
    // The reference is a single pixel, so the caller has to pass an area whose top-left corner
    // holds no ink.
    const int background = qGray(image.pixel(area.topLeft()));
    int widest = 0;
    int run = 0;
    // Empty columns before the first ink are counted in `run` but dropped, because `inked` is
    // still false there; those after the last ink never reach `widest`. With ink in columns 3 and
    // 9 and nothing between, the run covers 4 to 8 and the result is 5.
    bool inked = false;
    for (int x = area.left(); x <= area.right(); ++x) {
        bool ink = false;
        // Grey values go from 0 to 255 and must differ by more than 60, so faint antialiased edges
        // count as empty. One such pixel settles the column and ends the inner loop.
        for (int y = area.top(); y <= area.bottom() && !ink; ++y)
            ink = std::abs(qGray(image.pixel(x, y)) - background) > 60;
        if (ink) {
            if (inked)
                widest = std::max(widest, run);
            inked = true;
            run = 0;
        } else {
            ++run;
        }
    }
    return widest;
}

// The same gap in `text` written at once in the button's font and colour.
int gapWrittenTogetherLifeSheets(const QToolButton* button, const QString& text)
{
    // The 20 spare pixels leave about ten blank columns on either side of the centred text, which
    // keeps the top-left pixel free of ink.
    QImage image(button->fontMetrics().horizontalAdvance(text) + 20, button->height(), QImage::Format_ARGB32);
    image.fill(currentTheme().controls.dialogBackground);
    QPainter painter(&image);
    painter.setFont(button->font());
    painter.setPen(currentTheme().scheme.onSurface);
    painter.drawText(image.rect(), Qt::AlignCenter, text);
    // Painting has to be finished before the image's pixels are read.
    painter.end();
    return widestGapLifeSheets(image, image.rect());
}

} // namespace

// Each test builds a LifeRig of its own, so nothing stored by one reaches the next. A slot ending
// in _data supplies the rows for the slot of the same name without that ending.
class TstLifeSheets : public QObject {
    Q_OBJECT
private slots:
    // Follows the setting through one rig: not set, filled in, saved, opened again and switched
    // off. The order matters, since the second opening starts from what the first one left in
    // rig.state.
    void settingsSavedThenSwitchedOff()
    {
        LifeRig rig;
        auto run = std::make_shared<SettingsRun>();
        LifeSettingsForm* form = openSettings(rig, run);
        QCOMPARE(form->birthLabel()->text(), QStringLiteral("未设置"));
        // isVisibleTo(form) asks whether the label would show if the form did, so the answer does
        // not depend on the sheet itself being on screen.
        QVERIFY(!form->previewLabel()->isVisibleTo(form));
        QVERIFY(!form->saveButton()->isEnabled());
        QVERIFY(!form->switchOffButton()->isVisibleTo(form));
        QVERIFY(form->spanChip(1)->isChecked()); // 78 when never set
        QCOMPARE(form->quoteCountLabel()->text(), QStringLiteral("寄语库 16 句，每日轮换 · 点击编辑或新增"));
        const QStringList unnamed = accessibleNames::unnamedControls(form);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u'\n')));
        QCOMPARE(form->birthRow()->accessibleName(), QStringLiteral("出生日期"));
        QCOMPARE(form->birthRow()->accessibleDescription(), QStringLiteral("未设置"));
        QCOMPARE(form->quoteCard()->accessibleName(), QStringLiteral("卡片寄语"));

        form->birthRow()->click();
        settle();
        auto* picker = openOverlay<DatePickerDialog>(rig.root.get());
        QCOMPARE(picker->helpText(), QStringLiteral("选择出生日期"));
        // With no birth date stored the picker starts on 1 January 1995, and the rig's today is
        // the latest day it offers.
        QCOMPARE(picker->calendar()->selectedDate(), QDate(1995, 1, 1));
        QCOMPARE(picker->calendar()->minimumDate(), QDate(1900, 1, 1));
        QCOMPARE(picker->calendar()->maximumDate(), QDate(2025, 3, 10));
        // In the theme like the other pickers: its own chevrons, weekends in the days' colour.
        const ColorScheme& scheme = currentTheme().scheme;
        QCalendarWidget* calendar = picker->calendar();
        auto* previous = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth"));
        QVERIFY(previous);
        // QIcon has no equality operator, so both icons are drawn at 20 pixels and compared as
        // images.
        QCOMPARE(previous->icon().pixmap(20).toImage(),
                 CalendarIcons::icon(CalendarIcon::chevronLeft, scheme.onSurfaceVariant).pixmap(20).toImage());
        QCOMPARE(previous->accessibleName(), QStringLiteral("上个月"));
        QCOMPARE(calendar->weekdayTextFormat(Qt::Sunday).foreground().color(), scheme.onSurface);
        // Weeks start on Monday and the month is titled as elsewhere, year first, also after turning pages.
        QCOMPARE(calendar->firstDayOfWeek(), Qt::Monday);
        auto* yearButton = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_yearbutton"));
        auto* monthButton = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
        // Reads both buttons at each call, so it gives the current title after a page turn. It
        // joins year and month whatever their places on screen; the geometry check that follows
        // covers those.
        const auto title = [&]() -> QString { return yearButton->text() + monthButton->text(); };
        QCOMPARE(title(), QStringLiteral("1995年1月"));
        QVERIFY(yearButton->geometry().right() < monthButton->geometry().left());
        // One step back from January crosses the year, so both halves of the title have to change.
        calendar->showPreviousMonth();
        QCOMPARE(title(), QStringLiteral("1994年12月"));
        calendar->setCurrentPage(1996, 1);
        QCOMPARE(title(), QStringLiteral("1996年1月"));
        // The two halves read as one title, with no more room between them than the text written at once.
        settle();
        QWidget* bar = calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"));
        QImage shown(bar->size(), QImage::Format_ARGB32);
        shown.fill(currentTheme().controls.dialogBackground); // the panel behind the see-through bar
        // DrawChildren alone leaves out the bar's own background, so the colour filled in above
        // stays behind the letters and gives the gap measurement an even ground.
        bar->render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);
        // geometry() is in the parent's coordinates, which match the picture of the bar as long as
        // the buttons sit directly in it.
        const QRect titleArea = yearButton->geometry().united(monthButton->geometry()).adjusted(0, 2, 0, -2);
        const int gap = widestGapLifeSheets(shown, titleArea);
        const int together = gapWrittenTogetherLifeSheets(yearButton, title());
        // One column more than in the text written at once is tolerated.
        QVERIFY2(gap <= together + 1, qPrintable(QStringLiteral("%1 > %2").arg(gap).arg(together)));
        // Choosing the shown month again keeps the title as it is.
        monthButton->menu()->actions().first()->trigger();
        settle();
        // The page stood on January 1996 and the menu's first entry is January, so the page does
        // not move and only the button's text could have changed.
        QCOMPARE(title(), QStringLiteral("1996年1月"));
        picker->pick(QDate(1990, 6, 15));
        settle();
        QCOMPARE(form->birthLabel()->text(), QStringLiteral("1990年6月15日"));
        QCOMPARE(form->birthRow()->accessibleDescription(), QStringLiteral("1990年6月15日"));
        QVERIFY(form->saveButton()->isEnabled());
        QVERIFY(!form->switchOffButton()->isVisibleTo(form)); // nothing stored yet

        // Chip 2 stands for 85 years and takes the slider along. 86 matches no chip, so all four
        // have to be unchecked once the slider moves there.
        form->spanChip(2)->click();
        QCOMPARE(form->slider()->value(), 85);
        form->slider()->setValue(86);
        QCOMPARE(form->years(), 86);
        for (int i = 0; i < 4; ++i)
            QVERIFY(!form->spanChip(i)->isChecked());
        QCOMPARE(form->yearsLabel()->text(), QStringLiteral("86 岁"));
        // 15 June 2076, from 10 March 2025.
        QCOMPARE(form->_previewDaysLeft(), QDate(2025, 3, 10).daysTo(QDate(2076, 6, 15)));
        // The end is the birth date plus 86 years. From 10 March 2025 to 10 March 2076 are 51
        // years with 13 leap days, 18628 days, and 97 more lead to 15 June: 18725.
        QCOMPARE(form->previewLabel()->text(),
                 QStringLiteral("按此设置，你的生命值仅余 %1 天").arg(QDate(2025, 3, 10).daysTo(QDate(2076, 6, 15))));
        QCOMPARE(rig.state->lifeExpectancyYears(), 78); // stored only on saving

        form->saveButton()->click();
        settle();
        QCOMPARE(run->result, std::optional<std::optional<bool>>(true));
        QCOMPARE(rig.state->lifeBirthDate(), std::optional<QDate>(QDate(1990, 6, 15)));
        QCOMPARE(rig.state->lifeExpectancyYears(), 86);

        // A fresh run starts with an empty result, so the true left by the first sheet cannot be
        // taken for an answer of this one.
        auto second = std::make_shared<SettingsRun>();
        form = openSettings(rig, second);
        QCOMPARE(form->years(), 86);
        QVERIFY(form->switchOffButton()->isVisibleTo(form));
        form->switchOffButton()->click();
        settle();
        // Switching off clears the birth date alone; the 86 years stay stored.
        QCOMPARE(second->result, std::optional<std::optional<bool>>(false));
        QVERIFY(!rig.state->lifeBirthDate());
        QCOMPARE(rig.state->lifeExpectancyYears(), 86);
    }

    void closingDiscardsTheLifespanAndLongPastEndsReadZero()
    {
        LifeRig rig;
        // Born in 1900 with 50 years, the end falls on 1 January 1950, long before the rig's
        // today. The preview has to stop at 0 there instead of going negative.
        rig.state->setLifeSettings(QDate(1900, 1, 1), 78);
        auto run = std::make_shared<SettingsRun>();
        LifeSettingsForm* form = openSettings(rig, run);
        form->setYears(50);
        QCOMPARE(form->previewLabel()->text(), QStringLiteral("按此设置，你的生命值仅余 0 天"));
        openOverlay<AppSheet>(rig.root.get())->dismiss();
        settle();
        // std::in_place builds an outer level that holds an empty inner one. A bare nullopt would
        // leave the outer level empty, which means that the sheet has not ended.
        QCOMPARE(run->result, std::optional<std::optional<bool>>(std::in_place, std::nullopt));
        QCOMPARE(rig.state->lifeExpectancyYears(), 78);
    }

    void quotesEditedAwayFromAndBackToTheBuiltInList()
    {
        LifeRig rig;
        const QStringList builtIn = LifeQuotes::builtIn();
        LifeQuotesEditorForm* form = openQuotes(rig);
        QCOMPARE(form->rows().size(), 16);
        QVERIFY(!form->resetButton()->isEnabled());
        QCOMPARE(form->countLabel()->text(), QStringLiteral("共 16 句 · 每日轮换"));
        // A row counts when it is marked as today's and also holds the quote shown on the card, so
        // a total of 1 proves that the mark sits on the right row and on no second row with that
        // text.
        int todays = 0;
        for (QuoteRow* row : form->rows())
            todays += row->isToday() && row->quote() == rig.state->lifeCardQuote() ? 1 : 0;
        QCOMPARE(todays, 1);

        QuoteEditDialog* dialog = editRow(rig, form, 2);
        QCOMPARE(dialog->titleText(), QStringLiteral("编辑寄语"));
        QCOMPARE(dialog->field()->toPlainText(), builtIn.at(2));
        QVERIFY(dialog->deleteButton());
        // The blanks around the text are there to be trimmed; the row is expected to hold the bare
        // quote.
        answer(dialog, QStringLiteral("  改过的一句  "));
        QVERIFY(rig.state->lifeQuotesCustomized());
        QCOMPARE(form->rows().size(), 16);
        QCOMPARE(form->rows().at(2)->quote(), QStringLiteral("改过的一句"));
        QVERIFY(form->resetButton()->isEnabled());

        // Back to the built-in wording: the built-in list again.
        answer(editRow(rig, form, 2), builtIn.at(2));
        // Whether the list counts as customized depends on its content, not on an edit having been
        // made: with the old wording back, the flag drops and reset is disabled again.
        QVERIFY(!rig.state->lifeQuotesCustomized());
        QVERIFY(!form->resetButton()->isEnabled());

        // A new quote goes to the front; one equal to an existing quote keeps only the earlier one.
        dialog = editRow(rig, form, -1);
        QCOMPARE(dialog->titleText(), QStringLiteral("新增寄语"));
        QVERIFY(!dialog->deleteButton());
        QVERIFY(!dialog->saveButton()->isEnabled());
        answer(dialog, builtIn.at(5));
        // The new copy stands at index 0 and pushes the old one from 5 to 6, where it is dropped
        // as the later duplicate: 16 plus 1 minus 1 leaves 16.
        QCOMPARE(rig.state->lifeQuotes().first(), builtIn.at(5));
        QCOMPARE(rig.state->lifeQuotes().size(), 16);
        answer(editRow(rig, form, -1), QStringLiteral("每天进步一点点"));
        QCOMPARE(form->rows().size(), 17);
        QCOMPARE(form->rows().first()->quote(), QStringLiteral("每天进步一点点"));
        QCOMPARE(form->countLabel()->text(), QStringLiteral("共 17 句 · 每日轮换"));

        // Reset asks first.
        form->resetButton()->click();
        settle();
        auto* confirm = openOverlay<DangerConfirmDialog>(rig.root.get());
        QCOMPARE(confirm->confirmButton()->text(), QStringLiteral("恢复"));
        confirm->confirmButton()->click();
        settle();
        QCOMPARE(rig.state->lifeQuotes(), builtIn);
    }

    void quotesDeletedDownToOne()
    {
        LifeRig rig;
        LifeQuotesEditorForm* form = openQuotes(rig);
        // Deletes the first row until one is left, 15 rounds from 16. The dialog is opened afresh
        // in each round because the row at index 0 is then another quote, and the built-in list's
        // last quote is the one that remains.
        while (form->rows().size() > 1) {
            QuoteEditDialog* dialog = editRow(rig, form, 0);
            QVERIFY(dialog->deleteButton());
            dialog->deleteButton()->click();
            settle();
        }
        QCOMPARE(rig.state->lifeQuotes(), QStringList{LifeQuotes::builtIn().last()});
        QuoteEditDialog* last = editRow(rig, form, 0);
        // The last quote offers no delete button, which keeps the library from becoming empty
        // through this dialog.
        QVERIFY(!last->deleteButton());
        last->cancelButton()->click();
        settle();
        QCOMPARE(rig.state->lifeQuotes().size(), 1);
    }

    void quoteDialogLimitsAndWaysOut()
    {
        LifeRig rig;
        LifeQuotesEditorForm* form = openQuotes(rig);
        // The dialog may be deleted once it closes; QPointer then turns null instead of dangling,
        // so it can still be tested after Esc.
        QPointer<QuoteEditDialog> dialog = editRow(rig, form, -1);
        QCOMPARE(dialog->field()->accessibleName(), QStringLiteral("寄语"));
        QVERIFY(!lengthLimitLine(dialog->field()));
        // A paste that is too long is cut and not refused: of 45 characters the first 40 stay.
        // With the field full, one more character is dropped.
        dialog->field()->insertPlainText(QString(45, u'字'));
        QCOMPARE(dialog->field()->toPlainText(), QString(40, u'字'));
        dialog->field()->insertPlainText(QStringLiteral("多"));
        QCOMPARE(dialog->field()->toPlainText().size(), 40);
        // The limit is told under the field, inside the dialog, which grows to show it.
        QLabel* limit = lengthLimitLine(dialog->field());
        QVERIFY(limit);
        QCOMPARE(limit->text(), QStringLiteral("最多 40 个字"));
        // The dialog needs a layout pass to grow around the new line; the positions checked next
        // would otherwise be those from before.
        settle();
        QVERIFY(limit->isVisible());
        QVERIFY(dialog->panel()->rect().contains(limit->mapTo(dialog->panel(), limit->rect().bottomRight())));
        QVERIFY(limit->mapTo(dialog->panel(), QPoint(0, 0)).y() >= dialog->field()->geometry().bottom());
        QVERIFY(dialog->saveButton()->mapTo(dialog->panel(), QPoint(0, 0)).y() > limit->mapTo(dialog->panel(), QPoint(0, 0)).y());
        QVERIFY(!rig.bar());
        // Esc and the scrim change nothing.
        QTest::keyClick(dialog, Qt::Key_Escape);
        settle();
        // Either outcome counts as closed: the dialog is already deleted, or it still exists but
        // has finished.
        QVERIFY(!dialog || dialog->isFinished());
        QVERIFY(!rig.state->lifeQuotesCustomized());

        dialog = editRow(rig, form, -1);
        dialog->dismiss();
        settle();
        QVERIFY(!rig.state->lifeQuotesCustomized());

        // Enter answers "保存" only with text.
        dialog = editRow(rig, form, -1);
        // The key goes to the field and not to the dialog, because Return in a plain text edit
        // would normally start a new line and has to be caught there.
        QTest::keyClick(dialog->field(), Qt::Key_Return);
        settle();
        QVERIFY(!dialog->isFinished());
        dialog->field()->insertPlainText(QStringLiteral("回车保存"));
        QTest::keyClick(dialog->field(), Qt::Key_Return);
        settle();
        QCOMPARE(rig.state->lifeQuotes().first(), QStringLiteral("回车保存"));
    }

    void quoteCardOfTheSettingsOpensTheLibrary()
    {
        LifeRig rig;
        auto run = std::make_shared<SettingsRun>();
        LifeSettingsForm* form = openSettings(rig, run);
        QVERIFY(!form->quoteLabel()->text().isEmpty());
        form->quoteCard()->click();
        settle();
        // The library opens as a second sheet while the settings sheet stays open below. The
        // lookup has to yield the upper one, as the settings sheet is not expected to hold a
        // LifeQuotesEditorForm.
        LifeQuotesEditorForm* quotes = openOverlay<AppSheet>(rig.root.get())->findChild<LifeQuotesEditorForm*>();
        QVERIFY(quotes);
        answer(editRow(rig, quotes, -1), QStringLiteral("新的"));
        // The settings form follows the state while it is covered: 16 quotes plus the new one make
        // 17.
        QCOMPARE(form->quoteCountLabel()->text(), QStringLiteral("寄语库 17 句，每日轮换 · 点击编辑或新增"));
    }
    // The tallest form (a birth date stored, so the preview and "关闭生命值" show, and a long quote) in a low
    // window: the sheet stays inside the window, both buttons show whole without scrolling, and
    // "点亮生命值" saves.
    void buttonsShowInASmallWindow_data()
    {
        // Supplies the window sizes in a column named "size", which the test fetches by that name.
        addWindowSizeRows();
    }
    void buttonsShowInASmallWindow()
    {
        QFETCH(QSize, size);
        LifeRig rig;
        rig.root->resize(size);
        // The stored 80 differs from the 85 of the chip pressed at the end, so finding 85 in the
        // state proves that the button saved.
        rig.state->setLifeSettings(QDate(1990, 6, 15), 80);
        // As the only quote in the library, this long text is the one the card has to show,
        // whatever the day's rotation picks.
        rig.state->setLifeQuotes({QStringLiteral(
            "把每一天都当作礼物来拆开，慢慢地看，认真地过，不辜负清晨的阳光，也不辜负深夜的灯火与书页")});
        auto run = std::make_shared<SettingsRun>();
        LifeSettingsForm* form = openSettings(rig, run);
        QVERIFY(form);
        QVERIFY(form->previewLabel()->isVisibleTo(form));
        QVERIFY(form->switchOffButton()->isVisibleTo(form));

        AppSheet* sheet = openOverlay<AppSheet>(rig.root.get());
        // The casts give both entries one type, which the braced list needs for its element type
        // to be deduced. sheetActionFault returns an empty string when the button is fine and a
        // description otherwise.
        for (QWidget* button :
             {static_cast<QWidget*>(form->switchOffButton()), static_cast<QWidget*>(form->saveButton())}) {
            const QString fault = sheetActionFault(rig.root.get(), sheet, button);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }
        const QStringList covered = renderShot::coveredControls(sheet->panel());
        QVERIFY2(covered.isEmpty(), qPrintable(covered.join(u", ")));
        renderShot::save(rig.root.get(), QStringLiteral("life-settings-%1x%2").arg(size.width()).arg(size.height()));

        form->spanChip(2)->click();
        QTest::mouseClick(form->saveButton(), Qt::LeftButton);
        settle();
        QCOMPARE(run->result, std::optional<std::optional<bool>>(true));
        QCOMPARE(rig.state->lifeExpectancyYears(), 85);
    }
    // The quote library over a low window takes its height from the window, not the screen: it leaves the
    // top of the window in view like the other sheets, and "新增寄语" and "恢复默认" show whole.
    void quoteLibraryFitsASmallWindow_data()
    {
        addWindowSizeRows();
    }
    void quoteLibraryFitsASmallWindow()
    {
        QFETCH(QSize, size);
        LifeRig rig;
        rig.root->resize(size);
        LifeQuotesEditorForm* quotes = openQuotes(rig);
        QVERIFY(quotes);
        AppSheet* sheet = openOverlay<AppSheet>(rig.root.get());
        // The sheet may take at most four fifths of the window's height, rounded down: a window
        // 600 high allows 480.
        QVERIFY(sheet->panel()->height() <= int(size.height() * 0.8));
        for (QWidget* button :
             {static_cast<QWidget*>(quotes->addButton()), static_cast<QWidget*>(quotes->resetButton())}) {
            const QString fault = sheetActionFault(rig.root.get(), sheet, button);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }
        const QStringList covered = renderShot::coveredControls(sheet->panel());
        QVERIFY2(covered.isEmpty(), qPrintable(covered.join(u", ")));
        renderShot::save(rig.root.get(), QStringLiteral("life-quotes-%1x%2").arg(size.width()).arg(size.height()));

        // Beyond the layout, adding a quote has to work at this size too, which brings the library
        // from 16 to 17.
        answer(editRow(rig, quotes, -1), QStringLiteral("新的一句"));
        QCOMPARE(rig.state->lifeQuotes().size(), 17);
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in a source file
// and not in a header.
PLINDO_TEST(TstLifeSheets)
#include "tst_life_sheets.moc"

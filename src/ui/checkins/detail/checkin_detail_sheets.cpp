/*
 * Builds the make-up sheet, the poster chooser and the dialog for one day's record. The two sheets
 * work alike: a builder fills the AppSheet, a click passes a value to closeWith, and the awaiting
 * function turns the resulting QVariant back into a typed optional. The record dialog returns no
 * value; it lays out its panel in the constructor, shows itself there, and its caller simply waits
 * until it is closed.
 */
#include "checkin_detail_sheets.h"

#include "checkin_detail_parts.h"
#include "checkin_detail_texts.h"
#include "kit/icons/calendar_icons.h"
#include "kit/icons/checkin_icons.h"
#include "kit/sheets/app_sheet.h"
#include "kit/sheets/overlay_result.h"
#include "kit/sheets/sheet_list_row.h"
#include "models/checkin.h"
#include "theme/app_tokens.h"
#include "theme/theme_controller.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Builds the sheet's content from rows that already carry their state, so nothing about the goal
// is looked up here. The rows are read only during the build; what a click needs later is copied
// into its handler.
QWidget* makeupSheet(AppSheet& sheet, const QList<CheckinMakeupRow>& rows)
{
    const AppThemeData& theme = currentTheme();
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("checkinMakeupSheet"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 20, 24, 28);
    column->setSpacing(12);
    auto* title = new QLabel(QStringLiteral("补打卡"), content);
    title->setProperty("textRole", QStringLiteral("titleMedium"));
    column->addWidget(title);
    auto* hint = detailLabel(QStringLiteral("只能补最近两天；补打的卡会带上「补打」标记，伙伴也看得到。"),
                             theme.text.bodySmall.font(), theme.scheme.onSurfaceVariant, content);
    hint->setWordWrap(true);
    column->addWidget(hint);
    for (const CheckinMakeupRow& row : rows) {
        auto* line = new QWidget(content);
        line->setObjectName(QStringLiteral("makeupRow"));
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 4, 0, 4);
        auto* words = new QVBoxLayout;
        words->setSpacing(2);
        words->addWidget(
            detailLabel(checkinMakeupDayText(row.day), theme.text.titleSmall.font(), theme.scheme.onSurface, line));
        // Done is tested first, so a day that was checked without being scheduled reads as done
        // and not as a day off.
        const QString state = row.done        ? QStringLiteral("已打过卡")
                              : row.scheduled ? QStringLiteral("可以补打")
                                              : QStringLiteral("这一天不用打卡");
        auto* stateLabel = detailLabel(state, theme.text.bodySmall.font(), theme.scheme.onSurfaceVariant, line);
        stateLabel->setObjectName(QStringLiteral("makeupState"));
        words->addWidget(stateLabel);
        layout->addLayout(words, 1);
        auto* button = new QPushButton(QStringLiteral("补打"), line);
        button->setObjectName(QStringLiteral("makeupButton"));
        button->setProperty("variant", QStringLiteral("tonal"));
        button->setCursor(Qt::PointingHandCursor);
        // Only one of the three states can be chosen: a scheduled day that is not done. The other
        // rows stay visible with a disabled button, and the state text gives the reason.
        button->setEnabled(row.scheduled && !row.done);
        const QDate day = row.day;
        // The date is captured by value because row is a reference that ends with the loop. Using
        // the sheet as the context object drops the connection when the sheet is destroyed, so the
        // captured reference to it is not used afterwards.
        QObject::connect(button, &QPushButton::clicked, &sheet, [&sheet, day] { sheet.closeWith(day); });
        layout->addWidget(button);
        column->addWidget(line);
    }
    return content;
}

QWidget* shareChooser(AppSheet& sheet)
{
    const AppThemeData& theme = currentTheme();
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("checkinShareChooser"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(8, 12, 8, 20);
    column->setSpacing(0);
    // Centres a 24 pixel icon in a fixed box of 32, which keeps the texts of both rows aligned
    // whatever the shape of the icon.
    auto iconBox = [&](const QIcon& icon) {
        auto* box = new QLabel(content);
        box->setPixmap(icon.pixmap(24, 24));
        box->setFixedSize(32, 32);
        box->setAlignment(Qt::AlignCenter);
        return box;
    };
    auto* personal = new SheetListRow(iconBox(CalendarIcons::icon(CalendarIcon::today, theme.scheme.primary)),
                                      QStringLiteral("我的成绩海报"), QStringLiteral("我这个月的打卡月历与连续天数"),
                                      nullptr, content);
    personal->setObjectName(QStringLiteral("sharePersonal"));
    auto* circle = new SheetListRow(iconBox(CheckinIcons::icon(CheckinIcon::people, theme.scheme.primary)),
                                    QStringLiteral("伙伴对比海报"), QStringLiteral("全员热力条、连续天数排名与邀请码"),
                                    nullptr, content);
    circle->setObjectName(QStringLiteral("shareCircle"));
    // The choice travels as an int inside the QVariant and is cast back in
    // showCheckinShareChooser, so both ends must keep using the same enum.
    QObject::connect(personal, &QAbstractButton::clicked, &sheet,
                     [&sheet] { sheet.closeWith(int(CheckinShareKind::personal)); });
    QObject::connect(circle, &QAbstractButton::clicked, &sheet,
                     [&sheet] { sheet.closeWith(int(CheckinShareKind::circle)); });
    column->addWidget(personal);
    column->addWidget(circle);
    return content;
}

} // namespace

QCoro::Task<std::optional<QDate>> showCheckinMakeupSheet(QWidget* context, QList<CheckinMakeupRow> rows)
{
    // The rows are captured by value, so the builder holds its own list and does not depend on
    // when the sheet calls it.
    const AppSheet::Builder build = [rows](AppSheet& sheet) { return makeupSheet(sheet, rows); };
    const std::optional<QVariant> result = co_await showAppEditorSheet(context, build);
    // No result means the sheet was closed without a choice, which callers must keep apart from a
    // chosen day.
    if (!result)
        co_return std::nullopt;
    co_return result->toDate();
}

QCoro::Task<std::optional<CheckinShareKind>> showCheckinShareChooser(QWidget* context)
{
    const AppSheet::Builder build = [](AppSheet& sheet) { return shareChooser(sheet); };
    const std::optional<QVariant> result = co_await showAppEditorSheet(context, build);
    if (!result)
        co_return std::nullopt;
    // The reverse of the cast in shareChooser: personal travels as 0 and circle as 1.
    co_return CheckinShareKind(result->toInt());
}

// Fills the panel from top to bottom with the date, the record line, an optional note and the
// close button, then shows the overlay. Creating the object is therefore enough to put it on
// screen.
CheckinDayRecordDialog::CheckinDayRecordDialog(QWidget* context, QDate day, const QString& subject,
                                               const std::optional<CheckinDayRecord>& record)
    : ModalOverlay(context, 0.54)
{
    const AppThemeData& theme = currentTheme();
    panel()->setObjectName(QStringLiteral("checkinDayRecord"));
    paintPanelAsDialog();
    auto* column = new QVBoxLayout(panel());
    column->setContentsMargins(24, 22, 24, 16);
    column->setSpacing(12);
    m_title = new QLabel(QString::number(day.month()) + QStringLiteral(" 月 ") + QString::number(day.day()) +
                             QStringLiteral(" 日"),
                         panel());
    m_title->setProperty("textRole", QStringLiteral("titleLarge"));
    column->addWidget(m_title);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* mark = new QLabel(panel());
    mark->setPixmap(
        CalendarIcons::icon(CalendarIcon::checkCircle, AppSemanticColors::of(theme).success).pixmap(20, 20));
    row->addWidget(mark);
    m_line = detailLabel(checkinDayRecordLine(subject, record), theme.text.bodyMedium.font(), theme.scheme.onSurface,
                         panel());
    row->addWidget(m_line, 1);
    column->addLayout(row);
    // A missing record, a missing note and an empty note all end up as an empty string, and m_note
    // then stays null.
    const QString note = record ? record->note.value_or(QString()) : QString();
    if (!note.isEmpty()) {
        m_note = detailLabel(QStringLiteral("“") + note + QStringLiteral("”"), theme.text.bodyMedium.font(),
                             theme.scheme.onSurfaceVariant, panel());
        m_note->setObjectName(QStringLiteral("recordNote"));
        m_note->setWordWrap(true);
        QColor tint = theme.scheme.primary;
        // An opacity of 0.08 comes out as an alpha of 20 on the scale of 255, which is the number
        // written into the style sheet below.
        tint.setAlphaF(0.08f);
        const QColor text = theme.scheme.onSurfaceVariant;
        // Setting a style sheet replaces the one the label had before, so the text colour is
        // written here again along with the background.
        m_note->setStyleSheet(QStringLiteral("color: rgba(%1,%2,%3,%4); background: rgba(%5,%6,%7,%8);"
                                             " border-radius: 10px; padding: 10px 12px;")
                                  .arg(text.red())
                                  .arg(text.green())
                                  .arg(text.blue())
                                  .arg(text.alpha())
                                  .arg(tint.red())
                                  .arg(tint.green())
                                  .arg(tint.blue())
                                  .arg(tint.alpha()));
        column->addWidget(m_note);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_close = new QPushButton(QStringLiteral("关闭"), panel());
    m_close->setProperty("variant", QStringLiteral("text"));
    m_close->setCursor(Qt::PointingHandCursor);
    buttons->addWidget(m_close);
    column->addLayout(buttons);
    connect(m_close, &QPushButton::clicked, this, &ModalOverlay::dismiss);
    // Comes last because panelGeometry reads the panel's layout, which has to exist and hold its
    // widgets by then.
    showOverlay();
}

QRect CheckinDayRecordDialog::panelGeometry() const
{
    // The panel leaves 64 pixels of the overlay's width free but stays between 240 and 380: an
    // overlay 800 wide gives 380, one of 360 gives 296, and one of 280 gives 240 instead of 216.
    const int width = std::min(380, std::max(240, this->width() - 64));
    // A layout reports a height for a width only if something in it wraps, as the note does.
    // Without such an item Qt returns -1, and the size hint gives the height.
    const int height = panel()->layout()->heightForWidth(width) > 0 ? panel()->layout()->heightForWidth(width)
                                                                    : panel()->layout()->sizeHint().height();
    return centeredPanel(width, height);
}

QCoro::Task<void> showCheckinDayRecord(QWidget* context, QDate day, QString subject,
                                       std::optional<CheckinDayRecord> record)
{
    // The arguments came by value, so they outlive the caller's own variables. The dialog's result
    // is dropped, as there is only one way to answer it.
    auto* dialog = new CheckinDayRecordDialog(context, day, subject, record);
    co_await overlayResult(dialog);
}

#include "plan_draft_task_editor.h"

#include "kit/controls/field_error_line.h"
#include "kit/controls/flow_layout.h"
#include "kit/controls/length_limit.h"
#include "kit/controls/shown_text.h"
#include "kit/icons/item_icons.h"
#include "kit/sheets/app_sheet.h"
#include "kit/sheets/date_picker_dialog.h"
#include "models/routine.h"
#include "plans/wish_plan_engine.h"
#include "repeat_schedule_rows.h"
#include "theme/app_tokens.h"
#include "theme/theme_controller.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

namespace {

constexpr std::array kFixedMinutes{10, 15, 20, 30, 45, 60, 90};

QLabel* captionPlanDraftTaskEditor(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setProperty("textRole", QStringLiteral("labelMedium"));
    return label;
}

} // namespace

QList<int> PlanDraftTaskEditor::minuteChoices(int minutes)
{
    QList<int> out(kFixedMinutes.cbegin(), kFixedMinutes.cend());
    if (minutes > 0 && !out.contains(minutes)) {
        out.append(minutes);
        std::sort(out.begin(), out.end());
    }
    return out;
}

QString PlanDraftTaskEditor::dateText(QDate date)
{
    return QStringLiteral("%1月%2日 %3").arg(date.month()).arg(date.day()).arg(weekdayName(date.dayOfWeek()));
}

PlanDraftTaskEditor::PlanDraftTaskEditor(PlanDraftTask task, PlanPhase phase, bool isNew, AppSheet* sheet,
                                         QWidget* parent)
    : QWidget(parent), m_task(std::move(task)), m_phase(std::move(phase)), m_isNew(isNew), m_sheet(sheet),
      m_minutes(m_task.minutes)
{
    // A date the service placed outside the phase opens on the nearest day of it.
    const QDate fallback = m_task.milestone ? m_phase.end : m_phase.start;
    m_date = std::clamp(m_task.date.value_or(fallback), m_phase.start, std::max(m_phase.start, m_phase.end));

    setObjectName(QStringLiteral("planDraftTaskEditor"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 24);
    column->setSpacing(10);

    const bool routine = m_task.kind == PlanTaskKind::routine;
    m_heading = new QLabel(m_isNew ? (routine ? QStringLiteral("加一件重复做的事") : QStringLiteral("加一件做一次的事"))
                                   : QStringLiteral("改这一条"),
                           this);
    m_heading->setProperty("textRole", QStringLiteral("titleLarge"));
    column->addWidget(m_heading);
    m_phaseLine = new QLabel(
        QStringLiteral("第 %1 阶段 · %2").arg(m_phase.index + 1).arg(cutText(m_phase.title, kTitleMaxLength)), this);
    m_phaseLine->setProperty("textRole", QStringLiteral("secondary"));
    column->addWidget(m_phaseLine);

    m_title = new QLineEdit(m_task.title, this);
    m_title->setObjectName(QStringLiteral("planDraftTaskTitle"));
    m_title->setPlaceholderText(routine ? QStringLiteral("如：练右手扫弦 20 分钟") : QStringLiteral("如：买一把入门吉他"));
    m_title->setMaxLength(kTitleMaxLength);
    tellLengthLimit(m_title, kTitleMaxLength);
    m_title->setAccessibleName(routine ? QStringLiteral("例行名称") : QStringLiteral("事项名称"));
    column->addWidget(m_title);
    m_titleError = new FieldErrorLine(m_title, this);
    column->addWidget(m_titleError);

    column->addWidget(routine ? buildRoutinePart() : buildItemPart());

    m_save = new QPushButton(m_isNew ? QStringLiteral("加上") : QStringLiteral("保存"), this);
    m_save->setObjectName(QStringLiteral("planDraftTaskSave"));
    m_save->setCursor(Qt::PointingHandCursor);
    m_save->setMinimumHeight(44);
    column->addSpacing(6);
    column->addWidget(m_save);
    connect(m_save, &QPushButton::clicked, this, &PlanDraftTaskEditor::_save);

    connect(&ThemeController::instance(), &ThemeController::changed, this, &PlanDraftTaskEditor::refresh);
    refresh();
    if (m_isNew)
        QTimer::singleShot(0, m_title, [title = m_title] { title->setFocus(Qt::OtherFocusReason); });
}

QWidget* PlanDraftTaskEditor::buildRoutinePart()
{
    auto* part = new QWidget(this);
    auto* column = new QVBoxLayout(part);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(10);

    m_schedule = new RepeatScheduleRows(m_task.recurrence, m_task.weekdays, std::clamp(m_task.monthDay, 1, 31),
                                        m_task.time.isValid() ? m_task.time : QTime(20, 0),
                                        {QStringLiteral("每月"), QStringLiteral("号")}, part);
    m_schedule->timeRow()->setObjectName(QStringLiteral("planDraftTaskTime"));
    column->addWidget(m_schedule);

    column->addWidget(captionPlanDraftTaskEditor(QStringLiteral("每次多久"), part));
    m_minuteBox = new QWidget(part);
    auto* minutes = new FlowLayout(m_minuteBox, 8, 8);
    minutes->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_minuteBox);
    return part;
}

QWidget* PlanDraftTaskEditor::buildItemPart()
{
    m_dateRow = pickerRow(m_task.milestone ? QStringLiteral("最晚哪天做到") : QStringLiteral("哪天做"), m_dateValue, this);
    m_dateRow->setObjectName(QStringLiteral("planDraftTaskDate"));
    connect(m_dateRow, &QPushButton::clicked, this, [this] { (void)pickDate(); });
    return m_dateRow;
}

QList<int> PlanDraftTaskEditor::weekdays() const
{
    QList<int> out = m_schedule ? m_schedule->weekdays() : QList<int>();
    std::sort(out.begin(), out.end());
    return out;
}

QString PlanDraftTaskEditor::errorText() const
{
    return m_titleError->fault();
}

QLabel* PlanDraftTaskEditor::titleError() const
{
    return m_titleError;
}

QPushButton* PlanDraftTaskEditor::minuteChip(int minutes) const
{
    const qsizetype at = m_offered.indexOf(minutes);
    return at >= 0 && at < m_minuteChips.size() ? m_minuteChips.at(at) : nullptr;
}

void PlanDraftTaskEditor::chooseMinutes(int minutes)
{
    const QString retitled = WishPlanEngine::retitleMinutes(m_title->text(), m_minutes, minutes);
    if (retitled != m_title->text())
        m_title->setText(retitled);
    m_minutes = minutes;
    refresh();
}

void PlanDraftTaskEditor::setDate(QDate date)
{
    if (!date.isValid())
        return;
    m_date = std::clamp(date, m_phase.start, std::max(m_phase.start, m_phase.end));
    refresh();
}

void PlanDraftTaskEditor::rebuildMinuteChips()
{
    const QList<int> offered = minuteChoices(m_minutes);
    if (offered != m_offered) {
        // Chips are replaced only when the offer changes, so a chip being clicked is not pulled from under it.
        for (QPushButton* chip : std::as_const(m_minuteChips))
            chip->deleteLater();
        m_minuteChips.clear();
        m_offered = offered;
        for (int n : std::as_const(m_offered)) {
            auto* chip = new QPushButton(QStringLiteral("%1 分钟").arg(n), m_minuteBox);
            chip->setProperty("variant", QStringLiteral("chip"));
            chip->setCheckable(true);
            chip->setCursor(Qt::PointingHandCursor);
            connect(chip, &QPushButton::clicked, this, [this, n] { chooseMinutes(n); });
            m_minuteBox->layout()->addWidget(chip);
            m_minuteChips.append(chip);
        }
    }
    for (qsizetype i = 0; i < m_minuteChips.size(); ++i)
        m_minuteChips.at(i)->setChecked(m_offered.at(i) == m_minutes);
}

void PlanDraftTaskEditor::refresh()
{
    const AppThemeData& theme = currentTheme();
    if (m_schedule)
        rebuildMinuteChips();
    if (m_dateRow) {
        const QColor muted = theme.scheme.onSurfaceVariant;
        m_dateValue->setText(dateText(m_date));
        m_dateValue->setFont(AppTextRoles::bodyStrong(theme.text).font());
        m_dateRow->findChild<QLabel*>(QStringLiteral("rowIcon"))
            ->setPixmap(ItemIcons::icon(m_task.milestone ? ItemIcon::flag : ItemIcon::event, muted).pixmap(20, 20));
    }
}

void PlanDraftTaskEditor::_save()
{
    const QString title = m_title->text().trimmed();
    if (title.isEmpty()) {
        m_titleError->showFault(QStringLiteral("写下要做的事"));
        return;
    }
    m_task.title = title;
    m_task.minutes = m_minutes;
    if (m_task.kind == PlanTaskKind::routine) {
        if (m_schedule->recurrence() == RecurrenceType::weekly && m_schedule->weekdays().isEmpty())
            m_schedule->setWeekdays({m_phase.start.dayOfWeek()});
        m_task.recurrence = m_schedule->recurrence();
        m_task.weekdays = weekdays();
        m_task.monthDay = m_schedule->monthDay();
        const QTime time = m_schedule->time();
        m_task.time = QTime(time.hour(), time.minute());
    } else {
        m_task.date = m_date;
    }
    if (onSaved)
        onSaved(m_task);
    if (m_sheet)
        m_sheet->closeWith(true);
}

QCoro::Task<void> PlanDraftTaskEditor::pickDate()
{
    QPointer<PlanDraftTaskEditor> self(this);
    const QDate initial = m_date;
    const QDate first = m_phase.start;
    const QDate last = std::max(m_phase.start, m_phase.end);
    const QString help = QStringLiteral("第 %1 阶段之内").arg(m_phase.index + 1);
    const std::optional<QDate> picked = co_await showAppDatePicker(this, initial, first, last, help);
    if (self && picked)
        self->setDate(*picked);
}

QCoro::Task<std::optional<PlanDraftTask>> showPlanDraftTaskEditor(QWidget* context, PlanDraftTask task,
                                                                  PlanPhase phase, bool isNew)
{
    auto saved = std::make_shared<std::optional<PlanDraftTask>>();
    const AppSheet::Builder build = [task, phase, isNew, saved](AppSheet& sheet) -> QWidget* {
        auto* editor = new PlanDraftTaskEditor(task, phase, isNew, &sheet);
        editor->onSaved = [saved](const PlanDraftTask& result) { *saved = result; };
        return editor;
    };
    const std::optional<QVariant> result = co_await showAppEditorSheet(context, build, 0.9);
    if (!result || !result->toBool())
        co_return std::nullopt;
    co_return *saved;
}

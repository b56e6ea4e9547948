/*
 * Builds the life settings form and runs it in an editor sheet. Birth date and lifespan are copied
 * from AppState into m_birth and m_years and edited as drafts there; the chips, the slider and the
 * date picker change a draft and then call refresh, which brings the controls in line with it. The
 * drafts go back to the state only through _save. The quote card works apart from them: it follows
 * AppState's changed signal through refreshQuote. Saving and switching off close the sheet with
 * true or false, and that value becomes the result of showLifeSettingsSheet.
 */
#include "life_settings_sheet.h"

#include "kit/controls/elided_label.h"
#include "kit/sheets/app_sheet.h"
#include "kit/sheets/date_picker_dialog.h"
#include "kit/sheets/sheet_form_parts.h"
#include "life_quotes_editor_sheet.h"
#include "life_row_button.h"
#include "state/app_state.h"
#include "theme/theme_controller.h"
#include "utils/clock.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace {

QLabel* labelLifeSettingsSheet(const QString& text, const char* role, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setProperty("textRole", QString::fromLatin1(role));
    return l;
}

} // namespace

LifeSettingsForm::LifeSettingsForm(AppState& state, AppSheet* sheet, QWidget* parent)
    : QWidget(parent), m_state(&state), m_sheet(sheet), m_birth(state.lifeBirthDate()),
      m_years(state.lifeExpectancyYears())
{
    setObjectName(QStringLiteral("lifeSettings"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(10);
    column->addWidget(labelLifeSettingsSheet(QStringLiteral("我的生命值"), "titleLarge", this));
    column->addWidget(labelLifeSettingsSheet(QStringLiteral("数据仅保存在本机，不上传、不同步"), "secondary", this));
    column->addSpacing(4);

    auto* birth = new LifeRowButton(LifeIcon::cake, this);
    birth->setAccessibleName(QStringLiteral("出生日期"));
    birth->texts()->addWidget(labelLifeSettingsSheet(QStringLiteral("出生日期"), "bodyLarge", birth));
    m_birthLabel = labelLifeSettingsSheet(QString(), "secondary", birth);
    birth->texts()->addWidget(m_birthLabel);
    m_birthRow = birth;
    column->addWidget(birth);

    column->addSpacing(4);
    column->addWidget(labelLifeSettingsSheet(QStringLiteral("预期寿命"), "titleSmall", this));
    auto* chips = new QHBoxLayout();
    chips->setSpacing(8);
    for (int years : kSpanChoices) {
        auto* chip = new QPushButton(QString::number(years) + QStringLiteral(" 岁"), this);
        chip->setProperty("variant", QStringLiteral("chip"));
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        // Listens to clicked, not toggled: setChecked in refresh does not emit clicked, so
        // updating the chips cannot call setYears again.
        connect(chip, &QPushButton::clicked, this, [this, years] { setYears(years); });
        chips->addWidget(chip);
        m_chips.append(chip);
    }
    chips->addStretch(1);
    column->addLayout(chips);

    auto* sliderRow = new QHBoxLayout();
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setRange(kMinYears, kMaxYears);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(5);
    m_yearsLabel = labelLifeSettingsSheet(QString(), "titleMedium", this);
    m_yearsLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_yearsLabel->setMinimumWidth(64);
    sliderRow->addWidget(m_slider, 1);
    sliderRow->addWidget(m_yearsLabel);
    column->addLayout(sliderRow);
    // Must stay after setRange. The new range lifts the slider from 0 to 50 and emits
    // valueChanged, which would overwrite the m_years read from the state and run refresh before
    // m_preview exists.
    connect(m_slider, &QSlider::valueChanged, this, &LifeSettingsForm::setYears);

    m_preview = labelLifeSettingsSheet(QString(), "bodyMedium", this);
    m_preview->setObjectName(QStringLiteral("lifePreview"));
    m_preview->setWordWrap(true);
    column->addWidget(m_preview);

    column->addSpacing(4);
    column->addWidget(labelLifeSettingsSheet(QStringLiteral("卡片寄语"), "titleSmall", this));
    auto* quote = new LifeRowButton(LifeIcon::quote, this);
    quote->setAccessibleName(QStringLiteral("卡片寄语"));
    auto* quoteText = new ElidedLabel(2, quote);
    quoteText->setProperty("textRole", QStringLiteral("bodyLarge"));
    m_quote = quoteText;
    m_quoteCount = labelLifeSettingsSheet(QString(), "secondary", quote);
    quote->texts()->addWidget(m_quote);
    quote->texts()->addWidget(m_quoteCount);
    m_quoteCard = quote;
    column->addWidget(quote);

    auto* actions = new QWidget(this);
    auto* bottom = new QHBoxLayout(actions);
    bottom->setContentsMargins(0, 0, 0, 0);
    m_off = new QPushButton(QStringLiteral("关闭生命值"), actions);
    m_off->setProperty("variant", QStringLiteral("text"));
    m_save = new QPushButton(QStringLiteral("点亮生命值"), actions);
    m_save->setCursor(Qt::PointingHandCursor);
    bottom->addWidget(m_off);
    bottom->addStretch(1);
    bottom->addWidget(m_save);
    SheetFormParts::addActions(column, m_sheet, {actions});

    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    connect(birth, &QAbstractButton::clicked, this, [this] { (void)_pickBirth(); });
    connect(quote, &QAbstractButton::clicked, this, [this] {
        if (m_state)
            (void)showLifeQuotesEditorSheet(this, *m_state);
    });
    connect(m_off, &QPushButton::clicked, this, [this] {
        if (!m_state)
            return;
        m_state->clearLifeSettings();
        if (m_sheet)
            m_sheet->closeWith(false);
    });
    connect(m_save, &QPushButton::clicked, this, &LifeSettingsForm::_save);
    connect(&state, &AppState::changed, this, &LifeSettingsForm::refreshQuote);
    // The labels above were created empty, so both refreshes are needed for the first display.
    refresh();
    refreshQuote();
}

// The end date is counted from the first of the birth month, so it is valid for each birth day.
// Born on 29 February 2000 with 78 years: 1 February 2078 plus 28 days is 1 March 2078, while
// QDate(2078, 2, 29) would be invalid.
qint64 LifeSettingsForm::_previewDaysLeft() const
{
    if (!m_birth)
        return 0;
    // 29 February carries to 1 March in a year without it.
    const QDate end = QDate(m_birth->year() + m_years, m_birth->month(), 1).addDays(m_birth->day() - 1);
    return std::max<qint64>(0, clockNow().toLocal().date().daysTo(end));
}

void LifeSettingsForm::setYears(int years)
{
    m_years = std::clamp(years, kMinYears, kMaxYears);
    refresh();
}

QCoro::Task<void> LifeSettingsForm::_pickBirth()
{
    // The form can be destroyed while the picker is open. This pointer lives in the coroutine
    // frame, so it can be tested after the co_await before a member is touched.
    QPointer<LifeSettingsForm> self(this);
    const QDate today = clockNow().toLocal().date();
    // Without a birth date the picker opens on 1 January thirty years back; in 2030 that is 1
    // January 2000.
    const QDate initial = m_birth.value_or(QDate(today.year() - 30, 1, 1));
    const std::optional<QDate> picked =
        co_await showAppDatePicker(this, initial, QDate(1900, 1, 1), today, QStringLiteral("选择出生日期"));
    if (!self || !picked)
        co_return;
    // Still a draft: the date only updates the preview and enables the save button.
    m_birth = *picked;
    refresh();
}

void LifeSettingsForm::_save()
{
    // The button is disabled without a birth date, but _save is public and can be called directly,
    // so the condition is checked again.
    if (!m_birth || !m_state)
        return;
    m_state->setLifeSettings(m_birth, m_years);
    if (m_sheet)
        m_sheet->closeWith(true);
}

void LifeSettingsForm::refresh()
{
    m_birthLabel->setText(m_birth ? m_birth->toString(QStringLiteral("yyyy年M月d日")) : QStringLiteral("未设置"));
    m_birthRow->setAccessibleDescription(m_birthLabel->text());
    // A lifespan between the choices, such as 80, leaves every chip unchecked. A click on the chip
    // already checked first unchecks it, and this loop checks it again.
    for (qsizetype i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setChecked(kSpanChoices.at(i) == m_years);
    if (m_slider->value() != m_years) {
        // setValue emits valueChanged, which is connected to setYears and would re-enter refresh,
        // so the signal is held back while the slider follows a chip.
        const QSignalBlocker block(m_slider);
        m_slider->setValue(m_years);
    }
    m_slider->setAccessibleName(QString::number(m_years) + QStringLiteral(" 岁"));
    m_yearsLabel->setText(QString::number(m_years) + QStringLiteral(" 岁"));
    m_preview->setVisible(m_birth.has_value());
    m_preview->setText(QStringLiteral("按此设置，你的生命值仅余 ") + QString::number(_previewDaysLeft()) +
                       QStringLiteral(" 天"));
    const AppThemeData& theme = currentTheme();
    // HexArgb keeps the tint's alpha of 0.1, which a plain name() would drop.
    m_preview->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 12px; padding: 10px 14px;")
                                 .arg(withAlpha(theme.scheme.primary, 0.1).name(QColor::HexArgb),
                                      theme.scheme.onSurface.name()));
    m_save->setEnabled(m_birth.has_value());
    // Goes by the stored birth date, not the draft: picking a date for the first time does not yet
    // offer switching off.
    m_off->setVisible(m_state && m_state->lifeBirthDate().has_value());
}

void LifeSettingsForm::refreshQuote()
{
    if (!m_state)
        return;
    // m_quote is declared as a QLabel, but the constructor stores an ElidedLabel in it. The cast
    // holds only while that stays so.
    static_cast<ElidedLabel*>(m_quote)->setFullText(m_state->lifeCardQuote());
    m_quoteCard->setAccessibleDescription(m_state->lifeCardQuote());
    m_quoteCount->setText(QStringLiteral("寄语库 ") + QString::number(m_state->lifeQuotes().size()) +
                          QStringLiteral(" 句，每日轮换 · 点击编辑或新增"));
    // Repeated from refresh, because a change of the state runs only this method.
    m_off->setVisible(m_state->lifeBirthDate().has_value());
}

QCoro::Task<std::optional<bool>> showLifeSettingsSheet(QWidget* context, AppState& state)
{
    // The builder holds state by reference, and the coroutine frame keeps the builder itself while
    // the sheet is awaited, so state has to live at least until the form has been built.
    const AppSheet::Builder build = [&state](AppSheet& sheet) -> QWidget* { return new LifeSettingsForm(state, &sheet); };
    const std::optional<QVariant> result = co_await showAppEditorSheet(context, build);
    if (!result)
        co_return std::nullopt;
    co_return result->toBool();
}

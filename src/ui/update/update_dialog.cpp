/*
 * Offers an update in a modal dialog, asks before a background package is installed, and links the
 * download controller to the current page. The dialog keeps no download state of its own: button
 * clicks call the controller, its changed signal runs refresh(), and refresh() derives texts, bar
 * and buttons from the current phase. A controller busy with a different build is treated as idle.
 * Whether the update is forced comes from comparing build numbers, and it decides which ways of
 * closing exist.
 */
#include "update_dialog.h"

#include "app/app_navigator.h"
#include "kit/icons/settings_icons.h"
#include "kit/pages/app_feedback.h"
#include "kit/sheets/choice_dialog.h"
#include "kit/sheets/overlay_result.h"
#include "theme/theme_controller.h"
#include "update/update_build.h"
#include "update/update_download_controller.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Builds above this one can no longer be skipped.
bool isForced(const UpdateInfo& info)
{
    // The minimum itself is still supported: with a minimum of 120, build 119 is forced to update
    // and build 120 is not.
    return info.minSupportedBuild > UpdateBuild::build();
}

QString sizeText(qint64 bytes)
{
    // 5242880 bytes give " · 5.0 MB". Sizes under 0.1 MB, zero included, give an empty string, so
    // the version line simply ends after the version.
    const double mb = double(bytes) / 1048576.0;
    return mb >= 0.1 ? QStringLiteral(" · %1 MB").arg(mb, 0, 'f', 1) : QString();
}

class UpdateIcon final : public QWidget {
public:
    explicit UpdateIcon(QWidget* parent) : QWidget(parent) { setFixedSize(48, 48); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const AppThemeData& t = currentTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(t.scheme.primaryContainer);
        p.drawEllipse(QRectF(rect()));
        SettingsIcons::paint(p, SettingsIcon::update, QRectF(12, 12, 24, 24), t.scheme.onPrimaryContainer);
    }
};

// The release notes: as tall as their text at the width they get, up to 200 px; past that they scroll.
class NotesScroll final : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    static constexpr int kMaxHeight = 200;

    bool hasHeightForWidth() const override { return widget() != nullptr; }
    int heightForWidth(int width) const override
    {
        // A label 90 px tall at this width gives 90, and one of 600 px gives 200 and scrolls.
        // Before a widget is set there is no text to measure, so the base class answers.
        return widget() ? std::min(kMaxHeight, widget()->heightForWidth(width)) : QScrollArea::heightForWidth(width);
    }
    QSize sizeHint() const override
    {
        const QSize hint = QScrollArea::sizeHint();
        return {hint.width(), heightForWidth(hint.width())};
    }
};

QLabel* textLabelUpdateDialog(QWidget* parent, const QString& role)
{
    auto* label = new QLabel(parent);
    label->setProperty("textRole", role);
    // Wrapping makes the label's height depend on its width, which is why panelGeometry() asks the
    // layout for its height at a given width.
    label->setWordWrap(true);
    return label;
}

} // namespace

UpdateProgressBar::UpdateProgressBar(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(4);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void UpdateProgressBar::setValue(std::optional<double> value)
{
    m_value = value;
    // The timer runs only while the bar is visible and has no value. The check for 0 keeps
    // repeated calls from starting a second timer, whose id would replace the first and leave that
    // one running.
    if (!value && isVisible() && m_timer == 0)
        m_timer = startTimer(16);
    if (value && m_timer != 0) {
        killTimer(m_timer);
        m_timer = 0;
    }
    update();
}

void UpdateProgressBar::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Applying the stored value again starts the timer that setValue() holds back while the bar is
    // hidden.
    setValue(m_value);
}

void UpdateProgressBar::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Only the timer stops here; m_value stays, so showing the bar again resumes the same state.
    if (m_timer != 0) {
        killTimer(m_timer);
        m_timer = 0;
    }
}

void UpdateProgressBar::timerEvent(QTimerEvent*)
{
    // One pass takes about 84 ticks of 16 ms, roughly 1.3 seconds, and fmod() then wraps the phase
    // back to the start.
    m_phase = std::fmod(m_phase + 0.012, 1.0);
    update();
}

void UpdateProgressBar::paintEvent(QPaintEvent*)
{
    const AppThemeData& t = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRectF track(rect());
    const double radius = track.height() / 2;
    p.setBrush(t.scheme.surfaceContainerHighest);
    p.drawRoundedRect(track, radius, radius);
    p.setBrush(t.scheme.primary);
    if (m_value) {
        // The value is used as a plain share of the width and is not clamped, so callers must keep
        // it within 0 to 1.
        p.drawRoundedRect(QRectF(0, 0, track.width() * *m_value, track.height()), radius, radius);
    } else {
        const double w = track.width() * 0.35;
        // The stripe starts fully outside the left edge and leaves fully past the right one, which
        // hides the jump when the phase wraps. On a 200 px track it is 70 px wide and x runs from
        // -70 to 200.
        const double x = -w + (track.width() + w) * m_phase;
        p.setClipRect(track);
        p.drawRoundedRect(QRectF(x, 0, w, track.height()), radius, radius);
    }
}

// The controller is held by reference and must outlive the dialog. All widgets are built once
// here, and refresh() later only changes their text and visibility.
UpdateDialog::UpdateDialog(QWidget* context, UpdateInfo info, UpdateDownloadController& controller)
    : ModalOverlay(context, 0.54), m_info(std::move(info)), m_controller(controller)
{
    paintPanelAsDialog();
    auto* column = new QVBoxLayout(panel());
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(12);
    column->addWidget(new UpdateIcon(panel()), 0, Qt::AlignHCenter);
    auto* title = textLabelUpdateDialog(panel(), QStringLiteral("titleLarge"));
    title->setText(QStringLiteral("发现新版本 v") + m_info.version);
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    auto* versions = textLabelUpdateDialog(panel(), QStringLiteral("secondary"));
    versions->setObjectName(QStringLiteral("updateVersions"));
    versions->setText(QStringLiteral("当前 v") + UpdateBuild::version() + QStringLiteral(" → 新版 v") + m_info.version +
                      sizeText(m_info.size));
    versions->setAlignment(Qt::AlignHCenter);
    column->addWidget(versions);
    if (!m_info.notes.isEmpty()) {
        auto* scroll = new NotesScroll(panel());
        scroll->setObjectName(QStringLiteral("updateNotes"));
        scroll->setFrameShape(QFrame::NoFrame);
        // The label follows the viewport's width, so long notes wrap and scroll vertically
        // although the horizontal bar is off.
        scroll->setWidgetResizable(true);
        scroll->setMaximumHeight(200);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* notes = textLabelUpdateDialog(scroll, QStringLiteral("bodyMedium"));
        notes->setText(m_info.notes);
        notes->setTextInteractionFlags(Qt::TextSelectableByMouse);
        notes->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        scroll->setWidget(notes);
        scroll->viewport()->setAutoFillBackground(false);
        notes->setAutoFillBackground(false);
        column->addWidget(scroll);
    }
    const QString errorStyle = QStringLiteral("color: %1;").arg(currentTheme().scheme.error.name());
    if (forced()) {
        m_forcedNote = textLabelUpdateDialog(panel(), QStringLiteral("bodyMedium"));
        m_forcedNote->setText(QStringLiteral("当前版本过旧，需更新后才能继续使用。"));
        m_forcedNote->setStyleSheet(errorStyle);
        column->addWidget(m_forcedNote);
    }
    m_progress = new UpdateProgressBar(panel());
    column->addWidget(m_progress);
    m_status = textLabelUpdateDialog(panel(), QStringLiteral("bodyMedium"));
    column->addWidget(m_status);
    m_hint = textLabelUpdateDialog(panel(), QStringLiteral("secondary"));
    column->addWidget(m_hint);
    m_error = textLabelUpdateDialog(panel(), QStringLiteral("bodyMedium"));
    column->addWidget(m_error);

    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    row->addStretch(1);
    // A button's text is also its key: refresh() and button() compare it. A text changed here but
    // not in refresh() would leave that button hidden in every phase.
    const auto addButton = [&](const QString& text, const QString& variant, std::function<void()> onClick) {
        auto* button = new QPushButton(text, panel());
        button->setProperty("variant", variant);
        button->setProperty("size", QStringLiteral("compact"));
        connect(button, &QPushButton::clicked, this, std::move(onClick));
        row->addWidget(button);
        m_buttons.append(button);
    };
    addButton(QStringLiteral("后台更新"), QStringLiteral("text"), [this] {
        m_controller.moveToBackground();
        // The parent and the message are read before dismiss(), so nothing after it touches the
        // dialog's members. The bar goes on the parent because the dialog is closing.
        QWidget* messenger = parentWidget();
        const QString message =
            QStringLiteral("已转后台下载 v") + m_info.version + QStringLiteral("，完成后会提示安装");
        dismiss();
        if (messenger)
            showInfoBar(messenger, message);
    });
    addButton(QStringLiteral("暂不更新"), QStringLiteral("text"), [this] { dismiss(); });
    addButton(QStringLiteral("稍后"), QStringLiteral("text"), [this] { dismiss(); });
    // The return value is ignored; progress and errors reach the dialog through the changed
    // signal.
    addButton(QStringLiteral("立即更新"), QStringLiteral("filled"), [this] { (void)m_controller.start(m_info); });
    addButton(QStringLiteral("重试"), QStringLiteral("filled"), [this] { m_controller.retry(); });
    addButton(QStringLiteral("安装"), QStringLiteral("filled"), [this] { (void)m_controller.install(false); });
    column->addLayout(row);

    connect(&m_controller, &UpdateDownloadController::changed, this, &UpdateDialog::refresh);
    // Called once by hand, since the signal reports only later changes and the panel needs its
    // texts and buttons set before it is shown.
    refresh();
    showOverlay();
    // A package that is already downloaded goes straight to installation. The zero timer waits for
    // the event loop, so the constructor has returned and the caller can be waiting for the result
    // by then. The dialog may be closed in between, hence the check.
    if (sameTask() && m_controller.phase() == UpdateDownloadPhase::ready)
        QTimer::singleShot(0, this, [this] {
            if (!isFinished())
                (void)m_controller.install(false);
        });
}

bool UpdateDialog::forced() const
{
    return isForced(m_info);
}

bool UpdateDialog::sameTask() const
{
    return m_controller.handles(m_info.build);
}

bool UpdateDialog::closable() const
{
    // Unlike the button row in refresh(), this does not exclude the done phase, so an unforced
    // dialog can still be closed by hand during the short wait before it closes itself.
    const UpdateDownloadPhase phase = sameTask() ? m_controller.phase() : UpdateDownloadPhase::idle;
    return !forced() && phase != UpdateDownloadPhase::downloading && phase != UpdateDownloadPhase::installing;
}

void UpdateDialog::refresh()
{
    // State belonging to another build is replaced by idle, zero and no error, so this dialog then
    // offers its own version afresh.
    const bool same = sameTask();
    const UpdateDownloadPhase phase = same ? m_controller.phase() : UpdateDownloadPhase::idle;
    const double progress = same ? m_controller.progress() : 0;
    const std::optional<QString> error = same ? m_controller.error() : std::nullopt;

    const bool downloading = phase == UpdateDownloadPhase::downloading;
    const bool installing = phase == UpdateDownloadPhase::installing;
    const bool ready = phase == UpdateDownloadPhase::ready;
    const bool done = phase == UpdateDownloadPhase::done;
    m_progress->setVisible(downloading || installing);
    // Without a value the bar shows the running stripe, which covers both installing and a
    // download still at zero. A progress of 0.42 fills 42 percent and the status text reads 42%.
    m_progress->setValue(downloading && progress > 0 ? std::optional<double>(progress) : std::nullopt);
    QString status;
    QString hint;
    if (downloading) {
        status = QStringLiteral("正在下载 %1%").arg(qRound(progress * 100));
        hint = QStringLiteral("点「后台更新」可关掉此窗口，下载在后台继续");
    } else if (ready) {
        status = QStringLiteral("安装包已下载并校验完成，点「安装」进入系统安装界面。");
    } else if (installing) {
        status = QStringLiteral("校验完成，准备重启应用…");
    } else if (done) {
        status = QStringLiteral("即将重启应用完成更新。");
    }
    m_status->setText(status);
    m_status->setVisible(!status.isEmpty());
    m_hint->setText(hint);
    m_hint->setVisible(!hint.isEmpty());
    // An error is shown in whatever phase the controller reports one, but it gets the error colour
    // only when the phase is failed.
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
    m_error->setStyleSheet(phase == UpdateDownloadPhase::failed
                               ? QStringLiteral("color: %1;").arg(currentTheme().scheme.error.name())
                               : QString());

    // Controls the two closing buttons. A forced update in the idle phase is left with only
    // "立即更新", and after a failure with only "重试".
    const bool dismissible = !forced() && !downloading && !installing && !done;
    for (QPushButton* button : std::as_const(m_buttons)) {
        const QString text = button->text();
        // Starts hidden, so a text that matches no branch below stays out of sight.
        bool shown = false;
        if (text == QStringLiteral("后台更新"))
            shown = downloading;
        else if (text == QStringLiteral("暂不更新"))
            shown = dismissible && !ready;
        else if (text == QStringLiteral("稍后"))
            shown = dismissible && ready;
        else if (text == QStringLiteral("立即更新"))
            shown = phase == UpdateDownloadPhase::idle;
        else if (text == QStringLiteral("重试"))
            shown = phase == UpdateDownloadPhase::failed;
        else if (text == QStringLiteral("安装"))
            shown = ready;
        button->setVisible(shown);
    }
    // Comes after all changes of text and visibility, because the panel's height is worked out
    // from them.
    relayout();

    // The changed signal may arrive again while the phase is done, and the flag keeps it to one
    // timer. A forced dialog is not closed here and stays up.
    if (done && !forced() && !m_closeScheduled) {
        m_closeScheduled = true;
        QTimer::singleShot(600, this, [this] {
            if (!isFinished())
                dismiss();
        });
    }
}

QStringList UpdateDialog::buttonTexts() const
{
    QStringList texts;
    for (QPushButton* button : m_buttons) {
        // isHidden() looks at the button's own flag, so the answer is right even while the dialog
        // itself is not on screen.
        if (!button->isHidden())
            texts.append(button->text());
    }
    return texts;
}

QPushButton* UpdateDialog::button(const QString& text) const
{
    for (QPushButton* button : m_buttons) {
        if (button->text() == text && !button->isHidden())
            return button;
    }
    return nullptr;
}

QString UpdateDialog::statusText() const
{
    return m_status->isHidden() ? QString() : m_status->text();
}

QString UpdateDialog::errorText() const
{
    return m_error->isHidden() ? QString() : m_error->text();
}

QRect UpdateDialog::panelGeometry() const
{
    // A window 1000 px wide gives 440, one of 400 gives 320, and one of 300 gives the lower limit
    // of 260. The height is what the layout needs at that width, cut so that 40 px of the window
    // remain.
    const int width = std::min(440, std::max(260, this->width() - 80));
    const int height = std::min(panel()->layout()->heightForWidth(width), this->height() - 40);
    return centeredPanel(width, height);
}

QRect UpdateDialog::panelStartGeometry() const
{
    // The same panel, 24 px below its final place.
    return panelGeometry().translated(0, 24);
}

void UpdateDialog::mousePressEvent(QMouseEvent* event)
{
    if (closable()) {
        ModalOverlay::mousePressEvent(event);
        return;
    }
    // Accepting the press without calling the base class keeps the dialog open and stops the event
    // from travelling to the parent.
    event->accept();
}

void UpdateDialog::keyPressEvent(QKeyEvent* event)
{
    // Only the two closing keys are swallowed; other keys reach the base class even while the
    // dialog cannot be closed.
    if ((event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) && !closable()) {
        event->accept();
        return;
    }
    ModalOverlay::keyPressEvent(event);
}

QCoro::Task<void> showUpdateDialog(QWidget* context, const UpdateInfo& info, UpdateDownloadController* controller)
{
    // A null controller means the shared instance.
    UpdateDownloadController& used = controller ? *controller : UpdateDownloadController::instance();
    // The dialog receives its own copy of the info, so the caller's reference is not used after
    // the wait below.
    auto* dialog = new UpdateDialog(context, info, used);
    (void)co_await overlayResult(dialog);
}

QCoro::Task<bool> confirmBackgroundInstall(QWidget* context, const UpdateInfo& info)
{
    const bool forced = isForced(info);
    QList<DialogChoice> choices;
    // A forced update gets no "稍后" choice, which leaves installing as the only button.
    if (!forced)
        choices.append(DialogChoice{QStringLiteral("稍后"), QStringLiteral("later")});
    choices.append(DialogChoice{QStringLiteral("立即安装"), QStringLiteral("install"), QStringLiteral("filled")});
    auto* dialog = new ChoiceDialog(context, QStringLiteral("新版本 v") + info.version + QStringLiteral(" 已下载完成"),
                                    QStringLiteral("点击「立即安装」将覆盖并重启应用。"), choices);
    dialog->setProperty("forcedUpdate", forced);
    // A forced update's question has only one answer: nothing but its button closes it.
    dialog->setDismissible(!forced);
    const std::optional<QVariant> answer = co_await overlayResult(dialog);
    // Ending without an answer counts as consent for a forced update and as a refusal otherwise.
    if (!answer)
        co_return forced;
    co_return answer->toString() == QLatin1String("install");
}

void connectUpdateControllerToScreens(UpdateDownloadController& controller)
{
    // Looked up at each call, since the top page changes while the hooks stay installed. It is
    // null when there is no navigator, and each hook handles that case.
    const auto currentScreen = []() -> QWidget* {
        AppNavigator* navigator = appNavigatorKey().navigator();
        return navigator ? navigator->top() : nullptr;
    };
    UpdateDownloadController::ScreenHooks hooks;
    hooks.hasCurrentScreen = [currentScreen] { return currentScreen() != nullptr; };
    hooks.showRetryBar = [currentScreen, &controller](const QString& message) {
        if (QWidget* screen = currentScreen()) {
            InfoBarOptions options;
            options.durationMs = 8000;
            options.actionLabel = QStringLiteral("重试");
            // The hooks keep a reference to the controller, so it must still exist when the bar's
            // button is pressed.
            options.onAction = [&controller] { controller.retry(); };
            showInfoBar(screen, message, options);
        }
    };
    hooks.confirmInstall = [currentScreen](const UpdateInfo& info) -> QCoro::Task<bool> {
        QWidget* screen = currentScreen();
        // With no page to ask on, the answer is yes and the installation goes ahead without a
        // question.
        if (!screen)
            co_return true;
        QCoro::Task<bool> asking = confirmBackgroundInstall(screen, info);
        const bool answer = co_await std::move(asking);
        co_return answer;
    };
    controller.setScreenHooks(std::move(hooks));
}

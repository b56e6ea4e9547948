/*
 * Builds a two-step form for replacing an account's phone number and runs its three requests as
 * coroutines: a code to the current number, a code to the new one, and the change itself. Both
 * code requests pass through send(), which starts the matching cool-down once the service call has
 * succeeded. The requests share m_busy, so one at a time is in flight, and refresh() turns that
 * flag and the two cool-downs into button texts and enabled states. The screen may be destroyed
 * while a request waits, so code after a co_await reaches it through a QPointer.
 */
#include "phone_change_screen.h"

#include "auth/auth_exception.h"
#include "auth/auth_log.h"
#include "auth/auth_service.h"
#include "auth/phone_number.h"
#include "auth_form_widgets.h"
#include "kit/icons/account_icons.h"
#include "kit/pages/app_feedback.h"
#include "kit/pages/page_bar.h"
#include "kit/paint/skin_background.h"
#include "theme/theme_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {

const QString kBadNewPhone = QStringLiteral("新手机号看起来不太对，请输入 11 位手机号");
// Lower than the 6 digits the fields hint at: 3 characters are turned away here, while 4 or 5 go
// on to the service, which has the final say.
constexpr int kMinCodeLengthPhoneChangeScreen = 4;

QLabel* heading(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(
        QStringLiteral("font-weight: 700; color: %1;").arg(currentTheme().scheme.primary.name()));
    return label;
}

// maxDigits also picks the input method hint: 11 marks a phone number and gets dialable
// characters, while the 6 of the code fields gets plain digits.
LabeledField* field(const QString& label, const QString& hint, AccountIcon icon, int maxDigits, QWidget* parent)
{
    auto* f = new LabeledField(label, hint, parent);
    f->edit()->addAction(AccountIcons::icon(icon, currentTheme().scheme.onSurfaceVariant), QLineEdit::LeadingPosition);
    f->edit()->setInputMethodHints(maxDigits == 11 ? Qt::ImhDialableCharactersOnly : Qt::ImhDigitsOnly);
    keepAsciiDigits(f->edit(), maxDigits);
    return f;
}

// Created without text; refresh() fills it in. The fixed width keeps the row from shifting as the
// text changes with the cool-down.
QPushButton* codeButton(QLineEdit* beside, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setProperty("variant", QStringLiteral("outlined"));
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedWidth(116);
    matchFieldHeight(button, beside);
    return button;
}

} // namespace

PhoneChangeScreen::PhoneChangeScreen(AuthService& auth, const QString& currentPhone, TimerSource* timers,
                                     QWidget* parent)
    : QWidget(parent), m_auth(auth), m_currentPhone(currentPhone), m_first(new CodeCooldown(timers, this)),
      m_second(new CodeCooldown(timers, this))
{
    setObjectName(QStringLiteral("phone_change"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    outer->addWidget(new SkinBackground(PageFlavor::today, content, this));
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    m_bar = new PageBar(QStringLiteral("换绑手机号"), content);
    stack->addWidget(m_bar);
    // The added 56 covers the column's left and right margins of 28 each, so 420 of the 476 is
    // left for the fields.
    stack->addWidget(centeredScrollPage(content, buildColumn(), kMaxColumnWidth + 56), 1);
    connect(m_bar, &PageBar::backRequested, this, &PhoneChangeScreen::backRequested);
    connect(m_first, &CodeCooldown::changed, this, &PhoneChangeScreen::refresh);
    connect(m_second, &CodeCooldown::changed, this, &PhoneChangeScreen::refresh);
    // Comes after buildColumn(), because refresh() uses the buttons and fields without null
    // checks.
    refresh();
}

PhoneChangeScreen::~PhoneChangeScreen() = default;

QWidget* PhoneChangeScreen::buildColumn()
{
    auto* column = new QWidget;
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(28, 0, 28, 0);
    v->setSpacing(0);
    v->addWidget(heading(QStringLiteral("第一步 · 验证当前手机号"), column));
    v->addSpacing(8);
    auto* current = new QLabel(QStringLiteral("当前绑定：") + m_currentPhone, column);
    current->setProperty("textRole", QStringLiteral("secondary"));
    v->addWidget(current);
    v->addSpacing(12);
    auto* firstRow = new QHBoxLayout();
    firstRow->setSpacing(12);
    m_oldCode = field(QStringLiteral("旧号验证码"), QStringLiteral("6 位数字"), AccountIcon::key, 6, column);
    firstRow->addWidget(m_oldCode, 1);
    m_oldCodeButton = codeButton(m_oldCode->edit(), column);
    firstRow->addWidget(m_oldCodeButton, 0, Qt::AlignBottom);
    v->addLayout(firstRow);
    v->addSpacing(28);

    v->addWidget(heading(QStringLiteral("第二步 · 验证新手机号"), column));
    v->addSpacing(12);
    m_newPhone = field(QStringLiteral("新手机号"), QStringLiteral("11 位手机号"), AccountIcon::phone, 11, column);
    v->addWidget(m_newPhone);
    v->addSpacing(12);
    auto* secondRow = new QHBoxLayout();
    secondRow->setSpacing(12);
    m_newCode = field(QStringLiteral("新号验证码"), QStringLiteral("6 位数字"), AccountIcon::key, 6, column);
    secondRow->addWidget(m_newCode, 1);
    m_newCodeButton = codeButton(m_newCode->edit(), column);
    secondRow->addWidget(m_newCodeButton, 0, Qt::AlignBottom);
    v->addLayout(secondRow);
    v->addSpacing(28);

    m_confirm = new BusyButton(QStringLiteral("确认换绑"), column);
    v->addWidget(m_confirm);
    v->addSpacing(16);
    auto* note = new QLabel(QStringLiteral("换绑成功后，其它已登录设备将自动退出，需用新手机号重新登录。\n"
                                           "数据跟随账号，不受换绑影响。"),
                            column);
    note->setAlignment(Qt::AlignHCenter);
    note->setWordWrap(true);
    note->setStyleSheet(
        QStringLiteral("font-size: 12px; color: %1;").arg(currentTheme().scheme.onSurfaceVariant.name()));
    v->addWidget(note);

    // A QCoro task starts running at the call and carries on after its handle is dropped, so
    // discarding the result does not cancel the request.
    connect(m_oldCodeButton, &QPushButton::clicked, this, [this] { (void)_sendOldCode(); });
    connect(m_newCodeButton, &QPushButton::clicked, this, [this] { (void)_sendNewCode(); });
    connect(m_confirm, &QPushButton::clicked, this, [this] { (void)_submit(); });
    connect(m_newCode->edit(), &QLineEdit::returnPressed, this, [this] { (void)_submit(); });
    return column;
}

int PhoneChangeScreen::firstCooldown() const
{
    return m_first->seconds();
}

int PhoneChangeScreen::secondCooldown() const
{
    return m_second->seconds();
}

void PhoneChangeScreen::refresh()
{
    m_oldCodeButton->setText(codeButtonText(m_first->seconds()));
    m_newCodeButton->setText(codeButtonText(m_second->seconds()));
    m_oldCodeButton->setEnabled(!m_busy && !m_first->running());
    m_newCodeButton->setEnabled(!m_busy && !m_second->running());
    m_confirm->setBusy(m_busy);
    for (QWidget* control : {static_cast<QWidget*>(m_oldCode), static_cast<QWidget*>(m_newPhone),
                             static_cast<QWidget*>(m_newCode), static_cast<QWidget*>(m_confirm)})
        control->setEnabled(!m_busy);
}

void PhoneChangeScreen::setBusy(bool busy)
{
    m_busy = busy;
    refresh();
}

// The phone is taken by value so that the coroutine frame holds its own copy across the wait.
// Callers check m_busy first; send() does not. A failed request does not start the cool-down, so
// the user can try again at once.
QCoro::Task<> PhoneChangeScreen::send(QString phone, CodeCooldown* cooldown)
{
    setBusy(true);
    const QPointer<PhoneChangeScreen> self(this);
    const QPointer<CodeCooldown> timer(cooldown);
    AuthService& auth = m_auth;
    try {
        co_await auth.sendSmsCode(phone);
        if (self) {
            showSuccessBar(self, QStringLiteral("验证码已发送，请注意查收短信"));
            // Started while m_busy is still set, so the button goes from busy straight to cooling
            // down, with no clickable moment in between.
            if (timer)
                timer->start();
        }
    } catch (const AuthException& error) {
        if (self)
            showErrorBar(self, error.message());
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        qCDebug(lcAuth) << "发送验证码失败：" << failureForLog(failure);
        if (self)
            showErrorBar(self, QStringLiteral("验证码没有发出去"), failure);
    }
    // Reached after success and failure alike, since neither catch block leaves the coroutine;
    // without it the form would stay locked.
    if (self)
        self->setBusy(false);
}

QCoro::Task<> PhoneChangeScreen::_sendOldCode()
{
    if (m_busy || m_first->running())
        co_return;
    co_await send(m_currentPhone, m_first);
}

QCoro::Task<> PhoneChangeScreen::_sendNewCode()
{
    if (m_busy || m_second->running())
        co_return;
    const QString phone = normalizePhone(m_newPhone->edit()->text());
    if (!isValidPhone(phone)) {
        showWarningBar(this, kBadNewPhone);
        co_return;
    }
    // Compares with the number exactly as the constructor received it, so a match is found only if
    // the caller passed it in the form normalizePhone() returns.
    if (phone == m_currentPhone) {
        showWarningBar(this, QStringLiteral("新手机号和当前绑定的相同，不需要换绑"));
        co_return;
    }
    co_await send(phone, m_second);
}

QCoro::Task<> PhoneChangeScreen::_submit()
{
    if (m_busy)
        co_return;
    dropKeyboardFocus();
    const QString phone = normalizePhone(m_newPhone->edit()->text());
    const QString oldCode = m_oldCode->edit()->text().trimmed();
    const QString newCode = m_newCode->edit()->text().trimmed();
    // The checks follow the form from top to bottom and stop at the first problem, so one warning
    // is shown at a time and nothing is locked until the input passes.
    if (oldCode.size() < kMinCodeLengthPhoneChangeScreen) {
        showWarningBar(this, QStringLiteral("请先填写旧手机号收到的验证码"));
        co_return;
    }
    if (!isValidPhone(phone)) {
        showWarningBar(this, kBadNewPhone);
        co_return;
    }
    if (newCode.size() < kMinCodeLengthPhoneChangeScreen) {
        showWarningBar(this, QStringLiteral("请先填写新手机号收到的验证码"));
        co_return;
    }
    // Set before the first co_await, so a second Enter or click finds m_busy and returns.
    setBusy(true);
    const QPointer<PhoneChangeScreen> self(this);
    AuthService& auth = m_auth;
    try {
        co_await auth.changePhone(oldCode, phone, newCode);
        if (self) {
            // Success clears only the flag, without refresh(), and leaves by co_return, as the
            // page is about to close. phoneChanged goes out before backRequested, so listeners
            // learn the result before the request to close.
            self->m_busy = false;
            emit self->phoneChanged();
            emit self->backRequested();
        }
        co_return;
    } catch (const AuthException& error) {
        if (self)
            showErrorBar(self, error.message());
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        qCDebug(lcAuth) << "换绑手机号失败：" << failureForLog(failure);
        if (self)
            showErrorBar(self, QStringLiteral("换绑没有成功"), failure);
    }
    if (self)
        self->setBusy(false);
}

#pragma once

#include <QCoroTask>
#include <QWidget>

class AuthService;
class BusyButton;
class CodeCooldown;
class LabeledField;
class QPushButton;
class TimerSource;

// Binds a mobile number to the signed-in account. Under the gate it stands in for the home shell while
// the account must bind a phone, so its only other way out is signing out; opened as a page (from the
// account security screen) it asks to be closed with success once bound.
class PhoneBindScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PhoneBindScreen)
public:
    enum class Placement { underGate, page };
    static constexpr int kMaxColumnWidth = 420;

    explicit PhoneBindScreen(AuthService& auth, Placement placement = Placement::underGate,
                             TimerSource* timers = nullptr, QWidget* parent = nullptr);
    ~PhoneBindScreen() override;

    bool busy() const { return m_busy; }
    int cooldownSeconds() const;

    QCoro::Task<> sendCode();
    QCoro::Task<> submit();
    // Signs out unless busy; the gate then shows the sign-in screen.
    QCoro::Task<> logout();

    LabeledField* phoneField() const { return m_phone; }
    LabeledField* codeField() const { return m_code; }
    QPushButton* codeButton() const { return m_codeButton; }
    BusyButton* mainButton() const { return m_mainButton; }
    QPushButton* logoutButton() const { return m_logoutButton; }

signals:
    // Opened as a page: the binding succeeded and the page should close with the result true.
    void boundAsPage();

private:
    QWidget* buildColumn();
    void setBusy(bool busy);
    void refresh();

    AuthService& m_auth;
    Placement m_placement;
    bool m_busy = false;
    CodeCooldown* m_cooldown;
    LabeledField* m_phone = nullptr;
    LabeledField* m_code = nullptr;
    QPushButton* m_codeButton = nullptr;
    BusyButton* m_mainButton = nullptr;
    QPushButton* m_logoutButton = nullptr;
};

#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class AuthService;
class BrandMark;
class BusyButton;
class CodeCooldown;
class LabeledField;
class LegalConsent;
class QLabel;
class QLineEdit;
class QPushButton;
class SegmentedChoice;
class TimerSource;

// The only screen a signed-out user reaches: sign-in by e-mail and password or by phone and SMS code
// (which also creates the account), and registration by e-mail, all behind the legal consent. It never
// moves on by itself: a successful operation makes the account client emit the user and the gate
// replaces the screen. One-click sign-in needs a carrier facility this platform lacks, so it is never
// offered.
class AuthScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AuthScreen)
public:
    enum class Intent { login, registration };
    enum class LoginMethod { password, sms };

    static constexpr int kMaxColumnWidth = 420;
    static constexpr int kMinPasswordLength = 6;
    static constexpr int kMaxNicknameLength = 20;
    // Room kept under the main button for a feedback bar, which sits at the window's bottom edge.
    static constexpr int kBarRoom = 76;

    explicit AuthScreen(AuthService& auth, TimerSource* timers = nullptr, QWidget* parent = nullptr);
    ~AuthScreen() override;

    Intent intent() const { return m_intent; }
    LoginMethod method() const { return m_method; }
    bool busy() const { return m_busy; }
    bool passwordHidden() const { return m_passwordHidden; }
    bool confirmationHidden() const { return m_confirmationHidden; }
    int cooldownSeconds() const;

    // Ignored while busy or when already in that intent; registering always uses e-mail and password.
    void switchIntent(Intent intent);
    void setMethod(LoginMethod method);
    // The main button and Enter in the last field of a mode.
    QCoro::Task<> submit();
    // The code button.
    QCoro::Task<> sendCode();

    // What the screen shows, for its tests.
    QString subtitleText() const;
    SegmentedChoice* intentChoice() const { return m_intentChoice; }
    SegmentedChoice* methodChoice() const { return m_methodChoice; }
    LabeledField* emailField() const { return m_email; }
    LabeledField* passwordField() const { return m_password; }
    LabeledField* confirmationField() const { return m_confirmation; }
    LabeledField* nicknameField() const { return m_nickname; }
    LabeledField* phoneField() const { return m_phone; }
    LabeledField* codeField() const { return m_code; }
    QPushButton* codeButton() const { return m_codeButton; }
    LegalConsent* consent() const { return m_consent; }
    BusyButton* mainButton() const { return m_mainButton; }
    QPushButton* switchButton() const { return m_switchButton; }
    // The brand tile and the tagline, left out while the window is too short for them.
    bool brandShown() const;

private:
    QWidget* buildColumn();
    bool ensureConsent();
    void setBusy(bool busy);
    void refresh();
    void fitToHeight();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:

    AuthService& m_auth;
    Intent m_intent = Intent::login;
    LoginMethod m_method = LoginMethod::password;
    bool m_busy = false;
    bool m_passwordHidden = true;
    bool m_confirmationHidden = true;
    CodeCooldown* m_cooldown;

    QWidget* m_column = nullptr;
    QWidget* m_brand = nullptr;
    QLabel* m_tagline = nullptr;
    QLabel* m_subtitle = nullptr;
    SegmentedChoice* m_intentChoice = nullptr;
    SegmentedChoice* m_methodChoice = nullptr;
    LabeledField* m_email = nullptr;
    LabeledField* m_password = nullptr;
    LabeledField* m_confirmation = nullptr;
    LabeledField* m_nickname = nullptr;
    LabeledField* m_phone = nullptr;
    LabeledField* m_code = nullptr;
    QWidget* m_codeRow = nullptr;
    QPushButton* m_codeButton = nullptr;
    LegalConsent* m_consent = nullptr;
    BusyButton* m_mainButton = nullptr;
    QPushButton* m_switchButton = nullptr;
};

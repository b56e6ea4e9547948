#pragma once

#include <QCoroTask>
#include <QWidget>

class AuthService;
class BusyButton;
class CodeCooldown;
class LabeledField;
class PageBar;
class QPushButton;
class TimerSource;

// "换绑手机号": a code sent to the current phone and one sent to the new phone, each with its own
// cool-down, then the change. Closes itself only after the service has accepted the change.
class PhoneChangeScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PhoneChangeScreen)
public:
    static constexpr int kMaxColumnWidth = 420;

    PhoneChangeScreen(AuthService& auth, const QString& currentPhone, TimerSource* timers = nullptr,
                      QWidget* parent = nullptr);
    ~PhoneChangeScreen() override;

    bool busy() const { return m_busy; }
    int firstCooldown() const;
    int secondCooldown() const;

    QCoro::Task<> _sendOldCode();
    QCoro::Task<> _sendNewCode();
    QCoro::Task<> _submit();

    LabeledField* oldCodeField() const { return m_oldCode; }
    LabeledField* newPhoneField() const { return m_newPhone; }
    LabeledField* newCodeField() const { return m_newCode; }
    QPushButton* oldCodeButton() const { return m_oldCodeButton; }
    QPushButton* newCodeButton() const { return m_newCodeButton; }
    BusyButton* confirmButton() const { return m_confirm; }
    PageBar* pageBar() const { return m_bar; }

signals:
    // The change went through; the page is about to close with the result true.
    void phoneChanged();
    void backRequested();

private:
    QWidget* buildColumn();
    QCoro::Task<> send(QString phone, CodeCooldown* cooldown);
    void setBusy(bool busy);
    void refresh();

    AuthService& m_auth;
    QString m_currentPhone;
    bool m_busy = false;
    CodeCooldown* m_first;
    CodeCooldown* m_second;
    PageBar* m_bar = nullptr;
    LabeledField* m_oldCode = nullptr;
    LabeledField* m_newPhone = nullptr;
    LabeledField* m_newCode = nullptr;
    QPushButton* m_oldCodeButton = nullptr;
    QPushButton* m_newCodeButton = nullptr;
    BusyButton* m_confirm = nullptr;
};

#pragma once

#include "auth/auth_user.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QPointer>
#include <optional>

class AuthService;
class BusyButton;
class QScrollArea;
class UserAvatar;

// One cell of the avatar sheet: an avatar with its label; framed in the primary colour when selected.
class AvatarPickTile final : public QAbstractButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AvatarPickTile)
public:
    AvatarPickTile(QWidget* avatar, const QString& label, QWidget* parent = nullptr);

    QString label() const { return text(); }
    bool selected() const { return m_selected; }
    void setSelected(bool selected);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_avatar;
    bool m_selected = false;
    double m_look = 0; // 0 plain .. 1 selected, animated
};

// "选择头像": the upload cell, the default initial and the 22 presets. A choice only marks a cell; "保存"
// sends it. The upload cell uploads at once.
class AvatarPickerBody final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AvatarPickerBody)
public:
    static constexpr qint64 kMaxUploadBytes = 2 * 1024 * 1024;
    static inline const QString kTooLarge = QStringLiteral("图片超过 2MB，请换一张小一点的");

    // Bars go to `barHost` (the page that opened the sheet), also after the sheet has closed.
    AvatarPickerBody(AuthService& auth, const AuthUser& user, QWidget* barHost, QWidget* parent = nullptr);

    const std::optional<QString>& pending() const { return m_pending; }
    bool busy() const { return m_busy; }
    QList<AvatarPickTile*> tiles() const { return m_tiles; }
    BusyButton* saveButton() const { return m_save; }

    // Marks the cell of `index` (0 the upload cell, 1 the default, 2.. the presets) as a user tap does.
    void tap(int index);
    QCoro::Task<> save();
    QCoro::Task<> pickAndUpload();

signals:
    // The sheet is done (saved, or nothing to save).
    void closeRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void setBusy(bool busy);

    AuthService& m_auth;
    AuthUser m_user;
    QPointer<QWidget> m_barHost;
    std::optional<QString> m_pending;
    bool m_hasPicture;
    bool m_busy = false;
    QList<AvatarPickTile*> m_tiles;
    BusyButton* m_save;
    QScrollArea* m_gridScroll;
};

// Opens the sheet over `page`; completes when it closes.
QCoro::Task<> showAvatarPickerSheet(QWidget* page, AuthService& auth, AuthUser user);

#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>
#include <optional>

struct ColorScheme;

// Who an avatar stands for, as the account service or a shared record carries it.
struct AvatarPerson {
    QString name;
    std::optional<QString> avatar;    // id of a built-in preset
    std::optional<QString> avatarUrl; // address of an uploaded picture
};

// What the badge shows under a picture: its fill, the letter colour and the content (the initial, or the
// preset's emoji).
struct UserAvatarLook {
    QColor fill;
    QColor letter;
    QString content;
    bool emoji = false;
    // The whole badge's opacity: a dimmed badge with a picture is drawn faded as a whole.
    double opacity = 1.0;

    struct Inputs {
        AvatarPerson person;
        QColor background; // invalid: none
        QColor foreground; // invalid: none
        bool dimmed = false;
    };
    static UserAvatarLook of(const Inputs& inputs, const ColorScheme& scheme);
};

// The round badge of a person: an uploaded picture over a preset emoji on its colour over the first
// letter of the name. The picture is fetched once per run and decoded at the size it is shown; until it
// arrives, or when it cannot be had, the emoji or the letter stays visible.
class UserAvatar final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UserAvatar)
public:
    UserAvatar(AvatarPerson person, double radius, QWidget* parent = nullptr);

    // "友" for a blank name; otherwise the first code point of the trimmed name, upper-cased.
    static QString _initialOf(const QString& name);
    // Pixels across that a picture is decoded to: round(radius × 2 × ratio), the ratio 2 when unknown.
    static int pictureWidth(double radius, std::optional<double> devicePixelRatio);

    void setPerson(AvatarPerson person);
    const AvatarPerson& person() const { return m_inputs.person; }
    double radius() const { return m_radius; }
    void setRadius(double radius);
    void setBackground(const QColor& color);
    void setForeground(const QColor& color);
    void setDimmed(bool dimmed);

    UserAvatarLook look() const;
    // The decoded picture drawn over the content; null while there is none.
    QImage shownPicture() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int wantedPictureWidth() const;

    UserAvatarLook::Inputs m_inputs;
    double m_radius;
};

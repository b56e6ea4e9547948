#pragma once

#include <QAbstractButton>
#include <QCoroTask>
#include <QStringList>
#include <optional>

class AppSheet;

// One emoji tile of the reaction sheet: the emoji large on a faint tint; the current one outlined.
class ReactTile final : public QAbstractButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReactTile)
public:
    static constexpr int kSide = 60;
    ReactTile(const QString& emoji, bool current, QWidget* parent = nullptr);

    const QString& emoji() const { return m_emoji; }
    bool isCurrent() const { return m_current; }
    QSize sizeHint() const override { return {kSide, kSide}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_emoji;
    bool m_current;
};

// The sheet's content: "给 <name> 一个鼓励" over the six tiles in one wrapping row.
class CheckinReactPicker final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckinReactPicker)
public:
    static const QStringList kEmojis;

    CheckinReactPicker(AppSheet& sheet, const std::optional<QString>& current, const QString& name);

    QString titleText() const { return m_title; }
    const QList<ReactTile*>& tiles() const { return m_tiles; }

private:
    QString m_title;
    QList<ReactTile*> m_tiles;
};

// The emoji the user picked to encourage a partner (the current one included), or none when dismissed.
QCoro::Task<std::optional<QString>> showCheckinReactPicker(QWidget* context, std::optional<QString> current,
                                                           QString name);

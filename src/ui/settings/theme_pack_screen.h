#pragma once

#include "theme/theme_pack.h"

#include <QList>
#include <QWidget>
#include <functional>

class MiniPreview;
class QLabel;
class QScrollArea;

// One pack as a card: its mini preview, name (with a check when selected) and tagline. Tapping anywhere
// on it picks the pack.
class ThemePackCard final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ThemePackCard)
public:
    ThemePackCard(const ThemePack& pack, QWidget* parent = nullptr);

    const QString& packId() const { return m_packId; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    // As a tap on the card.
    void pick();
    MiniPreview* preview() const { return m_preview; }

signals:
    void picked(const QString& packId);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_packId;
    QString m_name;
    QString m_tagline;
    bool m_selected = false;
    bool m_hovered = false;
    bool m_pressed = false;
    MiniPreview* m_preview;
};

// The scrolling content of the screen: the grid of pack cards and the note, in a body at most 720 wide.
class ThemePackList final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ThemePackList)
public:
    static constexpr int kMaxBodyWidth = 720;

    explicit ThemePackList(QWidget* parent = nullptr);

    // 3 cards a row from a body width of 560, else 2.
    static int columnsFor(double bodyWidth);
    int columns() const;
    const QList<ThemePackCard*>& cards() const { return m_cards; }
    QLabel* note() const { return m_note; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Geometry {
        QList<QRect> cards;
        QRect note;
        int height = 0;
    };
    Geometry geometryFor(int width) const;

    QList<ThemePackCard*> m_cards;
    QLabel* m_note;
};

// The page where the user picks one of the five theme packs; the pick restyles the whole program at
// once. Light or dark is chosen elsewhere; the previews follow the current one.
class ThemePackScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ThemePackScreen)
public:
    using SelectHandler = std::function<void(const QString& packId)>;

    explicit ThemePackScreen(QWidget* parent = nullptr);

    // How a pick is applied: by default stored under "theme_pack_v1" and applied to the theme controller;
    // the central state installs its own setter. nullptr restores the default.
    static void setSelectHandler(SelectHandler handler);
    void select(const QString& packId);

    ThemePackList* list() const { return m_list; }
    QScrollArea* scrollArea() const { return m_scroll; }
    QString selectedPackId() const;

signals:
    void backRequested();

private:
    void refresh();

    QLabel* m_title = nullptr;
    QScrollArea* m_scroll = nullptr;
    ThemePackList* m_list = nullptr;
};

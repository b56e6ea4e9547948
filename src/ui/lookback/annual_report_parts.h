#pragma once

#include <QColor>
#include <QList>
#include <QWidget>
#include <optional>

// The twelve months' bars of the report: base + value ÷ max × span high (base at a max of 0); the most
// active month in gold, the others in `color` at `activeOpacity` with a value, else at `idleOpacity`.
// With `numbers` the month numbers stand beneath, the gold one in bold.
class AnnualMonthBars final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AnnualMonthBars)
public:
    struct Look {
        double base = 3;
        double span = 57;
        QColor color;
        double activeOpacity = 0.55;
        double idleOpacity = 0.15;
        bool numbers = true;
        QColor numberColor;
        double maxBarWidth = 16;
    };
    AnnualMonthBars(const QList<int>& values, std::optional<int> mostActive, const Look& look, QWidget* parent = nullptr);

    const QList<double>& heights() const { return m_heights; }
    // The bar colours as drawn.
    QList<QColor> colors() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<int> m_values;
    QList<double> m_heights;
    std::optional<int> m_mostActive;
    Look m_look;
};

// The dark gradient of the report's hero card and poster.
inline const QColor kAnnualGradientFrom = QColor::fromRgba(0xFF111527);
inline const QColor kAnnualGradientTo = QColor::fromRgba(0xFF232A45);
inline const QColor kAnnualGold = QColor::fromRgba(0xFFF5B502);

// A frame painted with the dark gradient and rounded corners.
class AnnualHeroFrame final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AnnualHeroFrame)
public:
    explicit AnnualHeroFrame(QWidget* parent = nullptr) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent* event) override;
};

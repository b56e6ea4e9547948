#pragma once

#include <QWidget>

class QrCodeView;

// The share poster: the app's mark and name, a QR code of the site and its short addresses, on a white
// card whose colours never follow the theme (it is saved as a picture).
class ShareCard final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShareCard)
public:
    static constexpr int kWidth = 300;

    explicit ShareCard(const QString& siteAddress, QWidget* parent = nullptr);

    QrCodeView* qrCode() const { return m_qr; }
    QString siteAddress() const { return m_siteAddress; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_siteAddress;
    QrCodeView* m_qr;
};

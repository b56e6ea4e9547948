#pragma once

#include <QCoroTask>
#include <QWidget>

class BusySpinner;
class QPushButton;
class ShareCard;

// The content of "分享推荐": the poster with a QR code of the site, saved as a PNG, and its address to copy.
class ShareAppSheetBody final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShareAppSheetBody)
public:
    // The service's base address followed by "/".
    static QString siteAddress();

    explicit ShareAppSheetBody(QWidget* parent = nullptr);

    ShareCard* card() const { return m_card; }
    QPushButton* copyButton() const { return m_copy; }
    QPushButton* saveButton() const { return m_save; }
    bool busy() const { return m_busy; }

    void _copy();
    QCoro::Task<> _share();

private:
    void setBusy(bool busy);

    ShareCard* m_card;
    QPushButton* m_copy;
    QPushButton* m_save;
    BusySpinner* m_spinner;
    bool m_busy = false;
};

// Opens the sheet over the page holding `context`; completes when it closes.
QCoro::Task<> showShareAppSheet(QWidget* context);

#pragma once

#include <QWidget>

class CheckinPage;
class QButtonGroup;
class QStackedWidget;
class RollingNumber;

// Every control of the theme kit on one page, with the pack and brightness switchable.
class GalleryWindow final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GalleryWindow)
public:
    explicit GalleryWindow(QWidget* parent = nullptr);

    void selectPack(const QString& id);
    void selectDark(bool dark);

    // Opens the overlays for screenshots.
    void openDialog();
    void openTimePicker();
    void openSheet();
    void showUndoBar();

    // The kit's page, or the page of the check-in controls.
    void showCheckinPage(bool shown);
    CheckinPage* checkinPage() const { return m_checkin; }

private:
    QWidget* buildHeader();
    QWidget* buildCards();
    QWidget* buildButtons();
    QWidget* buildInputs();
    QWidget* buildFeedback();
    QWidget* buildAnimatedTexts();
    QWidget* buildSwatches();
    void refreshSwatches();

    QButtonGroup* m_packs = nullptr;
    QButtonGroup* m_modes = nullptr;
    RollingNumber* m_days = nullptr;
    QWidget* m_swatches = nullptr;
    QStackedWidget* m_pages = nullptr;
    CheckinPage* m_checkin = nullptr;
    QButtonGroup* m_pageChips = nullptr;
};

#pragma once

#include <QWidget>

class QButtonGroup;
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
};

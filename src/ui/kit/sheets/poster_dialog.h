#pragma once

#include "kit/paint/poster_share.h"
#include "modal_overlay.h"

#include <QCoroTask>

class BusySpinner;
class QPushButton;
class QScrollArea;

// The dialog every poster opens in: no panel of its own, 20 in from the window's edges, scrolling when the
// window is short; the card (the capture boundary, the only part saved) over a centred row of "关闭" and
// "保存海报". While a save runs both buttons are disabled and a spinner stands in for the share icon.
class PosterDialogFrame : public ModalOverlay {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PosterDialogFrame)
public:
    QWidget* card() const { return m_card; }
    QPushButton* closeButton() const { return m_close; }
    QPushButton* saveButton() const { return m_save; }
    BusySpinner* spinner() const { return m_spinner; }
    const PosterBoundaryKey& posterKey() const { return m_posterKey; }
    bool isSaving() const { return m_saving; }
    const QString& baseName() const { return m_baseName; }

    // Saves the card; does nothing while a save runs.
    QCoro::Task<void> _share();

protected:
    enum class SaveKind {
        report,        // the saved path is shown also when the dialog was closed meanwhile
        checkinPoster, // once the dialog is closed, a finished save says nothing
    };
    // Takes the card and shows the dialog.
    PosterDialogFrame(QWidget* context, QWidget* card, QString baseName, SaveKind kind);

    QRect panelGeometry() const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setSaving(bool saving);
    void placeSpinner();

    QWidget* m_card;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_save = nullptr;
    BusySpinner* m_spinner = nullptr;
    PosterBoundaryKey m_posterKey;
    QString m_baseName;
    SaveKind m_kind;
    bool m_saving = false;
};

#pragma once

#include "kit/controls/app_tag.h"
#include "models/enums.h"

// The tag of an item's quadrant: its short text, red for urgent-and-important and neutral otherwise, with
// the quadrant's name and advice as the spoken label.
class QuadrantTag final : public AppTag {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuadrantTag)
public:
    explicit QuadrantTag(Quadrant quadrant, QWidget* parent = nullptr);

    Quadrant quadrant() const { return m_quadrant; }
    void setQuadrant(Quadrant quadrant);

    static QString shortText(Quadrant quadrant);
    static QString name(Quadrant quadrant);
    static QString advice(Quadrant quadrant);

private:
    void retint();

    Quadrant m_quadrant;
};

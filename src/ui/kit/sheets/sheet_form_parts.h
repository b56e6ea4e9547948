#pragma once

#include <QList>
#include <QString>

class AppSheet;
class FieldErrorLine;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;
class QWidget;

// The frame the editor sheets' forms are built in: their column, section titles, the title field with its
// error line and the note field. Each adds to the form's column in the order the form is read.
namespace SheetFormParts {

// The form's column: the sheets' margins and a 12 px rhythm.
QVBoxLayout* column(QWidget* form);
QLabel* sectionLabel(const QString& text, QWidget* parent);

struct TitleField {
    QLabel* caption;
    QLineEdit* edit;
    FieldErrorLine* error;
};
// The field takes a title's length (RecordLimits::kTitleChars) and is filled by setBoundedText: the form reads it
// with keptText.
TitleField addTitleField(QVBoxLayout* column, QWidget* form, const QString& caption, const QString& title);

// "备注（可选）" over a two-line note box, which takes a note's length; filled and read the same way.
QPlainTextEdit* addNoteField(QVBoxLayout* column, QWidget* form, const QString& note);

// The form's buttons, stacked. In a sheet they go under the scrolling form, always in view (a long form on a
// low window would otherwise hide its save button below the fold); without one, at the end of the column.
void addActions(QVBoxLayout* column, AppSheet* sheet, const QList<QWidget*>& buttons);

} // namespace SheetFormParts

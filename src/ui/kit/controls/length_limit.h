#pragma once

#include <QString>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

// Fields that hold a limited number of characters say so when they refuse some: typing past the limit, or a
// paste cut short, shows "最多 <max> 个字" on a helper line right under the field, which goes again once the
// text is shorter than the limit. A field outside any column of a layout says it in the window's info bar.

// Says the limit for a field that has just refused text.
void showLengthLimit(QWidget* field, int max);

// For a line edit whose maxLength() refuses what goes past `max`.
void tellLengthLimit(QLineEdit* field, int max);

// Keeps a text area at `max` characters as a length-limited field does (a full text refuses more, a shorter
// one keeps what fits) and tells the limit the same way.
void limitTextArea(QPlainTextEdit* area, int max);

// The helper line under `field` that tells its limit; null until the field first refused text.
QLabel* lengthLimitLine(const QWidget* field);

// Puts a stored text into a field that takes `max` characters. A longer one (held from before the limits) shows
// its beginning and says so on a line under the field; keptText() gives it whole until the field is changed, so
// nothing is cut without the user's edit. Call it once the field sits in its column.
void setBoundedText(QLineEdit* field, const QString& stored, int max);
void setBoundedText(QPlainTextEdit* area, const QString& stored, int max);
// What to store from a field filled by setBoundedText: the stored text while the field reads as it was filled,
// else what the field reads.
QString keptText(const QLineEdit* field);
QString keptText(const QPlainTextEdit* area);
// The line under `field` that says it shows only the beginning of its text; null until it first did.
QLabel* cutTextLine(const QWidget* field);

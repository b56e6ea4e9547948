#pragma once

class QLineEdit;
class QString;

// Characters as the service counts them: Unicode code points, so an emoji counts once.
int codePointCount(const QString& text);

// Keeps the field at no more than `max` code points: typing past it is refused and a paste keeps what fits.
void limitCodePoints(QLineEdit* field, int max);

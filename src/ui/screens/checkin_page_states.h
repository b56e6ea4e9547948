#pragma once

class QLabel;
class QPushButton;
class QWidget;

// The load states the check-in pages share: a centred spinner, and a centred message in the secondary
// text colour over a tonal "重试".
QWidget* makeCheckinLoadingView(QWidget* parent);
QWidget* makeCheckinErrorView(QWidget* parent, QLabel** message, QPushButton** retry);

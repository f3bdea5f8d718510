#pragma once

#include <QString>
#include <Qt>

class QLabel;

// Shows a text in a label whose room the form fixes: whole when it fits,
// else shortened with an ellipsis (in the middle for names and paths, so
// both ends stay readable) and whole in the tooltip.
void SetElidedText(QLabel& label, const QString& text, Qt::TextElideMode mode = Qt::ElideMiddle);

// The whole text last given to SetElidedText, whatever the label shows.
QString ElidedLabelText(const QLabel& label);

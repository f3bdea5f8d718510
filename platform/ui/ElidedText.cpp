/*
 * Keeps the whole text in a dynamic property of the label, so it can be read back although the
 * label shows a shortened form.
 */
#include "platform/ui/ElidedText.h"

#include <QFontMetrics>
#include <QLabel>
#include <QVariant>

namespace {

const char* const wholeTextProperty = "gdWholeText";

} // namespace

void SetElidedText(QLabel& label, const QString& text, Qt::TextElideMode mode)
{
    const int room = label.contentsRect().width() - 2 * label.margin();
    const QString shown = label.fontMetrics().elidedText(text, mode, room);
    label.setProperty(wholeTextProperty, text);
    label.setText(shown);
    label.setToolTip(shown == text ? QString() : text);
}

QString ElidedLabelText(const QLabel& label)
{
    const QVariant whole = label.property(wholeTextProperty);
    // A label never given a text by SetElidedText falls back on what it shows.
    return whole.isValid() ? whole.toString() : label.text();
}

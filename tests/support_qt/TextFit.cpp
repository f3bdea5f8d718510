/*
 * Measures whether the texts in a window fit the room their widgets give them. One walk over the
 * child widgets sends each label, edit, button, group box and table to its own check, which
 * compares font metrics with the present geometry. Two lists come out of that walk: misfits,
 * described with the room needed and the room there is, and texts accepted as shortened because
 * their tooltip holds the whole. TextMisfits and ElidedTexts each run the walk and give back one
 * of the lists. Sizes are read as they stand, so the window must have its final layout first.
 */
#include "support_qt/TextFit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTableWidget>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

const QChar ellipsis(0x2026);

std::string describe(const QWidget& w, const QString& text, int need, int room, const char* what = "px")
{
    return w.objectName().toStdString() + ": needs " + std::to_string(need) + " of " + std::to_string(room) + " " +
           what + " for \"" + text.toStdString() + "\"";
}

// The width QLineEdit draws its text in: its contents less the frame, the
// text margins and the two pixels it keeps on each side.
int lineEditRoom(const QLineEdit& edit)
{
    // QLineEdit fills such an option in a protected method, so the fields are set here by hand; a
    // frameless edit gets a line width of 0 and so more room.
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.lineWidth = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    const QRect contents = edit.style()->subElementRect(QStyle::SE_LineEditContents, &option, &edit);
    return contents.marginsRemoved(edit.textMargins()).width() - 2 * 2;
}

// A text too long for its room shows an ellipsis and keeps its whole text
// in the tooltip.
bool visiblyElided(const QString& whole, const QString& shown, const QString& toolTip, Qt::TextElideMode mode)
{
    if (toolTip != whole || !shown.contains(ellipsis) || shown == whole)
        return false;
    // Both ends of the whole text must survive around the ellipsis. For "abcdefgh", "ab…gh"
    // passes, since the whole starts with "ab" and ends with "gh"; "…efgh" fails because nothing
    // is left of the start.
    if (mode == Qt::ElideMiddle)
        return !shown.startsWith(ellipsis) && !shown.endsWith(ellipsis) &&
               whole.startsWith(shown.section(ellipsis, 0, 0)) && whole.endsWith(shown.section(ellipsis, 1));
    return true;
}

void checkLabel(QLabel& label, int maxLines, std::vector<std::string>& out, std::vector<std::string>& elided)
{
    const QString text = label.text();
    // A label that shows a picture has no text to measure.
    if (text.isEmpty() || !label.pixmap().isNull())
        return;
    const QFontMetrics fm(label.font());
    const int m = label.margin();
    const QRect room = label.contentsRect().adjusted(m, m, -m, -m);
    if (label.wordWrap()) {
        // The text is wrapped at the room's width, so the result is wider than the room only when
        // a single word does not fit on a line.
        const QRect need = fm.boundingRect(room, int(label.alignment()) | Qt::TextWordWrap, text);
        // Rounded because the last line may lack the spacing below it: a height of 47 at a spacing
        // of 16 is 2.94, so 3 lines.
        const int lines = static_cast<int>(std::lround(double(need.height()) / fm.lineSpacing()));
        if (need.width() > room.width())
            out.push_back(describe(label, text, need.width(), room.width()));
        // Too many lines are a misfit even when the label is high enough for them.
        if (need.height() > room.height() || lines > maxLines)
            out.push_back(describe(label, text, lines, maxLines, "lines"));
        return;
    }
    // Lines the text itself breaks.
    const QStringList lines = text.split('\n');
    // The spacing counts only between lines: 3 lines with a font height of 15 and a spacing of 17
    // need 15 + 2 * 17 = 49.
    const int height = fm.height() + static_cast<int>(lines.size() - 1) * fm.lineSpacing();
    if (height > room.height())
        out.push_back(describe(label, text, height, room.height(), "px high"));
    int need = 0;
    // Nothing wraps here, so the widest line decides.
    for (const QString& line : lines)
        need = std::max(need, fm.horizontalAdvance(line));
    if (need <= room.width())
        return;
    const QString whole = label.toolTip();
    if (!whole.isEmpty() && visiblyElided(whole, text, whole, Qt::ElideRight)) {
        elided.push_back(whole.toStdString());
        return;
    }
    out.push_back(describe(label, text, need, room.width()));
}

void checkEdit(QLineEdit& edit, std::vector<std::string>& out)
{
    // The text as drawn, so a password is measured by its mask characters.
    const QString text = edit.displayText();
    const QFontMetrics fm(edit.font());
    const int need = fm.horizontalAdvance(text);
    const int room = lineEditRoom(edit);
    if (!text.isEmpty() && need > room)
        out.push_back(describe(edit, text, need, room));
    // Tested for an empty edit too, which must still have the height for text entered later.
    if (fm.height() > edit.contentsRect().height())
        out.push_back(describe(edit, text, fm.height(), edit.contentsRect().height(), "px high"));
}

// A button's own measure of what its text and icon need.
void checkButton(QAbstractButton& button, std::vector<std::string>& out)
{
    const auto* tool = qobject_cast<const QToolButton*>(&button);
    // An icon-only tool button does not draw its text, but one without an icon falls back to it
    // and is measured.
    if (button.text().isEmpty() ||
        (tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull()))
        return;
    const QSize need = button.sizeHint();
    if (need.width() > button.width())
        out.push_back(describe(button, button.text(), need.width(), button.width()));
    // Only the font's height counts: the size hint's height includes padding that can shrink
    // without cutting the text.
    if (button.fontMetrics().height() > button.height())
        out.push_back(describe(button, button.text(), button.fontMetrics().height(), button.height(), "px high"));
}

void checkGroup(QGroupBox& group, std::vector<std::string>& out)
{
    // The title runs from its indent to the frame's far side.
    const int need = QFontMetrics(group.font()).horizontalAdvance(group.title()) + 2 * 8;
    if (need > group.width())
        out.push_back(describe(group, group.title(), need, group.width()));
}

void checkGrid(QTableWidget& grid, std::vector<std::string>& out, std::vector<std::string>& elided)
{
    QHeaderView& header = *grid.horizontalHeader();
    const int headerMargin = header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
    const QFontMetrics headerFm(header.font());
    for (int column = 0; column < grid.columnCount(); ++column) {
        const QTableWidgetItem* item = grid.horizontalHeaderItem(column);
        if (!item)
            continue;
        // The margin is taken off on both sides: a section of 100 with a margin of 4 leaves 92 for
        // the text.
        const int room = header.sectionSize(column) - 2 * headerMargin;
        const int need = headerFm.horizontalAdvance(item->text());
        if (need > room)
            out.push_back(describe(header, item->text(), need, room));
    }
    if (headerFm.height() > header.height())
        out.push_back(describe(header, "", headerFm.height(), header.height(), "px high"));

    // Item views keep a margin of the focus frame and one pixel on each side.
    const int textMargin = grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1;
    for (int row = 0; row < grid.rowCount(); ++row) {
        for (int column = 0; column < grid.columnCount(); ++column) {
            const QTableWidgetItem* item = grid.item(row, column);
            if (!item || item->text().isEmpty())
                continue;
            // An item without a font of its own gives a default font, not the one the grid draws
            // it in.
            const QFontMetrics fm(item->data(Qt::FontRole).isValid() ? item->font() : grid.font());
            const int room = grid.columnWidth(column) - 2 * textMargin;
            const int need = fm.horizontalAdvance(item->text());
            if (need <= room)
                continue;
            // The item keeps its whole text and the view shortens it while painting, so the shown
            // form is worked out here with the view's own mode and width.
            const QString shown = fm.elidedText(item->text(), grid.textElideMode(), room);
            // Only shortening in the middle with the whole text in the tooltip is accepted; a text
            // cut in another mode is reported as a misfit.
            if (visiblyElided(item->text(), shown, item->toolTip(), grid.textElideMode()) &&
                grid.textElideMode() == Qt::ElideMiddle) {
                elided.push_back(item->text().toStdString());
                continue;
            }
            out.push_back(grid.objectName().toStdString() + " row " + std::to_string(row) + ": " +
                          describe(grid, item->text(), need, room));
        }
    }
}

void check(QWidget& window, int maxLines, std::vector<std::string>& out, std::vector<std::string>& elided)
{
    for (QWidget* w : window.findChildren<QWidget*>()) {
        // Visibility is taken relative to window, so the check also works before window itself is
        // shown, while parts hidden inside it are left out.
        if (!w->isVisibleTo(&window))
            continue;
        // Widgets of other classes pass unmeasured.
        if (auto* label = qobject_cast<QLabel*>(w))
            checkLabel(*label, maxLines, out, elided);
        else if (auto* edit = qobject_cast<QLineEdit*>(w))
            checkEdit(*edit, out);
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            checkButton(*button, out);
        else if (auto* group = qobject_cast<QGroupBox*>(w))
            checkGroup(*group, out);
        else if (auto* grid = qobject_cast<QTableWidget*>(w))
            checkGrid(*grid, out, elided);
    }
}

} // namespace

std::vector<std::string> TextMisfits(QWidget& window, int maxWrappedLines)
{
    std::vector<std::string> out, elided;
    check(window, maxWrappedLines, out, elided);
    return out;
}

std::vector<std::string> ElidedTexts(QWidget& window)
{
    std::vector<std::string> out, elided;
    // The line limit affects only the misfits, which are dropped here.
    check(window, 2, out, elided);
    return elided;
}

bool SaveScreenshot(QWidget& window, const std::string& name)
{
    // Without this variable no picture is taken; false therefore means either that or a failed
    // save, and callers cannot tell which.
    const QByteArray folder = qgetenv("GD_SCREENSHOTS");
    if (folder.isEmpty())
        return false;
    return window.grab().save(QString::fromLocal8Bit(folder) + "/" + QString::fromStdString(name) + ".png");
}

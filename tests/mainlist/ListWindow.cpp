/*
 * Reads the main window's widgets back as plain strings and flags, so tests compare what a user
 * sees and not the program's own data. The stream operator lets GoogleTest print a Details when a
 * comparison fails.
 */
#include "ListWindow.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QToolButton>

namespace {

std::string text(const QString& value)
{
    return value.toStdString();
}

} // namespace

std::ostream& operator<<(std::ostream& out, const Details& d)
{
    return out << "{name '" << d.name << "', size '" << d.size << "', version '" << d.version << "', date '" << d.date
               << "', description '" << d.description << "', download " << d.download << ", info " << d.info
               << ", changes " << d.changes << "}";
}

Details ShownDetails(const TMainForm& form)
{
    const MainControls c(form);
    // Filled by position, in the order of the fields of Details; two of the three flags could be
    // swapped without a compile error.
    return {text(c.ednombrefile->text()), text(c.edsizefile->text()),     text(c.edverfile->text()),
            text(c.edfechafile->text()),  text(c.mmConex->toPlainText()), c.btnDownload->isEnabled(),
            c.btmasinfo->isEnabled(),     c.btcambios->isEnabled()};
}

std::vector<std::string> Rows(const TMainForm& form)
{
    std::vector<std::string> got;
    const QListWidget* list = MainControls(form).lbProg;
    got.reserve(static_cast<std::size_t>(list->count()));
    for (int i = 0; i < list->count(); ++i)
        got.push_back(text(list->item(i)->text()));
    return got;
}

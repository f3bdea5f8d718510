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
    return out << "{name '" << d.name << "', size '" << d.size << "', version '" << d.version << "', date '"
               << d.date << "', description '" << d.description << "', download " << d.download << ", info "
               << d.info << ", changes " << d.changes << "}";
}

Details ShownDetails(const TMainForm& form)
{
    return {text(form.ednombrefile->text()), text(form.edsizefile->text()), text(form.edverfile->text()),
            text(form.edfechafile->text()), text(form.mmConex->toPlainText()), form.btnDownload->isEnabled(),
            form.btmasinfo->isEnabled(),       form.btcambios->isEnabled()};
}

std::vector<std::string> Rows(const TMainForm& form)
{
    std::vector<std::string> got;
    got.reserve(static_cast<std::size_t>(form.lbProg->count()));
    for (int i = 0; i < form.lbProg->count(); ++i)
        got.push_back(text(form.lbProg->item(i)->text()));
    return got;
}

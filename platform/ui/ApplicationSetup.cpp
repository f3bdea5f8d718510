#include "platform/ui/ApplicationSetup.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QTranslator>

void SetupApplication(QCoreApplication& app)
{
    // The name, never a display name: Qt appends a display name to every
    // window title on X11.
    QCoreApplication::setApplicationName(ApplicationTitle);
    QGuiApplication::setDesktopFileName(QStringLiteral("gestor-descargas"));
    SubstituteFormFont(FormFontSubstitutes);
    LoadQtTranslations(app, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

bool SubstituteFormFont(const QStringList& candidates)
{
    for (const QString& family : candidates) {
        if (QFontDatabase::hasFamily(family)) {
            QFont::removeSubstitutions(FormFontFamily);
            QFont::insertSubstitution(FormFontFamily, family);
            return true;
        }
    }
    return false;
}

bool LoadQtTranslations(QCoreApplication& app, const QString& folder)
{
    // Every text of the program is Spanish, so Qt's are too, whatever the
    // locale says.
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_es"), folder) || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}

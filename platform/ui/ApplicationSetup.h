#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;

// The program's name on the desktop (application name, desktop entry).
inline const QString ApplicationTitle = QStringLiteral("GESTOR DE DESCARGAS");
// The face the forms ask for, and free faces with its metrics, best first.
inline const QString FormFontFamily = QStringLiteral("MS Sans Serif");
inline const QStringList FormFontSubstitutes = {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")};

// What the program sets up right after making its application object, and
// what the window tests set up the same way: the application's name, the
// forms' face and Qt's own texts in Spanish. Nothing here can stop the
// program: a missing face leaves the platform's default, missing
// translations leave Qt's English.
void SetupApplication(QCoreApplication& app);

// Maps the forms' face to the first of the candidates installed; false when
// none is.
bool SubstituteFormFont(const QStringList& candidates);

// Installs Qt's Spanish texts from the folder, whatever the locale; false
// when the folder has none.
bool LoadQtTranslations(QCoreApplication& app, const QString& folder);

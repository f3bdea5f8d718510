/*
 * Checks what the setup gives the whole application: its name, the font that replaces the forms'
 * face, and Spanish texts in Qt's own dialogs. It also checks labels that shorten long texts. The
 * name and the font substitutions are shared by all tests in the process, so a test that changes
 * them has to put them back before it ends.
 */
#include "platform/ui/ApplicationSetup.h"
#include "platform/ui/ElidedText.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFont>
#include <QFontInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QPushButton>
#include <QTranslator>
#include <gtest/gtest.h>

// The test program ran SetupApplication at its start, as the program does.

TEST(ApplicationSetup, TheApplicationTitleIsTheNameAndNoTitleGetsASuffix)
{
    EXPECT_EQ(QCoreApplication::applicationName(), "GESTOR DE DESCARGAS");
    EXPECT_EQ(QGuiApplication::desktopFileName(), "gestor-descargas");
    // A display name set on its own would be appended to every window title;
    // unset, it follows the application name.
    QCoreApplication::setApplicationName("otro");
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), "otro");
    // Puts the name back for the tests that follow, and shows that the display name follows again.
    QCoreApplication::setApplicationName(ApplicationTitle);
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), ApplicationTitle);
}

TEST(ApplicationSetup, TheFormsFaceIsAFreeFaceWithItsMetrics)
{
    QFont form(FormFontFamily);
    form.setPointSize(8);
    // QFontInfo tells the face that was really found, whereas QFont::family() would just repeat
    // the one asked for.
    const QString used = QFontInfo(form).family();
    EXPECT_TRUE(FormFontSubstitutes.contains(used)) << used.toStdString();
}

TEST(ApplicationSetup, AMissingFaceLeavesTheSubstitutionAsItWas)
{
    const QStringList before = QFont::substitutes(FormFontFamily);
    // No listed face is installed, so the call must report false and leave the earlier list in
    // place.
    EXPECT_FALSE(SubstituteFormFont({"Ninguna Fuente Instalada"}));
    EXPECT_EQ(QFont::substitutes(FormFontFamily), before);
    // Nothing else asked for: the platform's default is used.
    QFont::removeSubstitutions(FormFontFamily);
    QFont form(FormFontFamily);
    EXPECT_FALSE(QFontInfo(form).family().isEmpty());
    // Restores the substitutions removed above; without this, later tests would measure texts in
    // the platform's default face.
    ASSERT_TRUE(SubstituteFormFont(FormFontSubstitutes));
}

// Qt's own texts come out in Spanish under any locale (the suite runs under
// LANG=C and under es_ES.UTF-8).
TEST(ApplicationSetup, QtsOwnTextsAreSpanish)
{
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text().toStdString(), "Cancelar");

    QFileDialog dialog(nullptr, "Seleccione el directorio");
    // The child widgets read below belong to Qt's own dialog; a native one would not offer them.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    auto* lookIn = dialog.findChild<QLabel*>("lookInLabel");
    // The label is found by an object name internal to Qt, so its presence is checked before it is
    // used.
    ASSERT_NE(lookIn, nullptr);
    EXPECT_EQ(lookIn->text().toStdString(), "Ver en:");
    QStringList shown;
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        shown << button->text();
    EXPECT_TRUE(shown.contains("Cancelar")) << shown.join('|').toStdString();
    EXPECT_FALSE(shown.contains("Cancel")) << shown.join('|').toStdString();
}

TEST(ApplicationSetup, MissingTranslationsLeaveQtsEnglishAndNoFailure)
{
    // A folder that cannot be read gives false, so a caller can go on with Qt's built-in English
    // texts.
    EXPECT_FALSE(LoadQtTranslations(*QCoreApplication::instance(), "/nonexistent/translations"));
}

struct ElideCase {
    const char* text;
    Qt::TextElideMode mode;
};

TEST(ElidedText, TextsThatFitAreWholeAndLongerOnesShowAnEllipsisAndTheirWholeTextAsTooltip)
{
    QLabel label;
    // The fixed width decides what fits; the height plays no part in the checks.
    label.setFixedSize(120, 16);
    const ElideCase cases[] = {
        {"Fichero corto", Qt::ElideMiddle},
        {"/home/cliente/Descargas/actualizaciones/kpxconta_setup_2024.bin", Qt::ElideMiddle},
        {"Verificando firma digital del fichero, un momento ...", Qt::ElideRight},
    };
    for (const ElideCase& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        SetElidedText(label, text, c.mode);
        // The whole text can still be read back from the label, even when label.text() holds a
        // shortened one.
        EXPECT_EQ(ElidedLabelText(label), text);
        EXPECT_LE(label.fontMetrics().horizontalAdvance(label.text()), label.contentsRect().width());
        // Whether a row fits is measured in the label's own font instead of being written in the
        // table, so the test holds for any face. A text that fits has no tooltip.
        if (label.fontMetrics().horizontalAdvance(text) <= label.contentsRect().width()) {
            EXPECT_EQ(label.text(), text);
            EXPECT_TRUE(label.toolTip().isEmpty());
            continue;
        }
        EXPECT_EQ(label.toolTip(), text);
        const QChar ellipsis(0x2026);
        ASSERT_TRUE(label.text().contains(ellipsis)) << label.text().toStdString();
        // section() splits at the ellipsis: the first piece must begin the whole text and the rest
        // must end it. A long row elided on the right skips these checks.
        if (c.mode == Qt::ElideMiddle) {
            // Both ends stay: the folder's start and the file's name.
            EXPECT_TRUE(text.startsWith(label.text().section(ellipsis, 0, 0)));
            EXPECT_TRUE(text.endsWith(label.text().section(ellipsis, 1)));
            EXPECT_FALSE(label.text().startsWith(ellipsis));
            EXPECT_FALSE(label.text().endsWith(ellipsis));
        }
    }
}

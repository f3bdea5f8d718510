#include "platform/ui/QtUi.h"
#include "support_qt/TextFit.h"

#include <QMessageBox>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

struct BoxRow {
    MsgType type;
    const char* caption;
    const char* text;
    unsigned buttons;
};

// Every kind of box, with the longest texts and button sets the program
// shows: the caption alone is the title, and every text and button is whole.
TEST(BoxTexts, EveryKindOfBoxShowsItsCaptionAloneAndItsTextsWhole)
{
    const BoxRow rows[] = {
        {MsgType::Warning, "Aviso", "Debe introducir el número de serie del programa", mbOK},
        {MsgType::Error, "Error",
         "Error en la conexión con el servidor 127.0.0.1: El servidor ha rechazado el usuario o la clave", mbOK},
        {MsgType::Information, "Información",
         "El programa finalizará ahora y se ejecutará la instalación de la nueva versión", mbOK},
        {MsgType::Confirmation, "Confirmación",
         "Error en la descarga del fichero: Datos de ejemplo (kpxconta_datos.bin)", mbAbort | mbRetry | mbIgnore},
        {MsgType::Confirmation, "Confirmación", "Está seguro que desea salir y cerrar la conexión", mbOK | mbCancel},
        {MsgType::Confirmation, "Confirmación",
         "La descarga se ha realizado con éxito\r\n¿ Desea abrir este archivo ahora mismo ?", mbYes | mbNo},
        {MsgType::Custom, "GESTOR DE DESCARGAS", "Hola", mbOK},
    };
    for (const BoxRow& row : rows) {
        SCOPED_TRACE(row.text);
        std::unique_ptr<QMessageBox> box(QtUi::CreateMessageBox(row.text, row.type, row.buttons));
        box->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
        EXPECT_EQ(box->windowTitle(), QString::fromUtf8(row.caption));
        // A box grows with its text: any number of lines.
        for (const std::string& misfit : TextMisfits(*box, 100))
            ADD_FAILURE() << misfit;
        box->hide();
    }
}

} // namespace

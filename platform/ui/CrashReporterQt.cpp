/*
 * Shows an error window for exceptions and reports back what the user chose. CrashApplication
 * registers ShowCrashDialog as the chooser and passes exceptions caught around event delivery to
 * the handler. The dialog runs its own event loop and keeps the choice in action_, which
 * ShowCrashDialog reads once the loop ends. The exception and the Ui are held by reference, so
 * both must outlive the dialog.
 */
#include "platform/ui/CrashReporterQt.h"

#include "platform/Ui.h"
#include "platform/system/FatalSignals.h"
#include "platform/system/Process.h"
#include "platform/system/Shell.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

QString Local(const std::string& text)
{
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

// The action role closes nothing by itself, so a button does just what its clicked connection
// says. Without auto-default, Enter does not press one by accident.
QPushButton* AddButton(QDialogButtonBox* box, const char* text, const char* name)
{
    auto* button = box->addButton(QString::fromUtf8(text), QDialogButtonBox::ActionRole);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    return button;
}

} // namespace

CrashApplication::CrashApplication(int& argc, char** argv, QtUi& ui) : QApplication(argc, argv), ui_(ui)
{
    InstallCrashWindow();
    InstallTerminateHandler();
    InstallFatalSignalHandlers();
}

// Runs before QApplication's own destructor, which is why the information window can still be
// deleted here as a widget.
CrashApplication::~CrashApplication()
{
    // Without the application no window can be shown, and the Ui, which
    // outlives it, must hold none.
    SetActionChooser(nullptr);
    ui_.HideInfoWindow();
}

void CrashApplication::InstallCrashWindow()
{
    // The stored function captures this, so it must not outlive the application object; the
    // destructor takes it out.
    SetActionChooser([this](IMEException& exc) { return ShowCrashDialog(exc, ui_); });
}

bool CrashApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // Must be called inside the catch block, where the exception is still current. The event
        // then counts as not handled.
        HandleCurrentException("un manejador de eventos");
        return false;
    }
}

CrashDialog::CrashDialog(IMEException& exc, Ui& ui, QWidget* parent) : QDialog(parent), exc_(exc), ui_(ui)
{
    setObjectName(QStringLiteral("CrashDialog"));
    setWindowTitle(QStringLiteral("Error"));
    setModal(true);

    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);

    std::string text = "Se ha producido un error en el programa:\n\n" + exc.ExceptClass();
    if (!exc.ExceptMessage().empty())
        text += ": " + exc.ExceptMessage();
    text += "\n\n";
    const std::string& file = CrashSettings().ReportFile;
    text += exc.ReportSaved() ? "El informe se ha guardado en " + file + "."
                              : "No se ha podido guardar el informe en " + file + ".";
    text += "\nPuede enviar el informe por correo, continuar, reiniciar o cerrar el programa.";
    auto* message = new QLabel(Local(text), this);
    message->setObjectName(QStringLiteral("lblMensaje"));
    // Plain text keeps an exception message that contains markup from being rendered as such.
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);

    auto* report = new QPlainTextEdit(Local(exc.BugReport()), this);
    report->setObjectName(QStringLiteral("memoInforme"));
    report->setReadOnly(true);
    report->setMinimumSize(480, 160);

    auto* buttons = new QDialogButtonBox(this);
    // Sending leaves the window open, so the user can still pick one of the three actions below.
    connect(AddButton(buttons, "&Enviar informe", "btnEnviar"), &QPushButton::clicked, this, [this] { SendMail(); });
    connect(AddButton(buttons, "C&ontinuar", "btnContinuar"), &QPushButton::clicked, this,
            [this] { Choose(TExceptAction::ContinueApplication); });
    connect(AddButton(buttons, "&Reiniciar", "btnReiniciar"), &QPushButton::clicked, this,
            [this] { Choose(TExceptAction::RestartApplication); });
    connect(AddButton(buttons, "&Cerrar", "btnCerrar"), &QPushButton::clicked, this,
            [this] { Choose(TExceptAction::CloseApplication); });

    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addWidget(message, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(report, 1);
    layout->addWidget(buttons);
}

// Stores the action before accept ends the event loop. Closing the window another way skips this
// and leaves the initial ContinueApplication.
void CrashDialog::Choose(TExceptAction action)
{
    action_ = action;
    accept();
}

void CrashDialog::SendMail()
{
    int result = SendReportMail(exc_);
    if (result == NoAssociation)
        ui_.MessageDlg("No hay ningún programa de correo predeterminado para enviar el informe", MsgType::Error, mbOK);
    else if (result != ShellOk)
        ui_.MessageDlg("No se ha podido abrir el programa de correo: " + SystemErrorText(result), MsgType::Error, mbOK);
}

TExceptAction ShowCrashDialog(IMEException& exc, Ui& ui)
{
    CrashDialog dialog(exc, ui);
    dialog.exec();
    return dialog.Action();
}

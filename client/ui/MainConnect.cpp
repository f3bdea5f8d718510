// The connect and demonstration buttons of the main window: they read the
// login fields, run the session's connect sequence and show its state.
#include "client/ui/Main.h"

#include "client/ui/fudptools.h"
#include "platform/Ui.h"
#include "platform/ui/QtText.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QToolButton>

namespace {

const char* const kDemoCaption = "&Versiones de demostración";
const char* const kDisconnectCaption = "&Desconectar";

// Marks a sequence as at work for its whole scope, also when it ends by an
// exception.
class BusyScope {
public:
    explicit BusyScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~BusyScope() { flag_ = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& flag_;
};

} // namespace

TUpdateRunner TMainForm::UpdateRunner(ClientContext& context)
{
    return [&context](const std::string& URL, const std::string& Dir, const InstallerTrust& trust) {
        RunProgramUpdate(context, URL, Dir, trust);
    };
}

TLoginFields TMainForm::LoginFields() const
{
    return {ToStdString(edNumSerie->text()), ToStdString(edUsername->text()), ToStdString(edPassword->text())};
}

void TMainForm::btnConectClick()
{
    if (Session.FBusy)
        return;
    Session.FDemoMode = false;
    if (Session.FConnected) {
        Disconnect();
        return;
    }
    if (!CheckUserData())
        return;

    BusyScope busy(Session.FBusy);
    const auto enableEdits = [this](bool enabled) {
        edNumSerie->setEnabled(enabled);
        edUsername->setEnabled(enabled);
        edPassword->setEnabled(enabled);
    };
    enableEdits(false);
    CursorGuard cursor(Context.ui);
    Context.ui.ProcessMessages();

    if (!Session.ConnectCustomer(LoginFields())) {
        enableEdits(true);
        return;
    }
    btnDemos->setEnabled(false);
    SetConnectButton(false);
    Context.ui.ProcessMessages();

    Session.BuildHandlerList();
    Context.ui.SetScreenCursor(ScreenCursorShape::Default);
    FillProgramList();
    Context.ui.ProcessMessages();
    AutoDownload();
}

bool TMainForm::CheckUserData()
{
    return Session.CheckUserData(LoginFields());
}

void TMainForm::Disconnect()
{
    Session.Disconnect();
    SetConnectButton(true);
    btnDownload->setEnabled(false);
    cbhttp->hide();
    btnDemos->setEnabled(true);
    gbUser->setEnabled(true);
    lbProg->clear();
    mmConex->clear();
    edNumSerie->setEnabled(true);
    edUsername->setEnabled(true);
    edPassword->setEnabled(true);
    btmasinfo->setEnabled(false);
    btcambios->setEnabled(false);
}

void TMainForm::btnDemosClick()
{
    if (Session.FBusy)
        return;
    if (Session.FConnected) {
        Disconnect();
        btnDemos->setText(kDemoCaption);
        btnConect->setEnabled(true);
        return;
    }

    BusyScope busy(Session.FBusy);
    CursorGuard cursor(Context.ui);
    if (!Session.ConnectDemo())
        return;
    gbUser->setEnabled(false);
    btnDemos->setText(kDisconnectCaption);
    Session.BuildHandlerList();
    Context.ui.SetScreenCursor(ScreenCursorShape::Default);
    FillProgramList();
    btnConect->setEnabled(false);
}

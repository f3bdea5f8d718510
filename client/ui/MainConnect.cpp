// The connect and demonstration buttons of the main window: they read the
// login fields and hand the window to the session's sequences, which decide
// what is shown when.
#include "client/ui/Main.h"

#include "client/ui/fudptools.h"
#include "platform/ui/QtText.h"

#include "ui_Main.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QToolButton>

TUpdateRunner TMainForm::UpdateRunner(ClientContext& context)
{
    // The runner keeps a reference to the context, not a copy, so the context must outlive every
    // copy of the returned function.
    return [&context](const std::string& URL, const std::string& Dir, const InstallerTrust& trust) {
        RunProgramUpdate(context, URL, Dir, trust);
    };
}

TLoginFields TMainForm::LoginFields() const
{
    return {ToStdString(form_->edNumSerie->text()), ToStdString(form_->edUsername->text()),
            ToStdString(form_->edPassword->text())};
}

void TMainForm::btnConectClick()
{
    // The base TMainView is private, so this conversion compiles only inside the class; the
    // session then calls back through the overrides below.
    Session.ConnectOrDisconnect(LoginFields(), *this);
}

void TMainForm::btnDemosClick()
{
    Session.DemosOrDisconnect(*this);
}

void TMainForm::EnableLoginEdits(bool Enabled)
{
    form_->edNumSerie->setEnabled(Enabled);
    form_->edUsername->setEnabled(Enabled);
    form_->edPassword->setEnabled(Enabled);
}

void TMainForm::EnableLoginGroup(bool Enabled)
{
    // Qt disables a widget's children along with it, and a child disabled by its own call stays
    // disabled when the group is enabled again.
    form_->gbUser->setEnabled(Enabled);
}

void TMainForm::EnableConnectButton(bool Enabled)
{
    form_->btnConect->setEnabled(Enabled);
}

void TMainForm::EnableDemoButton(bool Enabled)
{
    form_->btnDemos->setEnabled(Enabled);
}

void TMainForm::SetDemoButton(bool ShowDemos)
{
    form_->btnDemos->setText(ShowDemos ? QStringLiteral("&Versiones de demostración") : QStringLiteral("&Desconectar"));
}

void TMainForm::ClearProgramList()
{
    // Emptying the list moves the current row to -1, which the handler connected in SetupControls
    // ignores. As lbProgClick does not run then, the description and the three program buttons are
    // reset here by hand.
    form_->btnDownload->setEnabled(false);
    form_->cbhttp->hide();
    form_->lbProg->clear();
    form_->mmConex->clear();
    form_->btmasinfo->setEnabled(false);
    form_->btcambios->setEnabled(false);
}

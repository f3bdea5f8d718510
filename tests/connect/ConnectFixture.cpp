#include "ConnectFixture.h"

#include "client/DownloadReports.h"
#include "client/MainFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QToolButton>

#include <utility>

void ConnectTest::SetUp()
{
    SuiteSite::Reset();
    WriteServerSettings(Site().BaseUrl());
}

TMainForm& ConnectTest::Create(std::vector<std::string> arguments)
{
    MainWindowTest::Create(std::move(arguments)).show();
    return *form;
}

void ConnectTest::TypeLogin(const std::string& serial, const std::string& email,
                            const std::string& password) const
{
    form->edNumSerie->setText(QString::fromStdString(serial));
    form->edUsername->setText(QString::fromStdString(email));
    form->edPassword->setText(QString::fromStdString(password));
}

std::string ConnectTest::ReplyFor(const std::string& file, const std::string& body)
{
    std::string escaped;
    for (char c : body) {
        if (c == '\n')
            escaped += "\\n";
        else if (c == '"' || c == '\\')
            escaped += std::string("\\") + c;
        else
            escaped += c;
    }
    return R"({"match": "FILE=)" + file + R"(&", "action": "reply", "body": ")" + escaped + "\"}";
}

int ConnectTest::CountRequests(const std::string& entry) const
{
    const std::vector<std::string> trail = Site().RequestTrail();
    return static_cast<int>(std::count(trail.begin(), trail.end(), entry));
}

std::vector<std::string> ConnectTest::Rows() const
{
    std::vector<std::string> rows;
    rows.reserve(static_cast<std::size_t>(form->lbProg->count()));
    for (int i = 0; i < form->lbProg->count(); ++i)
        rows.push_back(form->lbProg->item(i)->text().toStdString());
    return rows;
}

std::vector<std::string> ConnectTest::GroupNames() const
{
    std::vector<std::string> names;
    if (form->Session.FGroupFiles)
        for (const TStringList::Entry& entry : *form->Session.FGroupFiles)
            names.push_back(entry.Text + "=" + dynamic_cast<TMainFile&>(*entry.Object).SourceName);
    return names;
}

std::vector<std::string> ConnectTest::GroupCaptions() const
{
    std::vector<std::string> captions;
    if (form->Session.FGroupFiles)
        for (const TStringList::Entry& entry : *form->Session.FGroupFiles)
            captions.push_back(dynamic_cast<TMainFile&>(*entry.Object).GroupCaption);
    return captions;
}

void ConnectTest::ExpectNotConnected() const
{
    EXPECT_FALSE(form->Session.FConnected);
    EXPECT_FALSE(form->Session.FDemoMode);
    EXPECT_FALSE(form->Session.FBusy);
    EXPECT_TRUE(form->edNumSerie->isEnabled());
    EXPECT_TRUE(form->edUsername->isEnabled());
    EXPECT_TRUE(form->edPassword->isEnabled());
    EXPECT_TRUE(form->gbUser->isEnabled());
    EXPECT_EQ(form->btnConect->text().toStdString(), "&Conectar");
    EXPECT_TRUE(form->btnConect->isEnabled());
    EXPECT_EQ(form->btnDemos->text().toStdString(), "&Versiones de demostración");
    EXPECT_TRUE(form->btnDemos->isEnabled());
    EXPECT_EQ(form->lbProg->count(), 0);
    EXPECT_TRUE(form->mmConex->toPlainText().isEmpty());
    EXPECT_FALSE(form->cbhttp->isVisible());
    EXPECT_FALSE(form->btnDownload->isEnabled());
    EXPECT_FALSE(form->btmasinfo->isEnabled());
    EXPECT_FALSE(form->btcambios->isEnabled());
    EXPECT_EQ(ui.GetScreenCursor(), ScreenCursorShape::Default);
}

void ConnectTest::ExpectCustomerConnected() const
{
    EXPECT_TRUE(form->Session.FConnected);
    EXPECT_FALSE(form->Session.FDemoMode);
    EXPECT_FALSE(form->Session.FBusy);
    EXPECT_FALSE(form->edNumSerie->isEnabled());
    EXPECT_FALSE(form->edUsername->isEnabled());
    EXPECT_FALSE(form->edPassword->isEnabled());
    EXPECT_TRUE(form->gbUser->isEnabled());
    EXPECT_EQ(form->btnConect->text().toStdString(), "&Desconectar");
    EXPECT_TRUE(form->btnConect->isEnabled());
    EXPECT_FALSE(form->btnDemos->isEnabled());
    EXPECT_GT(form->lbProg->count(), 0);
    // Row 0 is selected unless the automatic download chose the program.
    if (form->FAutoFile.empty()) {
        EXPECT_EQ(form->lbProg->currentRow(), 0);
    }
    EXPECT_TRUE(form->cbhttp->isVisible());
    EXPECT_EQ(form->cbhttp->isChecked(), form->FUseHttp);
    EXPECT_EQ(DownloadReportRequest(context).ReadTimeout, 20000);
    EXPECT_EQ(DownloadReportRequest(context).ConnectTimeout, 20000);
    EXPECT_EQ(ui.GetScreenCursor(), ScreenCursorShape::Default);
}

void ConnectTest::ExpectDemoConnected() const
{
    EXPECT_TRUE(form->Session.FConnected);
    EXPECT_TRUE(form->Session.FDemoMode);
    EXPECT_FALSE(form->Session.FBusy);
    EXPECT_FALSE(form->gbUser->isEnabled());
    EXPECT_FALSE(form->btnConect->isEnabled());
    EXPECT_EQ(form->btnConect->text().toStdString(), "&Conectar");
    EXPECT_EQ(form->btnDemos->text().toStdString(), "&Desconectar");
    EXPECT_TRUE(form->btnDemos->isEnabled());
    EXPECT_GT(form->lbProg->count(), 0);
    EXPECT_TRUE(form->cbhttp->isVisible());
    EXPECT_EQ(form->Session.FSerial, nullptr);
    // The reports of a demonstration download may not wait for ever either.
    EXPECT_EQ(DownloadReportRequest(context).ReadTimeout, 20000);
    EXPECT_EQ(DownloadReportRequest(context).ConnectTimeout, 20000);
    EXPECT_EQ(ui.GetScreenCursor(), ScreenCursorShape::Default);
}

std::string NoDownloads(const std::string& which)
{
    return "No se han encontrado descargas disponibles para el programa seleccionado " + which;
}

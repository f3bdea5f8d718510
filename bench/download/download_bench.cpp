// Runs one download window, as the main window does, on a program of one file
// and reports what the run cost. Used by bench/download/run, which compares
// the whole run with curl followed by md5sum.
//
//   download_bench ftp HOST PORT USER PASSWORD LOCATION SIZE MD5 FOLDER REPORTS [CANCEL_MS]
//   download_bench web URL SIZE MD5 FOLDER REPORTS [CANCEL_MS]
//   download_bench script LOCATION SIZE MD5 FOLDER SERVER
//   download_bench events COUNT
//
// REPORTS is the download server's base URL (account "descargas"). "script"
// fetches LOCATION through the file-server script of SERVER (the sample maker
// server: the account "ficheros", reports to the same server). With
// CANCEL_MS the cancel button is pressed that long after the start and the
// line tells how long after that the window had closed. "events" times COUNT
// progress events, 50 ms apart, on a shown window with their message processing.
#include "client/DownloadTexts.h"
#include "client/HandlerIni.h"
#include "client/ServerSettings.h"
#include "client/ui/UDownload.h"
#include "client/ui/UWebDownload.h"
#include "platform/Ui.h"
#include "platform/net/HttpClient.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Answers the cancel question with OK and any other box with Abort, and
// times the window's message processing.
class BenchUi final : public Ui {
public:
    ModalResult MessageDlg(const std::string& text, MsgType, unsigned) override
    {
        if (text == rsSalirCerrarConexion)
            return ModalResult::OK;
        std::fprintf(stderr, "box: %s\n", text.c_str());
        return ModalResult::Abort;
    }
    void ShowMessage(const std::string& text) override { std::fprintf(stderr, "message: %s\n", text.c_str()); }
    std::string BrowseForDirectory(const std::string&, const std::string&) override { return {}; }
    void ShowInfoWindow(const std::string&) override {}
    void HideInfoWindow() override {}
    void ProcessMessages() override
    {
        const auto start = Clock::now();
        if (calls > 0)
            longestGap = std::max(longestGap, start - last);
        if (window && window->StatusText().starts_with("Verificando"))
            verifyStart = start;
        QCoreApplication::processEvents();
        last = Clock::now();
        busy += last - start;
        ++calls;
    }
    void SetScreenCursor(ScreenCursorShape shape) override { cursor = shape; }
    ScreenCursorShape GetScreenCursor() const override { return cursor; }

    ScreenCursorShape cursor = ScreenCursorShape::Default;
    int calls = 0;
    Clock::duration busy{};
    Clock::duration longestGap{};
    Clock::time_point last;
    // The window whose digest computation is timed.
    const TDownloadFrame* window = nullptr;
    Clock::time_point verifyStart;
};

std::unique_ptr<TItemIni> MakeProgram(ClientContext& context, const std::vector<std::string>& lines)
{
    TStringList values;
    for (const std::string& line : lines)
        values.Add(line);
    return std::make_unique<TItemIni>(context, values);
}

void UseReportServer(ClientContext& context, const std::string& url)
{
    ServerSettings& servers = context.Servers;
    servers.DownloadUrl = url;
    servers.DownloadUser = "descargas";
    servers.DownloadPassword = "Descarg4s-demo";
}

// The window of the given kind for the program's first file, as the main window makes it.
template <class Window>
int RunWindow(ClientContext& context, TItemIni& program, const std::string& folder, int cancelMs, BenchUi& ui)
{
    HttpClient reports;
    Window window(context, TDownloadInputs{&program, program.CodigoN, &reports, "BENCH-0001-0002-0003"},
                  TFileList{program.File(0)});
    window.SetDirectory(folder);

    ui.window = &window;
    auto* start = window.template findChild<QAbstractButton*>("btnIniStop");
    Clock::time_point begin;
    Clock::time_point cancelDue;
    QTimer::singleShot(0, &window, [&] {
        begin = Clock::now();
        if (cancelMs > 0) {
            cancelDue = begin + std::chrono::milliseconds(cancelMs);
            QTimer::singleShot(cancelMs, &window, [start] { start->click(); });
        }
        start->click();
    });
    window.exec();
    const auto end = Clock::now();

    std::printf("run_ms=%.1f events=%d pumping_ms=%.1f pumping_pct=%.2f longest_gap_ms=%.1f", Ms(end - begin), ui.calls,
                Ms(ui.busy), 100.0 * Ms(ui.busy) / std::max(1.0, Ms(end - begin)), Ms(ui.longestGap));
    if (cancelMs > 0)
        std::printf(" cancel_ms=%.1f", Ms(end - cancelDue));
    else if (ui.verifyStart == Clock::time_point())
        std::printf(" verified_while_written=1"); // no read from disk after the transfer
    else
        std::printf(" transfer_ms=%.1f verify_ms=%.1f", Ms(ui.verifyStart - begin), Ms(end - ui.verifyStart));
    std::printf(" completed=%d verified=%d\n", window.GetCompleted() ? 1 : 0, window.GetLastFileVerified() ? 1 : 0);
    return cancelMs > 0 ? (window.Cancelled() ? 0 : 1) : (window.GetLastFileVerified() ? 0 : 1);
}

// The cost of one progress event as the window takes it: texts, the bar, the
// grid cell and the message processing that paints them, at the network
// layer's cadence of one event every 50 ms (the waits are not counted).
int TimeEvents(int count, ClientContext& context)
{
    TFileItem item("Fichero", "/a/b/grande.bin", "", 512 << 20);
    TFWebDownload window(context, TDownloadInputs{}, TFileList{&item});
    window.show();
    QCoreApplication::processEvents();
    window.IdFTPWorkBegin(512 << 20);
    Clock::duration spent{};
    for (int i = 1; i <= count; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const auto begin = Clock::now();
        window.IdFTPWork(static_cast<std::int64_t>(i) * ((512 << 20) / count));
        spent += Clock::now() - begin;
    }
    const double ms = Ms(spent);
    std::printf("events=%d per_event_ms=%.3f share_of_50ms_pct=%.2f\n", count, ms / count, 100.0 * ms / count / 50.0);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    BenchUi ui;
    ClientContext context(ui);
    const std::vector<std::string> a(argv + 1, argv + argc);
    const std::string kind = a.empty() ? "" : a[0];
    int result = 2;
    if (kind == "ftp" && (a.size() == 10 || a.size() == 11)) {
        UseReportServer(context, a[9]);
        context.Servers.FtpUsers[1] = a[3];
        context.Servers.FtpPasswords[1] = a[4];
        auto program =
            MakeProgram(context, {"titulo=Banco", "version=2.4.8", "ftpbase=" + a[1], "port=" + a[2], "codigo=1",
                                  "fichero=" + a[5], "size=" + a[6], "firmaMD5=" + a[7], "titfichero=Fichero"});
        result = RunWindow<TFDownload>(context, *program, a[8], a.size() == 11 ? std::atoi(a[10].c_str()) : 0, ui);
    } else if (kind == "web" && (a.size() == 6 || a.size() == 7)) {
        UseReportServer(context, a[5]);
        auto program =
            MakeProgram(context, {"titulo=Banco", "version=2.4.8", "ftpbase=ftp.norvex.example", "codigo=0",
                                  "fichero=" + a[1], "size=" + a[2], "firmaMD5=" + a[3], "titfichero=Fichero"});
        result = RunWindow<TFWebDownload>(context, *program, a[4], a.size() == 7 ? std::atoi(a[6].c_str()) : 0, ui);
    } else if (kind == "script" && a.size() == 6) {
        UseReportServer(context, a[5]);
        context.Servers.FileUrl = a[5];
        context.Servers.FileUser = "ficheros";
        context.Servers.FilePassword = "F1cheros-demo";
        auto program =
            MakeProgram(context, {"titulo=Banco", "version=2.4.8", "ftpbase=ftp.norvex.example", "codigo=0",
                                  "fichero=" + a[1], "size=" + a[2], "firmaMD5=" + a[3], "titfichero=Fichero"});
        result = RunWindow<TFWebDownload>(context, *program, a[4], 0, ui);
    } else if (kind == "events" && a.size() == 2) {
        result = TimeEvents(std::atoi(a[1].c_str()), context);
    } else {
        std::fprintf(stderr, "usage: see the head of download_bench.cpp\n");
    }
    return result;
}

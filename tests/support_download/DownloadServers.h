#pragma once

#include "client/ClientContext.h"
#include "client/DownloadRun.h"
#include "client/HandlerIni.h"
#include "platform/net/HttpClient.h"
#include "support/SampleServers.h"
#include "support/Sandbox.h"
#include "support/ScriptedUi.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// The data set these tests serve: the sample's, plus a few files of their own.
struct ServedFile {
    std::string location; // as a catalogue names it
    std::string name;     // its file name
    std::string bytes;
    std::string md5;
    std::int32_t size = 0;
};

// The bytes of a file ("" when it cannot be read).
std::string Slurp(const std::string& path);

// The folder of that data set (made once per test program).
std::string DownloadDataDir();
// Files of the data set, by location in the FTP root (prg/) or the web root (www/).
ServedFile PrgFile(const std::string& location);
ServedFile WwwFile(const std::string& location);

// How a program's files travel: by FTP, through the file server's program
// script, or from a direct address.
enum class TransferKind { Ftp, WebScript, WebDirect };
void PrintTo(TransferKind kind, std::ostream* os);

// Servers shared by a test suite, the scripted Ui, a client context whose
// server settings name the servers, the report client and the program whose
// files are downloaded.
class DownloadServerTest : public SandboxedTest {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    static MakerServer& Maker() { return *maker; }
    static int FtpPort() { return ftp->Port(); }
    // An FTP server that sends every transfer slowly.
    static int SlowFtpPort();

    // Server settings for the context.
    void UseServers(const ServerSettings& servers);

    // A program made from group-file lines ("key=value").
    TItemIni& MakeProgram(const std::vector<std::string>& lines);
    // A program of the sample FTP server with the given files.
    TItemIni& FtpProgram(const std::vector<ServedFile>& served, int codigo = 1, int port = 0);
    TItemIni& WebProgram(const std::vector<std::string>& fileLines, int codigo = 0);
    // A program whose first file, given back, is small enough to arrive in
    // one read (so its only work event is the final one), travelling as kind
    // says; a second file follows it.
    ServedFile SmallFileFirst(TransferKind kind);

    // The reports the download server received, in order.
    std::vector<LoggedRequest> Reports() const;
    // Requests whose path and query contain text.
    std::vector<LoggedRequest> RequestsFor(const std::string& text) const;

    // What the main window makes a run of the program with.
    TDownloadInputs Inputs() { return {program.get(), program->CodigoN, &reportHttp, serial}; }

    // The Abort/Retry/Ignore question for a file.
    void ExpectQuestion(const std::string& fileName, ModalResult answer, std::function<void()> onShow = {});
    void ExpectCancelQuestion(ModalResult answer);

    ScriptedUi ui;
    ClientContext ctx{ui};
    HttpClient reportHttp;
    std::unique_ptr<TItemIni> program;
    TFileList files;
    std::string serial = "AB12-0001-0002-0003";

private:
    static MakerServer* maker;
    static FtpServer* ftp;
    static FtpServer* slowFtp;
};

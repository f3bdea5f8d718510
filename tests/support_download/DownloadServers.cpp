/*
 * Runs the sample servers for the download tests over one private copy of the sample data,
 * extended with files of chosen sizes. Data() makes that copy at first use; the servers serve it,
 * and PrgFile and WwwFile read the same files back to give the expected bytes, size and MD5. The
 * servers are shared by a suite, while SetUp clears the maker server's faults and log and resets
 * the settings for each test. A test then describes a program with FtpProgram or WebProgram,
 * scripts the expected questions and looks through the logged requests.
 */
#include "DownloadServers.h"

#include "client/DownloadTexts.h"
#include "client/ServerSettings.h"
#include "platform/SysUtils.h"
#include "platform/crypto/Md5.h"
#include "support_client/SampleServerSettings.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

// Null means not running: set-up and SlowFtpPort test for it, and tear-down restores it so that a
// later suite starts servers of its own.
MakerServer* DownloadServerTest::maker = nullptr;
FtpServer* DownloadServerTest::ftp = nullptr;
FtpServer* DownloadServerTest::slowFtp = nullptr;

namespace {

void Spill(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The generator's sequence is fixed by the standard, so the same size and seed give the same bytes
// on every run, and different seeds give files that can be told apart.
std::string Noise(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

// Takes size and digest from the bytes on disk, so they agree with what the servers deliver. The
// location is relative to root and has no leading slash.
ServedFile Served(const std::string& root, const std::string& location)
{
    ServedFile file;
    file.location = location;
    file.name = ExtractFileName(location);
    file.bytes = Slurp(root + "/" + location);
    file.md5 = Md5String(file.bytes);
    file.size = static_cast<std::int32_t>(file.bytes.size());
    return file;
}

// The sample data set and the files these tests add, copied once into a
// folder removed when the program ends.
struct DataSet {
    DataSet()
    {
        // The process id keeps test programs running side by side apart. An earlier process with
        // the same id may have left a folder behind, so it is removed before the copy.
        folder = fs::temp_directory_path() / ("gddownload-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::copy(SampleDataDir(), folder, fs::copy_options::recursive);
        const std::string other = Noise(20000, 7);
        Spill(folder / "www/descargas/otro/otro.bin", other);
        // A companion with a line end after the digest.
        Spill(folder / "www/descargas/otro/otro.bin.md5", Md5String(other) + "\r\n");
        // Long enough to be cancelled while it travels.
        Spill(folder / "prg/lento/lento.bin", Noise(2 << 20, 11));
        // The same name exists under prg and www with different seeds, so the content received
        // shows which of the two trees it came from.
        Spill(folder / "www/descargas/lento/lento.bin", Noise(2 << 20, 13));
        // A file without a catalogue digest, fetched again on every run.
        Spill(folder / "www/descargas/docs/léame.txt", Noise(300000, 17));
        Spill(folder / "prg/docs/léame.txt", Noise(2 << 20, 19));
        Spill(folder / "prg/vacio/otro.txt", "otro");
        // Small enough to arrive in one read: its only work event is the final one.
        Spill(folder / "prg/docs/breve.txt", Noise(600, 23));
        Spill(folder / "www/descargas/docs/breve.txt", Noise(600, 29));
    }
    ~DataSet()
    {
        // A folder that cannot be removed must not throw while the program is ending.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    fs::path folder;
};

const DataSet& Data()
{
    // Built on the first call and destroyed at program exit, so the suites share one copy and a
    // run that never asks for it makes none.
    static const DataSet data;
    return data;
}

} // namespace

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string DownloadDataDir()
{
    return Data().folder.string();
}

ServedFile PrgFile(const std::string& location)
{
    // "docs/breve.txt" is read from prg/docs/breve.txt under the data folder.
    return Served(DownloadDataDir() + "/prg", location);
}

ServedFile WwwFile(const std::string& location)
{
    // The location starts below www, so it includes the "descargas/" part that PrgFile locations
    // do not have.
    return Served(DownloadDataDir() + "/www", location);
}

void DownloadServerTest::SetUpTestSuite()
{
    if (!maker) {
        // The FTP server has to be up first, because the maker server is given its port.
        ftp = new FtpServer(DownloadDataDir());
        maker = new MakerServer(DownloadDataDir(), ftp->Port());
    }
}

void DownloadServerTest::TearDownTestSuite()
{
    delete maker;
    maker = nullptr;
    delete ftp;
    ftp = nullptr;
    // Null when no test of the suite called SlowFtpPort; delete then does nothing.
    delete slowFtp;
    slowFtp = nullptr;
}

int DownloadServerTest::SlowFtpPort()
{
    // Started only when a test asks for it. At 64 KiB per second the 2 MiB prg/lento/lento.bin
    // takes about 32 seconds, which leaves time to cancel it midway.
    if (!slowFtp)
        slowFtp = new FtpServer(DownloadDataDir(), 64 * 1024);
    return slowFtp->Port();
}

void DownloadServerTest::SetUp()
{
    // The server outlives the single test, so rules and requests left by the previous one would
    // otherwise leak into this one.
    maker->ClearFaults();
    maker->ClearLog();
    ServerSettings servers = SampleServerSettings(*maker);
    // Account 0 keeps what SampleServerSettings gave it. The others get their index in two digits:
    // 1 gives "norvex01" and "ftpclave01", the account FtpServer declares, while an index of 10 or
    // more gets no added zero.
    for (int i = 1; i < FtpAccountCount; ++i) {
        const std::string number = (i < 10 ? "0" : "") + std::to_string(i);
        servers.FtpUsers[static_cast<std::size_t>(i)] = "norvex" + number;
        servers.FtpPasswords[static_cast<std::size_t>(i)] = "ftpclave" + number;
    }
    UseServers(servers);
}

void DownloadServerTest::UseServers(const ServerSettings& servers)
{
    ctx.Servers = servers;
}

TItemIni& DownloadServerTest::MakeProgram(const std::vector<std::string>& lines)
{
    TStringList values;
    for (const std::string& line : lines)
        values.Add(line);
    // Replaces the program of an earlier call, which ends any reference returned for it; files is
    // therefore fetched again from the new one.
    program = std::make_unique<TItemIni>(ctx, values);
    files = program->FileList();
    return *program;
}

TItemIni& DownloadServerTest::FtpProgram(const std::vector<ServedFile>& served, int codigo, int port)
{
    // A port of 0 stands for the suite's normal FTP server; pass SlowFtpPort() or another server's
    // port to use that instead.
    std::vector<std::string> lines{"titulo=Programa FTP", "version=2.4.8", "ftpbase=127.0.0.1",
                                   "port=" + std::to_string(port ? port : ftp->Port()),
                                   "codigo=" + std::to_string(codigo)};
    for (std::size_t i = 0; i < served.size(); ++i) {
        // The first file's keys carry no number and the second's carry 1, while titles count from
        // 1: the second file gets "fichero1", "size1", "firmaMD51" and "titfichero1=Fichero 2".
        const std::string n = i == 0 ? "" : std::to_string(i);
        lines.push_back("fichero" + n + "=/" + served[i].location);
        lines.push_back("size" + n + "=" + std::to_string(served[i].size));
        lines.push_back("firmaMD5" + n + "=" + served[i].md5);
        lines.push_back("titfichero" + n + "=Fichero " + std::to_string(i + 1));
    }
    return MakeProgram(lines);
}

TItemIni& DownloadServerTest::WebProgram(const std::vector<std::string>& fileLines, int codigo)
{
    std::vector<std::string> lines{"titulo=Programa web", "version=2.4.8", "ftpbase=ftp.norvex.example",
                                   "codigo=" + std::to_string(codigo)};
    // The caller supplies complete key=value lines, numbered in the same way as in FtpProgram.
    lines.insert(lines.end(), fileLines.begin(), fileLines.end());
    return MakeProgram(lines);
}

ServedFile DownloadServerTest::SmallFileFirst(TransferKind kind)
{
    const bool direct = kind == TransferKind::WebDirect;
    ServedFile small = direct ? WwwFile("descargas/docs/breve.txt") : PrgFile("docs/breve.txt");
    const ServedFile second = PrgFile("conta/2024/conta_datos.zip");
    // The FTP form lists size and digest for both files; the web form gives them for the small
    // file only.
    if (kind == TransferKind::Ftp)
        FtpProgram({small, second});
    else
        WebProgram({"fichero=" + (direct ? maker->BaseUrl() + "/descargas" : std::string()) + "/docs/breve.txt",
                    "size=" + std::to_string(small.size), "firmaMD5=" + small.md5, "fichero1=/" + second.location});
    return small;
}

// gtest finds this overload by argument-dependent lookup and uses it to print the kind in messages
// instead of raw bytes.
void PrintTo(TransferKind kind, std::ostream* os)
{
    switch (kind) {
    case TransferKind::Ftp:
        *os << "FTP";
        break;
    case TransferKind::WebScript:
        *os << "file-server script";
        break;
    case TransferKind::WebDirect:
        *os << "direct address";
        break;
    }
}

std::vector<LoggedRequest> DownloadServerTest::Reports() const
{
    std::vector<LoggedRequest> reports;
    // Requests() returns a fresh vector that lives until the loop ends, so its entries can be
    // moved out. The matches keep the order of the log.
    for (LoggedRequest& request : maker->Requests()) {
        const std::string action = request.Param("ACTION");
        if (request.Get("path") == "/php/tarvel/checkDownload.php" && (action == "3" || action == "4"))
            reports.push_back(std::move(request));
    }
    return reports;
}

std::vector<LoggedRequest> DownloadServerTest::RequestsFor(const std::string& text) const
{
    std::vector<LoggedRequest> found;
    // Path and query are joined with "?" before the search, so text may span both, and a request
    // without a query still ends in "?".
    for (LoggedRequest& request : maker->Requests())
        if ((request.Get("path") + "?" + request.Get("query")).find(text) != std::string::npos)
            found.push_back(std::move(request));
    return found;
}

void DownloadServerTest::ExpectQuestion(const std::string& fileName, ModalResult answer, std::function<void()> onShow)
{
    ScriptedUi::Expected expected;
    expected.Type = MsgType::Confirmation;
    expected.Text = FormatText(rsErrorDescargaFichero, {fileName});
    expected.Answer = answer;
    // A non-zero set has to match exactly, so a box with other buttons fails the test. The answer
    // must be Abort, Retry or Ignore, or ScriptedUi fails the test and answers Cancel.
    expected.Buttons = mbAbort | mbRetry | mbIgnore;
    expected.OnShow = std::move(onShow);
    ui.Expect(std::move(expected));
}

void DownloadServerTest::ExpectCancelQuestion(ModalResult answer)
{
    // Only OK or Cancel can be given as the answer, these being the box's two buttons.
    ui.Expect(MsgType::Confirmation, rsSalirCerrarConexion, answer, mbOK | mbCancel);
}

/*
 * Runs the maker server over a private copy of the sample data, so tests can rewrite its files
 * without touching the source tree. Requests are read back from the server's log, as plain paths
 * or as a shorter trail. A suite can share one site, held in file-level pointers between Start and
 * Stop, with Reset run between tests. The browser recorder redirects $BROWSER to a script and
 * reads the address from its record.
 */
#include "support/MakerSite.h"

#include "support/FakeDesktop.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace {

void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

} // namespace

MakerSite::MakerSite(const std::filesystem::path& folder, int ftpPort, const ServerCertificate* tls)
    : data_(folder / "maker")
{
    // The copy comes first, so the server finds its data folder complete when it starts.
    std::filesystem::copy(SampleDataDir(), data_, std::filesystem::copy_options::recursive);
    server_ = std::make_unique<MakerServer>(data_.string(), ftpPort, tls);
}

void MakerSite::WriteWww(const std::string& name, const std::string& bytes) const
{
    writeFile(data_ / "www" / name, bytes);
}

void MakerSite::WriteCnf(const std::string& name, const std::string& text) const
{
    writeFile(data_ / "cnf" / name, text);
}

void MakerSite::RemoveCnf(const std::string& name) const
{
    std::filesystem::remove(data_ / "cnf" / name);
}

std::vector<std::string> MakerSite::RequestedPaths() const
{
    std::vector<std::string> paths;
    for (const LoggedRequest& request : server_->Requests())
        paths.push_back(request.Get("path"));
    return paths;
}

std::vector<std::string> MakerSite::RequestTrail() const
{
    std::vector<std::string> trail;
    for (const LoggedRequest& request : server_->Requests()) {
        // FILE wins over ACTION, and the path's last part is used when neither is there:
        // "/tarvel/tarvel.ini" gives "tarvel.ini". A path without a slash is kept whole, since
        // npos + 1 wraps to 0.
        if (request.Has("param.FILE"))
            trail.push_back(request.Param("FILE"));
        else if (request.Has("param.ACTION"))
            trail.push_back("ACTION=" + request.Param("ACTION"));
        else
            trail.push_back(request.Get("path").substr(request.Get("path").rfind('/') + 1));
    }
    return trail;
}

namespace {

std::unique_ptr<Sandbox> suiteFolder;
std::unique_ptr<MakerSite> suiteSite;

} // namespace

void SuiteSite::Start()
{
    suiteFolder = std::make_unique<Sandbox>();
    suiteSite = std::make_unique<MakerSite>(suiteFolder->Path());
}

void SuiteSite::Stop()
{
    // The site goes before its folder, because its server works on files in there.
    suiteSite.reset();
    suiteFolder.reset();
}

const MakerSite& SuiteSite::Get()
{
    // Valid only between Start and Stop; the pointer is empty outside them.
    return *suiteSite;
}

void SuiteSite::Reset()
{
    // Only the faults, the log and the version file are reset. Other files a test wrote or removed
    // stay that way for the suite's next tests.
    suiteSite->Server().ClearFaults();
    suiteSite->Server().ClearLog();
    suiteSite->WriteVersionFile("[ZEPLO]\nVERSION=2.2\n");
}

// The guards use record_ and script_, so those members must stay declared before them.
BrowserRecorder::BrowserRecorder(const std::filesystem::path& folder)
    : record_((folder / "browser.record").string()), script_(WriteRecorderScript(folder / "browser.sh")),
      browser_("BROWSER", script_ + " %s"), recordEnv_("GD_RECORD", record_)
{}

std::string BrowserRecorder::WaitForUrl(int timeoutMilliseconds) const
{
    if (!WaitForFile(record_, timeoutMilliseconds))
        return {};
    // The address is the script's last argument. A record left by an earlier start is returned
    // without waiting for a new one.
    const std::vector<std::string> arguments = ReadRecordedArguments(record_);
    return arguments.empty() ? std::string() : arguments.back();
}

bool BrowserRecorder::Started() const
{
    return std::filesystem::exists(record_);
}

#include "support/DownloadFolderCases.h"

#include "platform/CommandLine.h"
#include "platform/NetworkMounts.h"

namespace fs = std::filesystem;

const std::vector<FolderCase>& FolderCases()
{
    static const std::vector<FolderCase> cases = {
        {"DirGiven", true, true, true, "TEMP", true, "dir", "dir"},
        {"DirMissing", true, false, false, "", false, "dir/", "dir"},
        {"Remembered", false, true, true, "TEMP", true, "recordada", ""},
        {"RememberedMissing", false, true, false, "TEMP", false, "recordada/", ""},
        {"BesideTheProgramOnANetworkMount", false, false, true, "TEMP", true, "DESCARGAS", "prog/../DESCARGAS"},
        {"BesideTheProgramMissing", false, false, true, "", false, "prog/../DESCARGAS/", "prog/../DESCARGAS"},
        // The folder beside the program stays the launch base when it is not used.
        {"LocalDiskUsesTemp", false, false, false, "TEMP", true, "temporal", "prog/../DESCARGAS"},
        {"ThenTmpdir", false, false, false, "TMPDIR", true, "tmpdir", "prog/../DESCARGAS"},
        {"NoFolderAtAll", false, false, false, "", false, "", "prog/../DESCARGAS"},
    };
    return cases;
}

std::string FolderCaseName(const ::testing::TestParamInfo<FolderCase>& info)
{
    return info.param.name;
}

void PrintTo(const FolderCase& folderCase, std::ostream* out)
{
    *out << folderCase.name;
}

namespace {

std::vector<std::string> currentCommandLine()
{
    std::vector<std::string> args;
    for (int i = 0; i <= ParamCount(); ++i)
        args.push_back(ParamStr(i));
    return args;
}

} // namespace

FolderScene::FolderScene(const Sandbox& sandbox, const FolderCase& folderCase)
    : root_(sandbox.Path().string()),
      case_(folderCase),
      commandLine_(currentCommandLine()),
      cwd_(fs::current_path()),
      temp_("TEMP", std::string(case_.temp) == "TEMP" ? root_ + "/temporal" : ""),
      tmpdir_("TMPDIR", std::string(case_.temp) == "TMPDIR" ? root_ + "/tmpdir" : "")
{
    fs::create_directories(root_ + "/prog");
    std::vector<std::string> args{root_ + "/prog/gestor-descargas"};
    if (case_.dir)
        args.insert(args.end(), {"SN=1", "dir=" + root_ + "/dir"});
    SetCommandLine(args);
    sandbox.Write("mountinfo", case_.network ? "36 25 0:32 / " + root_ +
                                                   "/prog rw,relatime shared:1 - nfs4 servidor:/programas rw\n"
                                             : "");
    SetMountInfoFile(sandbox.File("mountinfo"));
    if (case_.exists)
        for (const char* folder : {"dir", "recordada", "DESCARGAS", "temporal", "tmpdir"})
            fs::create_directories(root_ + "/" + folder);
}

FolderScene::~FolderScene()
{
    SetMountInfoFile("");
    SetCommandLine(commandLine_);
    fs::current_path(cwd_);
}

std::string FolderScene::Remembered() const
{
    return case_.remembered ? root_ + "/recordada/" : "";
}

void FolderScene::ExpectChosen(const std::string& chosen) const
{
    if (case_.expected.empty()) {
        EXPECT_EQ(chosen, "");
    } else if (case_.exists) {
        EXPECT_EQ(chosen, fs::canonical(root_ + "/" + case_.expected).string());
        // The folder also becomes the process's current folder.
        EXPECT_EQ(fs::current_path().string(), chosen);
    } else {
        EXPECT_EQ(chosen, root_ + "/" + case_.expected);
        EXPECT_EQ(fs::current_path(), cwd_);
    }
}

std::string FolderScene::LaunchBase() const
{
    return case_.launchBase.empty() ? "" : root_ + "/" + case_.launchBase;
}

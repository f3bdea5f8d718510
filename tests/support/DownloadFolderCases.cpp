/*
 * Describes the situations in which a download folder is chosen and builds each of them in a
 * sandbox. A FolderCase names the sources that are present and the result expected; a FolderScene
 * turns it into a command line, environment variables, a mount table and folders, and later checks
 * the choice. All of this except the folders is process-wide, so the scene saves the command line
 * and current folder when built and puts them back when destroyed. It should therefore live only
 * as long as one test.
 */
#include "support/DownloadFolderCases.h"

#include "platform/system/CommandLine.h"
#include "platform/system/NetworkMounts.h"

namespace fs = std::filesystem;

const std::vector<FolderCase>& FolderCases()
{
    // Paths are relative to the sandbox. The cases run in order of precedence: dir parameter,
    // remembered folder, folder beside the program on a network mount, TEMP, TMPDIR, none. Where
    // several sources are set, the highest must win. Missing folders are expected with a trailing
    // slash, because they are compared as text; existing ones are compared after resolving.
    static const std::vector<FolderCase> cases = {
        {.name = "DirGiven",
         .dirParam = true,
         .rememberedFolder = true,
         .onNetworkMount = true,
         .tempVariable = "TEMP",
         .foldersExist = true,
         .expected = "dir",
         .launchBase = "dir"},
        {.name = "DirMissing", .dirParam = true, .expected = "dir/", .launchBase = "dir"},
        {.name = "Remembered",
         .rememberedFolder = true,
         .onNetworkMount = true,
         .tempVariable = "TEMP",
         .foldersExist = true,
         .expected = "recordada"},
        {.name = "RememberedMissing", .rememberedFolder = true, .tempVariable = "TEMP", .expected = "recordada/"},
        {.name = "BesideTheProgramOnANetworkMount",
         .onNetworkMount = true,
         .tempVariable = "TEMP",
         .foldersExist = true,
         .expected = "DESCARGAS",
         .launchBase = "prog/../DESCARGAS"},
        {.name = "BesideTheProgramMissing",
         .onNetworkMount = true,
         .expected = "prog/../DESCARGAS/",
         .launchBase = "prog/../DESCARGAS"},
        // The folder beside the program stays the launch base when it is not used.
        {.name = "LocalDiskUsesTemp",
         .tempVariable = "TEMP",
         .foldersExist = true,
         .expected = "temporal",
         .launchBase = "prog/../DESCARGAS"},
        {.name = "ThenTmpdir",
         .tempVariable = "TMPDIR",
         .foldersExist = true,
         .expected = "tmpdir",
         .launchBase = "prog/../DESCARGAS"},
        {.name = "NoFolderAtAll", .expected = "", .launchBase = "prog/../DESCARGAS"},
    };
    return cases;
}

std::string FolderCaseName(const ::testing::TestParamInfo<FolderCase>& info)
{
    return info.param.name;
}

void PrintTo(const FolderCase& folderCase, std::ostream* out)
{
    *out << folderCase.name << " {dirParam " << folderCase.dirParam << ", rememberedFolder "
         << folderCase.rememberedFolder << ", onNetworkMount " << folderCase.onNetworkMount << ", tempVariable \""
         << folderCase.tempVariable << "\", foldersExist " << folderCase.foldersExist << ", expected \""
         << folderCase.expected << "\", launchBase \"" << folderCase.launchBase << "\"}";
}

namespace {

std::vector<std::string> currentCommandLine()
{
    std::vector<std::string> args;
    // Index 0 is the program and ParamCount() is the last argument, hence "<=".
    for (int i = 0; i <= ParamCount(); ++i)
        args.push_back(ParamStr(i));
    return args;
}

} // namespace

// The command line and current folder are saved here, before the body changes them. root_ and
// case_ must be declared ahead of temp_ and tmpdir_, which use them. The variable a case does not
// name gets an empty value, so the real one cannot influence the choice.
FolderScene::FolderScene(const Sandbox& sandbox, const FolderCase& folderCase)
    : root_(sandbox.Path().string()), case_(folderCase), commandLine_(currentCommandLine()), cwd_(fs::current_path()),
      temp_("TEMP", std::string(case_.tempVariable) == "TEMP" ? root_ + "/temporal" : ""),
      tmpdir_("TMPDIR", std::string(case_.tempVariable) == "TMPDIR" ? root_ + "/tmpdir" : "")
{
    fs::create_directories(root_ + "/prog");
    std::vector<std::string> args{root_ + "/prog/gestor-descargas"};
    if (case_.dirParam)
        args.insert(args.end(), {"SN=1", "dir=" + root_ + "/dir"});
    SetCommandLine(args);
    // One mountinfo line that puts only the program's folder on an nfs4 mount. The sandbox path is
    // written unescaped, so it must contain no spaces.
    sandbox.Write("mountinfo", case_.onNetworkMount ? "36 25 0:32 / " + root_ +
                                                          "/prog rw,relatime shared:1 - nfs4 servidor:/programas rw\n"
                                                    : "");
    SetMountInfoFile(sandbox.File("mountinfo"));
    // Every candidate is created, not just the expected one, so the choice has to follow
    // precedence rather than what happens to exist.
    if (case_.foldersExist)
        for (const char* folder : {"dir", "recordada", "DESCARGAS", "temporal", "tmpdir", "elegida"})
            fs::create_directories(root_ + "/" + folder);
}

FolderScene::~FolderScene()
{
    SetMountInfoFile("");
    SetCommandLine(commandLine_);
    // A successful choice moves the process into the sandbox; this takes it out again.
    fs::current_path(cwd_);
}

std::string FolderScene::Remembered() const
{
    // Given even when the folder does not exist, which is the RememberedMissing case.
    return case_.rememberedFolder ? root_ + "/recordada/" : "";
}

void FolderScene::ExpectChosen(const std::string& chosen) const
{
    if (case_.expected.empty()) {
        EXPECT_EQ(chosen, "");
    } else if (case_.foldersExist) {
        // Resolving needs an existing folder and turns prog/../DESCARGAS into DESCARGAS, so the
        // choice must come back in that resolved form.
        EXPECT_EQ(chosen, fs::canonical(root_ + "/" + case_.expected).string());
        // The folder also becomes the process's current folder.
        EXPECT_EQ(fs::current_path().string(), chosen);
    } else {
        // A missing folder comes back unresolved, with "prog/.." and the final slash intact, and
        // the current folder must not move.
        EXPECT_EQ(chosen, root_ + "/" + case_.expected);
        EXPECT_EQ(fs::current_path(), cwd_);
    }
}

std::string FolderScene::LaunchBase() const
{
    // An empty base stays empty instead of becoming the sandbox root; otherwise the path is left
    // unresolved.
    return case_.launchBase.empty() ? "" : root_ + "/" + case_.launchBase;
}

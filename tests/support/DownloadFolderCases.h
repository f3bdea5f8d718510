#pragma once

#include "support/EnvGuard.h"
#include "support/Sandbox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

// The download button's folder rules as one table of cases, run by the
// core's test and, through the main window, by the window's: a case sets its
// scene in a sandbox, and the folder chosen there is checked the same way.
struct FolderCase {
    const char* name;
    bool dirParam = false;         // DIR on the command line
    bool rememberedFolder = false; // a remembered folder
    bool onNetworkMount = false;   // the program's folder on a network mount
    const char* tempVariable = ""; // "TEMP", "TMPDIR" or "" for neither
    bool foldersExist = false;     // the folders the rules may choose are there
    std::string expected{};        // relative to the sandbox; a trailing "/" when it is missing
    std::string launchBase{};      // relative to the sandbox; empty for none
};

const std::vector<FolderCase>& FolderCases();
// The case's name, for INSTANTIATE_TEST_SUITE_P and in failures.
std::string FolderCaseName(const ::testing::TestParamInfo<FolderCase>& info);
void PrintTo(const FolderCase& folderCase, std::ostream* out);

// One case's scene in a sandbox: the program at prog/gestor-descargas, with
// DIR on its command line when asked; a mount table of the test's own, with
// the program's folder on a network mount when asked; TEMP or TMPDIR (the
// other empty); and, when the case says so, every folder the rules may
// choose (also "elegida", a folder handed in). The command line, the mount table, the variables and the
// current folder are put back when it ends.
class FolderScene {
public:
    FolderScene(const Sandbox& sandbox, const FolderCase& folderCase);
    ~FolderScene();
    FolderScene(const FolderScene&) = delete;
    FolderScene& operator=(const FolderScene&) = delete;

    // The remembered folder to hand on: empty unless the case has one.
    std::string Remembered() const;
    // Checks the chosen folder, and what choosing it did to the current folder.
    void ExpectChosen(const std::string& chosen) const;
    // The launch base the case expects, in full; empty for none.
    std::string LaunchBase() const;

private:
    std::string root_;
    const FolderCase& case_;
    std::vector<std::string> commandLine_;
    std::filesystem::path cwd_;
    EnvGuard temp_;
    EnvGuard tmpdir_;
};

/*
 * Checks how the library picks a work folder, asks the user for a folder and encodes Base64. The
 * work folder depends on process-wide state ($TMPDIR, $HOME and the command line), so its fixture
 * points all of it into a sandbox before the routine is called. The folder question goes through a
 * Ui object: a scripted one answers from a queue and keeps the questions for checking, while a
 * local one throws to reach the error path.
 */
#include "ShellSupport.h"
#include "support/EnvGuard.h"
#include "support/HeadlessUi.h"

#include "base/LibUtils.h"
#include "platform/Exception.h"
#include "platform/system/CommandLine.h"

namespace {

class GetWorkDirectoryTest : public SandboxedTest {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(sandbox.Path() / "tmp");
        std::filesystem::create_directories(sandbox.Path() / "home");
        // The program sits outside both tmp and home, so the temporary folder is not its own; the
        // HOME test replaces this path.
        SetCommandLine({sandbox.File("prog/gestor")});
    }
    void TearDown() override { SetCommandLine(std::vector<std::string>{}); }

    std::string Tmp() const { return sandbox.File("tmp") + "/"; }
    // The base's sandbox is built before these members, so its path can be used here; the folders
    // themselves exist only from SetUp on.
    EnvGuard tmpdir{"TMPDIR", sandbox.File("tmp")};
    EnvGuard home{"HOME", sandbox.File("home")};
};

TEST_F(GetWorkDirectoryTest, TemporaryFolderFollowedBySubDir)
{
    EXPECT_EQ(GetWorkDirectory(""), Tmp());
    EXPECT_EQ(GetWorkDirectory("update"), Tmp() + "update");
    EXPECT_TRUE(std::filesystem::is_directory(Tmp() + "update"));
    // Several missing levels are made in one call.
    EXPECT_EQ(GetWorkDirectory("a/b/c"), Tmp() + "a/b/c");
    EXPECT_TRUE(std::filesystem::is_directory(Tmp() + "a/b/c"));
}

TEST_F(GetWorkDirectoryTest, HomeWhenTheTemporaryFolderIsTheProgramsOwn)
{
    // With the program directly in tmp, the temporary folder is the program's own and $HOME takes
    // its place.
    SetCommandLine({sandbox.File("tmp/gestor")});
    EXPECT_EQ(GetWorkDirectory(""), sandbox.File("home") + "/");
    EXPECT_EQ(GetWorkDirectory("upd"), sandbox.File("home") + "/upd");
    EXPECT_TRUE(std::filesystem::is_directory(sandbox.File("home/upd")));
}

TEST_F(GetWorkDirectoryTest, SubDirAloneWhenTheFolderCannotBeMade)
{
    // A plain file named "blocked" makes it impossible to create blocked/sub, and the argument
    // then comes back without the temporary folder in front.
    sandbox.Write("tmp/blocked", "a file where a folder should be");
    EXPECT_EQ(GetWorkDirectory("blocked/sub"), "blocked/sub");
}

// Answers the folder question with an error.
class FailingFolderUi final : public HeadlessUi {
public:
    ModalResult MessageDlg(const std::string& text, MsgType type, unsigned buttons) override
    {
        boxes.push_back(text);
        EXPECT_EQ(type, MsgType::Error);
        EXPECT_EQ(buttons, unsigned{mbCancel});
        return ModalResult::Cancel;
    }
    // Recorded together with the dialogs, so the comparison of boxes also notices a message shown
    // this way.
    void ShowMessage(const std::string& text) override { boxes.push_back(text); }
    std::string BrowseForDirectory(const std::string&, const std::string&) override
    {
        throw Exception("el diálogo no está disponible");
    }

    std::vector<std::string> boxes;
};

class BrowseForDirectoryTest : public ShellTest {};

TEST_F(BrowseForDirectoryTest, ChosenFolderIsReturned)
{
    ui.QueueFolder("/srv/descargas");
    std::string dir = "/old";
    EXPECT_TRUE(BrowseForDirectory(ui, dir, nullptr, "Seleccione el directorio donde se descargarán los ficheros"));
    EXPECT_EQ(dir, "/srv/descargas");
    ASSERT_EQ(ui.FolderQuestions().size(), 1u);
    EXPECT_EQ(ui.FolderQuestions()[0].Title, "Seleccione el directorio donde se descargarán los ficheros");
    // The old value "/old" is not offered as the starting folder.
    EXPECT_EQ(ui.FolderQuestions()[0].StartDir, "");
}

TEST_F(BrowseForDirectoryTest, EmptyTitleAsksWithTheDefaultTitle)
{
    ui.QueueFolder("/tmp/x");
    std::string dir;
    EXPECT_TRUE(BrowseForDirectory(ui, dir, nullptr, ""));
    ASSERT_EQ(ui.FolderQuestions().size(), 1u);
    EXPECT_EQ(ui.FolderQuestions()[0].Title, "Seleccione el directorio");
}

TEST_F(BrowseForDirectoryTest, CancelKeepsTheFolder)
{
    // An empty answer stands for a cancelled question.
    ui.QueueFolder("");
    std::string dir = "/kept";
    EXPECT_FALSE(BrowseForDirectory(ui, dir, nullptr, ""));
    EXPECT_EQ(dir, "/kept");
}

TEST(BrowseForDirectoryErrorTest, ErrorIsShownAndNothingChosen)
{
    FailingFolderUi failing;
    std::string dir = "/kept";
    bool chosen = BrowseForDirectory(failing, dir, nullptr, "");
    EXPECT_FALSE(chosen);
    EXPECT_EQ(dir, "/kept");
    // Exactly one box: a fixed beginning followed by the exception's text.
    EXPECT_EQ(failing.boxes,
              std::vector<std::string>{"Error en la selección del directorio el diálogo no está disponible"});
}

struct Base64Case {
    std::string Text;
    std::string Expected;
};

void PrintTo(const Base64Case& c, std::ostream* os)
{
    *os << ::testing::PrintToString(c.Text);
}

class Base64EncodeTest : public ::testing::TestWithParam<Base64Case> {};

TEST_P(Base64EncodeTest, StandardAlphabetWithPadding)
{
    EXPECT_EQ(Base64Encode(GetParam().Text), GetParam().Expected);
}

// One byte left over gives "==", two give "=", none gives no padding. The last two cases reach the
// end of the alphabet: ff fe 00 splits into 63, 63, 56, 0, which is "//4A". The explicit lengths
// matter, as a C string would stop at the zero byte.
INSTANTIATE_TEST_SUITE_P(Rfc4648, Base64EncodeTest,
                         ::testing::Values(Base64Case{"", ""}, Base64Case{"f", "Zg=="}, Base64Case{"fo", "Zm8="},
                                           Base64Case{"foo", "Zm9v"}, Base64Case{"foob", "Zm9vYg=="},
                                           Base64Case{"fooba", "Zm9vYmE="}, Base64Case{"foobar", "Zm9vYmFy"},
                                           Base64Case{std::string("\xff\xfe\x00", 3), "//4A"},
                                           Base64Case{std::string("\xfb\xff", 2), "+/8="}));

TEST(Base64EncodeLongTest, NoLineBreaks)
{
    // 300 bytes are 100 groups of three, so 400 characters without padding; any line break would
    // also change the size.
    std::string encoded = Base64Encode(std::string(300, 'x'));
    EXPECT_EQ(encoded.size(), 400u);
    EXPECT_EQ(encoded.find_first_of("\r\n"), std::string::npos);
}

} // namespace

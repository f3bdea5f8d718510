/*
 * Opens files and mail addresses through the desktop's associations and checks what the started
 * program received or which error box appeared. Expected boxes are queued on the scripted ui
 * before the call that shows them. Started programs run on their own and write their arguments to
 * a record file, so a test waits for that file before reading it.
 */
#include "ShellSupport.h"

#include "base/LibUtils.h"
#include "platform/system/Shell.h"
#include "support/EnvGuard.h"

namespace {

using Args = std::vector<std::string>;

class OpenWithAssociationTest : public ShellTest {};

TEST_F(OpenWithAssociationTest, EmptyNameDoesNothing)
{
    OpenWithAssociation(ui, "", "");
    OpenWithAssociation(ui, "", "-x");
    EXPECT_TRUE(ui.Boxes().empty());
    // A program started for the empty name would have been started before
    // this one, which records to a file of its own.
    sandbox.Write("notes.txt", "plain text\n");
    const std::string after = sandbox.File("after");
    {
        // The guard covers just this one start, so its arguments go to the second file and record
        // stays free to betray an earlier start.
        EnvGuard recordTo("GD_RECORD", after);
        OpenWithAssociation(ui, sandbox.File("notes.txt"), "");
    }
    ASSERT_TRUE(WaitForFile(after));
    EXPECT_EQ(ReadRecordedArguments(after), (Args{sandbox.File("notes.txt")}));
    EXPECT_FALSE(std::filesystem::exists(record));
}

TEST_F(OpenWithAssociationTest, MissingFileOrFolderIsReported)
{
    std::filesystem::create_directories(sandbox.Path() / "folder");
    // One box for each of the three calls below; a folder that exists gets the same message as a
    // missing file.
    for (int i = 0; i < 3; ++i)
        ui.Expect(MsgType::Error, "El fichero especificado no existe", ModalResult::Cancel, mbCancel);
    OpenWithAssociation(ui, sandbox.File("missing.txt"), "");
    OpenWithAssociation(ui, sandbox.File("folder"), "");
    OpenWithAssociation(ui, "relative-missing", "");
}

TEST_F(OpenWithAssociationTest, TypeWithoutProgramIsReported)
{
    // The length is given because the fourth byte is zero: a plain literal would stop after three
    // bytes instead of all 13.
    sandbox.Write("setup.bin", std::string("\x7f\x01\x02\x00\xff\xfe binary", 13));
    ui.Expect(MsgType::Error, "No hay ningún programa asociado para abrir este fichero", ModalResult::Cancel, mbCancel);
    OpenWithAssociation(ui, sandbox.File("setup.bin"), "");
}

TEST_F(OpenWithAssociationTest, ProgramThatCannotStartIsReportedWithItsCode)
{
    sandbox.Write("empty.txt", "");
    // The file exists, so the message for a missing file does not apply, and the error code
    // becomes part of the text.
    ui.Expect(MsgType::Error, "Error al abrir el fichero 2", ModalResult::Cancel, mbCancel);
    OpenWithAssociation(ui, sandbox.File("empty.txt"), "");
}

TEST_F(OpenWithAssociationTest, AssociatedProgramGetsTheFile)
{
    sandbox.Write("notes.txt", "plain text\n");
    OpenWithAssociation(ui, sandbox.File("notes.txt"), "");
    ASSERT_TRUE(WaitForFile(record));
    EXPECT_EQ(ReadRecordedArguments(record), (Args{sandbox.File("notes.txt")}));
}

TEST_F(OpenWithAssociationTest, ParametersAreOneMoreArgumentAfterTheFile)
{
    // The name mixes a dash, blanks and both kinds of quote, and the parameters look like shell
    // commands. Each must arrive whole as a single argument, neither split at blanks nor run by a
    // shell.
    const std::string name = sandbox.File("-rf \"odd\" name's.txt");
    sandbox.Write("-rf \"odd\" name's.txt", "plain text\n");
    OpenWithAssociation(ui, name, "/S \"x y\" ; rm -rf /");
    ASSERT_TRUE(WaitForFile(record));
    EXPECT_EQ(ReadRecordedArguments(record), (Args{name, "/S \"x y\" ; rm -rf /"}));
}

TEST_F(OpenWithAssociationTest, MailAddressOpensWithTheMailProgram)
{
    // The address arrives with its percent escapes untouched, while a scheme that has no handler
    // is told apart by its return value.
    EXPECT_EQ(ShellOpenUri("mailto:soporte@example.test?subject=Informe%20de%20error"), ShellOk);
    ASSERT_TRUE(WaitForFile(record));
    EXPECT_EQ(ReadRecordedArguments(record), (Args{"mailto:soporte@example.test?subject=Informe%20de%20error"}));
    EXPECT_EQ(ShellOpenUri("gopher://example.test/"), NoAssociation);
}

} // namespace

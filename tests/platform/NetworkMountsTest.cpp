// The network mounts that stand in for mapped network drives.
#include "platform/system/NetworkMounts.h"
#include "support/Sandbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Fixture that feeds the reader a made-up mount table, so the results do not depend on what the
// machine has mounted.
class NetworkMountsTest : public SandboxedTest {
protected:
    // The table path outlives the test object. It is replaced here, before the base class is torn
    // down, so a later test does not read a path inside this sandbox.
    ~NetworkMountsTest() override { SetMountInfoFile(""); }
};

TEST_F(NetworkMountsTest, ListsTheNetworkMountsOfTheTableInItsOrder)
{
    // The doubled backslash puts a literal \040 in the file, the table's octal escape for a blank.
    // The ext4 and tmpfs rows must be left out.
    sandbox.Write("mountinfo", "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                               "36 22 0:32 / /mnt/red\\040compartida rw shared:1 - nfs4 servidor:/datos rw\n"
                               "37 22 0:33 / /mnt/win rw - cifs //pc/descargas rw\n"
                               "38 22 0:34 / /run/user tmpfs rw - tmpfs tmpfs rw\n"
                               "39 22 0:35 / /home/u/remoto rw - fuse.sshfs u@host:/home rw\n");
    SetMountInfoFile(sandbox.File("mountinfo"));
    const std::vector<NetworkMount> mounts = NetworkMounts();
    ASSERT_EQ(mounts.size(), 3u);
    EXPECT_EQ(mounts[0].MountPoint, "/mnt/red compartida");
    EXPECT_EQ(mounts[0].Source, "servidor:/datos");
    EXPECT_EQ(mounts[1].MountPoint, "/mnt/win");
    EXPECT_EQ(mounts[1].Source, "//pc/descargas");
    EXPECT_EQ(mounts[2].MountPoint, "/home/u/remoto");
    EXPECT_EQ(mounts[2].Source, "u@host:/home");
}

TEST_F(NetworkMountsTest, NoTableNoMounts)
{
    SetMountInfoFile(sandbox.File("no-existe"));
    EXPECT_TRUE(NetworkMounts().empty());
}

} // namespace

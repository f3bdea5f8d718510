#include "support/SigningKey.h"
#include "support/Sandbox.h"

#include "client/UpdateCheck.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

namespace {

struct VersionCase {
    const char* published;
    bool newer;
};

void PrintTo(const VersionCase& c, std::ostream* os)
{
    *os << "published " << ::testing::PrintToString(c.published);
}

class VersionOrderTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionOrderTest, ComparesBytesAgainstTheBuiltInText)
{
    EXPECT_EQ(IsNewerVersion(GetParam().published, "2.2"), GetParam().newer) << GetParam().published;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, VersionOrderTest,
    ::testing::Values(VersionCase{"2.2", false}, VersionCase{"2.1", false},
                      VersionCase{"2.10", false},  // "1" sorts before "2"
                      VersionCase{"2.2.1", true},  // longer with the same beginning
                      VersionCase{"2.3", true}, VersionCase{"3", true}, VersionCase{"2", false},
                      VersionCase{"2.", false}, VersionCase{"10.0", false},
                      VersionCase{"2.2 ", true}, VersionCase{"a", true},
                      VersionCase{"2.\xC3\xA9", true}));  // high bytes sort after digits

struct NameCase {
    const char* url;
    const char* name;  // nullptr: refused
};

void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << ::testing::PrintToString(c.url);
}

class UpdateFileNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(UpdateFileNameTest, TakesTheLastSegmentAndRefusesNonNames)
{
    const NameCase& c = GetParam();
    if (c.name) {
        EXPECT_EQ(UpdateFileName(c.url), c.name);
    } else {
        EXPECT_THROW(UpdateFileName(c.url), Exception) << c.url;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Urls, UpdateFileNameTest,
    ::testing::Values(NameCase{"https://www.norvex.example/descargas/setup.sh", "setup.sh"},
                      NameCase{"setup.sh", "setup.sh"},  // no "/": the whole address
                      NameCase{"http://h/a/b?x=1", "b?x=1"},
                      NameCase{"http://h/dir/", nullptr}, NameCase{"http://h/dir/.", nullptr},
                      NameCase{"http://h/dir/..", nullptr}, NameCase{"..", nullptr},
                      NameCase{"", nullptr}));

TEST(UpdateFileName, RefusesQuotesAndControlBytes)
{
    EXPECT_THROW(UpdateFileName(std::string_view("http://h/set\0up", 15)), Exception);
    for (const char* url : {"http://h/gestor\"_setup.exe", "http://h/setup\x01.sh", "http://h/set\tup.sh",
                            "http://h/setup.sh\r", "http://h/set\x7fup.sh"})
        EXPECT_THROW(UpdateFileName(url), Exception) << url;
    EXPECT_EQ(UpdateFileName("http://h/instalación-2.3.sh"), "instalación-2.3.sh");
}

struct OriginCase {
    const char* url;
    bool trusted;
};

void PrintTo(const OriginCase& c, std::ostream* os)
{
    *os << ::testing::PrintToString(c.url);
}

class OriginTest : public ::testing::TestWithParam<OriginCase> {};

TEST_P(OriginTest, OnlyHttpsFromTheVersionSiteHost)
{
    EXPECT_EQ(IsHttpsFromHost(GetParam().url, "https://www.norvex.example"), GetParam().trusted)
        << GetParam().url;
}

INSTANTIATE_TEST_SUITE_P(
    Urls, OriginTest,
    ::testing::Values(OriginCase{"https://www.norvex.example/tarvel/tarvel.ini", true},
                      OriginCase{"HTTPS://WWW.Norvex.Example/setup.sh", true},
                      OriginCase{"https://www.norvex.example:8443/setup.sh", true},
                      OriginCase{"http://www.norvex.example/setup.sh", false},
                      OriginCase{"https://www.norvex.example.evil.example/setup.sh", false},
                      OriginCase{"https://evil.example/www.norvex.example/setup.sh", false},
                      OriginCase{"https://www.norvex.example@evil.example/setup.sh", false},
                      OriginCase{"ftp://www.norvex.example/setup.sh", false},
                      OriginCase{"setup.sh", false}, OriginCase{"", false}));

class CheckInstallerTest : public SandboxedTest {
protected:
    void SetUp() override { sandbox.Write("setup.sh", installer); }

    InstallerTrust secureTrust() const
    {
        InstallerTrust t;
        t.VersionSite = "https://www.norvex.example";
        t.VersionFileUrl = "https://www.norvex.example/tarvel/tarvel.ini";
        t.InstallerUrl = "https://www.norvex.example/setup.sh";
        t.InstallerFinalUrl = "https://www.norvex.example/files/setup.sh";
        return t;
    }

    SigningKey key;
    const std::string installer = "#!/bin/sh\ntouch marker\n";
};

TEST_F(CheckInstallerTest, WithAKeyOnlyAGoodSignatureCounts)
{
    InstallerTrust signedOverHttp;
    signedOverHttp.PublicKey = key.PublicKeyBase64();
    signedOverHttp.Signature = key.Sign(installer);
    signedOverHttp.VersionSite = "http://127.0.0.1:8080";
    signedOverHttp.VersionFileUrl = "http://127.0.0.1:8080/tarvel/tarvel.ini";
    signedOverHttp.InstallerUrl = signedOverHttp.InstallerFinalUrl = "http://other.example/s.sh";
    EXPECT_EQ(CheckInstaller(signedOverHttp, sandbox.File("setup.sh")), "");

    InstallerTrust unsignedOverHttps = secureTrust();
    unsignedOverHttps.PublicKey = key.PublicKeyBase64();
    EXPECT_NE(CheckInstaller(unsignedOverHttps, sandbox.File("setup.sh")), "");

    InstallerTrust otherBytes = signedOverHttp;
    otherBytes.Signature = key.Sign(installer + "\n");
    EXPECT_NE(CheckInstaller(otherBytes, sandbox.File("setup.sh")), "");

    InstallerTrust malformed = signedOverHttp;
    malformed.Signature = "####";
    EXPECT_NE(CheckInstaller(malformed, sandbox.File("setup.sh")), "");
}

TEST_F(CheckInstallerTest, WithoutAKeyEveryHopMustBeHttpsFromTheSite)
{
    EXPECT_EQ(CheckInstaller(secureTrust(), sandbox.File("setup.sh")), "");

    struct Case {
        const char* what;
        std::string InstallerTrust::*field;
        const char* value;
    };
    const Case cases[] = {
        {"version file over http", &InstallerTrust::VersionFileUrl,
         "http://www.norvex.example/tarvel/tarvel.ini"},
        {"installer asked over http", &InstallerTrust::InstallerUrl,
         "http://www.norvex.example/setup.sh"},
        {"installer redirected to http", &InstallerTrust::InstallerFinalUrl,
         "http://www.norvex.example/setup.sh"},
        {"installer redirected to another host", &InstallerTrust::InstallerFinalUrl,
         "https://mirror.example/setup.sh"},
        {"installer from another host", &InstallerTrust::InstallerUrl,
         "https://mirror.example/setup.sh"},
    };
    for (const Case& c : cases) {
        InstallerTrust t = secureTrust();
        t.*c.field = c.value;
        EXPECT_NE(CheckInstaller(t, sandbox.File("setup.sh")), "") << c.what;
    }
}

} // namespace

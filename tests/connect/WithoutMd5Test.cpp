#include "ConnectFixture.h"

#include "support/OpenSslSetup.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Under an OpenSSL that offers no MD5 (CTest's test_connect_without-md5) no
// request can be signed.
const std::string kNoMd5 = "No se puede calcular la firma MD5: la biblioteca de cifrado no ofrece el algoritmo";

enum class Press { Connect, Demonstrations };

void PrintTo(Press press, std::ostream* os)
{
    *os << (press == Press::Connect ? "connect" : "demonstration list");
}

class WithoutMd5Test : public ConnectTest, public ::testing::WithParamInterface<Press> {
protected:
    void SetUp() override
    {
        if (!UnderOpenSsl("without-md5"))
            GTEST_SKIP() << "only under openssl-without-md5.cnf";
        ConnectTest::SetUp();
    }
};

// The configuration's signature cannot be made: that request fails as one
// that cannot reach the server, nothing is sent, and the window stays as
// after any failed connect, ready for the next press.
TEST_P(WithoutMd5Test, UnsignableConfigurationIsAFailedConnection)
{
    Create();
    TypeLogin("CONTA-1234-5678-9ABC");
    for (int press = 1; press <= 2; ++press) {
        ui.Expect(MsgType::Error, "Error en la conexión con el servidor de internet: " + kNoMd5, ModalResult::Cancel,
                  mbCancel);
        ui.Expect(MsgType::Error, NoDownloads("0"), ModalResult::Cancel, mbCancel);
        if (GetParam() == Press::Connect)
            form->btnConectClick();
        else
            form->btnDemosClick();
        ExpectNotConnected();
        EXPECT_EQ(ui.Boxes().size(), 2u * press) << "press " << press;
    }
    EXPECT_EQ(CountRequests("conf.ini"), 0);
}

INSTANTIATE_TEST_SUITE_P(Presses, WithoutMd5Test, ::testing::Values(Press::Connect, Press::Demonstrations),
                         [](const auto& info) { return info.param == Press::Connect ? "Connect" : "Demonstrations"; });

} // namespace

/*
 * Checks which group files a customer connect loads for different contents of conf.ini and of the
 * list file it may name. For each case the test writes the group files to the sample site, scripts
 * the reply for conf.ini, connects, and compares the captions, the rows and the order of the
 * configuration requests. The site is shared by the suite, so the test rewrites the common files
 * before it applies those of the case.
 */
#include "ConnectFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

// A group file with a single program section; its titulo becomes the indented row under the
// group's caption.
const char* const kGroupA = "[PPROGA]\ntitulo=Programa A\nversion=1\nftpbase=ftp.norvex.example\ncodigo=0\n"
                            "fichero=/a/a.exe\nsize=10\nfirmaMD5=0123456789abcdef0123456789abcdef\n";
const char* const kGroupB = "[PPROGB]\ntitulo=Programa B\nversion=2\nftpbase=ftp.norvex.example\ncodigo=0\n"
                            "fichero=/b/b.exe\nsize=20\nfirmaMD5=0123456789abcdef0123456789abcdef\n";

// One configuration and what the window must make of it. The serial's first part selects the
// section of conf.ini, captions holds the group titles alone, and rows holds them together with
// the program rows.
struct ConfigCase {
    std::string what;
    std::string serial;
    std::string confIni;
    // Written after the common files, so an entry of the same name replaces the common one.
    std::map<std::string, std::string> files;
    Texts captions;
    Texts rows;
    Texts asked; // the configuration files asked for, in order
};

void PrintTo(const ConfigCase& c, std::ostream* os)
{
    *os << c.what;
}

std::vector<ConfigCase> cases()
{
    // Names both a list and a URL, so the caption tells which was used: "Principal" comes from the
    // list, "Relación de descargas" from the URL.
    const std::string confWithList = "[PROD]\nconfig=lista.ini\nURL=grupo_a.ini\n";
    // The trail of a fallback: the list is fetched first, found to have no usable main, and then
    // the URL's file is asked for. grupo_b.ini is absent although the list's other section names
    // it.
    const Texts viaUrl{"conf.ini", "lista.ini", "grupo_a.ini"};
    // A list counts when its [main] section has lines under it; otherwise, or when the list cannot
    // be fetched, the URL's group is loaded. Groups are fetched in list order. An empty fichero
    // makes no request but keeps its caption, while a file that cannot be fetched loses its
    // caption too: with falta.ini under main and grupo_b.ini under extra, both are asked for and
    // "Complementos" alone remains. Without a list, a [comun] section in the URL's file adds a
    // second group, "Otras descargas".
    return {
        {"list with main",
         "PROD-1-2-3",
         confWithList,
         {{"lista.ini", "[main]\ndescripcion=Principal\nfichero=grupo_a.ini\n"
                        "[extra]\ndescripcion=Complementos\nfichero=grupo_b.ini\n"}},
         {"Principal", "Complementos"},
         {"Principal", "       Programa A", "Complementos", "       Programa B"},
         {"conf.ini", "lista.ini", "grupo_a.ini", "grupo_b.ini"}},
        {"product code in other case",
         "prod-1-2-3",
         confWithList,
         {{"lista.ini", "[main]\ndescripcion=Principal\nfichero=grupo_a.ini\n"}},
         {"Principal"},
         {"Principal", "       Programa A"},
         {"conf.ini", "lista.ini", "grupo_a.ini"}},
        {"list without main falls back to URL",
         "PROD-1-2-3",
         confWithList,
         {{"lista.ini", "[extra]\ndescripcion=Complementos\nfichero=grupo_b.ini\n"}},
         {"Relación de descargas"},
         {"Relación de descargas", "       Programa A"},
         viaUrl},
        {"main without lines falls back to URL",
         "PROD-1-2-3",
         confWithList,
         {{"lista.ini", "[main]\n[extra]\ndescripcion=Complementos\nfichero=grupo_b.ini\n"}},
         {"Relación de descargas"},
         {"Relación de descargas", "       Programa A"},
         viaUrl},
        {"main as the last line falls back to URL",
         "PROD-1-2-3",
         confWithList,
         {{"lista.ini", "[extra]\ndescripcion=Complementos\nfichero=grupo_b.ini\n[main]\n"}},
         {"Relación de descargas"},
         {"Relación de descargas", "       Programa A"},
         viaUrl},
        {"list not fetched falls back to URL",
         "PROD-1-2-3",
         "[PROD]\nconfig=falta.ini\nURL=grupo_a.ini\n",
         {},
         {"Relación de descargas"},
         {"Relación de descargas", "       Programa A"},
         {"conf.ini", "falta.ini", "grupo_a.ini"}},
        {"empty fichero gives a caption alone",
         "PROD-1-2-3",
         confWithList,
         {{"lista.ini", "[main]\ndescripcion=Principal\nfichero=grupo_a.ini\n"
                        "[aviso]\ndescripcion=Próximamente\nfichero=\n"}},
         {"Principal", "Próximamente"},
         {"Principal", "       Programa A", "Próximamente"},
         {"conf.ini", "lista.ini", "grupo_a.ini"}},
        {"unfetched group of the list is skipped",
         "PROD-1-2-3",
         confWithList,
         {{"lista.ini", "[main]\ndescripcion=Principal\nfichero=falta.ini\n"
                        "[extra]\ndescripcion=Complementos\nfichero=grupo_b.ini\n"}},
         {"Complementos"},
         {"Complementos", "       Programa B"},
         {"conf.ini", "lista.ini", "falta.ini", "grupo_b.ini"}},
        {"URL without comun",
         "PROD-1-2-3",
         "[PROD]\nconfig=\nURL=grupo_b.ini\n",
         {},
         {"Relación de descargas"},
         {"Relación de descargas", "       Programa B"},
         {"conf.ini", "grupo_b.ini"}},
        {"URL with comun",
         "PROD-1-2-3",
         "[PROD]\nURL=grupo_c.ini\n",
         {{"grupo_c.ini", std::string("[comun]\nfichero=grupo_b.ini\n") + kGroupA}},
         {"Relación de descargas", "Otras descargas"},
         {"Relación de descargas", "       Programa A", "Otras descargas", "       Programa B"},
         {"conf.ini", "grupo_c.ini", "grupo_b.ini"}},
    };
}

class ServerConfigTest : public ConnectTest, public ::testing::WithParamInterface<ConfigCase> {};

TEST_P(ServerConfigTest, LoadsTheGroupsTheConfigurationNames)
{
    const ConfigCase& c = GetParam();
    Site().WriteCnf("grupo_a.ini", kGroupA);
    Site().WriteCnf("grupo_b.ini", kGroupB);
    // Empties the list that an earlier case may have left on the shared site.
    Site().WriteCnf("lista.ini", "");
    for (const auto& [name, text] : c.files)
        Site().WriteCnf(name, text);
    // conf.ini is scripted as a reply, not written as a file. The brackets turn the single rule
    // into the JSON array the server expects, and it must be set before the connect asks for it.
    Faults("[" + ReplyFor("conf.ini", c.confIni) + "]");

    Create();
    TypeLogin(c.serial);
    form->btnConectClick();

    ExpectCustomerConnected();
    EXPECT_EQ(GroupCaptions(), c.captions);
    EXPECT_EQ(Rows(), c.rows);
    Texts asked;
    // Keeps the configuration files and drops tarvel.ini and the login: tarvel.ini, conf.ini,
    // grupo_b.ini, ACTION=1 becomes conf.ini, grupo_b.ini.
    for (const std::string& entry : RequestTrail())
        if (entry.find(".ini") != std::string::npos && entry != "tarvel.ini")
            asked.push_back(entry);
    EXPECT_EQ(asked, c.asked);
}

// GoogleTest allows no spaces in test names, so cases are named by index; Case0 is "list with
// main". Inserting a case renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Files, ServerConfigTest, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

} // namespace

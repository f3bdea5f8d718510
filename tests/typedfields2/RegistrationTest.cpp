/*
 * Checks how the typed field classes enter the class registry at start-up. One table pairs each
 * class name with its loader, and both tests measure the registry against it: the first looks up
 * every entry after a full start-up, the second blocks one name at a time and compares what got in
 * before the block. The registry and the streaming class list are global to the process, so each
 * run empties the list before StartTypedFields and calls EndTypedFields afterwards.
 */
#include "platform/data/Streams.h"
#include "support/ScriptedUi.h"
#include "typedfields/TypedFields.h"
#include "typedfields/collection.h"
#include "typedfields/listclass.h"
#include "typedfields/recursos.h"
#include "typedfields/uodat_binary.h"
#include "typedfields/uodat_boolean.h"
#include "typedfields/uodat_date.h"
#include "typedfields/uodat_double.h"
#include "typedfields/uodat_integer.h"
#include "typedfields/uodat_money.h"
#include "typedfields/uodat_string.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

struct Registration {
    std::string name;
    TLoadStreamFunc loader;
};

// The program's start-up order of the nineteen classes.
const std::vector<Registration>& startUpOrder()
{
    static const std::vector<Registration> order = {
        {"TItemFileRes", &LoadItemFileRes},
        {"TitemAbstract", &LoadItemAbstract},
        {"TODAT", &LoadODAT},
        {"TBOOLEAN", &LoadBOOLEAN},
        {"TBOOLEANX", &LoadBOOLEANX},
        {"TINTEGER", &LoadINTEGER},
        {"TINTEGERCMBX", &LoadINTEGERCMBX},
        {"TInt64", &LoadInt64},
        {"TDouble", &LoadDouble},
        {"TMoneda", &LoadMoneda},
        {"TMoney", &LoadMoney},
        {"TFecha", &LoadFecha},
        {"TTime", &LoadTime},
        {"TCadena", &LoadCadena},
        {"TLongString", &LoadLongString},
        {"TMonedaDef", &LoadMonedaDef},
        {"TBinary", &LoadBinary},
        {"TDoubleF", &LoadDoubleF},
        {"TMonedaE", &LoadMonedaE},
    };
    return order;
}

std::set<std::string> registeredNames()
{
    // A set drops the order and ignores duplicates, so a comparison with it shows which names are
    // present; the order is shown by the way the second test moves the stopping point.
    std::set<std::string> names;
    for (const auto& entry : *ClassRegistry)
        names.insert(entry.Text);
    return names;
}

TEST(TypedFieldRegistration, StartUpRegistersAllNineteenWithTheirLoaders)
{
    ScriptedUi ui;
    UnRegisterAllClasses();
    StartTypedFields(ui);
    EXPECT_EQ(ClassRegistry->Count(), 19);
    for (const Registration& r : startUpOrder()) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(ClassRegistry->getLoadStream(r.name), r.loader);
        std::string lower = r.name;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        // Lookup by name must ignore case: "tmoneda" has to give the same loader as "TMoneda".
        EXPECT_EQ(ClassRegistry->getLoadStream(lower), r.loader);
        const TPersistentClass known = GetClass(r.name);
        ASSERT_NE(known, nullptr);
        EXPECT_EQ(std::string(known->Name), r.name);
    }
    EXPECT_EQ(GetClass("TMonedaE")->Parent, &TMoneda::StaticClassInfo());
    EXPECT_EQ(GetClass("TDoubleF")->Parent, &TDouble::StaticClassInfo());
    // A second registration of the same class must throw and leave the registry as it was, hence
    // the count of 19 again below.
    EXPECT_THROW(ClassRegistry->registerClass(&TBinary::StaticClassInfo(), &LoadBinary), EStringListError);
    EXPECT_EQ(ClassRegistry->Count(), 19);
    EndTypedFields();
}

TEST(TypedFieldRegistration, StartUpRegistersInTheProgramsOrder)
{
    // A foreign class that already holds the k-th name in the streaming
    // class list stops the start-up at that registration: what is in the
    // registry then is exactly what came before it.
    ScriptedUi ui;
    const std::vector<Registration>& order = startUpOrder();
    for (std::size_t k = 0; k < order.size(); ++k) {
        SCOPED_TRACE(order[k].name);
        UnRegisterAllClasses();
        // This descriptor lives for one pass only, so the class list is emptied at the top of the
        // next pass and once more after the loop.
        const TClassInfo impostor{order[k].name.c_str(), nullptr};
        RegisterClass(&impostor);
        EXPECT_THROW(StartTypedFields(ui), EFilerError);
        std::set<std::string> before;
        // For k = 0 the set stays empty; for k = 2 it holds TItemFileRes and TitemAbstract.
        for (std::size_t i = 0; i < k; ++i)
            before.insert(order[i].name);
        EXPECT_EQ(registeredNames(), before);
        // Needed even though the start-up threw, so that the names registered before the throw do
        // not stay for the next pass.
        EndTypedFields();
    }
    UnRegisterAllClasses();
}

} // namespace

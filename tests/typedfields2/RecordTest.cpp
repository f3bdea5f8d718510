/*
 * Runs a complete order record, with fields of several classes on one buffer, through the ways its
 * data can travel. An Order is filled from XML texts, then written to a blob and read back through
 * the TBinary span, or copied field by field through XML elements. The currency selector, the
 * money fields, the editors and the record's change event act together here, and a log holds the
 * order of their calls. Reading a second Order from the first one's output must give the same
 * texts.
 */
#include "FieldTestSupport.h"

#include "platform/data/DataSet.h"
#include "platform/text/DateTime.h"
#include "support_typedfields/TypedFieldFakes.h"
#include "typedfields/uodat_binary.h"
#include "typedfields/uodat_boolean.h"
#include "typedfields/uodat_date.h"
#include "typedfields/uodat_integer.h"
#include "typedfields/uodat_money.h"
#include "typedfields/uodat_string.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// One order record: its currency, two amounts, a choice, a name, a flag and
// a date, then a span over all of them, bound to one buffer.
struct Order {
    // The order of the Add calls fixes the layout of the buffer. The span names its first and last
    // field, so a field meant to be covered belongs between moneda and fecha. Bind comes after the
    // last Add; editors and the event are attached last.
    explicit Order(std::vector<std::string>& log)
        : record("PEDIDOS"), importeEditor("importe", log), netoEditor("neto", log), clienteEditor("cliente", log)
    {
        moneda = record.Add(TMonedaDef::Create("moneda", 1, 0));
        importe = record.Add(TMoneda::Create("importe", 0, 999999, 2, 0, 0));
        neto = record.Add(TMonedaE::Create("neto", 0, 999, 2, 0, 0));
        cantidad = record.Add(TINTEGERCMBX::Create("cantidad", 0, 99, 0));
        cliente = record.Add(TCadena::Create("cliente", 10, 0));
        pagado = record.Add(TBOOLEAN::Create("pagado", 0));
        fecha = record.Add(TFecha::Create("fecha", 0, 0, 0));
        datos = record.Add(TBinary::Create("datos", "MONEDA", "FECHA", 0));
        record.Bind();
        importe->Components = {&importeEditor};
        neto->Components = {&netoEditor};
        cliente->Components = {&clienteEditor};
        // The handler captures this, and the Components lists hold addresses of members, so an
        // Order must stay where it was built.
        record.access.OnModified = [this](TObject*) { ++recordEvents; };
    }
    // Members are destroyed in reverse order of declaration, so the editors are gone before record
    // and its fields. Emptying the lists here keeps the fields from holding pointers to dead
    // editors.
    ~Order()
    {
        // The editors go before the fields.
        importe->Components.clear();
        neto->Components.clear();
        cliente->Components.clear();
    }

    // The order matches that of the Add calls, which puts the currency ahead of the amounts when a
    // test reads the fields one after another.
    std::vector<TODAT*> Fields() { return {moneda, importe, neto, cantidad, cliente, pagado, fecha, datos}; }

    TestRecord record;
    FakeEditor importeEditor;
    FakeEditor netoEditor;
    FakeEditor clienteEditor;
    TMonedaDef* moneda;
    TMoneda* importe;
    TMonedaE* neto;
    TINTEGERCMBX* cantidad;
    TCadena* cliente;
    TBOOLEAN* pagado;
    TFecha* fecha;
    TBinary* datos;
    int recordEvents = 0;
};

class RecordTest : public LocaleTest {
protected:
    // Fills an order through the fields' XML readers.
    static void fill(Order& order)
    {
        // The currency is read first, so the money fields already have their euro masks when the
        // amounts arrive. The log expected by the tests depends on this.
        order.moneda->FromXml("E");
        order.importe->FromXml("1234.25");
        order.neto->FromXml("10.456");
        order.cantidad->FromXml("7");
        order.cliente->FromXml("Ana &amp; Luis");
        order.pagado->FromXml("true");
        order.fecha->FromXml("2024-05-17T10:20:30+01:00");
    }

    // The text between a field's tags ("" when it wrote no element).
    static std::string elementText(TODAT* field)
    {
        const std::string xml = field->ToXml();
        const std::string open = "<" + field->idName + ">";
        if (xml.empty())
            return {};
        // The closing tag is one character longer than the opening one, hence the extra 1. For
        // <NETO>10.46</NETO> that is 18 - 12 - 1 = 5 characters. This holds only for an opening
        // tag without attributes.
        return xml.substr(open.size(), xml.size() - 2 * open.size() - 1);
    }

    std::vector<std::string> log;
};
GD_LOCALE_SUITE(RecordTest);

TEST_P(RecordTest, ChangesReachEditorsAndTheRecordAndTheCurrencySwitchesTheMoneyFields)
{
    Order order(log);
    fill(order);
    EXPECT_EQ(order.recordEvents, 1); // the record's flag went to true once
    EXPECT_TRUE(order.record.access.Modified);
    // Mask calls come from the currency switch, Refresh calls from the fields' own changes. Fields
    // without an editor, such as cantidad, leave no line.
    EXPECT_EQ(log, (std::vector<std::string>{"importe:SetMascara ###,###.##", "neto:SetMascara ###.##",
                                             "importe:Refresh", "neto:Refresh", "cliente:Refresh"}));
    EXPECT_EQ(order.moneda->GTex(), "Euro");
    EXPECT_EQ(order.importe->GTex(), L("  1,234.25"));
    EXPECT_EQ(order.neto->GTex(), L(" 10.46"));
    EXPECT_EQ(order.cantidad->GTex(), " 7");
    EXPECT_EQ(order.cliente->GTex(), "Ana & Luis");
    EXPECT_EQ(order.pagado->GTex(), "Si");
    // The slash in a date mask stands for the locale's separator, so the expected text is put
    // together from it.
    const std::string separator(1, Locale().DateSeparator);
    EXPECT_EQ(order.fecha->GTexMask("yyyy/mm/dd"), "2024" + separator + "05" + separator + "17");

    // With notifications off the flags still move, but nobody is told.
    log.clear();
    // NotifyEnabled silences Refresh and the change events. The currency switch does not depend on
    // it, so the editors still receive their new masks.
    order.record.access.NotifyEnabled = false;
    order.record.access.SetModified(false);
    order.moneda->SetVal(Variant("P"));
    order.cliente->SetVal(Variant("Eva"));
    EXPECT_EQ(log, (std::vector<std::string>{"importe:SetMascara ###,###", "neto:SetMascara ###"}));
    EXPECT_TRUE(order.cliente->Modified);
    EXPECT_TRUE(order.record.access.Modified);
    EXPECT_EQ(order.record.ChangesOf(order.cliente), 1); // only the first, told one
    EXPECT_TRUE(order.record.bytes->GuardsIntact());
}

TEST_P(RecordTest, TheSpanCarriesAWholeRecordThroughABlob)
{
    Order first(log);
    fill(first);
    TDataSet dataSet;
    TBlobField& blob = dataSet.AddBlobField("DATOS");
    first.datos->Field = &blob;
    first.datos->DataToField();
    EXPECT_EQ(blob.Bytes(), first.record.bytes->Bytes());
    // The terms follow the order of the fields, 42 bytes in all. The two text fields take one byte
    // more than the length given to Create: 2 for moneda and 11 for cliente.
    EXPECT_EQ(first.datos->SizeData(), 2 + 8 + 8 + 4 + 11 + 1 + 8);

    std::vector<std::string> secondLog;
    Order second(secondLog);
    second.datos->Field = &blob;
    // Reading the span replaces the bytes of all the covered fields, and each changed field then
    // reports as if set on its own. The log therefore equals the one left by fill, with the
    // record's event raised once.
    second.datos->FieldToData();
    EXPECT_EQ(second.record.bytes->Bytes(), first.record.bytes->Bytes());
    // The currency selector's change switched the money fields it arrived with.
    EXPECT_EQ(second.importe->GetMoneda(), "E");
    EXPECT_EQ(second.neto->GetMoneda(), "E");
    for (std::size_t i = 0; i < first.Fields().size(); ++i)
        EXPECT_EQ(second.Fields()[i]->GTex(), first.Fields()[i]->GTex()) << first.Fields()[i]->idName;
    EXPECT_EQ(second.recordEvents, 1);
    EXPECT_EQ(second.record.ChangesOf(second.fecha), 1);
    EXPECT_EQ(secondLog, (std::vector<std::string>{"importe:SetMascara ###,###.##", "neto:SetMascara ###.##",
                                                   "importe:Refresh", "neto:Refresh", "cliente:Refresh"}));

    // An empty blob blanks every field the span covers.
    blob.Clear();
    // Blank means the blank value of each class and not zero bytes throughout: cantidad becomes
    // -1, and the emptied selector passes an empty currency on to the money fields.
    second.datos->FieldToData();
    EXPECT_EQ(second.cantidad->GetVal().AsInteger(), -1);
    EXPECT_EQ(second.cliente->GTex(), "");
    EXPECT_EQ(second.pagado->GTex(), "No");
    EXPECT_EQ(second.fecha->GTex(), "");
    EXPECT_EQ(second.importe->GetMoneda(), "");
    EXPECT_TRUE(second.record.bytes->GuardsIntact());
}

TEST_P(RecordTest, EveryFieldsXmlElementReadsBackIntoAnotherRecord)
{
    Order first(log);
    fill(first);
    std::vector<std::string> otherLog;
    Order copy(otherLog);
    // Escaped text is passed on as it stands in the element, so FromXml has to undo what ToXml
    // did: "Ana &amp; Luis" must arrive as "Ana & Luis".
    for (std::size_t i = 0; i < first.Fields().size(); ++i)
        copy.Fields()[i]->FromXml(elementText(first.Fields()[i]));
    for (std::size_t i = 0; i < first.Fields().size(); ++i) {
        SCOPED_TRACE(first.Fields()[i]->idName);
        EXPECT_EQ(copy.Fields()[i]->ToXml(), first.Fields()[i]->ToXml());
        EXPECT_EQ(copy.Fields()[i]->GTex(), first.Fields()[i]->GTex());
    }
    EXPECT_EQ(first.importe->ToXml(), "<IMPORTE>1234.25</IMPORTE>");
    EXPECT_EQ(first.neto->ToXml(), "<NETO>10.46</NETO>");
    EXPECT_EQ(first.cliente->ToXml(), "<CLIENTE>Ana &amp; Luis</CLIENTE>");
}

} // namespace

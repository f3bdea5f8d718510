/*
 * Writes and reads back an item of six plain values and registers its loader with the class
 * registry.
 */
#include "typedfields/recursos.h"

#include "typedfields/listclass.h"

std::unique_ptr<TItemFileRes> TItemFileRes::CreateFromReader(TReader& reader)
{
    auto item = std::make_unique<TItemFileRes>();
    item->InitFromReader(reader);
    return item;
}

void TItemFileRes::InitFromReader(TReader& reader)
{
    // The stream is read strictly in sequence, so this order must mirror store; changing one side
    // alone would put values in the wrong fields.
    Text2 = reader.ReadString();
    Text1 = reader.ReadString();
    Number2 = reader.ReadInteger();
    Number1 = reader.ReadInteger();
    Date = reader.ReadDate();
    Number3 = reader.ReadInteger();
}

// Does not call the base store, so no four-byte block precedes the values; InitFromReader skips
// the base reader likewise.
void TItemFileRes::store(TWriter& writer)
{
    writer.WriteString(Text2);
    writer.WriteString(Text1);
    writer.WriteInteger(Number2);
    writer.WriteInteger(Number1);
    writer.WriteDate(Date);
    writer.WriteInteger(Number3);
}

std::unique_ptr<TitemAbstract> LoadItemFileRes(TReader& reader)
{
    return TItemFileRes::CreateFromReader(reader);
}

void StartRecursos()
{
    RegisterInClassRegistry(&TItemFileRes::StaticClassInfo(), &LoadItemFileRes);
}

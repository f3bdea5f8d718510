// The stream reader with every loader of the class registry: a stream of any
// bytes read item after item by one class's loader (or by the class named in
// the stream), each item stored again and read back to the same bytes, and
// each typed field bound to a record and shown.

#include "FuzzSupport.h"
#include "ShowField.h"

#include "platform/data/Streams.h"
#include "typedfields/TypedFields.h"
#include "typedfields/listclass.h"
#include "typedfields/uodat.h"

#include <memory>
#include <vector>

namespace {

std::vector<TLoadStreamFunc> loaders;

std::string StoreOf(TitemAbstract& item)
{
    TMemoryStream stream;
    TWriter writer(stream);
    item.store(writer);
    return stream.Bytes();
}

// A loaded field's value and texts over record bytes taken from the input.
void Show(TODAT& field, FuzzedDataProvider& input)
{
    if (field.Size > 1 << 16)
        return;
    std::vector<std::uint8_t> record(static_cast<std::size_t>(field.Size));
    const std::vector<std::uint8_t> bytes = input.ConsumeBytes<std::uint8_t>(record.size());
    std::copy(bytes.begin(), bytes.end(), record.begin());
    field.SetData(record.empty() ? nullptr : record.data());
    fuzz::ShowField(field);
    field.SetData(nullptr);
}

void Load(TLoadStreamFunc loader, TReader& reader, FuzzedDataProvider& input)
{
    const std::unique_ptr<TitemAbstract> item = loader(reader);
    if (!item)
        return;
    const std::string bytes = StoreOf(*item);
    TMemoryStream again(bytes);
    TReader againReader(again);
    const std::unique_ptr<TitemAbstract> copy = ClassRegistry->getLoadStream(item->ClassName())(againReader);
    FUZZ_CHECK(copy != nullptr);
    FUZZ_CHECK(copy->ClassName() == item->ClassName());
    FUZZ_CHECK(again.Remaining() == 0);
    FUZZ_CHECK(StoreOf(*copy) == bytes);
    if (auto* field = dynamic_cast<TODAT*>(item.get()))
        Show(*field, input);
}

} // namespace

GD_FUZZ_INIT
{
    static fuzz::SilentUi messages;
    StartTypedFields(messages);
    for (const auto& entry : *ClassRegistry)
        loaders.push_back(static_cast<const TitemClass*>(entry.Object)->Loader);
    return 0;
}

GD_FUZZ_ENTRY
{
    FuzzedDataProvider input(data, size);
    FormatSettings() = fuzz::Locale(input.ConsumeIntegral<std::uint8_t>());
    const std::size_t pick = input.ConsumeIntegralInRange<std::size_t>(0, loaders.size());
    // The record bytes come from the end of the input, the stream from the rest.
    TMemoryStream stream(input.ConsumeRandomLengthString(input.remaining_bytes()));
    TReader reader(stream);
    try {
        for (int items = 0; items < 8 && stream.Remaining() > 0; ++items) {
            const std::int64_t before = stream.Position();
            if (pick < loaders.size())
                Load(loaders[pick], reader, input);
            else
                Load(ClassRegistry->getLoadStream(reader.ReadString()), reader, input);
            if (stream.Position() == before)
                break;
        }
    } catch (const Exception&) {
        // EReadError and its kin: a stream that is no item
    }
    return 0;
}

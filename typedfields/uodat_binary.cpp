/*
 * Handles a run of neighbouring fields of one record as a single block of bytes. SetData turns the
 * two names into an index range and a total size; the copies then go through forEachRun, which
 * maps places in the block to each field's own bytes. Reading from a blob ends in Changed, which
 * passes the notice on to the covered fields. Range and size are kept, not looked up again, so
 * SetData must run after Access is set and again after its field list changes.
 */
#include "typedfields/uodat_binary.h"

#include "platform/ScopeGuard.h"
#include "platform/SysUtils.h"
#include "platform/Ui.h"
#include "typedfields/Access.h"

#include <algorithm>
#include <cstring>
#include <limits>

std::unique_ptr<TBinary> TBinary::Create(const std::string& idName, const std::string& IdNameIni,
                                         const std::string& IdNameFin, std::uint32_t Options)
{
    return FieldMaker<TBinary>::Create(idName, IdNameIni, IdNameFin, Options);
}

std::unique_ptr<TBinary> TBinary::CreateFromReader(TReader& reader)
{
    return FieldMaker<TBinary>::FromReader(reader);
}

void TBinary::InitCreate(const std::string& idName, const std::string& idNameIni, const std::string& idNameFin,
                         std::uint32_t Options)
{
    TODAT::InitCreate(idName, 0, Options, vtBinarySpan);
    // The base step has already called SetData, but with Access null it returned before using the
    // names, so setting them afterwards is early enough.
    IdNameIni = idNameIni;
    IdNameFin = idNameFin;
}

void TBinary::InitFromReader(TReader& reader)
{
    TODAT::InitFromReader(reader);
    IdNameIni = reader.ReadString();
    IdNameFin = reader.ReadString();
}

void TBinary::store(TWriter& writer)
{
    TODAT::store(writer);
    writer.WriteString(IdNameIni);
    writer.WriteString(IdNameFin);
}

std::unique_ptr<TODAT> TBinary::Clone()
{
    return TBinary::Create(idName, IdNameIni, IdNameFin, Options);
}

template <class Visit> void TBinary::forEachRun(Visit visit) const
{
    if (Access == nullptr || FSizeData <= 0)
        return;
    const auto total = static_cast<std::size_t>(FSizeData);
    std::size_t done = 0;
    // Count is checked again at each step because the range was fixed earlier and the descriptor
    // may have become shorter since.
    for (int i = std::max(IndexIni, 0); i <= IndexFin && i < Access->Count() && done < total; ++i) {
        const TODAT* field = Access->Fields(i);
        // The width is cut to what is left of the block, so a field that grew after SetData cannot
        // push a copy past the caller's buffer.
        const std::size_t width = std::min<std::size_t>(field->Size > 0 ? field->Size : 0, total - done);
        if (field->Data != nullptr && width != 0)
            visit(field->Data, done, width);
        // The place advances even when a field is unbound, so later fields keep their positions.
        // Widths 4, 2 and 8 sit at 0, 4 and 6; if the second has no Data, places 4 and 5 are
        // skipped and the third still starts at 6.
        done += width;
    }
}

std::string TBinary::spanBytes() const
{
    // Filled with zeros first, so the places of unbound fields come out as 00.
    std::string bytes(static_cast<std::size_t>(std::max(FSizeData, 0)), '\0');
    forEachRun([&bytes](const std::uint8_t* data, std::size_t at, std::size_t count) {
        std::memcpy(bytes.data() + at, data, count);
    });
    return bytes;
}

void TBinary::writeSpan(const std::uint8_t* bytes)
{
    // The caller must supply SizeData bytes. memmove is used because the source may overlap the
    // record being written.
    forEachRun(
        [bytes](std::uint8_t* data, std::size_t at, std::size_t count) { std::memmove(data, bytes + at, count); });
}

void TBinary::Blank() {}

bool TBinary::TestVarTipo()
{
    return false;
}

bool TBinary::IsBlank()
{
    return false;
}

std::string TBinary::GTex()
{
    return {};
}

// Assigned values are ignored and reported as no change; the block takes its bytes from buffers
// and blobs.
bool TBinary::SetVal(const Variant&)
{
    return false;
}

bool TBinary::SetValInt(const Variant&)
{
    return false;
}

Variant TBinary::GetVal()
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (const char c : spanBytes()) {
        // Where char is signed, a byte such as 0xAF would be negative and index outside digits; as
        // unsigned it gives A, F and then the dash.
        const auto byte = static_cast<unsigned char>(c);
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
        text += '-';
    }
    return Variant::FromString(text);
}

Variant TBinary::GetValFrom(std::uint8_t*)
{
    return Variant::Null();
}

bool TBinary::SetBuffer(const std::uint8_t* buffer)
{
    if (buffer != nullptr)
        writeSpan(buffer);
    return true;
}

bool TBinary::SetBufferInt(const std::uint8_t* buffer)
{
    if (buffer != nullptr)
        writeSpan(buffer);
    return false;
}

void TBinary::GetBuffer(std::uint8_t* buffer)
{
    if (buffer == nullptr)
        return;
    forEachRun([buffer](const std::uint8_t* data, std::size_t at, std::size_t count) {
        std::memmove(buffer + at, data, count);
    });
}

void TBinary::SetData(std::uint8_t*)
{
    // Reset first, so that each early return, or an exception from a lookup, leaves an empty range
    // (0 to -1) over which the loops do nothing.
    FSizeData = 0;
    FirstField = nullptr;
    IndexIni = 0;
    IndexFin = -1;
    if (Access == nullptr)
        return;
    const int first = Access->FieldIndex(IdNameIni);
    if (first == -1)
        return;
    TODAT* firstField = Access->Fields(first);
    const int last = Access->FieldIndex(IdNameFin);
    if (last == -1 || last < first)
        return;
    // Summed in 64 bits, since many large fields could overflow 32; the total is capped when
    // stored, and forEachRun stops at that cap.
    std::int64_t size = 0;
    for (int i = first; i <= last; ++i)
        size += std::max(Access->Fields(i)->Size, 0);
    FirstField = firstField;
    IndexIni = first;
    IndexFin = last;
    FSizeData = static_cast<std::int32_t>(std::min<std::int64_t>(size, std::numeric_limits<std::int32_t>::max()));
}

void* TBinary::GetData()
{
    return FirstField;
}

void TBinary::DataToField()
{
    auto* blob = dynamic_cast<TBlobField*>(Field);
    if (blob == nullptr)
        return;
    // The block is gathered before the stream is opened. A null Field fails the cast above just as
    // a field of another type does.
    const std::string bytes = spanBytes();
    const std::unique_ptr<TStream> stream = OpenBlobStream(blob, TBlobStreamMode::bmWrite);
    stream->WriteBuffer(bytes.data(), bytes.size());
}

void TBinary::FieldToData()
{
    auto* blob = dynamic_cast<TBlobField*>(Field);
    if (blob == nullptr)
        return;
    {
        const std::unique_ptr<TStream> stream = OpenBlobStream(blob, TBlobStreamMode::bmRead);
        const std::int64_t size = stream->Size();
        // A blob larger than the span is refused whole: 20 bytes for a span of 14 show the message
        // and copy nothing.
        if (size > static_cast<std::int64_t>(FSizeData)) {
            ShowFieldMessage(
                FormatText("Tamaño de buffer %d incorrecto, no se pueden leer los datos del fichero %d, %s ",
                           {IntToStr(size), IntToStr(FSizeData), Access != nullptr ? Access->Name : ""}));
        } else if (size == 0) {
            // An empty blob does more than zero the bytes: each covered field also gets its own
            // blank value.
            ClearRange();
        } else {
            // Read whole before the span is touched: a failed read leaves it as it was.
            std::string bytes(static_cast<std::size_t>(FSizeData), '\0');
            // The buffer has the span's full length, so a shorter blob is padded with zeros: 10
            // bytes read for a span of 14 clear the last 4.
            stream->ReadBuffer(bytes.data(), static_cast<std::size_t>(size));
            writeSpan(reinterpret_cast<const std::uint8_t*>(bytes.data()));
        }
    }
    // The inner block has closed the stream by now, so handlers run by the covered fields do not
    // find it open.
    Changed();
}

void TBinary::Release() {}

void TBinary::Changed()
{
    if (Access == nullptr || telling_)
        return;
    const auto telling = FlagForScope(telling_);
    for (int i = std::max(IndexIni, 0); i <= IndexFin && i < Access->Count(); ++i) {
        TODAT* field = Access->Fields(i);
        try {
            field->Changed();
        } catch (...) {
            // The failure stops here, and the fields after this one are still told.
            field->Blank();
        }
    }
}

// The notification steps below are empty because Changed hands the work to the covered fields,
// which refresh their own editors.
void TBinary::RefreshComponents() {}

void TBinary::NotifyComponents(IUoDat*) {}

void TBinary::DoChanged() {}

void TBinary::SetMascara(const std::string&) {}

void TBinary::ClearRange()
{
    const std::string zeros(static_cast<std::size_t>(std::max(FSizeData, 0)), '\0');
    // Zeroing must come before the loop: BlankInt may store a blank that is not all zeros, and a
    // later zeroing would wipe it. A field that refuses blanking, such as a TBOOLEAN with
    // opNoBlank, still has its bytes zeroed.
    writeSpan(reinterpret_cast<const std::uint8_t*>(zeros.data()));
    if (Access == nullptr)
        return;
    for (int i = std::max(IndexIni, 0); i <= IndexFin; ++i) {
        // BlankInt and not Blank, so no notices go out from here; FieldToData sends them
        // afterwards through Changed.
        if (TODAT* field = Access->FieldOfName(":" + std::to_string(i)))
            field->BlankInt();
    }
}

std::unique_ptr<TitemAbstract> LoadBinary(TReader& reader)
{
    return TBinary::CreateFromReader(reader);
}

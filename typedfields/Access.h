#pragma once

#include "platform/Exception.h"
#include "platform/data/StringList.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TODAT;

// Holder of one sorted list that accepts duplicate names; it owns the list
// and the objects attached to it.
class TListAccess : public TObject {
public:
    TListAccess();
    // Frees the list's objects and the list.
    ~TListAccess() override;
    TListAccess(const TListAccess&) = delete;
    TListAccess& operator=(const TListAccess&) = delete;

    TStringList* List;
};

// The one holder, from StartAccess to EndAccess; nothing else fills it.
extern TListAccess* ListAccess;

void StartAccess();
void EndAccess();

// Record descriptor: the list of a record's fields in record order (owned),
// their name index, the record's name and modified flag. AddField places
// each field right after the previous one and makes this its descriptor;
// Bind points every field at its bytes in a record buffer.
class TAccess : public TObject {
public:
    explicit TAccess(std::string name = {});
    ~TAccess() override;
    TAccess(const TAccess&) = delete;
    TAccess& operator=(const TAccess&) = delete;

    // Takes the field, sets its Offset and Access, indexes its name (a name
    // already present raises the name list's duplicate error and the field is
    // not added). Returns its position.
    int AddField(std::unique_ptr<TODAT> field);
    int Count() const { return static_cast<int>(fields_.size()); }
    // The field at a position (from 0); EListError outside the list.
    TODAT* Fields(int index) const;
    // Sum of the fields' widths.
    std::int32_t RecordSize() const;
    // SetData of every field with record + its Offset, in record order.
    void Bind(std::uint8_t* record);

    // Position of the field called name: ":n" gives n as written; a name is
    // looked up in NameIndex; -1 for anything else. Never raises.
    int FieldIndex(const std::string& name) const;
    // The field called name as FieldIndex reads it, nullptr when there is
    // none; EListError for a position outside the list.
    virtual TODAT* FieldOfName(const std::string& name) const;
    // Changes Modified and fires OnModified, only when the value differs.
    void SetModified(bool value);

    // Field names (sorted, without regard to case), each with its position.
    TStringList NameIndex;
    std::string Name;
    bool Modified = false;
    TNotifyEvent OnModified;
    // While false, changes set the modified flags but tell no editor or event.
    bool NotifyEnabled = true;

private:
    std::vector<std::unique_ptr<TODAT>> fields_;
};

// The name index's attached object: a field's position.
class TFieldPosition : public TObject {
public:
    explicit TFieldPosition(int position) : Position(position) {}
    int Position;
};

#pragma once

#include "base/UIniFileRes.h"
#include "platform/data/OwnedList.h"
#include "platform/data/StringList.h"

#include <memory>
#include <string>

// One download group as fetched from the file server: the name it was asked
// under, the caption shown as its own line in the list, and the parsed group
// file, which the group owns. The main window's session keeps its groups in
// FGroupFiles, in load order.
class TMainFile : public TObject {
public:
    TMainFile(std::string Name, std::string Caption, std::unique_ptr<TIniFileRes> Ini);
    ~TMainFile() override;

    std::string SourceName;
    std::string GroupCaption;
    std::unique_ptr<TIniFileRes> GroupIni;
};

// The download groups of a connection, in load order: each entry's text is
// the name the group was asked under, its object the group (owned).
using TGroupList = TOwnedList<TMainFile>;

#pragma once

#include "platform/Exception.h"
#include "typedfields/uodat.h"

namespace fuzz {

// Every text a typed field shows of its bytes; a field may refuse with an
// Exception of ours.
inline void ShowField(TODAT& field)
{
    try {
        (void)field.IsBlank();
        (void)field.GetVal();
        (void)field.GTex();
        (void)field.GTexEdit();
        (void)field.ToXml();
        (void)field.ToEsquemaXML();
    } catch (const Exception&) {
    }
}

} // namespace fuzz

#include "typedfields/TypedFields.h"

#include "typedfields/Access.h"
#include "typedfields/collection.h"
#include "typedfields/listclass.h"
#include "typedfields/recursos.h"
#include "typedfields/uodat.h"

void StartTypedFields()
{
    StartListClass();
    StartAccess();
    StartRecursos();
    StartCollection();
    StartUodat();
}

void EndTypedFields()
{
    // uodat, collection and recursos have nothing to end.
    EndAccess();
    EndListClass();
}

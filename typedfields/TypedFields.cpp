/*
 * Starts and ends the units in dependency order: the class registry must exist before
 * StartRecursos and StartCollection, which raise without it.
 */
#include "typedfields/TypedFields.h"

#include "typedfields/Access.h"
#include "typedfields/collection.h"
#include "typedfields/listclass.h"
#include "typedfields/recursos.h"
#include "typedfields/uodat.h"

void StartTypedFields(Ui& ui)
{
    StartListClass();
    StartAccess();
    StartRecursos();
    StartCollection();
    StartUodat(ui);
}

void EndTypedFields()
{
    // collection and recursos have nothing to end.
    EndUodat();
    EndAccess();
    EndListClass();
}

/*
 * Binds each typed field class to the function that builds it from a TReader, by handing the class
 * registry its class information and its loader as a pair. The single function keeps no state of
 * its own.
 */
#include "typedfields/uodat_register.h"

#include "typedfields/listclass.h"
#include "typedfields/uodat_binary.h"
#include "typedfields/uodat_boolean.h"
#include "typedfields/uodat_date.h"
#include "typedfields/uodat_double.h"
#include "typedfields/uodat_integer.h"
#include "typedfields/uodat_money.h"
#include "typedfields/uodat_string.h"

void RegisterTypedFieldClasses()
{
    // Both arguments of a line have to name the same class; otherwise a description of one class
    // would be built as another.
    RegisterInClassRegistry(&TBOOLEAN::StaticClassInfo(), &LoadBOOLEAN);
    RegisterInClassRegistry(&TBOOLEANX::StaticClassInfo(), &LoadBOOLEANX);
    RegisterInClassRegistry(&TINTEGER::StaticClassInfo(), &LoadINTEGER);
    RegisterInClassRegistry(&TINTEGERCMBX::StaticClassInfo(), &LoadINTEGERCMBX);
    RegisterInClassRegistry(&TInt64::StaticClassInfo(), &LoadInt64);
    RegisterInClassRegistry(&TDouble::StaticClassInfo(), &LoadDouble);
    RegisterInClassRegistry(&TMoneda::StaticClassInfo(), &LoadMoneda);
    RegisterInClassRegistry(&TMoney::StaticClassInfo(), &LoadMoney);
    RegisterInClassRegistry(&TFecha::StaticClassInfo(), &LoadFecha);
    RegisterInClassRegistry(&TTime::StaticClassInfo(), &LoadTime);
    RegisterInClassRegistry(&TCadena::StaticClassInfo(), &LoadCadena);
    RegisterInClassRegistry(&TLongString::StaticClassInfo(), &LoadLongString);
    RegisterInClassRegistry(&TMonedaDef::StaticClassInfo(), &LoadMonedaDef);
    RegisterInClassRegistry(&TBinary::StaticClassInfo(), &LoadBinary);
    // TDoubleF and TMonedaE stay at the end, apart from TDouble and TMoneda, because the order is
    // fixed.
    RegisterInClassRegistry(&TDoubleF::StaticClassInfo(), &LoadDoubleF);
    RegisterInClassRegistry(&TMonedaE::StaticClassInfo(), &LoadMonedaE);
}

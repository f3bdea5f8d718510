#pragma once

// Registers the sixteen typed descendants of TODAT with their loaders, in
// their fixed order: TBOOLEAN, TBOOLEANX, TINTEGER, TINTEGERCMBX, TInt64,
// TDouble, TMoneda, TMoney, TFecha, TTime, TCadena, TLongString,
// TMonedaDef, TBinary, TDoubleF, TMonedaE. The uodat start step runs it
// right after registering TODAT.
void RegisterTypedFieldClasses();

#pragma once

// Start-up of the typed-field framework's units in their order: listclass
// (the class registry), Access (the list holder), recursos (TItemFileRes),
// collection (TitemAbstract), uodat (TODAT). The typed descendants of TODAT
// register right after this, in their fixed order.
void StartTypedFields();
// End steps in the reverse order: the list holder, then the registry.
void EndTypedFields();

#pragma once

// Start-up of the typed-field framework's units in their order: listclass
// (the class registry), Access (the list holder), recursos (TItemFileRes),
// collection (TitemAbstract), uodat (TODAT and its sixteen descendants).
// The program runs it once, after the base routines' start.
void StartTypedFields();
// End steps in the reverse order: the list holder, then the registry.
void EndTypedFields();

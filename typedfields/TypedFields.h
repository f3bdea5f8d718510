#pragma once

class Ui;

// Start-up of the typed-field framework's units in their order: listclass
// (the class registry), Access (the list holder), recursos (TItemFileRes),
// collection (TitemAbstract), uodat (TODAT and its sixteen descendants).
// The program runs it once, after the base routines' start. Fields show
// their messages in ui unless bound to a Ui of their own.
void StartTypedFields(Ui& ui);
// End steps in the reverse order: uodat, the list holder, then the registry.
void EndTypedFields();

#pragma once
// Enters the collection area's data services in the class registry, so that the start-up sweep
// binds their interfaces. Called once at start-up (and by tests); a second call changes nothing.

void RegisterCollectionClasses();

// Enters the collection area's registry forms and the DAMs' dialogs (payment-off, due-date
// change, a date) in the form manager under the names the main menu and the lookup edits give.
void RegisterCollectionForms();

#pragma once
// Enters the collection area's data services in the class registry, so that the start-up sweep
// binds their interfaces. Called once at start-up (and by tests); a second call changes nothing.

void RegisterCollectionClasses();

// The dialogs of the DAMs (payment-off, due-date change, a date), by name with the form manager.
void RegisterCollectionDialogs();

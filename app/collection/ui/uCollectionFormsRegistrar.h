#pragma once
// Enters the collection area's registry forms and the DAMs' dialogs (payment-off, due-date
// change, a date) in the form manager under the names the main menu and the lookup edits give.
void RegisterCollectionForms();

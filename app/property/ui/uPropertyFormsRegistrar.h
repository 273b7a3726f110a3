#pragma once
// Enters the property area's registry forms in the form manager under the names the main menu
// and the lookup edits give.
void RegisterPropertyForms();

#pragma once
// The DIRF export's forms, registered with the form manager by name.

void RegisterDirfForms();

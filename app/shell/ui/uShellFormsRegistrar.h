#pragma once
// Enters the shell's dialogs in the form manager, so that the menu opens them by name.
void RegisterShellForms();

// The report filter dialogs, by class name, for the report launchers that open them.
void RegisterReportFilterForms();

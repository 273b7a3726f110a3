#pragma once
// Enters the shell's classes in the class registry, so that the container can bind their
// interfaces. Called once at start-up (and by tests); a second call changes nothing.

void RegisterShellClasses();

// Enters the shell's dialogs in the form manager, so that the menu opens them by name.
void RegisterShellForms();

// The report filter dialogs, by class name, for the report launchers that open them.
void RegisterReportFilterForms();

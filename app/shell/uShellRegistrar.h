#pragma once
// Enters the shell's classes in the class registry, so that the container can bind their
// interfaces. Called once at start-up (and by tests); a second call changes nothing.

void RegisterShellClasses();

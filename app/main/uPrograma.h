#pragma once
// The desktop program's block: the classes of every module entered in the class registry, the
// application controller's start-up and login, then the main window until it closes, or the
// orderly end when nobody logged in. SIGTERM and SIGINT end it the same orderly way.

// Enters the classes of every module of the program (shell, property, collection, taxpayer, the
// audit writer, the migrations, the application controller); a second call changes nothing.
void RegistrarClassesDoPrograma();

// Runs the program on the application object that exists; answers the process's exit code.
// A start-up that fails before the login (a missing or doubled implementation of an interface)
// shows its message in a plain box and on standard error, and answers 1.
int ExecutarPrograma();

#pragma once
// Enters the permits area's forms in the form manager, which turns their menu items on. Called
// once by the program (and by tests); a second call changes nothing.

void RegisterPermitsForms();

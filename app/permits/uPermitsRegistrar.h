#pragma once
// Enters the permits area's forms (permit types, business permits, ITBI natures, registry
// offices, the clearance certificates' list) in the form manager, which turns their menu items on.
// Called once by the program (and by tests); a second call changes nothing.

void RegisterPermitsForms();

// Enters the permits area's data services in the container, under their interfaces.
void RegisterPermitsClasses();

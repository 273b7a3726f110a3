#pragma once
// Enters the permits area's data services (the business permit's) in the class registry. Called
// once at start-up (and by tests); a second call changes nothing.
void RegisterPermitsClasses();

// Enters the permits area's forms (permit types, business permits, ITBI natures, registry
// offices, the clearance certificates' list) in the form manager, which turns their menu items on.
// Called once by the program (and by tests); a second call changes nothing.

void RegisterPermitsForms();

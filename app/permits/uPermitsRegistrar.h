#pragma once
// Enters the permits area's data services (business and occupancy permits) in the class
// registry, under their interfaces. Called once at start-up (and by tests); a second call
// changes nothing.
void RegisterPermitsClasses();

// Enters the permits area's forms (permit types, business permits, occupancy permits, ITBI
// natures, registry offices, the clearance certificates' list, the permits' workspace) in the
// form manager, which turns their menu items on. Called once by the program (and by tests); a
// second call changes nothing.
void RegisterPermitsForms();

#pragma once
// Enters the permits area's forms (permit types, business permits and their workspace, ITBI
// natures, registry offices, ITBI records, the clearance certificates' list, occupancy permits and
// their workspace) in the form manager, which turns their menu items on. Called once by the program
// (and by tests); a second call changes nothing.
void RegisterPermitsForms();

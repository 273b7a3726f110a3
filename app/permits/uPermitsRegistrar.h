#pragma once
// Enters the permits area's data services (business permits, occupancy permits, ITBI) in the
// class registry, under their interfaces. Called once at start-up (and by tests); a second call
// changes nothing.
void RegisterPermitsClasses();

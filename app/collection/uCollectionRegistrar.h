#pragma once
// Enters the collection area's data services in the class registry, so that the start-up sweep
// binds their interfaces. Called once at start-up (and by tests); a second call changes nothing.

void RegisterCollectionClasses();

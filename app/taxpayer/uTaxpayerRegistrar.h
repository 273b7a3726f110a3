#pragma once
// Enters the classes of the taxpayer and parameters area in the class registry. Called once at
// start-up (and by tests); a second call changes nothing.

void RegisterTaxpayerClasses();

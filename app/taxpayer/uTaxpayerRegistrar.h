#pragma once
// Enters the classes of the taxpayer and parameters area in the class registry. Called once at
// start-up (and by tests); a second call changes nothing.

void RegisterTaxpayerClasses();

// Enters the area's forms (the tables, the invoice and economic registry lists) in the
// form manager, which turns their menu items on. Called once by the program.
void RegisterTaxpayerForms();

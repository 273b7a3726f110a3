#pragma once
// Enters the area's forms (the tables, the invoice and economic registry lists) in the
// form manager, which turns their menu items on. Called once by the program.
void RegisterTaxpayerForms();

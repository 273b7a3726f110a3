#pragma once
// The items of the menu "Relatórios" that print the invoice, tax and revenue reports: each opens
// its filter dialog modally and, on OK, calls its launcher with what the dialog returned.

// Registers the items' actions with the main menu (they show enabled from then on).
void RegistrarRelatoriosNotasTributos();

// The items of the permit, ITBI, occupancy-permit, taxpayer and property reports
// (URelatoriosMenu.Cadastros.cpp).
void RegistrarRelatoriosCadastros();
// The DAM lists of "Relatórios" (issued, paid, cancelled, per taxpayer, IPTU).
void RegistrarRelatoriosDAMs();

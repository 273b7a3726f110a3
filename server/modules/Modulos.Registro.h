#pragma once
// What the server registers at start-up for the products' modules: their entity classes and
// their REST contracts. Raises when a model's class refers to a class outside the model.

void RegisterProductModules();

// Gives the server host the products' modules: each tenant's (TTenantModuleRegistry, under their
// paths: comum first, then yelsync, klv, pux, qen, compras, censo, administracao, ligislacao,
// protocolo, and zar last) and the global accounting module (TGlobalModuleRegistry). The models
// whose module creates its schema only (YelSync, Klv) are provisioned before their module is built.
void RegisterProductServerModules();

#pragma once
// What the server registers at start-up for the products' modules: their entity classes and
// their REST contracts. Raises when a model's class refers to a class outside the model.

void RegisterProductModules();

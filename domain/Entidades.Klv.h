#pragma once
// The entity model of the tax system's tables (model "Klv"): one plain class per table, each
// declaring its mapping once in Map. Members not required by the schema are std::optional (an
// empty value is NULL); single associations are TLazy, owned child lists TOwnedList.

#include "Entidades.Klv.Base.h"
#include "Entidades.Klv.Enderecos.h"
#include "Entidades.Klv.Imovel.h"
#include "Entidades.Klv.Iptu.h"
#include "Entidades.Klv.Arrecadacao.h"
#include "Entidades.Klv.Contribuinte.h"
#include "Entidades.Klv.Documentos.h"
#include "Entidades.Klv.Parametros.h"

// Registers every class of the model "Klv" and TParametroLogomarca (which belongs to no model).
void RegisterKlvEntities();

// The generators of the model that number something other than a table's key; a database made
// from the mapping alone gets them here (the schema creator only makes the keys' generators).
QStringList KlvSequences();
void CreateKlvSequences(const Tarvik::IDBConnectionPtr &connection);

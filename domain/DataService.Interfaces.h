#pragma once
// The business service interfaces of the desktop: one per main entity, each the typed data
// service of its entity plus the operations of its area. Callers resolve them from the container
// (GlobalContainer().Resolve<IDamService>()); each area registers the one class that implements
// an interface in its registrar:
//
//     TClassRegistry::Register<TDamService>("DataService.Dam.TDamService").Implements<IDamService>();
//
// and the start-up sweep (RegisterDataAccessClasses) binds them.
//
// Operations run on the calling thread's connection; the entities they return belong to the
// service's object manager. Where an operation would ask the user something and then change data,
// the interface has the operation without the question: it takes the answer (a cancellation
// reason, a confirmation already given) as an argument; the dialog that asks belongs to the
// area's user interface. A refusal ("refused ...") raises the business exception ERecusa with its
// Portuguese text and the kind of box it is shown in (app/common, UMensagemUsuario.h), so that a
// batch run or the REST server sees it as the desktop does; a false answer means there was
// nothing to do (no such record).
//
// The interfaces live in one header per area (DataService.Interfaces.<Area>.h); a caller includes
// the area it uses. This header gathers them all.

#include "DataService.Interfaces.Security.h"
#include "DataService.Interfaces.Log.h"
#include "DataService.Interfaces.Cadastros.h"
#include "DataService.Interfaces.Documentos.h"
#include "DataService.Interfaces.Arrecadacao.h"
#include "DataService.Interfaces.Imovel.h"

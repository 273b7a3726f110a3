#pragma once
// Messages for the user from code that has no widgets (services, batch runs): a kind and a text.
//
// A refusal (the service did not do what it was asked) is an ERecusa: an exception of the
// system's own kind that reaches every caller, the desktop's exception handler (which shows it in
// a box of its kind), a batch run or the REST server alike. A service shows nothing else: what it
// has to say after the work is done it answers, and the screen shows it through UserInteraction().

#include "Tarvik.Exceptions.h"

#include <QString>

enum class TTipoMensagem { Aviso, Erro, Informacao };

// A message as a service composes it, for a screen to show or to send.
struct TMensagem {
    TTipoMensagem Tipo;
    QString Texto;
    bool operator==(const TMensagem &) const = default;
};

// A service's refusal, with the kind of box it is shown in.
class ERecusa : public Tarvik::EBusinessException {
public:
    ERecusa(TTipoMensagem ATipo, const QString &ATexto) : Tarvik::EBusinessException(ATexto), FTipo(ATipo) {}
    QString ClassName() const override { return QStringLiteral("ERecusa"); }
    TTipoMensagem Tipo() const { return FTipo; }
    TMensagem Mensagem() const { return {FTipo, Message()}; }
    [[noreturn]] static void Aviso(const QString &ATexto) { throw ERecusa(TTipoMensagem::Aviso, ATexto); }
    [[noreturn]] static void Erro(const QString &ATexto) { throw ERecusa(TTipoMensagem::Erro, ATexto); }

private:
    TTipoMensagem FTipo;
};

#pragma once
// Messages for the user from code that has no widgets (services, batch runs): a kind and a text.
//
// A refusal (the service did not do what it was asked) is an ERecusa: an exception of the
// system's own kind that reaches every caller, the desktop's exception handler (which shows it in
// a box of its kind), a batch run or the REST server alike. What is not a refusal (a confirmation
// after the work was done) goes to the process's receiver: the desktop sends it to its message
// boxes through UserInteraction(); tests record it; without a receiver it goes to the debug output.

#include "Tarvik.Exceptions.h"

#include <QString>

#include <functional>
#include <vector>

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

class TMensagemUsuario {
public:
    using TReceptor = std::function<void(TTipoMensagem, const QString &)>;

    // Replaces the receiver of the process; answers the one it replaces.
    static TReceptor DefinirReceptor(TReceptor AReceptor);
    static void Enviar(TTipoMensagem ATipo, const QString &ATexto);
    static void Enviar(const TMensagem &AMensagem) { Enviar(AMensagem.Tipo, AMensagem.Texto); }
    static void Aviso(const QString &ATexto) { Enviar(TTipoMensagem::Aviso, ATexto); }
    static void Erro(const QString &ATexto) { Enviar(TTipoMensagem::Erro, ATexto); }
    static void Informacao(const QString &ATexto) { Enviar(TTipoMensagem::Informacao, ATexto); }
};

// Receives the messages while it lives and gives the previous receiver back at its end.
class TGravadorMensagens {
public:
    using TMensagem = ::TMensagem;

    TGravadorMensagens();
    ~TGravadorMensagens();
    TGravadorMensagens(const TGravadorMensagens &) = delete;
    TGravadorMensagens &operator=(const TGravadorMensagens &) = delete;

    const std::vector<TMensagem> &Mensagens() const { return FMensagens; }
    void Limpar() { FMensagens.clear(); }

private:
    std::vector<TMensagem> FMensagens;
    TMensagemUsuario::TReceptor FAnterior;
};
